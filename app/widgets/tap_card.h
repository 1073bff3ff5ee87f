#pragma once

#include <QFrame>
#include <QTimer>

namespace zoda {

// A card that answers the pointer: a tap (press and release inside), a long press (held for
// kLongPressMs, or the context-menu button) and hovering, which shows the pointing hand and
// is reported so the card can light up.
class TapCard : public QFrame {
    Q_OBJECT
public:
    explicit TapCard(QWidget* parent = nullptr);

    static constexpr int kLongPressMs = 500;
    bool isHovered() const { return hovered_; }

signals:
    void tapped();
    void longPressed();
    void hoverChanged(bool hovered);

protected:
    // The press under way taps nothing when released (a drag took it over).
    void cancelPress();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    QTimer longPress_;
    bool pressed_ = false;
    bool hovered_ = false;
};

}  // namespace zoda
