/*
 * Draws one dialog or bottom sheet as a child widget that covers its whole host. The route paints
 * the dimming barrier and places either the content itself (a dialog, centred inside the insets)
 * or a SheetPanel that holds the content (a sheet, slid up from the bottom). One QVariantAnimation
 * drives progress_ from 0 to 1 on open and back down on pop, and setProgress feeds it to the
 * barrier's alpha, the dialog's opacity effect and the sheet's offset. pop settles the shared
 * OverlayResultState, returns the focus and plays the exit, after which finish hides and deletes
 * the route; the destructor settles with nothing if pop never ran.
 */
#include "overlay_route.h"

#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/config/zoda_theme.h"

namespace zoda {

namespace {

// Durations in milliseconds; pop scales the exit ones by how far the entrance got.
constexpr int kDialogInMs = 150;
constexpr int kDialogOutMs = 150;
constexpr int kSheetInMs = 250;
constexpr int kSheetOutMs = 200;

// The sheet's surface: rounded top corners, square bottom ones.
class SheetPanel : public QWidget {
public:
    SheetPanel(QWidget* parent, QColor color, qreal radius)
        : QWidget(parent), color_(color), radius_(radius) {
        setObjectName(QStringLiteral("bottomSheetPanel"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        // Clamped to half the shorter side so the two arcs never overlap: a 40 px tall panel with
        // radius 28 draws them at 20.
        const qreal radius = qMin(radius_, qMin(r.width(), r.height()) / 2);
        QPainterPath path;
        path.moveTo(r.left(), r.bottom() + 1);
        path.lineTo(r.left(), r.top() + radius);
        path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
        path.lineTo(r.right() + 1 - radius, r.top());
        path.arcTo(QRectF(r.right() + 1 - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
        path.lineTo(r.right() + 1, r.bottom() + 1);
        path.closeSubpath();
        painter.fillPath(path, color_);
    }

private:
    QColor color_;
    qreal radius_;
};

bool takesFocus(const QWidget* w) {
    // Tab-focusable, enabled and not explicitly hidden; for children, the caller also checks that
    // they are visible within the route.
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden();
}

QCoro::Task<OverlayResult> awaitResult(std::shared_ptr<OverlayResultState> state) {
    // A signal awaited through QCoro resumes from a queued call, that is from the event loop.
    if (!state->ready) co_await qCoro(state.get(), &OverlayResultState::settled);
    co_return state->value;
}

}  // namespace

void OverlayResultState::settle(OverlayResult result) {
    // Later calls, such as the destructor's after a pop, are ignored, so waiters always see the
    // first result.
    if (ready) return;
    ready = true;
    value = std::move(result);
    emit settled();
}

OverlayRoute::OverlayRoute(QWidget* host, QWidget* content, Kind kind)
    : QWidget(host),
      kind_(kind),
      host_(host),
      content_(content),
      animation_(new QVariantAnimation(this)),
      state_(std::make_shared<OverlayResultState>()) {
    setObjectName(kind == Kind::dialog ? QStringLiteral("dialogRoute")
                                       : QStringLiteral("bottomSheetRoute"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setProgress(v.toReal()); });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        // One finished signal ends both directions; closing_ tells the exit apart from the
        // entrance.
        if (closing_) {
            finish();
            return;
        }
        if (fade_) {
            // Drawn directly again once it stands still: an effect renders through a pixmap.
            content_->setGraphicsEffect(nullptr);
            fade_ = nullptr;
        }
        opened_ = true;
        emit opened();
    });
    // Watched so the route keeps covering the host when it is resized (see eventFilter).
    if (host) host->installEventFilter(this);
    content_->installEventFilter(this);
}

OverlayRoute::OverlayRoute(QWidget* host, QWidget* content, const DialogOptions& options)
    : OverlayRoute(host, content, Kind::dialog) {
    dismissible_ = options.barrierDismissible;
    barrierColor_ = options.barrierColor;
    insets_ = options.insetPadding;
    // A dialog's content is the route's direct child and serves as its own panel, so the barrier
    // hit test uses the content's geometry.
    content_->setParent(this);
    panel_ = content_;
    animation_->setDuration(kDialogInMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
}

OverlayRoute::OverlayRoute(QWidget* host, QWidget* content, const BottomSheetOptions& options)
    : OverlayRoute(host, content, Kind::bottomSheet) {
    dismissible_ = options.isDismissible;
    barrierColor_ = options.barrierColor;
    scrollControlled_ = options.isScrollControlled;
    maxWidth_ = options.maxWidth;
    const QColor surface = options.backgroundColor.isValid()
                               ? options.backgroundColor
                               : ZODATheme::darkTheme().dialogTheme.backgroundColor;
    // The sheet's content sits in a zero-margin layout on the rounded panel, and relayout moves
    // the panel rather than the content.
    panel_ = new SheetPanel(this, surface, options.topCornerRadius);
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content_);
    // Watched as well, so layout requests posted to the panel reach relayout.
    panel_->installEventFilter(this);
    animation_->setDuration(kSheetInMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
}

OverlayRoute::~OverlayRoute() {
    if (host_) host_->removeEventFilter(this);
    // Gone with its window unpopped: those who wait hear "dismissed".
    state_->settle(std::nullopt);
}

QCoro::Task<OverlayResult> OverlayRoute::result() const {
    return awaitResult(state_);
}

OverlayRoute* OverlayRoute::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<const OverlayRoute*>(w))
            return const_cast<OverlayRoute*>(route);
    }
    return nullptr;
}

void OverlayRoute::open() {
    // Saved so that pop can give the focus back to where it was before the route took it.
    previousFocus_ = QApplication::focusWidget();
    // Activated first so the content's size hints are current for the first relayout.
    if (content_->layout()) content_->layout()->activate();
    if (host_) setGeometry(host_->rect());
    if (kind_ == Kind::dialog) {
        // Dialogs fade in through an opacity effect that is removed when the entrance finishes;
        // sheets slide instead.
        fade_ = new QGraphicsOpacityEffect(content_);
        fade_->setOpacity(0);
        content_->setGraphicsEffect(fade_);
    }
    // At progress 0 the barrier is transparent, a dialog is invisible and a sheet sits just below
    // the bottom edge.
    setProgress(0);
    show();
    raise();
    focusContent();
    animation_->setDirection(QAbstractAnimation::Forward);
    animation_->start();
}

bool OverlayRoute::pop(OverlayResult result) {
    if (closing_) return false;
    // Set before anything else, so a second pop from a handler of the signals below returns false.
    closing_ = true;
    // Taps go to what lies below while the route leaves.
    setAttribute(Qt::WA_TransparentForMouseEvents);

    // Settled before the exit plays; awaiting coroutines resume later from the event loop, not
    // inside this call.
    state_->settle(result);

    // Focus is moved only when it lies inside the route; focus that has already gone elsewhere
    // stays put.
    if (isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == this) {
        if (previousFocus_ && previousFocus_->isVisible()) {
            previousFocus_->setFocus(Qt::OtherFocusReason);
        } else {
            clearFocus();
        }
    }
    emit popped(result);

    // A dialog whose entrance finished has lost its effect; a new one, starting at the current
    // progress, lets it fade out.
    if (kind_ == Kind::dialog && !fade_) {
        fade_ = new QGraphicsOpacityEffect(content_);
        fade_->setOpacity(progress_);
        content_->setGraphicsEffect(fade_);
    }
    // The exit starts where the route stands: a dialog popped at 0.6 gets 150 × 0.6 = 90 ms, and a
    // sheet popped at 0.2 gets the 50 ms floor instead of 40.
    const qreal from = progress_;
    animation_->stop();
    if (from < 0.05) {
        // Not yet seen: nothing to play out.
        finish();
        return true;
    }
    // Very short animations may stop without reporting that they finished.
    animation_->setDuration(
        qMax(50, qRound((kind_ == Kind::dialog ? kDialogOutMs : kSheetOutMs) * from)));
    animation_->setEasingCurve(QEasingCurve::InCubic);
    animation_->setStartValue(0.0);
    animation_->setEndValue(from);
    // Running backward from 'from' down to 0, valueChanged lowers the progress, and finished then
    // reaches finish through closing_.
    animation_->setDirection(QAbstractAnimation::Backward);
    animation_->start();
    return true;
}

void OverlayRoute::finish() {
    hide();
    // Deferred deletion lets the animation's finished handler return before the route is
    // destroyed.
    deleteLater();
}

void OverlayRoute::focusContent() {
    // Tries the content itself, then its first focusable descendant (in findChildren order) that
    // is visible within the route, and finally the route, so Escape still reaches keyPressEvent.
    if (takesFocus(content_)) {
        content_->setFocus(Qt::PopupFocusReason);
        return;
    }
    const auto children = content_->findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (takesFocus(w) && w->isVisibleTo(this)) {
            w->setFocus(Qt::PopupFocusReason);
            return;
        }
    }
    setFocus(Qt::PopupFocusReason);
}

