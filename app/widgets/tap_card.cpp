/*
 * Turns raw mouse input into tap, long-press and hover signals. A left press arms a single-shot
 * timer. If the timer fires first, the press becomes a long press; otherwise a release inside the
 * card's rect is a tap. The context-menu event also counts as a long press. Hover is reported only
 * when the flag actually flips.
 */
#include "tap_card.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace zoda {

TapCard::TapCard(QWidget* parent) : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    longPress_.setSingleShot(true);
    longPress_.setInterval(kLongPressMs);
    connect(&longPress_, &QTimer::timeout, this, [this] {
        // A held press is a long press only; its release taps nothing.
        pressed_ = false;
        emit longPressed();
    });
}

void TapCard::cancelPress() {
    longPress_.stop();
    pressed_ = false;
}

void TapCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QFrame::mousePressEvent(event);
    pressed_ = true;
    longPress_.start();
    event->accept();
}

void TapCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QFrame::mouseReleaseEvent(event);
    longPress_.stop();
    // A release outside the card, or one after the timer fired or cancelPress ran, is no tap.
    const bool tap = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    // Emitted only after the press state is reset.
    if (tap) emit tapped();
}

void TapCard::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    longPress_.stop();
    pressed_ = false;
    emit longPressed();
}

void TapCard::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    setHovered(true);
}

void TapCard::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    setHovered(false);
}

void TapCard::setHovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    emit hoverChanged(hovered);
}

}  // namespace zoda
