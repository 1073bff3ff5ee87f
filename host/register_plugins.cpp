/*
 * Registers each plugin named in the shared host list with the engine, in list order.
 */
#include "register_plugins.h"

#include "engine/engine.h"
#include "host/common/host_description.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "plugins/connectivity/connectivity_plugin.h"
#include "plugins/file_selector/file_selector_plugin.h"
#include "plugins/firebase_auth/firebase_auth_plugin.h"
#include "plugins/firebase_core/firebase_core_plugin.h"
#include "plugins/permissions/permissions_plugin.h"
#include "plugins/screen_info/screen_info_plugin.h"
#include "plugins/share/share_plugin.h"
#include "plugins/url_launcher/url_launcher_plugin.h"
#include "plugins/webview/webview_plugin.h"
#include "plugins/window_manager/window_manager_plugin.h"
#include "plugins/window_size/window_size_plugin.h"

void registerAllPlugins(zoda::engine::Engine* engine) {
// An entry X(SharePlugin) expands to
// SharePluginRegisterWithRegistrar(engine->registrarForPlugin("SharePlugin")), so each registrar
// name matches its entry.
#define ZODA_REGISTER_PLUGIN(name) \
    name##RegisterWithRegistrar(engine->registrarForPlugin(QStringLiteral(#name)));
    // A plugin added to the list also needs its header included above, or its call will not
    // compile.
    ZODA_HOST_PLUGINS(ZODA_REGISTER_PLUGIN)
#undef ZODA_REGISTER_PLUGIN
}
