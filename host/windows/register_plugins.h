#pragma once

#include "host/windows/standin_engine/standin_engine.h"

// Registers the native plugins with the engine, in their fixed order.
void RegisterAllPlugins(zoda::engine::Engine* engine);
