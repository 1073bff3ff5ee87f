#include "cloud_firestore_plugin.h"

#include <QObject>

#include "engine/plugin_registrar.h"

void CloudFirestorePluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    auto* channel = new QObject;
    registrar->publish(QStringLiteral("plugins.zoda/cloud_firestore"), channel);
}
