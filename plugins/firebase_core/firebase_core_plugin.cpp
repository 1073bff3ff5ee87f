#include "firebase_core_plugin.h"

#include <QObject>

#include "engine/plugin_registrar.h"

void FirebaseCorePluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    auto* channel = new QObject;
    registrar->publish(QStringLiteral("plugins.zoda/firebase_core"), channel);
}
