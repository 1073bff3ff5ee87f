// Starts browser.exe the way a user or the shell would and looks at it from outside: its
// window (class, title, visibility, placement, child), its standard error, its exit code; or
// reads the resources back from the built program. Prints one "key value" line per finding on
// standard output, in UTF-8, for the test on the Linux side to read.
//
//   host_driver run [--dpi N] [--theme 0|1|none] [--resize W H] [--fontchange] [--no-close]
//                   PROGRAM [--arg TEXT]... [--arg-unpaired-surrogate]
//   host_driver resources PROGRAM
//   host_driver hold      keeps Wine's desktop up (a hidden window) until standard input ends,
//                         so that each run does not start the desktop anew
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Class of the host's main window; windowOf matches windows by it.
constexpr wchar_t kWindowClass[] = L"ZEDUD_RUNNER_WIN32_WINDOW";
// Bounds both the wait for the window to show and the wait for the program to exit.
constexpr DWORD kTimeoutMs = 60000;

// Converts in two passes: the first call measures the UTF-8 length and the second fills a string
// of that size. Passing the explicit length keeps the terminator out of the result.
std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), result.data(),
                        size, nullptr, nullptr);
    return result;
}

// Writes the bytes as they are, adds LF and flushes, so the Linux reader gets every finding even
// if the driver is killed later.
void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Quotes one argument for the command line as CommandLineToArgvW splits it.
std::wstring quoted(const std::wstring& argument) {
    // Arguments with no blank, tab or quote pass unchanged. An empty argument is quoted as "" so
    // it still counts.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring result = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote. There they are doubled and one more escapes
        // the quote; elsewhere they pass as they are. So a\b" becomes "a\b\"".
        result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        result.push_back(c);
    }
    result.append(backslashes * 2, L'\\');
    result.push_back(L'"');
    return result;
}

// Creates the key if needed; if that fails, nothing is written.
void setDword(HKEY root, const wchar_t* key, const wchar_t* name, DWORD value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof(value));
    RegCloseKey(handle);
}

// If the key cannot be opened, nothing changes.
void deleteValue(HKEY root, const wchar_t* key, const wchar_t* name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS) return;
    RegDeleteValueW(handle, name);
    RegCloseKey(handle);
}

// Physical pixels, as the program (PerMonitorV2) sees them.
void becomeDpiAware() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    // Looked up at run time so the driver still starts where user32 lacks the function. -4 is the
    // per-monitor v2 awareness context; if the function is absent or refuses it, the process falls
    // back to system-wide awareness.
    auto set = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    if (!set || !set(reinterpret_cast<HANDLE>(-4))) SetProcessDPIAware();
}

struct Search {
    DWORD processId;
    HWND found;
};

