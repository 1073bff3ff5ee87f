/*
 * Reports the desktop's displays from Qt's screen list. Each query reads QGuiApplication at the
 * moment it runs and converts every QScreen through describe, so answers follow screens as they
 * are added or removed. Only getPrimaryDisplay throws, when Qt has no primary screen.
 */
#include "screen_info_plugin.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "engine/platform_error.h"
#include "engine/plugin_registrar.h"

namespace zoda::plugins {

DisplayInfo ScreenInfoPlugin::describe(const QScreen* screen) {
    DisplayInfo display;
    display.name = screen->name();
    // Some platforms leave the name empty; the position in the list still tells displays apart.
    display.id =
        display.name.isEmpty()
            ? QString::number(QGuiApplication::screens().indexOf(const_cast<QScreen*>(screen)))
            : display.name;
    display.bounds = QRectF(screen->geometry());
    const QRect available = screen->availableGeometry();
    // A platform that reports no work area (an empty availableGeometry) gets the whole bounds as
    // its visible area instead of an empty rectangle.
    display.visibleArea = QRectF(available.isEmpty() ? screen->geometry() : available);
    // The ratio of device to logical pixels, for example 2.0 on a display scaled to 200 %, while
    // bounds stay in logical pixels.
    display.scaleFactor = screen->devicePixelRatio();
    return display;
}

QCoro::Task<QList<DisplayInfo>> ScreenInfoPlugin::getAllDisplays() {
    QList<DisplayInfo> displays;
    for (const QScreen* screen : QGuiApplication::screens()) displays << describe(screen);
    co_return displays;
}

QCoro::Task<DisplayInfo> ScreenInfoPlugin::getPrimaryDisplay() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        // Thrown inside the coroutine, so the error reaches the caller when it awaits the task.
        throw engine::PlatformError(QStringLiteral("no-display"),
                                    QStringLiteral("The desktop has no display"));
    }
    co_return describe(screen);
}

QCoro::Task<QPointF> ScreenInfoPlugin::getCursorScreenPoint() {
    co_return QPointF(QCursor::pos());
}

QCoro::Task<std::optional<DisplayInfo>> ScreenInfoPlugin::getDisplayAtCursor() {
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // screenAt finds no screen when the cursor is outside every display; that is an empty answer,
    // not an error.
    if (!screen) co_return std::nullopt;
    co_return describe(screen);
}

}  // namespace zoda::plugins

void ScreenInfoPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    registrar->publish(zoda::plugins::kScreenInfoChannel,
                       new zoda::plugins::ScreenInfoPlugin(registrar));
}
