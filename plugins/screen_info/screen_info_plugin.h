/*
 * Declares the Qt-backed screen info plugin. describe is public and static, so any QScreen
 * converts to a DisplayInfo exactly as the channel's queries do, and the free function publishes
 * the plugin on its channel.
 */
#pragma once

#include "plugins/screen_info/screen_info_channel.h"

class QScreen;

namespace zoda::engine {
class PluginRegistrar;
}

namespace zoda::plugins {

// The displays as Qt knows them.
class ScreenInfoPlugin : public ScreenInfoChannel {
    Q_OBJECT
public:
    using ScreenInfoChannel::ScreenInfoChannel;

    QCoro::Task<QList<DisplayInfo>> getAllDisplays() override;
    QCoro::Task<DisplayInfo> getPrimaryDisplay() override;
    QCoro::Task<QPointF> getCursorScreenPoint() override;
    QCoro::Task<std::optional<DisplayInfo>> getDisplayAtCursor() override;

    static DisplayInfo describe(const QScreen* screen);
};

}  // namespace zoda::plugins

void ScreenInfoPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
