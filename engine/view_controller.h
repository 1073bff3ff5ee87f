#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "engine.h"
#include "engine_export.h"
#include "engine_project.h"

namespace zoda::engine {

// Creates the engine for a project and the view its application draws into.
// engine() or view() is nullptr when they could not be made; errorString() says why.
class ZODA_ENGINE_EXPORT ViewController {
public:
    ViewController(int width, int height, const EngineProject& project);
    ~ViewController();

    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    Engine* engine() const { return engine_.get(); }
    QWidget* view() const { return view_; }
    const QString& errorString() const { return error_; }
    void forceRedraw();

private:
    std::unique_ptr<Engine> engine_;
    QPointer<QWidget> view_;
    QString error_;
};

}  // namespace zoda::engine
