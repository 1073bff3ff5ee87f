/*
 * Expands the host's plugin list, passing each plugin's registration entry its registrar fetched
 * by name.
 */
#include "register_plugins.h"

#include "host/common/host_description.h"

void RegisterAllPlugins(zoda::engine::Engine* engine) {
#define ZODA_REGISTER_PLUGIN(name) name##RegisterWithRegistrar(engine->registrarForPlugin(#name));
    ZODA_HOST_PLUGINS(ZODA_REGISTER_PLUGIN)
#undef ZODA_REGISTER_PLUGIN
}
