#pragma once

namespace zoda::engine {
class Engine;
}

// Registers the twelve plugins with the engine, in their fixed order.
void registerAllPlugins(zoda::engine::Engine* engine);
