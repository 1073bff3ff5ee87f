#include "view_controller.h"

namespace zoda::engine {

ViewController::ViewController(int width, int height, const EngineProject& project) {
    auto engine = std::make_unique<Engine>(project);
    if (!engine->load()) {
        error_ = engine->errorString();
        return;
    }
    // The view is owned by whoever it is attached to, or by this controller until then.
    view_ = new QWidget;
    view_->setObjectName(QStringLiteral("engineView"));
    view_->resize(width, height);
    engine->setView(view_);
    engine_ = std::move(engine);
    engine_->run();
}

ViewController::~ViewController() {
    if (engine_) engine_->shutDown();
    engine_.reset();
    if (view_ && !view_->parent()) delete view_;
}

void ViewController::forceRedraw() {
    if (engine_) engine_->forceRedraw();
}

}  // namespace zoda::engine
