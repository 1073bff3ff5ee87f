#pragma once

namespace zoda::engine {
class PluginRegistrar;
}

void FirebaseCorePluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
