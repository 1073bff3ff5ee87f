/*
 * Hosts the engine's view in a Win32 top-level window. OnOpened builds the view controller at the
 * client area's size, registers the plugins, attaches the view as the child content and forces a
 * redraw. The window stays hidden until that frame arrives and reveals it. Each message goes to
 * the controller first. A font change then reloads the engine's fonts before the base class
 * handles the message.
 */
#include "zedud_window.h"

#include "register_plugins.h"

ZedudWindow::ZedudWindow(const zoda::engine::EngineProject& project) : project_(project) {}

ZedudWindow::~ZedudWindow() {
    viewController_.reset();
}

bool ZedudWindow::OnOpened() {
    if (!Win32Window::OnOpened()) return false;
    const RECT frame = ClientRect();
    viewController_ = std::make_unique<zoda::engine::ViewController>(
        frame.right - frame.left, frame.bottom - frame.top, project_);
    if (!viewController_->engine() || !viewController_->view()) return false;
    RegisterAllPlugins(viewController_->engine());
    AttachContent(viewController_->view()->nativeWindow());
    // Open leaves the window hidden, so the window is first shown by this callback, once a frame
    // exists; forceRedraw makes that frame come.
    viewController_->engine()->setNextFrameCallback([this] { Reveal(); });
    viewController_->forceRedraw();
    return true;
}

void ZedudWindow::OnClosing() {
    viewController_.reset();
}

LRESULT ZedudWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (viewController_) {
        if (auto result =
                viewController_->handleTopLevelWindowProc(window, message, wparam, lparam))
            return *result;
    }
    // A controller that failed to start has no engine to reload.
    if (message == WM_FONTCHANGE && viewController_ && viewController_->engine())
        viewController_->engine()->reloadSystemFonts();
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}
