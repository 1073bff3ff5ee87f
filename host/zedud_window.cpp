/*
 * Hosts the engine's view in a Qt HostWindow. onOpened creates the view controller for the client
 * rectangle, registers the plugins, attaches the view and reveals the window after the engine's
 * next frame. A failed start leaves a reason in error_ for errorString. A FontChange event reloads
 * the engine's fonts before the base class handles it.
 */
#include "zedud_window.h"

#include <QEvent>

#include "register_plugins.h"

ZedudWindow::ZedudWindow(zoda::engine::EngineProject project) : project_(std::move(project)) {}

ZedudWindow::~ZedudWindow() {
    viewController_.reset();
}

bool ZedudWindow::onOpened() {
    if (!HostWindow::onOpened()) return false;
    const QRect frame = clientRect();
    viewController_ =
        std::make_unique<zoda::engine::ViewController>(frame.width(), frame.height(), project_);
    if (!viewController_->engine() || !viewController_->view()) {
        error_ = viewController_->errorString();
        // The controller may report no reason, and an empty message would tell the user nothing.
        if (error_.isEmpty()) error_ = QStringLiteral("The engine could not create its view");
        return false;
    }
    registerAllPlugins(viewController_->engine());
    attachContent(viewController_->view());
    viewController_->engine()->setNextFrameCallback([this] { reveal(); });
    viewController_->forceRedraw();
    return true;
}

void ZedudWindow::onClosing() {
    viewController_.reset();
}

bool ZedudWindow::event(QEvent* event) {
    if (event->type() == QEvent::FontChange && viewController_ && viewController_->engine())
        viewController_->engine()->reloadSystemFonts();
    return HostWindow::event(event);
}
