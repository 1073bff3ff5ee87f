#include "standin_engine.h"

#include <shellscalingapi.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "engine/project_layout.h"

namespace zoda::engine {
namespace {

constexpr wchar_t kViewClassName[] = L"ZODA_STANDIN_ENGINE_VIEW";
// Posted to the view once a frame is drawn, so the callback runs from the message loop.
constexpr UINT kFrameDrawnMessage = WM_APP + 1;

// A function-local static is created on first use, so record() and records() share one list for
// the whole process.
std::vector<std::string>& recordList() {
    static std::vector<std::string> list;
    return list;
}

// Widens each byte by its value, which is right only for ASCII names such as the layout's file
// names.
std::wstring widen(const char* ascii) {
    std::wstring text;
    for (; *ascii; ++ascii) text.push_back(static_cast<wchar_t>(*ascii));
    return text;
}

// The first call measures the size including the terminator, so a two-unit text gives size 3 and a
// string of 2 bytes. A size of 0 (failure) or 1 (empty) gives an empty string.
std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string result(static_cast<size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), size, nullptr, nullptr);
    return result;
}

// Only the first character is checked, so any value that starts with '1' asks for the failure.
bool failViewRequested() {
    wchar_t value[8] = {};
    return GetEnvironmentVariableW(L"ZODA_STANDIN_FAIL_VIEW", value, 8) > 0 && value[0] == L'1';
}

// True only once the view has a different root window, that is, it has been adopted into a
// top-level window, and that root is showing.
bool isTopLevelVisible(HWND child) {
    HWND root = GetAncestor(child, GA_ROOT);
    return root && root != child && IsWindowVisible(root);
}

// Registration is attempted until it succeeds once; after that every view reuses the class.
void registerViewClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &EngineView::windowProcedureFor;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kViewClassName;
    registered = RegisterClassExW(&windowClass) != 0;
}

}  // namespace

void record(const std::string& line) {
    recordList().push_back(line);
    wchar_t path[MAX_PATH] = {};
    // A length of MAX_PATH or more means the path did not fit the buffer, so the line stays in
    // memory only. The file is opened per line so that each line is on disk before the next event.
    const DWORD length = GetEnvironmentVariableW(L"ZODA_STANDIN_RECORD", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    if (FILE* file = _wfopen(path, L"ab")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

const std::vector<std::string>& records() {
    return recordList();
}

// Each file name from the layout becomes folder plus backslash plus name; for example "data" and
// "icudtl.dat" give data\icudtl.dat.
EngineProject EngineProject::forFolder(const std::wstring& folder) {
    EngineProject project;
    layout::describeProject(project,
                            [&folder](const char* name) { return folder + L'\\' + widen(name); });
    return project;
}

// Records the whole project and then each argument in brackets, so tests can tell empty arguments
// apart.
Engine::Engine(EngineProject project) : project_(std::move(project)) {
    record("engine project " + narrow(project_.assetsPath) + " " + narrow(project_.icuDataPath) +
           " " + narrow(project_.aotLibraryPath) + " entrypoint=" + project_.dartEntrypoint +
           " gpu=" + std::to_string(project_.gpuPreference) +
           " ui=" + std::to_string(project_.uiThreadPolicy));
    record("arguments " + std::to_string(project_.dartEntrypointArguments.size()));
    for (const std::string& argument : project_.dartEntrypointArguments)
        record("argument [" + argument + "]");
}

Engine::~Engine() {
    record("engine shut down");
}

// A linear search by name means a second request for the same plugin returns the first registrar.
// The unique_ptr keeps each registrar at a fixed address while the vector grows.
PluginRegistrar* Engine::registrarForPlugin(const std::string& pluginName) {
    for (const auto& registrar : registrars_)
        if (registrar->name() == pluginName) return registrar.get();
    registrars_.push_back(std::make_unique<PluginRegistrar>(pluginName));
    return registrars_.back().get();
}

void Engine::setNextFrameCallback(std::function<void()> callback) {
    nextFrame_ = std::move(callback);
}

void Engine::reloadSystemFonts() {
    record("fonts reloaded");
}

void Engine::frameDrawn() {
    if (!nextFrame_) return;
    // Called once: the host reveals its window on the first frame only.
    auto callback = std::move(nextFrame_);
    // The callback is cleared before it runs, so if it installs a new one through
    // setNextFrameCallback, that one is kept.
    nextFrame_ = nullptr;
    callback();
}

// Passing this as the creation parameter lets windowProcedureFor store the view in the window's
// user data during WM_NCCREATE.
EngineView::EngineView(Engine* engine, int width, int height) : engine_(engine) {
    registerViewClass();
    // A message-only parent until the host adopts the view into its window.
    window_ =
        CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                        width, height, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), this);
}

EngineView::~EngineView() {
    if (window_) {
        // Clearing the user data first sends the messages that DestroyWindow produces to
        // DefWindowProcW instead of to a view being destroyed.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

// The frame count shows up in the record of the posted message, so the first frame reads "frame
// 1".
void EngineView::drawFrame() {
    if (!window_) return;
    ++frames_;
    InvalidateRect(window_, nullptr, FALSE);
    PostMessageW(window_, kFrameDrawnMessage, 0, 0);
}

LRESULT CALLBACK EngineView::windowProcedureFor(HWND window, UINT message, WPARAM wparam,
                                                LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wparam, lparam);
    }
    auto* view = reinterpret_cast<EngineView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!view) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
        // Visibility is recorded before and after the callback, so the record shows whether the
        // frame callback revealed the window.
        case kFrameDrawnMessage:
            record(std::string("frame ") + std::to_string(view->frames_) + " drawn, window " +
                   (isTopLevelVisible(window) ? "visible" : "hidden"));
            view->engine_->frameDrawn();
            if (isTopLevelVisible(window)) record("window visible");
            return 0;
        case WM_PAINT:
            view->paint(window);
            return 0;
        // LOWORD and HIWORD carry the new client width and height, such as "view size 800x600".
        case WM_SIZE:
            record("view size " + std::to_string(LOWORD(lparam)) + "x" +
                   std::to_string(HIWORD(lparam)));
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

void EngineView::paint(HWND window) {
    PAINTSTRUCT paint = {};
    HDC dc = BeginPaint(window, &paint);
    RECT client = {};
    GetClientRect(window, &client);
    // The brush is created and deleted on every paint, so no GDI object outlives the call.
    HBRUSH background = CreateSolidBrush(RGB(0x12, 0x12, 0x12));
    FillRect(dc, &client, background);
    DeleteObject(background);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xF0, 0xF0, 0xF0));
    DrawTextW(dc, L"ZODA Browser (stand-in engine)", -1, &client,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(window, &paint);
}

