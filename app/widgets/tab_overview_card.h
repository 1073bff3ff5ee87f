#pragma once

#include <QString>

#include "app/widgets/pressable_frame.h"

class QLabel;
class QToolButton;

namespace zoda {

class TabModel;

// One tab of the tab overview: a globe, the tab's title on one line and a small close cross,
// with the tab's domain below. The current tab's card has a 2-pixel accent border, the others
// a faint 1-pixel one. Cards are 1.5 times as wide as high.
class TabOverviewCard : public PressableFrame {
    Q_OBJECT
public:
    static constexpr qreal aspectRatio = 1.5;

    TabOverviewCard(const TabModel& tab, bool isCurrent, QWidget* parent = nullptr);

    // Shows the tab's title and domain as they are now, and whether it is current.
    void setTab(const TabModel& tab, bool isCurrent);

    const QString& tabId() const { return tabId_; }
    bool isCurrent() const { return isCurrent_; }
    QString titleText() const { return title_; }
    QString domainText() const;
    QToolButton* closeButton() const { return close_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A tap anywhere but on the close cross.
    void tapped();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void onTap() override { emit tapped(); }

private:
    void elide();

    QString tabId_;
    bool isCurrent_ = false;
    QString title_;
    QLabel* globe_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* domain_ = nullptr;
    QToolButton* close_ = nullptr;
};

}  // namespace zoda
