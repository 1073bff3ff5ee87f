#include "url_launcher_plugin.h"

#include <QObject>

#include "engine/plugin_registrar.h"

void UrlLauncherPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    auto* channel = new QObject;
    registrar->publish(QStringLiteral("plugins.zoda/url_launcher"), channel);
}
