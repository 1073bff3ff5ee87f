#pragma once

namespace zoda::engine {
class PluginRegistrar;
}

void WindowManagerPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
