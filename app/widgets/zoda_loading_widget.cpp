/*
 * Paints a loading screen over the whole widget: a vertical gradient, a stage with a swinging and
 * bouncing badge and a fading dot trail above a gold ground line, the message with cycling dots,
 * and a gold segment sweeping along a bar. Four looping 0-to-1 animations drive it (run, bounce,
 * dots, bar), and each one invalidates only the rectangle it moves. Those rectangles, stage_,
 * text_ and bar_, come from layoutParts, which runs at construction and on every resize. The
 * static helpers turn raw controller values into offsets, alphas and counts, and painting reads
 * the controllers' current values rather than storing them.
 */
#include "zoda_loading_widget.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QtMath>
#include <cmath>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/box_shadow.h"

namespace zoda {

namespace {

constexpr QColor kText = argbColor(0xFFB0B0B0);
constexpr int kGapBelowStage = 32;
constexpr int kGapBelowText = 24;
constexpr int kBarWidth = 200;
constexpr int kBarHeight = 6;
constexpr int kBarMs = 1800;
constexpr int kEmojiSize = 40;
constexpr int kBadgePadding = 12;

// A copy of the theme gold with only its alpha changed.
QColor gold(int alpha) {
    QColor c = ZODATheme::gold;
    c.setAlpha(alpha);
    return c;
}

QFont messageFont() {
    return ZODATheme::darkTheme().textTheme.titleMedium.withLetterSpacing(1).font();
}

// A loop count of -1 makes the animation repeat until it is destroyed.
QVariantAnimation* repeating(QObject* owner, int durationMs) {
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    animation->setLoopCount(-1);
    return animation;
}

const QEasingCurve& easeInOut() {
    // Built once on first use and shared by every widget.
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve;
}

}  // namespace

ZODALoadingWidget::ZODALoadingWidget(const QString& message, QWidget* parent)
    : QWidget(parent), message_(message) {
    _runController = repeating(this, runMs);
    _dotsController = repeating(this, dotsMs);
    barController_ = repeating(this, kBarMs);
    // Forth in 300 ms, back in 300 ms.
    _bounceController = repeating(this, 2 * bounceMs);
    // The start value stays 0; a key value of 1 at the midpoint and an end value of 0 make each
    // cycle go up and come back. Because the cycle ends where it starts, the loop wraps with no
    // jump.
    _bounceController->setKeyValueAt(0.5, 1.0);
    _bounceController->setEndValue(0.0);

    // Each tick repaints only what it moves.
    connect(_runController, &QVariantAnimation::valueChanged, this, [this] { update(stage_); });
    connect(_bounceController, &QVariantAnimation::valueChanged, this, [this] { update(stage_); });
    connect(_dotsController, &QVariantAnimation::valueChanged, this, [this] { update(text_); });
    connect(barController_, &QVariantAnimation::valueChanged, this, [this] { update(bar_); });

    _runController->start();
    _bounceController->start();
    _dotsController->start();
    barController_->start();
    // The size at construction may not be final; resizeEvent lays the parts out again.
    layoutParts();
}

void ZODALoadingWidget::setMessage(const QString& message) {
    if (message_ == message) return;
    message_ = message;
    update(text_);
}

qreal ZODALoadingWidget::swing(qreal run) {
    // One full swing per run cycle: run 0.25 gives 30 px to the right, 0.75 gives 30 px to the
    // left.
    return std::sin(2 * M_PI * run) * 30;
}

int ZODALoadingWidget::trailAlpha(qreal run, int i) {
    // Each dot lags the previous one by a tenth of a cycle, and fmod wraps the phase. Example: at
    // run 0, dot 0 gets 153 and dot 2 (phase 0.2) gets 122.
    const qreal phase = std::fmod(run + 0.1 * i, 1.0);
    return qRound((1 - phase) * 0.6 * 255);
}

int ZODALoadingWidget::dotCount(qreal dots) {
    // Example: dots 0.3 gives 1 and 0.99 gives 3; the modulo turns a value of exactly 1.0 into 0,
    // so the count stays between 0 and 3.
    return int(std::floor(dots * 4)) % 4;
}

qreal ZODALoadingWidget::bounceOffset(qreal controllerValue) {
    // Negative means upward, up to 15 px at the top of the bounce; values are clamped to the
    // curve's 0-to-1 domain.
    return -15 * easeInOut().valueForProgress(qBound(0.0, controllerValue, 1.0));
}

QString ZODALoadingWidget::displayedText() const {
    return message_ + QString(dotCount(dotsValue()), QLatin1Char('.'));
}

qreal ZODALoadingWidget::runValue() const {
    return _runController->currentValue().toReal();
}
qreal ZODALoadingWidget::dotsValue() const {
    return _dotsController->currentValue().toReal();
}
qreal ZODALoadingWidget::bounceValue() const {
    return bounceOffset(_bounceController->currentValue().toReal());
}

QSize ZODALoadingWidget::sizeHint() const {
    return QSize(360, 320);
}

void ZODALoadingWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void ZODALoadingWidget::layoutParts() {
    const QFontMetrics metrics(messageFont());
    const int textHeight = metrics.height();
    const int total = stageHeight + kGapBelowStage + textHeight + kGapBelowText + kBarHeight;
    // The stack is centred vertically; a widget shorter than the stack gets a negative y, and the
    // top parts fall outside it.
    int y = (height() - total) / 2;
    const int cx = width() / 2;
    stage_ = QRect(cx - stageWidth / 2, y, stageWidth, stageHeight);
    y += stageHeight + kGapBelowStage;
    // The text may be wider than the stage; it is centred on the whole width.
    text_ = QRect(0, y, width(), textHeight);
    y += textHeight + kGapBelowText;
    bar_ = QRect(cx - kBarWidth / 2, y, kBarWidth, kBarHeight);
}

void ZODALoadingWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, ZODATheme::deepNavy);
    background.setColorAt(1, ZODATheme::pageBackground);
    painter.fillRect(rect(), background);
    paintStage(painter);
    paintText(painter);
    paintBar(painter);
}

