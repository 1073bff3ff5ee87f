#pragma once

#include <memory>

#include "engine/engine_project.h"
#include "engine/view_controller.h"
#include "host_window.h"

// The window that holds the engine's view: it creates the view controller, registers the
// plugins and shows itself once the first frame is ready.
class ZedudWindow : public HostWindow {
public:
    explicit ZedudWindow(zoda::engine::EngineProject project);
    ~ZedudWindow() override;

    // Why onOpened failed, for the user.
    const QString& errorString() const { return error_; }

protected:
    bool onOpened() override;
    void onClosing() override;
    bool event(QEvent* event) override;

private:
    zoda::engine::EngineProject project_;
    std::unique_ptr<zoda::engine::ViewController> viewController_;
    QString error_;
};
