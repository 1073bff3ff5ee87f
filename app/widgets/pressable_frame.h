#pragma once

#include <QFrame>

namespace zoda {

// A frame that lights up under the pointer and is tapped by a left press released inside it.
// Subclasses paint from isHovered() and isPressed() and answer the tap in onTap().
class PressableFrame : public QFrame {
    Q_OBJECT
public:
    explicit PressableFrame(QWidget* parent = nullptr);

protected:
    bool isHovered() const { return hovered_; }
    bool isPressed() const { return pressed_; }
    virtual void onTap() = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
    bool pressed_ = false;
};

}  // namespace zoda
