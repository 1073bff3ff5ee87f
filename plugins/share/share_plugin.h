#pragma once

namespace zoda::engine {
class PluginRegistrar;
}

void SharePluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
