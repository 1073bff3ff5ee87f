/*
 * Declares the interface through which the application drives its single top-level window: a
 * channel name, a title-bar style, a set of options applied before the first show, and an abstract
 * QObject whose every operation is a QCoro task. WindowManagerPlugin implements it by looking up
 * the window on each call, so any call fails with a PlatformError while the registrar has no
 * window. Most setters change the live window at once, and the getters read its current state
 * back.
 */
#pragma once

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

namespace zoda::plugins {

inline const QString kWindowManagerChannel = QStringLiteral("plugins.zoda/window_manager");

// hidden makes the window frameless, so its buttons go with the frame.
enum class TitleBarStyle { normal, hidden };

// Options applied by waitUntilReadyToShow, in the order the fields are listed; unset
// fields are left alone.
struct WindowOptions {
    std::optional<TitleBarStyle> titleBarStyle;
    bool windowButtonVisibility = true;
    // Rounded to whole logical pixels and bounded by the visible area less the known frame:
    // 1920×1080 asked on a 1280×800 work area with no frame yet gives 1280×800.
    std::optional<QSizeF> size;
    bool center = false;
    // Bounded by the same room as size; maximumSize is applied as given.
    std::optional<QSizeF> minimumSize;
    std::optional<QSizeF> maximumSize;
    std::optional<QColor> backgroundColor;
    // Only recorded: the window keeps its taskbar button.
    std::optional<bool> skipTaskbar;
    std::optional<QString> title;
    std::optional<bool> alwaysOnTop;
    std::optional<bool> fullScreen;
};

// The top-level window, as the application drives it. Every call may fail with a
// zoda::engine::PlatformError.
class WindowManagerChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // There is nothing to set up, because the window is found when a call needs it.
    virtual QCoro::Task<> ensureInitialized() = 0;
    // Waits until the window can be shown, applies the options, then starts callback
    // without waiting for it.
    virtual QCoro::Task<> waitUntilReadyToShow(WindowOptions options,
                                               std::function<QCoro::Task<>()> callback) = 0;

    virtual QCoro::Task<> setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility) = 0;
    virtual QCoro::Task<> setTitle(QString title) = 0;
    virtual QCoro::Task<QString> getTitle() = 0;
    virtual QCoro::Task<> setSize(QSizeF size) = 0;
    virtual QCoro::Task<QSizeF> getSize() = 0;
    virtual QCoro::Task<> center() = 0;
    virtual QCoro::Task<> setBackgroundColor(QColor color) = 0;
    virtual QCoro::Task<> setSkipTaskbar(bool skip) = 0;
    // Turning it off puts back the geometry the window had before it went full screen.
    virtual QCoro::Task<> setFullScreen(bool on) = 0;
    virtual QCoro::Task<bool> isFullScreen() = 0;
    virtual QCoro::Task<bool> isMaximized() = 0;
    virtual QCoro::Task<bool> isMinimized() = 0;
    virtual QCoro::Task<> unmaximize() = 0;
    virtual QCoro::Task<> restore() = 0;
    virtual QCoro::Task<> setAlwaysOnTop(bool on) = 0;
    virtual QCoro::Task<bool> isAlwaysOnTop() = 0;
    virtual QCoro::Task<> setClosable(bool on) = 0;
    virtual QCoro::Task<bool> isClosable() = 0;
    virtual QCoro::Task<> setMinimizable(bool on) = 0;
    virtual QCoro::Task<bool> isMinimizable() = 0;
    virtual QCoro::Task<> setMaximizable(bool on) = 0;
    virtual QCoro::Task<bool> isMaximizable() = 0;
    // While on, a close of the window is refused in the event filter, before the window's own
    // close handling runs.
    virtual QCoro::Task<> setPreventClose(bool on) = 0;
    virtual QCoro::Task<bool> isPreventClose() = 0;
    virtual QCoro::Task<> show() = 0;
    virtual QCoro::Task<> focus() = 0;
    virtual QCoro::Task<bool> isVisible() = 0;
    virtual QCoro::Task<bool> isFocused() = 0;
};

}  // namespace zoda::plugins
