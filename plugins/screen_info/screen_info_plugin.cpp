#include "screen_info_plugin.h"

#include <QObject>

#include "engine/plugin_registrar.h"

void ScreenInfoPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    auto* channel = new QObject;
    registrar->publish(QStringLiteral("plugins.zoda/screen_info"), channel);
}
