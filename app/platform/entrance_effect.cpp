/*
 * Provides a shared frame clock and an entrance effect. animate() puts an EntranceEffect on the
 * widget and builds a sequence: an optional pause, then a stepped 0-to-1 value animation whose
 * values drive setProgress(). Each progress change updates the bounding rect and repaints. draw()
 * then paints the widget shifted by fromOffset*(1-progress), scaled about its centre and faded. At
 * progress 1, or once the rest of the motion would not show, the effect is taken off the widget.
 */
#include "entrance_effect.h"

#include <QPainter>
#include <QPauseAnimation>
#include <QPixmap>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QTimer>
#include <QWidget>
#include <QtMath>

namespace zoda {

// The clock starts on the first call and is shared by every caller; the beat is elapsed time
// divided by stepMs, so with a 40 ms step, 130 ms after start is beat 3 for every animation on
// that step.
qint64 FrameBeat::now(int stepMs) {
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return stepMs > 0 ? clock.elapsed() / stepMs : clock.elapsed();
}

EntranceEffect::EntranceEffect(const Entrance& entrance, QObject* parent)
    : QGraphicsEffect(parent), entrance_(entrance) {}

void EntranceEffect::setProgress(qreal progress) {
    // An unchanged progress queues no bounding-rect update and no repaint.
    if (qFuzzyCompare(progress_, progress)) return;
    progress_ = progress;
    updateBoundingRect();
    update();
}

QRectF EntranceEffect::boundingRectFor(const QRectF& rect) const {
    // The widget's own rect too, so what it covered is repainted as it moves away.
    return rect.united(rect.translated(entrance_.fromOffset * (1 - progress_)));
}

void EntranceEffect::draw(QPainter* painter) {
    const qreal t = progress_;
    // Opacity is clamped to 0..1 and follows progress only for fading entrances; scale runs
    // linearly from fromScale to 1, so fromScale 0 at t 0.5 gives 0.5.
    const qreal opacity = entrance_.fades ? qBound<qreal>(0, t, 1) : 1;
    const qreal scale = entrance_.fromScale + (1 - entrance_.fromScale) * t;
    if (opacity <= 0 || scale <= 0) return;
    if (opacity >= 1 && qFuzzyCompare(scale, 1) && t >= 1) {
        drawSource(painter);
        return;
    }
    // A widget far bigger than what shows of it (a long answer in a scrolled list) is drawn
    // only where it shows: all of it in one pixmap would cost far more than the frame.
    if (auto* widget = qobject_cast<QWidget*>(parent())) {
        const QPointF moved = entrance_.fromOffset * (1 - t);
        const QRect shown = widget->visibleRegion()
                                .boundingRect()
                                .adjusted(-qCeil(qAbs(moved.x())), -qCeil(qAbs(moved.y())),
                                          qCeil(qAbs(moved.x())), qCeil(qAbs(moved.y())))
                                .intersected(widget->rect());
        // The partial path is taken only when the widened visible part covers under half the
        // widget: 800x300 shown of 800x2000 gives 2*240000 = 480000, under 1600000.
        if (!shown.isEmpty() && 2 * qint64(shown.width()) * shown.height() <
                                    qint64(widget->width()) * widget->height()) {
            // The pixmap is made at the device's pixel ratio and starts transparent, so uncovered
            // areas stay see-through.
            const qreal dpr = painter->device()->devicePixelRatio();
            QPixmap part(shown.size() * dpr);
            part.setDevicePixelRatio(dpr);
            part.fill(Qt::transparent);
            // Inside the effect's own drawing the widget draws itself plainly.
            widget->render(&part, QPoint(), QRegion(shown), QWidget::DrawChildren);
            const QPointF centre = QRectF(widget->rect()).center();
            painter->save();
            painter->setOpacity(painter->opacity() * opacity);
            painter->translate(moved + centre);
            painter->scale(scale, scale);
            painter->translate(-centre);
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawPixmap(shown.topLeft(), part);
            painter->restore();
            return;
        }
    }
    // This path draws the whole source in device coordinates; the world transform is cleared for
    // it and restored afterwards.
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, NoPad);
    if (pixmap.isNull()) return;
    const QTransform saved = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->setOpacity(painter->opacity() * opacity);
    const QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    const QPointF centre = QPointF(offset) + QPointF(size.width() / 2, size.height() / 2);
    // The offset is in widget pixels; mapping it and subtracting the mapped origin keeps only the
    // transform's linear part, giving the shift in device pixels.
    const QPointF shift = saved.map(entrance_.fromOffset * (1 - t)) - saved.map(QPointF());
    QTransform transform;
    transform.translate(centre.x() + shift.x(), centre.y() + shift.y());
    transform.scale(scale, scale);
    transform.translate(-centre.x(), -centre.y());
    painter->setWorldTransform(transform);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(offset, pixmap);
    painter->setWorldTransform(saved);
}

