#include "window_manager_plugin.h"

#include <QObject>

#include "engine/plugin_registrar.h"

void WindowManagerPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    auto* channel = new QObject;
    registrar->publish(QStringLiteral("plugins.zoda/window_manager"), channel);
}
