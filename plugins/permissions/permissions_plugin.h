#pragma once

namespace zoda::engine {
class PluginRegistrar;
}

void PermissionsPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
