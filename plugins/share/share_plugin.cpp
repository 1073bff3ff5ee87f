#include "share_plugin.h"

#include <QObject>

#include "engine/plugin_registrar.h"

void SharePluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    auto* channel = new QObject;
    registrar->publish(QStringLiteral("plugins.zoda/share"), channel);
}
