/*
 * Builds, animates, places and retires one floating message on a host widget. present(), private
 * and open to the friend OverlayHost, builds a rounded frame, fades it in over kInMs and only then
 * starts the single-shot timer. The timer, the action button and callers all end in close(), which
 * for hide, action and timeout runs the same animation backwards. conclude() then hides the frame,
 * emits closed and deletes the controller. Bars marked by keepSnackBarsAbove are watched through
 * an event filter, so each move, resize, show or hide of one repositions the frame. Once closing_
 * or closed_ is set, further close calls and action presses do nothing.
 */
#include "snack_bar_controller.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"

namespace zoda {

namespace {

constexpr int kInMs = 250;
constexpr int kOutMs = 250;
// A floating message keeps this much space to the window's edges.
constexpr QMargins kMargin(15, 5, 15, 10);

// Paints its own antialiased rounded rectangle with no pen, so the corners follow the theme's
// radius.
class SnackBarFrame : public QFrame {
public:
    SnackBarFrame(QWidget* parent, QColor color, qreal radius)
        : QFrame(parent), color_(color), radius_(radius) {
        setObjectName(QStringLiteral("snackBar"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    QColor color_;
    qreal radius_;
};

// Dynamic property that keepSnackBarsAbove sets and watchFloors looks for among all of the host's
// descendants.
const char* const kFloorProperty = "zodaSnackBarFloor";

// HexArgb keeps the alpha (#AARRGGBB); the transparent background lets the frame's painted colour
// show through.
QString colorRule(const QColor& c) {
    return QStringLiteral("color: %1; background: transparent;").arg(c.name(QColor::HexArgb));
}

}  // namespace

// Only marks the widget; a controller collects marked bars once, in present(), so a bar marked
// later is not watched by a message already on screen.
void keepSnackBarsAbove(QWidget* bar) {
    bar->setProperty(kFloorProperty, true);
}

// No QObject parent: the controller's lifetime ends with its own deleteLater in conclude().
SnackBarController::SnackBarController(SnackBar bar, QWidget* host)
    : QObject(nullptr), bar_(std::move(bar)), host_(host) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { close(SnackBarClosedReason::timeout); });
}

// The frame is a child of the host; if the host has already destroyed it, the guarded view_ is
// null and nothing is deleted twice.
SnackBarController::~SnackBarController() {
    if (view_) delete view_.data();
}

void SnackBarController::present() {
    // Does nothing for a message closed while it waited, one already presented, or one whose host
    // is gone.
    if (closed_ || view_ || !host_) return;
    const ThemeData theme = ZODATheme::darkTheme();
    const QColor background =
        bar_.backgroundColor.isValid() ? bar_.backgroundColor : theme.snackBarTheme.backgroundColor;
    const QColor text =
        bar_.textColor.isValid() ? bar_.textColor : theme.snackBarTheme.contentTextColor;

    auto* frame = new SnackBarFrame(host_, background, theme.snackBarTheme.shape->radius);
    view_ = frame;
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 6, bar_.actionLabel.isEmpty() ? 16 : 8, 6);
    row->setSpacing(12);

    if (bar_.icon != 0) {
        auto* icon = new QLabel(icons::iconText(bar_.icon), frame);
        icon->setObjectName(QStringLiteral("snackBarIcon"));
        icon->setFont(icons::iconFont(20));
        icon->setStyleSheet(colorRule(bar_.iconColor.isValid() ? bar_.iconColor : text));
        row->addWidget(icon, 0, Qt::AlignVCenter);
    }
    auto* label = new QLabel(bar_.text, frame);
    label->setObjectName(QStringLiteral("snackBarText"));
    label->setWordWrap(true);
    // Plain text, so markup characters in a message are shown literally instead of being read as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme.textTheme.bodyMedium.font());
    label->setStyleSheet(colorRule(text));
    label->setMinimumHeight(36);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    row->addWidget(label, 1);

    if (!bar_.actionLabel.isEmpty()) {
        auto* action = new QPushButton(bar_.actionLabel, frame);
        action->setObjectName(QStringLiteral("snackBarAction"));
        action->setFlat(true);
        action->setCursor(Qt::PointingHandCursor);
        ZODATheme::setRole(action, ThemeRole::textButton);
        connect(action, &QPushButton::clicked, this, [this] {
            // A second press during the exit fade neither repeats onAction nor restarts the close.
            if (closing_ || closed_) return;
            if (bar_.onAction) bar_.onAction();
            close(SnackBarClosedReason::action);
        });
        row->addWidget(action, 0, Qt::AlignVCenter);
    }

