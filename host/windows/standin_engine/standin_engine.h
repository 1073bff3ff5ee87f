#pragma once

// A small stand-in for the engine's embedding interface on Windows. The real engine and the
// application it loads are built on Qt, which this build does not have; the stand-in does what
// the host relies on (a view with a native child window that draws a first frame, a registrar
// per plugin, the monitor's DPI, a window-procedure hook) and records what the host did with it.
//
// Behaviour that tests switch through the environment:
//   ZODA_STANDIN_RECORD     a file that receives one line per event (appended);
//   ZODA_STANDIN_FAIL_VIEW  "1": the view controller comes up without an engine or a view.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zoda::engine {

// The project that the engine starts: paths relative to the program's folder.
struct EngineProject {
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring aotLibraryPath;
    // Empty: the application's default entry point.
    std::string dartEntrypoint;
    std::vector<std::string> dartEntrypointArguments;
    int gpuPreference = 0;
    int uiThreadPolicy = 0;

    // The project for a folder of the standard layout, such as "data" beside the program.
    static EngineProject forFolder(const std::wstring& folder);
};

class PluginRegistrar {
public:
    explicit PluginRegistrar(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

class Engine {
public:
    explicit Engine(EngineProject project);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineProject& project() const { return project_; }
    // One registrar per plugin name, kept for the engine's lifetime.
    PluginRegistrar* registrarForPlugin(const std::string& pluginName);
    // Called once, on the UI thread, after the next frame has been drawn.
    void setNextFrameCallback(std::function<void()> callback);
    void reloadSystemFonts();

private:
    friend class EngineView;
    void frameDrawn();

    EngineProject project_;
    std::vector<std::unique_ptr<PluginRegistrar>> registrars_;
    std::function<void()> nextFrame_;
};

// The engine's view: a native child window that shows the last drawn frame.
class EngineView {
public:
    EngineView(Engine* engine, int width, int height);
    ~EngineView();
    EngineView(const EngineView&) = delete;
    EngineView& operator=(const EngineView&) = delete;

    HWND nativeWindow() const { return window_; }
    // Draws a frame off screen and reports it to the engine on the next turn of the loop.
    void drawFrame();

    // The view's window class procedure.
    static LRESULT CALLBACK windowProcedureFor(HWND window, UINT message, WPARAM wparam,
                                               LPARAM lparam);

private:
    void paint(HWND window);

    Engine* engine_;
    HWND window_ = nullptr;
    int frames_ = 0;
};

// Creates the engine for a project and its view; engine() or view() is null when they could
// not be made.
class ViewController {
public:
    ViewController(int width, int height, const EngineProject& project);
    ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    Engine* engine() const { return engine_.get(); }
    EngineView* view() const { return view_.get(); }
    void forceRedraw();
    // Offers a message of the top-level window to the engine first; a value when it handled it.
    std::optional<LRESULT> handleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam,
                                                    LPARAM lparam);

private:
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<EngineView> view_;
};

// The DPI of a monitor (96 when the system cannot say).
UINT dpiForMonitor(HMONITOR monitor);

// Points the engine's own output at the process's current standard streams (after the host
// gave the process a console).
void resyncOutputStreams();

// What the stand-in recorded in this process, oldest first (also written to ZODA_STANDIN_RECORD).
const std::vector<std::string>& records();
void record(const std::string& line);

}  // namespace zoda::engine

// The plugins' registration entries. On Windows they are part of the stand-in: each records
// that it was registered, under its registrar's name.
#include "host/common/host_description.h"
#define ZODA_STANDIN_DECLARE_PLUGIN(name) \
    void name##RegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
ZODA_HOST_PLUGINS(ZODA_STANDIN_DECLARE_PLUGIN)
#undef ZODA_STANDIN_DECLARE_PLUGIN
