/*
 * Draws a progress ring as a widget. With no value a looping animation runs from 0 to 1 every
 * kTurnMs and repaints on each tick, and the arc's length and start follow it; with a value a
 * fixed clockwise arc shows that share. updateSpinning runs the animation only while the widget is
 * visible and has no value, and is called on show, hide and every value change.
 */
#include "circular_progress_indicator.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

#include "app/config/zoda_theme.h"

namespace zoda {

namespace {

// One turn of the spinner, during which the arc grows and shrinks once.
constexpr int kTurnMs = 1333;

}  // namespace

CircularProgressIndicator::CircularProgressIndicator(QWidget* parent)
    : QWidget(parent), color_(ZODATheme::gold), spin_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    spin_->setStartValue(0.0);
    spin_->setEndValue(1.0);
    spin_->setDuration(kTurnMs);
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void CircularProgressIndicator::setColor(const QColor& color) {
    color_ = color;
    update();
}

void CircularProgressIndicator::setStrokeWidth(qreal width) {
    strokeWidth_ = width;
    update();
}

void CircularProgressIndicator::setValue(std::optional<qreal> value) {
    // Clamping comes first, so 1.5 and then 1.0 compare equal below and the second call does
    // nothing.
    if (value) value = qBound(0.0, *value, 1.0);
    // A redraw recomposes the window; the same value shows nothing new.
    if (value == value_) return;
    value_ = value;
    updateSpinning();
    update();
}

bool CircularProgressIndicator::isSpinning() const {
    return spin_->state() == QAbstractAnimation::Running;
}

QSize CircularProgressIndicator::sizeHint() const {
    return QSize(36, 36);
}

void CircularProgressIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateSpinning();
}

void CircularProgressIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateSpinning();
}

void CircularProgressIndicator::updateSpinning() {
    const bool wanted = isVisible() && !value_;
    if (wanted && !isSpinning()) {
        spin_->start();
    } else if (!wanted && isSpinning()) {
        spin_->stop();
    }
}

void CircularProgressIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole stroke width is taken off the side so the stroke, centred on the ring's edge,
    // stays inside the widget.
    const qreal side = qMin(width(), height()) - strokeWidth_;
    if (side <= 0) return;
    const QRectF ring((width() - side) / 2, (height() - side) / 2, side, side);
    QPen pen(color_, strokeWidth_);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);

    // Qt's angles are sixteenths of a degree with 0 at three o'clock, so 90 * 16 is the top and a
    // negative span runs clockwise; a value of 0.25 spans -1440.
    if (value_) {
        // Clockwise from the top.
        painter.drawArc(ring, 90 * 16, -qRound(*value_ * 360 * 16));
        return;
    }
    // The arc's length swings between a short and a long sweep while the whole ring turns.
    const qreal t = spin_->currentValue().toReal();
    // At t = 0 the sweep is 20 degrees, at t = 0.5 it is 270, and at t = 1 it is 20 again, while
    // the start turns clockwise through two full circles per loop.
    const qreal sweep = 20 + 250 * (0.5 - 0.5 * qCos(t * 2 * M_PI));
    const qreal start = 90 - t * 720;
    painter.drawArc(ring, qRound(start * 16), -qRound(sweep * 16));
}

}  // namespace zoda
