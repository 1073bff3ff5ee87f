#include "file_selector_plugin.h"

#include <QObject>

#include "engine/plugin_registrar.h"

void FileSelectorPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    auto* channel = new QObject;
    registrar->publish(QStringLiteral("plugins.zoda/file_selector"), channel);
}
