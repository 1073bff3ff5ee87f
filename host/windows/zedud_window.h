#pragma once

#include <memory>

#include "host/windows/standin_engine/standin_engine.h"
#include "win32_window.h"

// The window that hosts the engine's view: creates the view controller, registers the
// plugins and shows itself once the engine has drawn its first frame.
class ZedudWindow : public Win32Window {
public:
    explicit ZedudWindow(const zoda::engine::EngineProject& project);
    ~ZedudWindow() override;

protected:
    bool OnOpened() override;
    void OnClosing() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

    bool HasViewController() const { return viewController_ != nullptr; }

private:
    zoda::engine::EngineProject project_;
    std::unique_ptr<zoda::engine::ViewController> viewController_;
};
