/*
 * Opens overlays for an anchor widget. openRoute finds the anchor's OverlayHost, builds the
 * content, wraps it in an OverlayRoute and hands it to the host, which opens and stacks it. The
 * show* variants wrap that in a coroutine that waits for the route's result, which is nothing when
 * no route could be opened. The snack-bar functions forward to the anchor's host and do nothing
 * without one.
 */
#include "overlays.h"

#include <QWidget>
#include <memory>

#include "error_hooks.h"

namespace zoda {

namespace {

// The content, or nothing when the builder failed (the error has been reported).
QWidget* buildContent(const OverlayBuilder& builder) {
    // An empty builder opens nothing.
    if (!builder) return nullptr;
    try {
        return builder();
    } catch (...) {
        // Any exception from the builder is reported rather than passed on, so the caller gets
        // nullptr or an empty result.
        reportFrameworkError(std::current_exception());
        return nullptr;
    }
}

template <class Options>
OverlayRoute* openRoute(QWidget* anchor, const OverlayBuilder& builder, const Options& options) {
    OverlayHost* host = OverlayHost::of(anchor);
    // The host is looked up before building, so no content is built when there is no window.
    if (!host) return nullptr;
    QWidget* content = buildContent(builder);
    if (!content) return nullptr;
    auto* route = new OverlayRoute(host->widget(), content, options);
    host->open(route);
    return route;
}

QCoro::Task<OverlayResult> resultOf(OverlayRoute* route) {
    // With no route, the task resolves at once with nothing, the same as a dismissal.
    if (!route) co_return std::nullopt;
    co_return co_await route->result();
}

}  // namespace

OverlayRoute* openDialog(QWidget* anchor, const OverlayBuilder& builder,
                         const DialogOptions& options) {
    return openRoute(anchor, builder, options);
}

QCoro::Task<OverlayResult> showDialog(QWidget* anchor, OverlayBuilder builder,
                                      DialogOptions options) {
    // The route opens here, synchronously, while the call's arguments are evaluated; the returned
    // task only waits for it.
    return resultOf(openDialog(anchor, builder, options));
}

QCoro::Task<OverlayResult> showDialog(QWidget* anchor, OverlayBuilder builder,
                                      bool barrierDismissible) {
    DialogOptions options;
    options.barrierDismissible = barrierDismissible;
    return showDialog(anchor, std::move(builder), options);
}

OverlayRoute* openBottomSheet(QWidget* anchor, const OverlayBuilder& builder,
                              const BottomSheetOptions& options) {
    return openRoute(anchor, builder, options);
}

QCoro::Task<OverlayResult> showModalBottomSheet(QWidget* anchor, OverlayBuilder builder,
                                                BottomSheetOptions options) {
    return resultOf(openBottomSheet(anchor, builder, options));
}

bool closeOverlay(const QWidget* inside, OverlayResult result) {
    OverlayRoute* route = OverlayRoute::of(inside);
    // False both when no ancestor of inside is a route and when the route is already closing.
    return route && route->pop(std::move(result));
}

SnackBarController* showSnackBar(const QWidget* anchor, SnackBar bar) {
    OverlayHost* host = OverlayHost::of(anchor);
    return host ? host->showSnackBar(std::move(bar)) : nullptr;
}

SnackBarController* showSnackBar(const QWidget* anchor, const QString& text, int durationMs) {
    SnackBar bar;
    bar.text = text;
    bar.durationMs = durationMs;
    return showSnackBar(anchor, std::move(bar));
}

void hideCurrentSnackBar(const QWidget* anchor) {
    if (OverlayHost* host = OverlayHost::of(anchor)) host->hideCurrentSnackBar();
}

void clearSnackBars(const QWidget* anchor) {
    if (OverlayHost* host = OverlayHost::of(anchor)) host->clearSnackBars();
}

}  // namespace zoda
