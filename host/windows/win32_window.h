#pragma once

#include <windows.h>

#include <string>

// The top-level window: registers its class once, is created hidden and scaled by the DPI of
// the monitor nearest its origin, follows the system's light or dark title bar and hosts one
// child window that fills its client area.
class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window with origin and size in logical units. It stays hidden. False when
    // it could not be created or OnOpened failed.
    bool Open(const std::wstring& title, const Point& origin, const Size& size);
    // Shows the window; yields whether it was visible before.
    bool Reveal();
    void Close();
    void AttachContent(HWND content);
    HWND GetHandle() const { return windowHandle_; }
    RECT ClientRect() const;
    void SetExitOnClose(bool exitOnClose) { exitOnClose_ = exitOnClose; }

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam);

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool OnOpened() { return true; }
    virtual void OnClosing() {}

private:
    bool exitOnClose_ = false;
    HWND windowHandle_ = nullptr;
    HWND childContent_ = nullptr;
};

// Sets the title bar of window dark or light as the user's "AppsUseLightTheme" says; leaves
// it as it is when the value cannot be read.
void ApplySystemTheme(HWND window);
