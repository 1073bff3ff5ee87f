/*
 * Declares the entry point that publishes the web view factory on its channel.
 */
#pragma once

namespace zoda::engine {
class PluginRegistrar;
}

void WebviewPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
