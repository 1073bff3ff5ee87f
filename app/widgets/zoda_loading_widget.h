#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace zoda {

// A full-area waiting view: a graduation-cap badge that swings and bounces over a gold line with
// a fading trail, the message with dots that count up, and a progress bar without a known end.
// Its animations run from construction until it is destroyed.
class ZODALoadingWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int runMs = 2000;
    static constexpr int bounceMs = 300;
    static constexpr int dotsMs = 1500;
    static constexpr int stageWidth = 200;
    static constexpr int stageHeight = 120;

    explicit ZODALoadingWidget(const QString& message, QWidget* parent = nullptr);

    QString message() const { return message_; }
    void setMessage(const QString& message);

    // The formulas the animation draws by. run and dots are 0 to 1, bounce 0 to -15.
    // Horizontal shift of the badge and the trail: sin(2 pi run) * 30.
    static qreal swing(qreal run);
    // Alpha (0-255) of trail dot i (0, 1, 2) before the trail's own 50 % opacity.
    static int trailAlpha(qreal run, int i);
    // The number of full stops after the message: floor(dots * 4) mod 4.
    static int dotCount(qreal dots);
    // Vertical offset of the badge for a bounce controller value (0 to 1): ease-in-out to -15.
    static qreal bounceOffset(qreal controllerValue);

    // The text shown under the animation at this moment.
    QString displayedText() const;

    // The controllers, from 0 to 1 (the bounce one forth and back).
    QVariantAnimation* runController() const { return _runController; }
    QVariantAnimation* bounceController() const { return _bounceController; }
    QVariantAnimation* dotsController() const { return _dotsController; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutParts();
    qreal runValue() const;
    qreal dotsValue() const;
    qreal bounceValue() const;
    void paintStage(QPainter& painter) const;
    void paintText(QPainter& painter) const;
    void paintBar(QPainter& painter) const;

    QString message_;
    QVariantAnimation* _runController = nullptr;
    QVariantAnimation* _bounceController = nullptr;
    QVariantAnimation* _dotsController = nullptr;
    // Moves the bar's segment; the bar's own motion, like any progress bar of unknown end.
    QVariantAnimation* barController_ = nullptr;

    QRect stage_;
    QRect text_;
    QRect bar_;
};

}  // namespace zoda
