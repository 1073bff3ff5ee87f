#pragma once

namespace zoda::engine {
class PluginRegistrar;
}

void ScreenInfoPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
