#pragma once

namespace zoda::engine {
class PluginRegistrar;
}

void UrlLauncherPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
