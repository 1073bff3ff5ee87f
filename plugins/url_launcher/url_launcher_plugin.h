#pragma once

#include "plugins/url_launcher/url_launcher_channel.h"

namespace zoda::engine {
class PluginRegistrar;
}

namespace zoda::plugins {

// Launches through QDesktopServices, which passes the URL as one argument to the desktop's
// opener (no shell) or to a handler registered in the process.
class UrlLauncherPlugin : public UrlLauncherChannel {
    Q_OBJECT
public:
    using UrlLauncherChannel::UrlLauncherChannel;

    QCoro::Task<bool> canLaunch(QUrl url) override;
    QCoro::Task<bool> launch(QUrl url) override;

    static bool isLaunchable(const QUrl& url);
};

}  // namespace zoda::plugins

void UrlLauncherPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
