/*
 * Tracks hover and left-press state for subclasses to paint from, and calls onTap only when a left
 * press that began in the frame is released inside its rect.
 */
#include "pressable_frame.h"

#include <QMouseEvent>

namespace zoda {

PressableFrame::PressableFrame(QWidget* parent) : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void PressableFrame::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void PressableFrame::mouseReleaseEvent(QMouseEvent* event) {
    // pressed_ guards the release: a release whose press came before a leave, or was not a left
    // press here, falls through to QFrame.
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        update();
        event->accept();
        if (rect().contains(event->position().toPoint())) onTap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void PressableFrame::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    hovered_ = true;
    update();
}

void PressableFrame::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    hovered_ = false;
    // Leaving clears a press in progress, so a release after the leave is not a tap.
    pressed_ = false;
    update();
}

}  // namespace zoda
