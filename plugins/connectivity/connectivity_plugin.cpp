#include "connectivity_plugin.h"

#include <QObject>

#include "engine/plugin_registrar.h"

void ConnectivityPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    auto* channel = new QObject;
    registrar->publish(QStringLiteral("plugins.zoda/connectivity"), channel);
}
