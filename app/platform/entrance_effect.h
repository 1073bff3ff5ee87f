#pragma once

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QPointF>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWidget>

#include "plugins/software_renderer.h"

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

// The beat that animations which play together show their frames on: one clock for the whole
// process, whatever the animation's type, so their frames fall on the same ticks.
struct FrameBeat {
    // The beat of the motion that comes with opening a tab (its chip, the bars and its home
    // page), where each frame is a composition of the whole window in software.
    static constexpr int tabOpeningStepMs = SoftwareRendererPolicy::compositionBeatMs;
    // The beat now; with a step of 0, the millisecond.
    static qint64 now(int stepMs);
};

// An animation that shows a new value only on a beat of stepMs shared by all such animations
// (and at its start and end) while its widget's window is composed in software
// (SoftwareRendererPolicy::beatFor): there every frame costs a composition of the whole window,
// so animations that play together share their frames and draw fewer of them. Its end value
// too waits for the next beat (it runs up to a step longer for that), so animations that end
// at odd times add no frames of their own. Elsewhere, and with a step of 0, it shows every
// value, at the display's frame rate.
template <class Animation>
class SteppedAnimation : public Animation {
public:
    using Animation::Animation;

    static constexpr int tabOpeningStepMs = FrameBeat::tabOpeningStepMs;

    void setStep(int stepMs) { stepMs_ = stepMs; }
    // The widget whose window decides whether the beat applies; by default the parent, when
    // that is a widget.
    void setStepWidget(const QWidget* widget) { stepWidget_ = widget; }
    int step() const { return stepMs_; }
    // The step in force now: 0 where the window is not composed in software.
    int stepNow() const {
        if (stepMs_ <= 0) return 0;
        const QWidget* widget =
            stepWidget_ ? stepWidget_.data() : qobject_cast<const QWidget*>(this->parent());
        return SoftwareRendererPolicy::beatFor(widget) > 0 ? stepMs_ : 0;
    }

    static qint64 beat(int stepMs) { return FrameBeat::now(stepMs); }

    int duration() const override {
        const int own = Animation::duration();
        // Room for an end on the beat, while there is one.
        return own > 0 && stepNow() > 0 ? own + stepMs_ + kLateTickMs : own;
    }

protected:
    void updateCurrentTime(int currentTime) override {
        const int own = Animation::duration();
        if (stepMs_ > 0 && own > 0) {
            if (this->currentLoop() != loop_) {
                loop_ = this->currentLoop();
                endShown_ = false;
            }
            if (endShown_) return;
            // Asked at every tick: a window turns plain or composed while the motion plays.
            // The last time of all shows the end whatever the beat (a stalled clock, or the
            // animation set to its end at once).
            if (const int step = stepNow();
                step > 0 && currentTime < duration() && currentTime > 0) {
                const qint64 now = beat(step);
                if (now == lastBeat_) return;
                lastBeat_ = now;
            }
            if (currentTime >= own) {
                endShown_ = true;
                currentTime = own;
            }
        }
        Animation::updateCurrentTime(currentTime);
    }

    void updateState(QAbstractAnimation::State newState,
                     QAbstractAnimation::State oldState) override {
        if (newState == QAbstractAnimation::Running && oldState == QAbstractAnimation::Stopped) {
            endShown_ = false;
            loop_ = -1;
            // Its first move waits for the next beat too, like those of the animations already
            // playing.
            if (const int step = stepNow(); step > 0) lastBeat_ = beat(step);
        }
        Animation::updateState(newState, oldState);
    }

private:
    // How late after a beat the animation timer may tick.
    static constexpr int kLateTickMs = 20;
    int stepMs_ = 0;
    QPointer<const QWidget> stepWidget_;
    qint64 lastBeat_ = -1;
    int loop_ = -1;
    bool endShown_ = false;
};

// A value animation that moves on the beat of a tab's opening, with the rest of that motion.
inline QVariantAnimation* tabOpeningAnimation(QObject* parent) {
    auto* animation = new SteppedAnimation<QVariantAnimation>(parent);
    animation->setStep(FrameBeat::tabOpeningStepMs);
    return animation;
}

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

    // Whether an entrance at progress has less left than shows: under half a pixel of its way
    // or growth for a part of size, and under one step of 255 of its fade.
    static bool looksSettled(const Entrance& entrance, qreal progress, const QSizeF& size);

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    static constexpr qreal kSettledPixels = 0.5;
    static constexpr qreal kSettledOpacity = 1.0 / 255;
    Entrance entrance_;
    qreal progress_ = 0;
};

}  // namespace zoda
