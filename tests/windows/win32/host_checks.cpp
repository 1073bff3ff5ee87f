// Checks of the Windows host's classes in-process, over the stand-in engine: the text
// conversion, the window class's life, message handling with and without a view controller,
// plugin order, reveal and resizing. Prints "PASS name" or "FAIL name: why" per check and
// exits with the number of failures.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/common/host_description.h"
#include "host/windows/standin_engine/standin_engine.h"
#include "host/windows/utils.h"
#include "host/windows/zedud_window.h"

namespace {

// Count of failed checks; wmain returns it as the exit code.
int failures = 0;

// Prints "PASS name" or "FAIL name: why", with the colon only when why is given, and flushes at
// once so lines already printed survive a later crash.
void check(bool ok, const char* name, const std::string& why = {}) {
    if (!ok) ++failures;
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", name, ok || why.empty() ? "" : ": ",
                ok ? "" : why.c_str());
    std::fflush(stdout);
}

// Opens with the program's own parameters and exposes the message handler.
class ProbeWindow : public ZedudWindow {
public:
    // Every probe uses the folder "data", the same project browser.exe uses.
    ProbeWindow() : ZedudWindow(zoda::engine::EngineProject::forFolder(L"data")) {}
    bool OpenAsProgram() { return Open(L"browser", {10, 10}, {1280, 720}); }
    // Calls the handler directly with zero parameters; it is used before opening, after a failed
    // open and after destruction.
    LRESULT Handle(UINT message) { return HandleMessage(GetHandle(), message, 0, 0); }
    bool HasController() const { return HasViewController(); }
};

// The lookup is against this executable's module, with the same class name host_driver searches
// for.
bool classRegistered() {
    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    return GetClassInfoExW(GetModuleHandleW(nullptr), L"ZEDUD_RUNNER_WIN32_WINDOW", &info) != 0;
}

size_t countRecords(const std::string& line) {
    size_t count = 0;
    for (const auto& record : zoda::engine::records())
        if (record == line) ++count;
    return count;
}

