/*
 * Checks and opens URLs for the launcher channel. Both methods go through isLaunchable, so launch
 * refuses exactly what canLaunch reports false.
 */
#include "url_launcher_plugin.h"

#include <QDesktopServices>
#include <QFileInfo>

#include "engine/plugin_registrar.h"

namespace zoda::plugins {

bool UrlLauncherPlugin::isLaunchable(const QUrl& url) {
    if (!url.isValid() || url.isRelative()) return false;
    // A file URL naming a missing file is refused; any other scheme passes without checking for a
    // handler.
    if (url.isLocalFile()) return QFileInfo::exists(url.toLocalFile());
    return true;
}

QCoro::Task<bool> UrlLauncherPlugin::canLaunch(QUrl url) {
    co_return isLaunchable(url);
}

QCoro::Task<bool> UrlLauncherPlugin::launch(QUrl url) {
    if (!isLaunchable(url)) co_return false;
    co_return QDesktopServices::openUrl(url);
}

}  // namespace zoda::plugins

void UrlLauncherPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    registrar->publish(zoda::plugins::kUrlLauncherChannel,
                       new zoda::plugins::UrlLauncherPlugin(registrar));
}
