#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace zoda {

// The bar at the top of a pushed screen: a back arrow (while there is a page to go back to),
// a leading icon (a Material icon name, or a text such as an emoji), the title and the
// actions at the end.
class ScreenAppBar : public QWidget {
    Q_OBJECT
public:
    ScreenAppBar(const QString& icon, const QColor& iconColor, const QString& title,
                 QWidget* parent = nullptr);

    // An icon action at the end of the bar; tooltip may be empty. A screen reader announces
    // it by purpose, or by its tooltip when purpose is empty.
    QToolButton* addAction(const QString& icon, const QColor& color, const QString& tooltip,
                           const QString& purpose = QString());

    QLabel* titleLabel() const { return title_; }
    QPushButton* backButton() const { return back_; }

    // The flat back arrow of a screen's bar: it asks the screen's navigator to go back.
    static QPushButton* makeBackButton(const QColor& color, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QHBoxLayout* row_ = nullptr;
    QPushButton* back_ = nullptr;
    QLabel* title_ = nullptr;
};

}  // namespace zoda
