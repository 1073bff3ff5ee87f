#include "entrance_effect.h"

#include <QPainter>
#include <QPauseAnimation>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QWidget>

namespace zoda {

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
    const qreal opacity = entrance_.fades ? qBound<qreal>(0, t, 1) : 1;
    const qreal scale = entrance_.fromScale + (1 - entrance_.fromScale) * t;
    if (opacity <= 0 || scale <= 0) return;
    if (opacity >= 1 && qFuzzyCompare(scale, 1) && t >= 1) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, NoPad);
    if (pixmap.isNull()) return;
    const QTransform saved = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->setOpacity(painter->opacity() * opacity);
    const QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    const QPointF centre = QPointF(offset) + QPointF(size.width() / 2, size.height() / 2);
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

QAbstractAnimation* EntranceEffect::animate(QWidget* widget, const Entrance& entrance, int delayMs,
                                            int durationMs, QObject* owner,
                                            const QEasingCurve& curve, int stepMs) {
    auto* effect = new EntranceEffect(entrance, widget);
    widget->setGraphicsEffect(effect);

    auto* sequence = new QSequentialAnimationGroup(owner);
    if (delayMs > 0) sequence->addPause(delayMs);
    auto* play = new SteppedAnimation<QVariantAnimation>(sequence);
    play->setStep(stepMs);
    play->setStartValue(0.0);
    play->setEndValue(1.0);
    play->setDuration(durationMs);
    play->setEasingCurve(curve);
    sequence->addAnimation(play);

    QPointer<QWidget> target(widget);
    QPointer<EntranceEffect> placed(effect);
    // Standing still, the widget draws directly again: the effect goes in the frame that shows
    // the end, not in one of its own.
    auto remove = [target, placed] {
        if (target && placed && target->graphicsEffect() == placed)
            target->setGraphicsEffect(nullptr);
    };
    QObject::connect(play, &QVariantAnimation::valueChanged, widget,
                     [placed, remove](const QVariant& value) {
                         if (!placed) return;
                         const qreal progress = value.toReal();
                         placed->setProgress(progress);
                         if (progress >= 1) remove();
                     });
    QObject::connect(sequence, &QAbstractAnimation::finished, widget, remove);
    return sequence;
}

}  // namespace zoda
