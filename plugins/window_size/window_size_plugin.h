#pragma once

#include "plugins/window_size/window_size_channel.h"

class QWidget;

namespace zoda::engine {
class PluginRegistrar;
}

namespace zoda::plugins {

// The frame and limits of the engine's top-level window, looked up on every call.
class WindowSizePlugin : public WindowSizeChannel {
    Q_OBJECT
public:
    explicit WindowSizePlugin(engine::PluginRegistrar* registrar);

    QCoro::Task<QRectF> getWindowFrame() override;
    QCoro::Task<> setWindowFrame(QRectF frame) override;
    QCoro::Task<> setWindowMinSize(QSizeF size) override;
    QCoro::Task<> setWindowMaxSize(QSizeF size) override;

private:
    QWidget* window() const;

    engine::PluginRegistrar* registrar_;
};

}  // namespace zoda::plugins

void WindowSizePluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