void ZODALoadingWidget::paintStage(QPainter& painter) const {
    painter.save();
    painter.translate(stage_.topLeft());
    const qreal run = runValue();
    const qreal dx = swing(run);

    // The ground line.
    QLinearGradient line(0, 0, stageWidth, 0);
    line.setColorAt(0.0, Qt::transparent);
    line.setColorAt(0.25, gold(128));
    line.setColorAt(0.5, gold(255));
    line.setColorAt(0.75, gold(128));
    line.setColorAt(1.0, Qt::transparent);
    // A 2 px line whose bottom sits 10 px above the stage's bottom edge, fading out at both ends.
    painter.fillRect(QRectF(0, stageHeight - 10 - 2, stageWidth, 2), line);

    // The trail, behind the badge.
    painter.setPen(Qt::NoPen);
    // This halves the alpha from trailAlpha, so a dot is drawn at no more than about 77 of 255.
    painter.setOpacity(0.5);
    constexpr qreal trailHeight = 8;  // the largest dot
    // The trail moves sideways with the badge. Its dots have diameters 4, 6 and 8 with 4 px gaps,
    // so they start at 50, 58 and 68 plus the swing, each centred on the 8 px row.
    qreal x = 50 + dx;
    const qreal rowTop = stageHeight - 15 - trailHeight;
    for (int i = 0; i < 3; ++i) {
        const qreal d = 4 + 2 * i;
        painter.setBrush(gold(trailAlpha(run, i)));
        painter.drawEllipse(QRectF(x, rowTop + (trailHeight - d) / 2, d, d));
        x += d + 4;
    }
    painter.setOpacity(1);

    // The badge.
    const QFont emoji = icons::emojiFont(kEmojiSize);
    // 40 + 2 × 12 = 64 px square.
    const qreal side = kEmojiSize + 2 * kBadgePadding;
    const QRectF badge((stageWidth - side) / 2 + dx, (stageHeight - side) / 2 + bounceValue(), side,
                       side);
    // The shadow is painted first so that the badge covers it.
    paintBoxShadow(&painter, badge, 20, BoxShadow{gold(102), 20, 2, QPointF()});
    QLinearGradient fill(badge.topLeft(), badge.bottomRight());
    fill.setColorAt(0, ZODATheme::brandNavy);
    fill.setColorAt(1, ZODATheme::loadingGradientEnd);
    QPainterPath box;
    box.addRoundedRect(badge, 20, 20);
    painter.fillPath(box, fill);
    painter.setFont(emoji);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, QStringLiteral("🎓"));
    // Restoring undoes the translation, so the text and the bar are drawn in widget coordinates.
    painter.restore();
}

void ZODALoadingWidget::paintText(QPainter& painter) const {
    painter.setFont(messageFont());
    painter.setPen(kText);
    painter.drawText(text_, Qt::AlignCenter, displayedText());
}

void ZODALoadingWidget::paintBar(QPainter& painter) const {
    QPainterPath track;
    track.addRoundedRect(QRectF(bar_), 10, 10);
    painter.fillPath(track, ZODATheme::firstSurface);
    painter.save();
    // Clipping to the track hides the segment while it enters and leaves, so it seems to slide out
    // of and into the bar's ends.
    painter.setClipPath(track);
    // A segment of 40 % of the track that crosses it once per cycle.
    const qreal t = barController_->currentValue().toReal();
    const qreal segment = kBarWidth * 0.4;
    // The segment is 80 px: at t = 0 its right edge touches the track's left edge, and at t = 1
    // its left edge is at the track's right edge, so each cycle is one full pass.
    const qreal left = bar_.left() - segment + t * (kBarWidth + segment);
    painter.fillRect(QRectF(left, bar_.top(), segment, kBarHeight), gold(204));
    painter.restore();
}

}  // namespace zoda
