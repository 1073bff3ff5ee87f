/*
 * Keeps, for each host widget, one OverlayHost child that holds the dialogs and sheets stacked on
 * that widget and a queue of transient messages shown one at a time. of() walks up from an anchor
 * to a marked ancestor or the window, and reuses the OverlayHost that is already a direct child
 * there, so every caller shares the same lists. Routes and controllers are held through QPointer
 * and pruned once they are gone. A controller's closed signal moves the queue on, resize events on
 * the widget relayout the current message, and application focus changes pull the focus back into
 * the top route.
 */
#include "overlay_host.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QWidget>

#include "overlay_route.h"
#include "run_app.h"

namespace zoda {

namespace {

// The dynamic property that markAsOverlayHost sets and hostWidgetFor reads; a widget holding it as
// true ends the upward search.
constexpr char kOverlayHostProperty[] = "_zodaOverlayHost";

}  // namespace

void OverlayHost::markAsOverlayHost(QWidget* widget) {
    if (widget) widget->setProperty(kOverlayHostProperty, true);
}

QWidget* OverlayHost::hostWidgetFor(const QWidget* anchor) {
    if (!anchor) return nullptr;
    for (const QWidget* w = anchor; w; w = w->parentWidget()) {
        // The anchor itself is checked first, so a marked widget is its own host.
        if (w->property(kOverlayHostProperty).toBool()) return const_cast<QWidget*>(w);
    }
    // With no marked ancestor, the top-level window hosts the overlays.
    return anchor->window();
}

OverlayHost* OverlayHost::of(const QWidget* anchor) {
    QWidget* widget = hostWidgetFor(anchor);
    if (!widget) return nullptr;
    // Only direct children are searched, so the OverlayHost of a marked widget nested inside this
    // one is never taken for this one's.
    if (auto* existing = widget->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    // Parented to the widget, the host is deleted along with it.
    return new OverlayHost(widget);
}

OverlayHost::OverlayHost(QWidget* widget) : QObject(widget), widget_(widget) {
    setObjectName(QStringLiteral("overlayHost"));
    widget->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { keepFocusInside(now); });
}

void OverlayHost::open(OverlayRoute* route) {
    routes_.removeIf([](const QPointer<OverlayRoute>& r) { return r.isNull(); });
    routes_.append(route);
    connect(route, &QObject::destroyed, this, [this] {
        routes_.removeIf([](const QPointer<OverlayRoute>& r) { return r.isNull(); });
    });
    route->open();
    // Raises the current message first and then every route in order, so the routes end up above
    // the message.
    restack();
}

QList<OverlayRoute*> OverlayHost::routes() const {
    QList<OverlayRoute*> list;
    for (const auto& r : routes_) {
        if (r && !r->isClosing()) list << r.data();
    }
    return list;
}

OverlayRoute* OverlayHost::topRoute() const {
    const auto list = routes();
    return list.isEmpty() ? nullptr : list.constLast();
}

SnackBarController* OverlayHost::showSnackBar(SnackBar bar) {
    auto* controller = new SnackBarController(std::move(bar), widget_);
    controller->setParent(this);
    connect(controller, &SnackBarController::closed, this, [this, controller] {
        queue_.removeIf([controller](const QPointer<SnackBarController>& c) {
            return c.isNull() || c.data() == controller;
        });
        if (current_ == controller) {
            current_ = nullptr;
            showNextSnackBar();
        }
    });
    queue_.append(controller);
    // Starts presenting only when nothing is on screen; otherwise the current message's closed
    // handler shows the next one.
    if (!current_) showNextSnackBar();
    return controller;
}

SnackBarController* OverlayHost::currentSnackBar() const {
    return current_;
}

void OverlayHost::hideCurrentSnackBar(SnackBarClosedReason reason) {
    if (current_) current_->close(reason);
}

void OverlayHost::clearSnackBars() {
    // Swapped out before anything is closed, so the closed handlers that prune queue_ never change
    // the list being walked here.
    const auto waiting = std::exchange(queue_, {});
    for (const auto& c : waiting) {
        if (c) c->close(SnackBarClosedReason::remove);
    }
    hideCurrentSnackBar();
}

void OverlayHost::showNextSnackBar() {
    while (!current_ && !queue_.isEmpty()) {
        QPointer<SnackBarController> next = queue_.takeFirst();
        // Entries closed while they waited are skipped; the loop runs until one is presented or
        // the queue is empty.
        if (!next || next->isClosed()) continue;
        current_ = next;
        next->present();
        // Above the dialogs and sheets open now: a message told from under a sheet (the
        // answer to a choice in it) reads in full, not dimmed by its barrier.
        if (current_->view()) current_->view()->raise();
    }
}

void OverlayHost::restack() {
    if (current_ && current_->view()) current_->view()->raise();
    for (const auto& r : routes_) {
        if (r) r->raise();
    }
}

// Keyboard focus stays in the top dialog or sheet while it is open: the screen below the
// barrier cannot be used.
void OverlayHost::keepFocusInside(QWidget* now) {
    OverlayRoute* top = topRoute();
    // Focus moving to the route, within it, or outside the host widget (another window) is left
    // alone.
    if (!top || !now || now == top || top->isAncestorOf(now) || !widget_->isAncestorOf(now)) return;
    QPointer<OverlayRoute> guard(top);
    // Queued so the refocus runs after the current focus change has finished; the guard covers a
    // route deleted in between.
    QMetaObject::invokeMethod(
        this,
        [guard] {
            if (guard && !guard->isClosing()) guard->focusContent();
        },
        Qt::QueuedConnection);
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
    // Returns the base result, so the resize still reaches the widget.
    if (watched == widget_ && event->type() == QEvent::Resize && current_) current_->relayout();
    return QObject::eventFilter(watched, event);
}

}  // namespace zoda
