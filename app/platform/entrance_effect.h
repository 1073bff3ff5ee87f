#pragma once

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QPointF>
#include <QPropertyAnimation>
#include <QVariantAnimation>

class QAbstractAnimation;
class QWidget;

namespace zoda {

// How a widget comes in: from an offset and a scale, fading in or not.
struct Entrance {
    QPointF fromOffset;   // pixels; (0, 20) rises, (0, -20) drops
    qreal fromScale = 1;  // 0 zooms in from nothing
    bool fades = true;

    static Entrance rise(qreal distance = 20) { return {QPointF(0, distance), 1, true}; }
    static Entrance drop(qreal distance = 20) { return {QPointF(0, -distance), 1, true}; }
    static Entrance fade() { return {QPointF(), 1, true}; }
    static Entrance zoom() { return {QPointF(), 0, false}; }
};

// An animation that shows a new value only on a beat of stepMs shared by all such animations
// (and at its start and end): in a window composed in software every frame costs a
// composition of the whole window, so animations that play together share their frames and
// draw fewer of them. With a step of 0 it shows every value.
template <class Animation>
class SteppedAnimation : public Animation {
public:
    using Animation::Animation;

    // The beat of the motion that comes with opening a tab (its chip and its home page): 15
    // frames a second.
    static constexpr int tabOpeningStepMs = 66;

    void setStep(int stepMs) { stepMs_ = stepMs; }
    int step() const { return stepMs_; }

    // The beat now, counted on one clock for the whole process.
    static qint64 beat(int stepMs) {
        static const QElapsedTimer clock = [] {
            QElapsedTimer started;
            started.start();
            return started;
        }();
        return stepMs > 0 ? clock.elapsed() / stepMs : clock.elapsed();
    }

protected:
    void updateCurrentTime(int currentTime) override {
        if (stepMs_ > 0 && currentTime > 0 && currentTime < this->duration()) {
            const qint64 now = beat(stepMs_);
            if (now == lastBeat_) return;
            lastBeat_ = now;
        }
        Animation::updateCurrentTime(currentTime);
    }

private:
    int stepMs_ = 0;
    qint64 lastBeat_ = -1;
};

// Draws its widget moved, scaled (about the widget's centre) and faded by the entrance's
// progress: at 0 as the entrance starts, at 1 as laid out. The widget keeps its place in the
// layout; only its drawing moves, so nothing around it is pushed or clipped.
class EntranceEffect : public QGraphicsEffect {
    Q_OBJECT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress)
public:
    explicit EntranceEffect(const Entrance& entrance, QObject* parent = nullptr);

    qreal progress() const { return progress_; }
    void setProgress(qreal progress);

    // Puts the entrance on widget, drawn at its start at once, and gives the animation that
    // waits delayMs and then plays it over durationMs. When it ends the effect goes away.
    // owner owns the animation; start it (or add it to a group). With a stepMs, its frames
    // come on the shared beat of SteppedAnimation.
    static QAbstractAnimation* animate(QWidget* widget, const Entrance& entrance, int delayMs,
                                       int durationMs, QObject* owner,
                                       const QEasingCurve& curve = QEasingCurve::OutCubic,
                                       int stepMs = 0);

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    Entrance entrance_;
    qreal progress_ = 0;
};

}  // namespace zoda
