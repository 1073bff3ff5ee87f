#pragma once

#include <QPointer>
#include <QRect>
#include <optional>

#include "plugins/window_manager/window_manager_channel.h"
#include "plugins/window_manager/x11_window_guard.h"

class QWidget;

namespace zoda::engine {
class PluginRegistrar;
}

namespace zoda::plugins {

// The window manager over the engine's top-level Qt window. The window is looked up on every
// call: the host attaches the engine's view to its window only after the plugins are registered.
// Every state asked for is held while it is set: a change by the window manager or the user that
// undoes full screen, on top or the hidden title bar, or that minimises or maximises a window
// that must not be, is reverted at once.
class WindowManagerPlugin : public WindowManagerChannel {
    Q_OBJECT
public:
    explicit WindowManagerPlugin(engine::PluginRegistrar* registrar);

    QCoro::Task<> ensureInitialized() override;
    QCoro::Task<> waitUntilReadyToShow(WindowOptions options,
                                       std::function<QCoro::Task<>()> callback) override;

    QCoro::Task<> setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility) override;
    QCoro::Task<> setTitle(QString title) override;
    QCoro::Task<QString> getTitle() override;
    QCoro::Task<> setSize(QSizeF size) override;
    QCoro::Task<QSizeF> getSize() override;
    QCoro::Task<> center() override;
    QCoro::Task<> setBackgroundColor(QColor color) override;
    QCoro::Task<> setSkipTaskbar(bool skip) override;
    QCoro::Task<> setFullScreen(bool on) override;
    QCoro::Task<bool> isFullScreen() override;
    QCoro::Task<bool> isMaximized() override;
    QCoro::Task<bool> isMinimized() override;
    QCoro::Task<> unmaximize() override;
    QCoro::Task<> restore() override;
    QCoro::Task<> setAlwaysOnTop(bool on) override;
    QCoro::Task<bool> isAlwaysOnTop() override;
    QCoro::Task<> setClosable(bool on) override;
    QCoro::Task<bool> isClosable() override;
    QCoro::Task<> setMinimizable(bool on) override;
    QCoro::Task<bool> isMinimizable() override;
    QCoro::Task<> setMaximizable(bool on) override;
    QCoro::Task<bool> isMaximizable() override;
    QCoro::Task<> setPreventClose(bool on) override;
    QCoro::Task<bool> isPreventClose() override;
    QCoro::Task<> show() override;
    QCoro::Task<> focus() override;
    QCoro::Task<bool> isVisible() override;
    QCoro::Task<bool> isFocused() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The top-level window; throws a PlatformError when the engine has none.
    QWidget* window();

    void applyTitleBarStyle(QWidget* window, TitleBarStyle style);
    void applySize(QWidget* window, QSizeF size);
    void applyCenter(QWidget* window);
    // Shrinks a normal window with its frame to its display's visible area and, when it had
    // to or centre is set, centres it there with that frame.
    void fitToScreen(QWidget* window, const QMargins& frame, bool centre);
    void applyBackgroundColor(QWidget* window, const QColor& color);
    void applyFullScreen(QWidget* window, bool on);
    void applyUnmaximize(QWidget* window);
    void applyRestore(QWidget* window);
    void leaveWindowState(QWidget* window, Qt::WindowState leaving);
    void applyWindowFlag(QWidget* window, Qt::WindowType flag, bool on);

    // Starts holding the window's states (once per window).
    void attach(QWidget* window);
    void scheduleEnforce();
    // Puts back whatever the window lost of the states it holds.
    void enforce();
    WindowFunctions functions() const;

    engine::PluginRegistrar* registrar_;
    // Qt has no taskbar-button switch that leaves the window type alone; the wish is kept.
    bool skipTaskbar_ = false;
    bool preventClose_ = false;
    // The states asked for, as last set.
    struct Held {
        bool fullScreen = false;
        bool onTop = false;
        bool frameless = false;
        bool closable = true;
        bool minimizable = true;
        bool maximizable = true;
    } held_;
    QPointer<QWidget> attached_;
    // The place the window had before it went full screen, and the one still to be put back
    // once the window system has really left full screen (a native window made meanwhile for
    // new flags would otherwise keep the full-screen rectangle).
    std::optional<QRect> normalBeforeFullScreen_;
    std::optional<QRect> pendingNormal_;
    bool enforcePending_ = false;
    // The first size and place wait for the frame the window manager reports once it manages
    // the window (Qt places an unmanaged window as if it had none).
    bool fitPending_ = false;
    bool centrePending_ = false;
    bool reactivate_ = false;
    X11WindowGuard x11_;
};

}  // namespace zoda::plugins

void WindowManagerPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
