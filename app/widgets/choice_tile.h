#pragma once

#include <QList>
#include <QString>

#include "app/widgets/pressable_frame.h"

class QLabel;
class QHBoxLayout;

namespace zoda {

// One choice of a dialog's list: a leading symbol, a title with an optional small line under
// it, and an optional trailing mark. A tap (or Enter/Space while focused) emits chosen().
class ChoiceTile : public PressableFrame {
    Q_OBJECT
public:
    ChoiceTile(QWidget* leading, const QString& title, const QString& subtitle,
               QWidget* parent = nullptr);

    // Puts a widget at the end of the row (a chip, an arrow); the tile takes it.
    void setTrailing(QWidget* trailing);

    QString title() const;
    QString subtitle() const;
    QLabel* titleLabel() const { return title_; }
    QWidget* leading() const { return leading_; }

    // A round icon-font symbol in a 40 x 40 area, as the dialogs' entries show it.
    static QLabel* iconLabel(char32_t codePoint, const QColor& color, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

signals:
    void chosen();

protected:
    void onTap() override { emit chosen(); }
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* row_ = nullptr;
    QWidget* leading_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* trailing_ = nullptr;
};

// The tiles one under the other in an area that scrolls past maxHeight pixels.
QWidget* choiceList(const QList<ChoiceTile*>& tiles, int maxHeight, QWidget* parent = nullptr);

}  // namespace zoda
