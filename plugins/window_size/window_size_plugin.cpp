/*
 * Serves the window-size channel over the top-level widget the registrar currently reports. The
 * widget is looked up on every call, and a no-window PlatformError is thrown when there is none.
 * Sizes are applied in Qt's logical pixels, and each coroutine finishes without suspending.
 */
#include "window_size_plugin.h"

#include <QWidget>

#include "engine/platform_error.h"
#include "engine/plugin_registrar.h"

namespace zoda::plugins {

namespace {

// Rounds each side to the nearest whole pixel, e.g. 799.6 x 600.4 becomes 800 x 600.
QSize toLogicalSize(QSizeF size) {
    return QSize(qRound(size.width()), qRound(size.height()));
}

}  // namespace

WindowSizePlugin::WindowSizePlugin(engine::PluginRegistrar* registrar)
    : WindowSizeChannel(registrar), registrar_(registrar) {}

QWidget* WindowSizePlugin::window() const {
    QWidget* window = registrar_ ? registrar_->topLevelWindow() : nullptr;
    if (!window) {
        throw engine::PlatformError(QStringLiteral("no-window"),
                                    QStringLiteral("There is no window to size"));
    }
    return window;
}

QCoro::Task<QRectF> WindowSizePlugin::getWindowFrame() {
    co_return QRectF(window()->frameGeometry());
}

QCoro::Task<> WindowSizePlugin::setWindowFrame(QRectF frame) {
    QWidget* w = window();
    // The system's frame stays what it is; the client area takes the rest.
    const QSize decoration = w->frameGeometry().size() - w->size();
    const QRect outer = frame.toRect();
    w->resize(outer.size() - decoration);
    w->move(outer.topLeft());
    co_return;
}

QCoro::Task<> WindowSizePlugin::setWindowMinSize(QSizeF size) {
    // QSizeF::isEmpty is true when either side is zero or less, so a size such as {0, 300} lifts
    // the limit on both sides, not just one.
    window()->setMinimumSize(size.isEmpty() ? QSize(0, 0) : toLogicalSize(size));
    co_return;
}

QCoro::Task<> WindowSizePlugin::setWindowMaxSize(QSizeF size) {
    window()->setMaximumSize(size.isEmpty() ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)
                                            : toLogicalSize(size));
    co_return;
}

}  // namespace zoda::plugins

void WindowSizePluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    // The channel's constructor gets the registrar as the plugin's Qt parent.
    registrar->publish(zoda::plugins::kWindowSizeChannel,
                       new zoda::plugins::WindowSizePlugin(registrar));
}
