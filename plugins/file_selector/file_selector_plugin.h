#pragma once

namespace zoda::engine {
class PluginRegistrar;
}

void FileSelectorPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
