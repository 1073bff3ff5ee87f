#pragma once

namespace zoda::engine {
class PluginRegistrar;
}

void FirebaseAuthPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
