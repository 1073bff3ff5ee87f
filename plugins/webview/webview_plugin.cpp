#include "webview_plugin.h"

#include <QObject>

#include "engine/plugin_registrar.h"

void WebviewPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    auto* channel = new QObject;
    registrar->publish(QStringLiteral("plugins.zoda/webview"), channel);
}
