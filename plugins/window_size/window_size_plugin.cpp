#include "window_size_plugin.h"

#include <QObject>

#include "engine/plugin_registrar.h"

void WindowSizePluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    auto* channel = new QObject;
    registrar->publish(QStringLiteral("plugins.zoda/window_size"), channel);
}
