/*
 * Looks up the window manager channel in the engine's channel registry. When it is not registered,
 * this throws a PlatformError with code channel-error, so a returned pointer is never null.
 */
#include "window_manager_access.h"

#include "engine/channel_registry.h"
#include "engine/platform_error.h"
#include "plugins/window_manager/window_manager_channel.h"

namespace zoda {

plugins::WindowManagerChannel* requireWindowManager() {
    auto* wm = engine::channel<plugins::WindowManagerChannel>(plugins::kWindowManagerChannel);
    if (!wm) {
        throw engine::PlatformError(QStringLiteral("channel-error"),
                                    QStringLiteral("Unable to establish connection on channel: ") +
                                        plugins::kWindowManagerChannel);
    }
    return wm;
}

}  // namespace zoda
