#pragma once

namespace zoda::engine {
class PluginRegistrar;
}

void ConnectivityPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
