#pragma once

namespace zoda::engine {
class PluginRegistrar;
}

void CloudFirestorePluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