    fade_ = new QGraphicsOpacityEffect(frame);
    fade_->setOpacity(0);
    frame->setGraphicsEffect(fade_);
    // Each marked bar gets this controller as event filter and goes into a guarded list, so a bar
    // deleted later is skipped in relayout.
    for (QWidget* floor : watchFloors()) {
        floor->installEventFilter(this);
        floors_ << floor;
    }
    // Geometry is set before show(), so the frame never appears at a default position; raise()
    // puts it over the host's other children.
    relayout();
    frame->show();
    frame->raise();

    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(kInMs);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (fade_) fade_->setOpacity(v.toReal());
    });
    // finished serves both directions: after close() reversed the animation it concludes with the
    // stored reason; otherwise the fade-in is over.
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        if (closing_) {
            conclude(reason_);
            return;
        }
        // Removing the effect deletes it, so fade_ is cleared to match.
        if (view_) view_->setGraphicsEffect(nullptr);
        fade_ = nullptr;
        // A negative durationMs becomes 0, which closes the message as soon as the timer fires.
        timer_.start(qMax(0, bar_.durationMs));
        emit shown();
    });
    animation_->start();
}

QList<QWidget*> SnackBarController::watchFloors() {
    QList<QWidget*> floors;
    for (QWidget* w : host_->findChildren<QWidget*>()) {
        if (w->property(kFloorProperty).toBool()) floors << w;
    }
    return floors;
}

bool SnackBarController::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // Only the watched bars' geometry or visibility matters; the event is passed on, never
            // consumed.
            if (watched != view_) relayout();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void SnackBarController::relayout() {
    if (!view_ || !host_) return;
    // Example: host 800×600 gives area x 15..784, y 5..589; a shown bar at y 540 pulls the bottom
    // to min(589, 540-1-10) = 529, leaving rows 530..539 free, as many as below 589.
    QRect area = host_->rect().marginsRemoved(kMargin);
    // Above the bottom navigation bar that is shown, as far from it as from the window's edge.
    for (const QPointer<QWidget>& floor : std::as_const(floors_)) {
        if (!floor || !floor->isVisible()) continue;
        const QRect bar(floor->mapTo(host_, QPoint(0, 0)), floor->size());
        area.setBottom(qMin(area.bottom(), bar.top() - 1 - kMargin.bottom()));
    }
    const int width = qMax(0, area.width());
    // The label wraps, so the height is asked for the area's width; without height-for-width the
    // size hint is used, and 48 is the floor.
    int height = view_->hasHeightForWidth() ? view_->heightForWidth(width) : -1;
    if (height < 0) height = view_->sizeHint().height();
    height = qMax(height, 48);
    // Bottom-aligned: with area.bottom 529 and height 48 the frame spans y 482..529.
    view_->setGeometry(area.left(), area.bottom() + 1 - height, width, height);
}

void SnackBarController::close(SnackBarClosedReason reason) {
    if (closed_ || closing_) return;
    timer_.stop();
    const bool animated = reason == SnackBarClosedReason::hide ||
                          reason == SnackBarClosedReason::action ||
                          reason == SnackBarClosedReason::timeout;
    // A message still waiting in the queue has no frame yet, and remove skips the fade, so both
    // conclude at once.
    if (!view_ || !animated) {
        conclude(reason);
        return;
    }
    closing_ = true;
    reason_ = reason;
    // Clicks reach whatever is under the frame while it fades out.
    view_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // After the fade-in the effect was removed, so a fresh one starts at full opacity.
    if (!fade_) {
        fade_ = new QGraphicsOpacityEffect(view_);
        fade_->setOpacity(1);
        view_->setGraphicsEffect(fade_);
    }
    const qreal from = fade_->opacity();
    animation_->stop();
    if (from < 0.05) {
        // Not yet seen: nothing to fade.
        conclude(reason);
        return;
    }
    // Runs backward from the current opacity to 0, with time in proportion: from 0.6 it takes
    // qRound(250·0.6) = 150 ms, from 0.1 the 50 ms floor.
    animation_->setStartValue(0.0);
    animation_->setEndValue(from);
    // Very short animations may stop without reporting that they finished.
    animation_->setDuration(qMax(50, qRound(kOutMs * from)));
    animation_->setDirection(QAbstractAnimation::Backward);
    animation_->start();
}

void SnackBarController::conclude(SnackBarClosedReason reason) {
    // Runs at most once; the frame is hidden now because deleteLater removes it only on a later
    // event loop pass.
    if (closed_) return;
    closed_ = true;
    closing_ = false;
    timer_.stop();
    if (view_) {
        view_->hide();
        view_->deleteLater();
    }
    // closed is emitted before the controller's deleteLater, so receivers may still use it while
    // handling the signal.
    emit closed(reason);
    deleteLater();
}

}  // namespace zoda
