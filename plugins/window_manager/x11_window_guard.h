#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class QWidget;

namespace zoda::plugins {

// The functions a window offers through its window manager.
struct WindowFunctions {
    bool decorated = true;
    bool closable = true;
    bool minimizable = true;
    bool maximizable = true;

    bool restricted() const { return !decorated || !closable || !minimizable || !maximizable; }
};

// What Qt cannot hold on X11: the window-manager hints that deny closing, minimising and
// maximising (Qt writes hints that allow every function as soon as the window is frameless),
// and the states the window manager can change without Qt noticing. Watches the
// window's state properties and reports when the window manager changed one. Does nothing on
// any other platform.
class X11WindowGuard : public QObject {
    Q_OBJECT
public:
    explicit X11WindowGuard(QObject* parent = nullptr);
    ~X11WindowGuard() override;

    // Whether the application runs on X11 with this guard built in.
    static bool available();

    // The window whose properties are watched; its native window may be re-created.
    void watch(QWidget* window);

    // Writes the hints when they deny a function or the frame; otherwise leaves the hints Qt
    // wrote.
    void holdFunctions(const WindowFunctions& functions);

    // The window's states as the window manager has them; nothing while the window is not
    // managed (or off X11). Qt misses some changes (one that comes back to a state it last
    // reported), so a held state is checked here as well.
    struct ManagedState {
        bool iconic = false;
        bool fullScreen = false;
        bool above = false;
        bool maximized = false;
    };
    std::optional<ManagedState> managedState() const;
    // The frame the window manager puts around the window, in device pixels; nothing until it
    // has said (or off X11).
    std::optional<QMargins> frameExtents() const;
    enum class NetState { fullScreen, above, maximized };
    void requestState(NetState state, bool on);
    // Asks for an iconic window to be shown again.
    void requestNormal();

signals:
    // The window manager (or another client) changed the window's state, frame or hints, or
    // gave it the keyboard.
    void windowManagerChanged();

private:
    class Filter;
    QPointer<QWidget> window_;
    std::unique_ptr<Filter> filter_;
};

}  // namespace zoda::plugins
