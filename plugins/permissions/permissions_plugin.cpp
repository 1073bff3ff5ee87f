#include "permissions_plugin.h"

#include <QObject>

#include "engine/plugin_registrar.h"

void PermissionsPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    auto* channel = new QObject;
    registrar->publish(QStringLiteral("plugins.zoda/permissions"), channel);
}