// With the failure switch set, both engine() and view() stay null and only the two records are
// written.
ViewController::ViewController(int width, int height, const EngineProject& project) {
    record("view controller " + std::to_string(width) + "x" + std::to_string(height));
    if (failViewRequested()) {
        record("view controller failed");
        return;
    }
    engine_ = std::make_unique<Engine>(project);
    view_ = std::make_unique<EngineView>(engine_.get(), width, height);
    // A view without a native window is discarded together with its engine, so callers see both as
    // null.
    if (!view_->nativeWindow()) {
        view_.reset();
        engine_.reset();
    }
}

ViewController::~ViewController() {
    // The view goes first: it draws for the engine.
    view_.reset();
    engine_.reset();
}

void ViewController::forceRedraw() {
    if (view_) view_->drawFrame();
}

std::optional<LRESULT> ViewController::handleTopLevelWindowProc(HWND, UINT, WPARAM, LPARAM) {
    // The stand-in has no input handling of its own: every message goes on to the host.
    return std::nullopt;
}

UINT dpiForMonitor(HMONITOR monitor) {
    // GetDpiForMonitor lives in Shcore.dll from Windows 8.1 on; older systems fall back to the
    // system DPI.
    using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
    UINT dpi = 0;
    // The library is loaded by name at run time, so the program still starts where
    // GetDpiForMonitor is absent. A failed call resets dpi to 0 so that the system DPI is used
    // instead.
    if (HMODULE shcore = LoadLibraryW(L"Shcore.dll")) {
        auto getDpi = reinterpret_cast<GetDpiForMonitorFunction>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT dpiY = 0;
        if (getDpi && getDpi(monitor, MDT_EFFECTIVE_DPI, &dpi, &dpiY) != S_OK) dpi = 0;
        FreeLibrary(shcore);
    }
    if (dpi == 0) {
        HDC screen = GetDC(nullptr);
        dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(nullptr, screen);
    }
    // Falls back to 96 when even the screen reports nothing, so callers can divide by the result.
    return dpi ? dpi : 96;
}

// Clearing the error states lets cout and cerr write again after failing while the process had no
// console.
void resyncOutputStreams() {
    std::ios::sync_with_stdio(true);
    std::cout.clear();
    std::cerr.clear();
    record("output streams resynchronised");
}

}  // namespace zoda::engine

// Defines, for each plugin in ZODA_HOST_PLUGINS, the registration entry that the header declares;
// a null registrar is recorded as "(none)".
#define ZODA_STANDIN_DEFINE_PLUGIN(plugin)                                             \
    void plugin##RegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {     \
        zoda::engine::record(std::string("plugin " #plugin " registrar ") +            \
                             (registrar ? registrar->name() : std::string("(none)"))); \
    }
ZODA_HOST_PLUGINS(ZODA_STANDIN_DEFINE_PLUGIN)
#undef ZODA_STANDIN_DEFINE_PLUGIN