void OverlayRoute::setProgress(qreal progress) {
    progress_ = progress;
    if (fade_) fade_->setOpacity(progress);
    relayout();
    update();
}

QSize OverlayRoute::contentSize(QSize available) const {
    // Width is the larger of the hint and the minimum width, capped by the maximum width and the
    // space available; height comes from heightForWidth at that width when the content has one.
    // Hint 300×200 in 280×500 gives width 280 and a height of heightForWidth(280), or 200, at most
    // 500.
    const QSize hint = content_->sizeHint().expandedTo(content_->minimumSizeHint());
    const int maxW = qMin(content_->maximumWidth(), available.width());
    const int w = qMax(0, qMin(qMax(hint.width(), content_->minimumWidth()), maxW));
    int h = content_->hasHeightForWidth() ? content_->heightForWidth(w) : hint.height();
    // heightForWidth can answer -1; the plain hint is used then.
    if (h < 0) h = hint.height();
    const int maxH = qMin(content_->maximumHeight(), available.height());
    h = qMax(0, qMin(qMax(h, content_->minimumHeight()), maxH));
    return QSize(w, h);
}

void OverlayRoute::relayout() {
    const QRect area = rect();
    if (kind_ == Kind::dialog) {
        const QRect available = area.marginsRemoved(insets_);
        // expandedTo keeps the size from going negative when the insets exceed a small host.
        const QSize size = contentSize(available.size().expandedTo(QSize(0, 0)));
        QRect r(QPoint(0, 0), size);
        r.moveCenter(area.center());
        content_->setGeometry(r);
        return;
    }
    // A 1000 px wide host with maxWidth 640 gives a 640 px sheet at x = 180.
    const int width = maxWidth_ > 0 ? qMin(area.width(), maxWidth_) : area.width();
    // An 800 px tall host limits a sheet that is not scroll-controlled to 450 px.
    const int maxHeight = scrollControlled_ ? area.height() : area.height() * 9 / 16;
    const QSize size = contentSize(QSize(width, maxHeight));
    const int x = area.left() + (area.width() - width) / 2;
    // The panel rises from the bottom edge by its height times progress: at 1 it rests on the
    // bottom, at 0.5 half of it shows.
    const int y = area.bottom() + 1 - qRound(size.height() * progress_);
    panel_->setGeometry(x, y, width, size.height());
}

