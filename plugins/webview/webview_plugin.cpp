#include "webview_plugin.h"

#include "engine/plugin_registrar.h"
#include "qt_webview_factory.h"

void WebviewPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    // The factory opens its profile only when the first view is made.
    registrar->publish(zoda::plugins::kWebViewChannel, new zoda::plugins::QtWebViewFactory);
}
