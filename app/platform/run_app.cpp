/*
 * Keeps the root in a guarded pointer, so appRoot() gives nullptr once it is destroyed, and puts
 * it into the engine's view or a 1280×800 window.
 */
#include "run_app.h"

#include <QPointer>
#include <QWidget>

#include "engine/engine.h"

namespace zoda {

namespace {
QPointer<QWidget> gRoot;
}

void runApp(QWidget* root) {
    gRoot = root;
    if (auto* engine = engine::Engine::current(); engine && engine->view()) {
        engine->setRootWidget(root);
    } else {
        root->resize(1280, 800);
        root->show();
    }
}

QWidget* appRoot() {
    return gRoot;
}

}  // namespace zoda
