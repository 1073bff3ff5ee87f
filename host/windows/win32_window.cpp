/*
 * Creates the top-level Win32 window that hosts a child content window. A registry registers the
 * window class on the first Open and unregisters it once no window object is left. The class
 * procedure finds the Win32Window through the window's user data and passes messages on to
 * HandleMessage. Open sizes the window for the monitor's DPI, applies the system's light or dark
 * title bar and ends in OnOpened. Close runs OnClosing, destroys the window and may drop the
 * class. Content attached with AttachContent is kept filling the client area and is given the
 * focus.
 */
#include "win32_window.h"

#include <dwmapi.h>

#include <cstdio>

#include "host/windows/resources/resource.h"
#include "host/windows/standin_engine/standin_engine.h"

namespace {

constexpr wchar_t kWindowClassName[] = L"ZEDUD_RUNNER_WIN32_WINDOW";
// Older SDK headers lack the value; the attribute exists from Windows 10 20H1 on.
constexpr DWORD kUseImmersiveDarkMode = 20;
constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

// Counts Win32Window objects, not open windows: it rises in the constructor and falls in the
// destructor, before the destructor's Close decides whether to unregister the class.
int liveWindowCount = 0;

// Registers the window class at most once and unregisters it when no window object is left.
// Never freed: the last window's destructor still needs it.
class WindowClassRegistry {
public:
    static WindowClassRegistry* GetInstance() {
        // Allocated once and never deleted, so the destructor of a window that dies during static
        // destruction can still reach it.
        static auto* instance = new WindowClassRegistry();
        return instance;
    }

    const wchar_t* GetWindowClass() {
        // registered_ is set even if RegisterClassW fails, so registration is not retried until
        // UnregisterWindowClass resets the flag.
        if (!registered_) {
            WNDCLASSW windowClass = {};
            windowClass.style = CS_HREDRAW | CS_VREDRAW;
            windowClass.lpfnWndProc = Win32Window::WindowProcedure;
            windowClass.cbClsExtra = 0;
            windowClass.cbWndExtra = 0;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
            windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            windowClass.hbrBackground = nullptr;
            windowClass.lpszMenuName = nullptr;
            windowClass.lpszClassName = kWindowClassName;
            RegisterClassW(&windowClass);
            registered_ = true;
        }
        return kWindowClassName;
    }

    void UnregisterWindowClass() {
        UnregisterClassW(kWindowClassName, nullptr);
        registered_ = false;
    }

private:
    bool registered_ = false;
};

// Lets the title bar and borders follow the DPI on systems that offer it (Windows 10 1607 on).
void EnableFullDpiSupportIfAvailable(HWND window) {
    // The function is looked up at run time, so the program also loads on systems without it;
    // without it, only the client area follows the DPI.
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32) return;
    using EnableNonClientDpiScaling = BOOL(WINAPI*)(HWND);
    auto enable = reinterpret_cast<EnableNonClientDpiScaling>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable) enable(window);
    FreeLibrary(user32);
}

// Truncates toward zero: 101 at a scale of 1.25 gives 126.
int Scale(int source, double scale) {
    return static_cast<int>(source * scale);
}

}  // namespace

Win32Window::Win32Window() {
    ++liveWindowCount;
}

Win32Window::~Win32Window() {
    --liveWindowCount;
    Close();
}

bool Win32Window::Open(const std::wstring& title, const Point& origin, const Size& size) {
    // Closing first means a second Open replaces the earlier window instead of leaving it
    // orphaned.
    Close();
    const wchar_t* windowClass = WindowClassRegistry::GetInstance()->GetWindowClass();

    const POINT target = {static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    // The monitor is chosen from the unscaled origin. At 144 DPI the scale is 1.5, so an origin of
    // 10,10 with a size of 1280x720 becomes 15,15 and 1920x1080.
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const UINT dpi = zoda::engine::dpiForMonitor(monitor);
    const double scale = dpi / 96.0;

    HWND window =
        CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW, Scale(origin.x, scale),
                        Scale(origin.y, scale), Scale(size.width, scale), Scale(size.height, scale),
                        nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window) return false;
    ApplySystemTheme(window);
    return OnOpened();
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        EnableFullDpiSupportIfAvailable(window);
        // The handle is stored before CreateWindowExW returns, so the messages sent during
        // creation can already use ClientRect.
        if (auto* self = static_cast<Win32Window*>(create->lpCreateParams))
            self->windowHandle_ = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->HandleMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_DESTROY:
            // The handle is cleared before Close runs, so Close does not call DestroyWindow on a
            // window that is already being destroyed.
            windowHandle_ = nullptr;
            Close();
            // The quit message ends the GetMessageW loop of the program.
            if (exitOnClose_) PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            if (childContent_) {
                const RECT client = ClientRect();
                MoveWindow(childContent_, client.left, client.top, client.right - client.left,
                           client.bottom - client.top, TRUE);
            }
            return 0;
        case WM_ACTIVATE:
            if (childContent_) SetFocus(childContent_);
            return 0;
        case WM_DPICHANGED: {
            // For this message, lparam points to the size and position that the system suggests
            // for the new DPI.
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DWMCOLORIZATIONCOLORCHANGED:
            ApplySystemTheme(window);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

void Win32Window::Close() {
    OnClosing();
    if (windowHandle_) {
        HWND window = windowHandle_;
        windowHandle_ = nullptr;
        DestroyWindow(window);
    }
    // Only the destructor, after it has decremented the count, can find zero here; a Close from
    // Open or WM_DESTROY leaves the class registered while the object lives.
    if (liveWindowCount == 0) WindowClassRegistry::GetInstance()->UnregisterWindowClass();
}

void Win32Window::AttachContent(HWND content) {
    childContent_ = content;
    // Reparents the content (for example the engine view, which starts as a message-only window)
    // and fits it to the current client area.
    SetParent(content, windowHandle_);
    const RECT client = ClientRect();
    MoveWindow(content, client.left, client.top, client.right - client.left,
               client.bottom - client.top, TRUE);
    SetFocus(content);
}

bool Win32Window::Reveal() {
    return ShowWindow(windowHandle_, SW_SHOWNORMAL) != 0;
}

RECT Win32Window::ClientRect() const {
    RECT client = {};
    GetClientRect(windowHandle_, &client);
    return client;
}

void ApplySystemTheme(HWND window) {
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    // A missing value or key leaves the title bar as the system draws it. AppsUseLightTheme 0
    // selects dark and any other value selects light.
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue,
                                        RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
    if (status != ERROR_SUCCESS) return;
    const BOOL dark = lightTheme == 0;
    DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof(dark));
    // The attribute cannot be read back on every system: say what was asked for.
    std::fprintf(stderr, "browser: title bar %s\n", dark ? "dark" : "light");
    std::fflush(stderr);
}