void OverlayRoute::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor barrier = barrierColor_;
    // The barrier fades with progress: alpha 138 at progress 0.5 paints at about 69.
    barrier.setAlphaF(barrier.alphaF() * progress_);
    painter.fillRect(rect(), barrier);
}

void OverlayRoute::mousePressEvent(QMouseEvent* event) {
    // Press and release must both fall outside the panel, so a drag from the content onto the
    // barrier does not dismiss.
    pressOnBarrier_ = !panel_->geometry().contains(event->position().toPoint());
    // Accepted either way, so clicks never fall through to the screen below.
    event->accept();
}

void OverlayRoute::mouseReleaseEvent(QMouseEvent* event) {
    const bool onBarrier = !panel_->geometry().contains(event->position().toPoint());
    event->accept();
    if (pressOnBarrier_ && onBarrier && dismissible_) pop(std::nullopt);
    pressOnBarrier_ = false;
}

void OverlayRoute::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (dismissible_) pop(std::nullopt);
        // Escape is consumed even when the route is not dismissible, so it never reaches widgets
        // below.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OverlayRoute::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) relayout();
    return QWidget::event(event);
}

void OverlayRoute::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool OverlayRoute::eventFilter(QObject* watched, QEvent* event) {
    // Follows the host's size so that the barrier keeps covering it.
    if (watched == host_ && event->type() == QEvent::Resize) setGeometry(host_->rect());
    // The content asks for another size (its texts or parts changed).
    if ((watched == content_ || watched == panel_) && event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::eventFilter(watched, event);
}

}  // namespace zoda
