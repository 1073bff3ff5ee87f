#pragma once

#include <QHash>
#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine_export.h"
#include "engine_project.h"
#include "lifecycle.h"

namespace zoda::engine {

class PluginRegistrar;

// The application's entry point as the application library exports it.
using AppEntryPoint = void (*)(int argc, const char* const* argv);
inline constexpr const char* kDefaultEntryPoint = "zoda_app_main";

// The engine: loads the application library, runs its entry point on the UI thread,
// hosts the application's root in its view, hands out plugin registrars and reports
// frames and lifecycle states.
class ZODA_ENGINE_EXPORT Engine : public QObject {
    Q_OBJECT
public:
    explicit Engine(EngineProject project, QObject* parent = nullptr);
    ~Engine() override;

    // The running engine, or nullptr (as in tests that link the application directly).
    static Engine* current();

    // Loads the application library and resolves its entry point. False with errorString()
    // when either is missing.
    bool load();
    // Calls the entry point on the next turn of the event loop, after the host has
    // registered the plugins.
    void run();
    const QString& errorString() const { return error_; }
    const EngineProject& project() const { return project_; }

    PluginRegistrar* registrarForPlugin(const QString& pluginName);

    // The widget the application's root fills.
    QWidget* view() const { return view_; }
    void setView(QWidget* view);
    void setRootWidget(QWidget* root);

    // Called once, when the first frame with the application's root has been drawn.
    void setNextFrameCallback(std::function<void()> callback);
    void forceRedraw();
    void reloadSystemFonts();

    // Moves the application to detached (closing window, quit request). Idempotent.
    void shutDown();

private:
    void scheduleFrame();
    void drawFrame();
    void onApplicationStateChanged(Qt::ApplicationState state);

    EngineProject project_;
    QString error_;
    std::unique_ptr<QLibrary> library_;
    AppEntryPoint entry_ = nullptr;
    std::vector<std::string> argStorage_;
    std::vector<const char*> argv_;
    QHash<QString, PluginRegistrar*> registrars_;
    QPointer<QWidget> view_;
    QPointer<QWidget> root_;
    std::function<void()> nextFrame_;
    bool frameScheduled_ = false;
    bool shutDown_ = false;
};

}  // namespace zoda::engine
