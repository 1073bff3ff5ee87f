#include "firebase_auth_plugin.h"

#include <QObject>

#include "engine/plugin_registrar.h"

void FirebaseAuthPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    auto* channel = new QObject;
    registrar->publish(QStringLiteral("plugins.zoda/firebase_auth"), channel);
}