// Example: rise(20) at progress 0.98 leaves 0.4 px of way and no growth, but its fade leaves 0.02,
// above 1/255, so it is not settled yet.
bool EntranceEffect::looksSettled(const Entrance& entrance, qreal progress, const QSizeF& size) {
    const qreal left = 1 - qBound<qreal>(0, progress, 1);
    const QPointF offset = entrance.fromOffset * left;
    const qreal growth =
        qAbs(1 - entrance.fromScale) * left * qMax(size.width(), size.height()) / 2;
    return qMax(qAbs(offset.x()), qAbs(offset.y())) < kSettledPixels && growth < kSettledPixels &&
           (!entrance.fades || left < kSettledOpacity);
}

QAbstractAnimation* EntranceEffect::animate(QWidget* widget, const Entrance& entrance, int delayMs,
                                            int durationMs, QObject* owner,
                                            const QEasingCurve& curve, int stepMs) {
    // The effect is installed at once, so the widget draws at progress 0 before the animation
    // starts.
    auto* effect = new EntranceEffect(entrance, widget);
    widget->setGraphicsEffect(effect);

    auto* sequence = new QSequentialAnimationGroup(owner);
    if (delayMs > 0) sequence->addPause(delayMs);
    auto* play = new SteppedAnimation<QVariantAnimation>(sequence);
    play->setStep(stepMs);
    play->setStepWidget(widget);
    play->setStartValue(0.0);
    play->setEndValue(1.0);
    play->setDuration(durationMs);
    play->setEasingCurve(curve);
    sequence->addAnimation(play);

    // Guarded pointers let the lambdas run after the widget, effect or sequence is deleted without
    // touching them.
    QPointer<QWidget> target(widget);
    QPointer<EntranceEffect> placed(effect);
    QPointer<QSequentialAnimationGroup> played(sequence);
    // Standing still, the widget draws directly again: the effect goes in the frame that shows
    // the end, not in one of its own.
    auto remove = [target, placed] {
        // Only the effect placed here is removed; one set on the widget since then stays.
        if (target && placed && target->graphicsEffect() == placed)
            target->setGraphicsEffect(nullptr);
    };
    QObject::connect(play, &QVariantAnimation::valueChanged, widget,
                     [placed, remove, target, played, entrance](const QVariant& value) {
                         if (!placed || !target) return;
                         qreal progress = value.toReal();
                         // What is left of the way no longer shows (or the part itself is hidden):
                         // the end is drawn now, and the animation ends with it rather than tick on
                         // without a frame to show.
                         if (progress < 1 && (target->isHidden() ||
                                              looksSettled(entrance, progress, target->size()))) {
                             progress = 1;
                             // The jump to the end is deferred to the event loop, outside this
                             // valueChanged handler, and happens only while the sequence still
                             // runs.
                             QTimer::singleShot(0, played, [played] {
                                 if (played && played->state() == QAbstractAnimation::Running)
                                     played->setCurrentTime(played->totalDuration());
                             });
                         }
                         placed->setProgress(progress);
                         if (progress >= 1) remove();
                     });
    // finished removes the effect too, for a run whose last value seen stayed below 1.
    QObject::connect(sequence, &QAbstractAnimation::finished, widget, remove);
    return sequence;
}

}  // namespace zoda
