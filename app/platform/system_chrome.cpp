/*
 * Stores the overlay style, the preferred orientations and the interface mode in function-local
 * statics. The setters overwrite them, and only the mode can be read back.
 */
#include "system_chrome.h"

namespace zoda {

namespace {

SystemUiOverlayStyle& overlay() {
    static SystemUiOverlayStyle style;
    return style;
}

QList<DeviceOrientation>& orientations() {
    static QList<DeviceOrientation> list;
    return list;
}

SystemUiMode& uiMode() {
    // Reads as edgeToEdge until setEnabledSystemUIMode changes it.
    static SystemUiMode mode = SystemUiMode::edgeToEdge;
    return mode;
}

}  // namespace

void SystemChrome::setSystemUiOverlayStyle(const SystemUiOverlayStyle& style) {
    overlay() = style;
}

QCoro::Task<> SystemChrome::setPreferredOrientations(QList<DeviceOrientation> list) {
    orientations() = std::move(list);
    co_return;
}

void SystemChrome::setEnabledSystemUIMode(SystemUiMode mode) {
    uiMode() = mode;
}

SystemUiMode SystemChrome::enabledSystemUIMode() {
    return uiMode();
}

}  // namespace zoda