// Runs the message loop until condition holds or a bound passes.
template <typename Condition>
bool pumpUntil(Condition condition) {
    // Twenty seconds from the first call; the function returns false once that passes without the
    // condition holding.
    const ULONGLONG deadline = GetTickCount64() + 20000;
    MSG message;
    while (!condition()) {
        if (GetTickCount64() > deadline) return false;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else {
            // When the queue is empty, it sleeps up to 50 ms or until input arrives instead of
            // spinning.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
    }
    return true;
}

// Hex form for failure messages, e.g. UTF-8 "é" gives "c3a9". Each byte needs two digits plus the
// terminator in buffer.
std::string hex(const std::string& bytes) {
    std::string out;
    char buffer[4];
    for (unsigned char c : bytes) {
        std::snprintf(buffer, sizeof(buffer), "%02x", c);
        out += buffer;
    }
    return out;
}

void wideToUtf8() {
    const wchar_t unpairedHigh[] = {L'a', 0xD800, L'b', 0};
    const wchar_t unpairedLow[] = {0xDC00, 0};
    const wchar_t pair[] = {0xD83D, 0xDE00, 0};  // one emoji
    // The expected values fix the edge cases. Null and empty give an empty string, and any
    // unpaired surrogate makes the whole result empty rather than replacing that one unit, so 'a',
    // 0xD800, 'b' gives "" and not "a?b".
    struct Case {
        const char* name;
        const wchar_t* input;
        std::string expected;
    } cases[] = {
        {"none", nullptr, ""},
        {"empty", L"", ""},
        {"ascii", L"two words", "two words"},
        {"accented", L"\u00e9\u20ac", "\xc3\xa9\xe2\x82\xac"},
        {"surrogate pair", pair, "\xf0\x9f\x98\x80"},
        {"unpaired high surrogate", unpairedHigh, ""},
        {"unpaired low surrogate", unpairedLow, ""},
    };
    for (const Case& c : cases) {
        const std::string actual = WideToUtf8(c.input);
        check(actual == c.expected, (std::string("WideToUtf8 ") + c.name).c_str(),
              "got " + hex(actual) + ", expected " + hex(c.expected));
    }
}

void opensHiddenAndRevealsOnFirstFrame() {
    ProbeWindow window;
    // Plugin lines from windows opened earlier in this process are excluded by scanning only from
    // here on.
    const size_t recordsBefore = zoda::engine::records().size();
    check(window.OpenAsProgram(), "open succeeds");
    check(!IsWindowVisible(window.GetHandle()), "window hidden until the first frame");
    check(pumpUntil([&] { return IsWindowVisible(window.GetHandle()) != 0; }),
          "first frame shows the window");
    // Reveal on a window that is already visible still reports true.
    check(window.Reveal(), "reveal says the window was visible");

    // Plugins registered once each, in their fixed order.
    std::vector<std::string> plugins;
    const auto& records = zoda::engine::records();
    for (size_t i = recordsBefore; i < records.size(); ++i)
        if (records[i].rfind("plugin ", 0) == 0) plugins.push_back(records[i]);
    std::vector<std::string> expected;
    for (const char* name : zoda::host::kPluginNames)
        expected.push_back(std::string("plugin ") + name + " registrar " + name);
    check(plugins == expected, "plugins registered in order",
          std::to_string(plugins.size()) + " registrations");

    // Resizing keeps the engine's view filling the client area.
    SetWindowPos(window.GetHandle(), nullptr, 0, 0, 700, 500,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    RECT client = {}, child = {};
    GetClientRect(window.GetHandle(), &client);
    HWND view = GetWindow(window.GetHandle(), GW_CHILD);
    GetWindowRect(view, &child);
    // Moves the child's screen coordinates into the parent's client coordinates, so the comparison
    // with GetClientRect uses one frame of reference.
    MapWindowPoints(nullptr, window.GetHandle(), reinterpret_cast<POINT*>(&child), 2);
    check(view && EqualRect(&client, &child) && client.right > 0,
          "view fills the client area after a resize");

    // The system's suggested rectangle after a DPI change is taken as it stands.
    RECT suggested = {30, 40, 30 + 800, 40 + 600};
    // lParam carries a pointer to the suggested rectangle, and the window must end up on exactly
    // that rectangle.
    SendMessageW(window.GetHandle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT frame = {};
    GetWindowRect(window.GetHandle(), &frame);
    check(EqualRect(&frame, &suggested), "DPI change moves the window to the suggested rectangle");

    const size_t reloads = countRecords("fonts reloaded");
    SendMessageW(window.GetHandle(), WM_FONTCHANGE, 0, 0);
    check(countRecords("fonts reloaded") == reloads + 1, "font change reloads the engine's fonts");

    // Destroying the window ends the engine and posts the quit message.
    window.SetExitOnClose(true);
    DestroyWindow(window.GetHandle());
    check(!window.HasController() && countRecords("engine shut down") >= 1,
          "destroying the window ends the engine");
    MSG quit;
    check(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && quit.wParam == 0,
          "quit message posted");
    const size_t before = countRecords("fonts reloaded");
    // After destruction the controller is gone, so a font change must not reach the engine.
    window.Handle(WM_FONTCHANGE);
    check(countRecords("fonts reloaded") == before,
          "font change after closing goes to the base only");
}

void fontChangeWithoutController() {
    // A window that was never opened has no controller, and the handler must leave the engine
    // alone.
    ProbeWindow window;
    const size_t before = countRecords("fonts reloaded");
    window.Handle(WM_FONTCHANGE);
    check(!window.HasController() && countRecords("fonts reloaded") == before,
          "font change before opening");
}

void failedViewFailsOpen() {
    // Set inside this process so the engine reads it. The window is destroyed at the end of the
    // block, before the variable is cleared for the checks that follow.
    SetEnvironmentVariableW(L"ZODA_STANDIN_FAIL_VIEW", L"1");
    {
        ProbeWindow window;
        const bool opened = window.OpenAsProgram();
        check(!opened, "open fails when the engine has no view");
        // The handle still exists although open failed, and it stays hidden.
        check(window.GetHandle() && !IsWindowVisible(window.GetHandle()),
              "failed window never shown");
        const size_t before = countRecords("fonts reloaded");
        window.Handle(WM_FONTCHANGE);
        check(countRecords("fonts reloaded") == before,
              "font change with a controller that has no engine");
    }
    SetEnvironmentVariableW(L"ZODA_STANDIN_FAIL_VIEW", nullptr);
}

void classLivesWithTheLastWindow() {
    // This must run before any other check opens a window, since it expects no registration at
    // first. The class is registered by the first live window and unregistered only when the last
    // one goes.
    check(!classRegistered(), "class not registered before any window");
    auto first = std::make_unique<ProbeWindow>();
    auto second = std::make_unique<ProbeWindow>();
    check(first->OpenAsProgram() && second->OpenAsProgram(), "two windows open");
    check(classRegistered(), "class registered while windows live");
    first.reset();
    check(classRegistered(), "class kept while one window lives");
    second.reset();
    check(!classRegistered(), "class unregistered with the last window");
    ProbeWindow again;
    check(again.OpenAsProgram() && classRegistered(), "class registered again for a new window");
}

}  // namespace

int wmain() {
    // Order matters: classLivesWithTheLastWindow must come before any window has existed, and only
    // the conversion checks run ahead of it.
    wideToUtf8();
    classLivesWithTheLastWindow();
    fontChangeWithoutController();
    failedViewFailsOpen();
    opensHiddenAndRevealsOnFirstFrame();
    std::printf("%d failures\n", failures);
    return failures;
}
