#pragma once

#include <QWidget>

#include "engine/channel_registry.h"
#include "engine/engine.h"
#include "plugins/window_manager/window_manager_channel.h"
#include "plugins/window_manager/window_manager_plugin.h"

namespace zoda::test {

// Makes window the host's window as the host builds it (titled "browser", 640 by 480, holding
// the engine's view) and registers the window manager plugin on it; gives its channel.
inline plugins::WindowManagerChannel* hostWindowManager(engine::Engine* engine, QWidget* window) {
    window->setWindowTitle(QStringLiteral("browser"));
    window->resize(640, 480);
    engine->setView(new QWidget(window));
    WindowManagerPluginRegisterWithRegistrar(
        engine->registrarForPlugin(QStringLiteral("WindowManagerPlugin")));
    return engine::channel<plugins::WindowManagerChannel>(plugins::kWindowManagerChannel);
}

}  // namespace zoda::test
