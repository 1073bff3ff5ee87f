#pragma once

namespace zoda::engine {
class PluginRegistrar;
}

void WindowSizePluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
