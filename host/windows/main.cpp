// The Windows program `browser`: opens the top-level window, which starts the engine with the
// project in data\, and runs the Windows message loop.
// The Windows headers need windows.h first.
// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on

#include <string>

#include "host/common/host_description.h"
#include "utils.h"
#include "zedud_window.h"

namespace {

std::wstring Widen(const char* ascii) {
    return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii));
}

}  // namespace

int APIENTRY wWinMain(_In_ HINSTANCE, _In_opt_ HINSTANCE, _In_ wchar_t*, _In_ int) {
    // Output to the console of the starting process, or to a new one under a debugger.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) AttachDebugConsole();

    // Plugins and the engine may use COM on this thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    namespace host = zoda::host;
    auto project = zoda::engine::EngineProject::forFolder(Widen(host::kProjectFolder));
    project.dartEntrypointArguments = CollectCommandLineArguments();

    auto window = std::make_unique<ZedudWindow>(project);
    if (!window->Open(Widen(host::kWindowTitle), {host::kWindowX, host::kWindowY},
                      {host::kWindowWidth, host::kWindowHeight})) {
        window.reset();
        return EXIT_FAILURE;
    }
    window->SetExitOnClose(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    window.reset();
    return EXIT_SUCCESS;
}