// Returns the first top-level window that belongs to the process and has the host's class, or
// null. The callback returns FALSE to stop EnumWindows at the first match.
HWND windowOf(DWORD processId) {
    Search search = {processId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* search = reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t className[64] = {};
            GetClassNameW(window, className, 64);
            if (owner == search->processId && std::wstring(className) == kWindowClass) {
                search->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Gives left, top, width and height: {10, 10, 1290, 730} becomes "10 10 1280 720".
std::string rectText(const RECT& rect) {
    return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
           std::to_string(rect.right - rect.left) + " " + std::to_string(rect.bottom - rect.top);
}

// The child's rectangle in its parent's client coordinates, beside the parent's client rectangle.
void reportChild(HWND window, const char* label) {
    // Reports only the first child window, as the line "LABEL client X Y W H child X Y W H", or
    // "child none" when there is no child.
    RECT client = {};
    GetClientRect(window, &client);
    HWND child = GetWindow(window, GW_CHILD);
    std::string line = std::string(label) + " client " + rectText(client) + " child ";
    if (!child) {
        say(line + "none");
        return;
    }
    RECT childRect = {};
    GetWindowRect(child, &childRect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&childRect), 2);
    say(line + rectText(childRect));
}

// Starts the program with its standard error piped back, waits for its window to show, and reports
// on the window. It optionally resizes the window and sends a font change, then closes it and
// reports stderr lines and the exit code. It returns 2 without a program and 3 when the start
// fails, and otherwise 0 whatever the program's own exit code.
int run(std::vector<std::wstring> args) {
    std::wstring program;
    std::wstring commandLine;
    bool resize = false, fontChange = false, close = true;
    int resizeWidth = 0, resizeHeight = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        // Until a program is named, arguments are driver options, and the first unknown one
        // becomes the program. After that only --arg forms count, and anything else is skipped.
        if (program.empty()) {
            if (arg == L"--dpi" && i + 1 < args.size()) {
                // Written to this prefix's registry before the program starts, so the program
                // reads the new value at startup. Non-numeric text makes std::stoul throw and ends
                // the driver.
                setDword(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels",
                         std::stoul(args[++i]));
            } else if (arg == L"--theme" && i + 1 < args.size()) {
                const wchar_t* key =
                    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
                const std::wstring value = args[++i];
                if (value == L"none")
                    deleteValue(HKEY_CURRENT_USER, key, L"AppsUseLightTheme");
                else
                    setDword(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", std::stoul(value));
            } else if (arg == L"--resize" && i + 2 < args.size()) {
                resize = true;
                resizeWidth = std::stoi(args[++i]);
                resizeHeight = std::stoi(args[++i]);
            } else if (arg == L"--fontchange") {
                fontChange = true;
            } else if (arg == L"--no-close") {
                close = false;
            } else {
                program = arg;
                commandLine = quoted(program);
            }
        } else if (arg == L"--arg" && i + 1 < args.size()) {
            commandLine += L" " + quoted(args[++i]);
        } else if (arg == L"--arg-unpaired-surrogate") {
            // Builds "a", a lone high surrogate, "b" as one argument on the command line.
            commandLine += L" " + quoted(std::wstring(L"a") + static_cast<wchar_t>(0xD800) + L"b");
        }
    }
    if (program.empty()) return 2;

    // Standard error of the program comes back through a pipe.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    // The read end is kept out of the child, so the pipe reports its end once the child and
    // everything that inherited the write end have gone.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    // The program inherits the driver's standard input.
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process = {};
    // Wine now and then fails to bring a new process up on a loaded machine (an internal error,
    // before the program runs at all); that start is tried again.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        // CreateProcessW may modify the command line buffer, so each attempt gets a fresh writable
        // copy.
        std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
        mutableLine.push_back(L'\0');
        started = CreateProcessW(program.c_str(), mutableLine.data(), nullptr, nullptr, TRUE, 0,
                                 nullptr, nullptr, &startup, &process);
        // Only ERROR_INTERNAL_ERROR is retried, at most three attempts in all; any other error
        // stops at once.
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
    }
    if (!started) {
        say("start failed " + std::to_string(GetLastError()));
        return 3;
    }
    // Closing the driver's own copy of the write end lets ReadFile fail and end the reader when
    // the child exits.
    CloseHandle(writeEnd);
    std::string errors;
    // Drains the pipe while the driver waits, so a child writing much to stderr does not block on
    // a full pipe. errors is read only after join.
    std::thread reader([&] {
        char buffer[512];
        DWORD count = 0;
        while (ReadFile(readEnd, buffer, sizeof(buffer), &count, nullptr) && count > 0)
            errors.append(buffer, count);
    });

    // The window is created hidden and shown after the first frame; wait for either that or the
    // end.
    HWND window = nullptr;
    const ULONGLONG deadline = GetTickCount64() + kTimeoutMs;
    // Polls every 20 ms: it finds the window once, then stops when it is visible or when the
    // process has ended.
    while (GetTickCount64() < deadline) {
        if (!window) window = windowOf(process.dwProcessId);
        if (window && IsWindowVisible(window)) break;
        if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) break;
    }
    if (window && IsWindowVisible(window)) {
        wchar_t title[256] = {};
        GetWindowTextW(window, title, 256);
        say("title " + utf8(title));
        say("visible 1");
        RECT frame = {};
        GetWindowRect(window, &frame);
        say("window " + rectText(frame));
        reportChild(window, "opened");
        if (resize) {
            SetWindowPos(window, nullptr, 0, 0, resizeWidth, resizeHeight,
                         SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
            reportChild(window, "resized");
        }
        if (fontChange) SendMessageW(window, WM_FONTCHANGE, 0, 0);
        // Posted rather than sent, so the driver does not block inside the program's handler; the
        // exit is awaited below.
        if (close) PostMessageW(window, WM_CLOSE, 0, 0);
    } else {
        say("visible 0");
    }
    if (WaitForSingleObject(process.hProcess, kTimeoutMs) != WAIT_OBJECT_0) {
        say("still running");
        // After another minute the program is ended with code 9, which then shows in the exit line
        // after "still running".
        TerminateProcess(process.hProcess, 9);
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    reader.join();
    // Splits the collected stderr on LF, drops a trailing CR, skips empty lines and reports each
    // remaining line as "stderr ...".
    size_t start = 0;
    while (start < errors.size()) {
        size_t end = errors.find('\n', start);
        if (end == std::string::npos) end = errors.size();
        std::string line = errors.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) say("stderr " + line);
        start = end + 1;
    }
    say("exit " + std::to_string(exitCode));
    CloseHandle(readEnd);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

// Prints the fixed versions, then the version strings, the manifest and the icon group. Returns 3
// when the version resource or the image cannot be read, and 0 otherwise.
int resources(const std::wstring& program) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    // A size of 0 means there is no version resource; the next condition catches that.
    std::vector<BYTE> data(size);
    if (size == 0 || !GetFileVersionInfoW(program.c_str(), 0, size, data.data())) {
        say("no version resource");
        return 3;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
        const auto version = [](DWORD high, DWORD low) {
            return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
                   std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
        };
        say("FixedFileVersion " + version(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
        say("FixedProductVersion " + version(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
    }
    for (const wchar_t* name :
         {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName", L"LegalCopyright",
          L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
        wchar_t* value = nullptr;
        // Only the 040904e4 string table is read, and names absent from it print nothing.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
        if (VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) &&
            value)
            say(utf8(name) + " " + utf8(value));
    }
    // Loaded as a data image, so none of the program's code runs.
    HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return 3;
    // The manifest is resource type 24 with id 1. Its text is not terminated, so its length comes
    // from SizeofResource.
    if (HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        const char* text = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
        std::string manifestText(text, SizeofResource(module, manifest));
        for (char& c : manifestText)
            if (c == '\r' || c == '\n') c = ' ';
        say("manifest " + manifestText);
    }
    // The icon group: a directory of entries (width, height, colours, reserved, planes, bit count,
    // ...).
    if (HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14))) {
        const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
        // After two reserved and type WORDs, the count is the WORD at offset 4. Entries start at
        // byte 6 and take 14 bytes each, with the bit count at offset 6 in an entry, and a width
        // or height byte of 0 means 256.
        const WORD count = *reinterpret_cast<const WORD*>(bytes + 4);
        say("icon group 101 images " + std::to_string(count));
        for (WORD i = 0; i < count; ++i) {
            const BYTE* entry = bytes + 6 + i * 14;
            say("icon " + std::to_string(entry[0] ? entry[0] : 256) + "x" +
                std::to_string(entry[1] ? entry[1] : 256) + " bits " +
                std::to_string(*reinterpret_cast<const WORD*>(entry + 6)));
        }
    }
    FreeLibrary(module);
    return 0;
}

// The STATIC window lacks WS_VISIBLE, so it stays hidden but keeps the desktop in use. The loop
// blocks on standard input until it ends or fails, and only then is the window destroyed.
int hold() {
    HWND window = CreateWindowExW(0, L"STATIC", L"host_driver hold", WS_OVERLAPPED, 0, 0, 1, 1,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    say(window ? "holding" : "no window");
    char buffer[64];
    DWORD count = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof(buffer), &count, nullptr) &&
           count > 0) {
    }
    if (window) DestroyWindow(window);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Plain LF line ends for the reader on the Linux side.
    _setmode(_fileno(stdout), _O_BINARY);
    // Done before any window is looked at, so every rectangle reported is in physical pixels, as
    // the program sees them.
    becomeDpiAware();
    std::vector<std::wstring> args(argv + 1, argv + argc);
    // "run" needs at least a program after it, while "resources" and "hold" take exact argument
    // counts; anything else prints usage and returns 2.
    if (args.size() >= 2 && args[0] == L"run") return run({args.begin() + 1, args.end()});
    if (args.size() == 2 && args[0] == L"resources") return resources(args[1]);
    if (args.size() == 1 && args[0] == L"hold") return hold();
    say("usage: host_driver run [options] PROGRAM [--arg TEXT]... | host_driver resources PROGRAM");
    return 2;
}
