#include "window_manager_plugin.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/platform_error.h"
#include "engine/plugin_registrar.h"

namespace zoda::plugins {

namespace {

QSize toLogicalSize(QSizeF size) {
    return QSize(qRound(size.width()), qRound(size.height()));
}

// The display a window is centred on: the one under the cursor, else the primary one.
QScreen* centringScreen() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

// A display's visible area (its work area), the whole display when it reports none.
QRect visibleArea(const QScreen* screen) {
    const QRect area = screen->availableGeometry();
    return area.isEmpty() ? screen->geometry() : area;
}

// The frame as Qt knows it; none before the window manager has framed the window.
QMargins knownFrame(const QWidget* w) {
    const QRect frame = w->frameGeometry();
    const QRect inner = w->geometry();
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                    frame.right() - inner.right(), frame.bottom() - inner.bottom());
}

// Device pixels of the window system in the window's logical pixels, rounded up.
QMargins toLogicalMargins(const QMargins& device, qreal ratio) {
    const auto up = [ratio](int v) { return int(std::ceil(v / ratio)); };
    return QMargins(up(device.left()), up(device.top()), up(device.right()), up(device.bottom()));
}

// The callback runs on its own; an error it lets escape is reported here instead of vanishing
// with the task nobody awaits.
QCoro::Task<> runUnawaited(std::function<QCoro::Task<>()> callback) {
    try {
        co_await callback();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "window_manager: ready-to-show callback failed: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "window_manager: ready-to-show callback failed\n");
    }
}

}  // namespace

WindowManagerPlugin::WindowManagerPlugin(engine::PluginRegistrar* registrar)
    : WindowManagerChannel(registrar), registrar_(registrar) {
    connect(&x11_, &X11WindowGuard::windowManagerChanged, this,
            &WindowManagerPlugin::scheduleEnforce);
}

QWidget* WindowManagerPlugin::window() {
    QWidget* window = registrar_ ? registrar_->topLevelWindow() : nullptr;
    if (!window) {
        throw engine::PlatformError(QStringLiteral("no-window"),
                                    QStringLiteral("The window manager has no window to act on"));
    }
    attach(window);
    return window;
}

void WindowManagerPlugin::attach(QWidget* window) {
    if (attached_ == window) return;
    if (attached_) attached_->removeEventFilter(this);
    window->installEventFilter(this);
    attached_ = window;
    x11_.watch(window);
}

WindowFunctions WindowManagerPlugin::functions() const {
    return WindowFunctions{!held_.frameless, held_.closable, held_.minimizable, held_.maximizable};
}

void WindowManagerPlugin::scheduleEnforce() {
    if (enforcePending_) return;
    enforcePending_ = true;
    // After the event that reported the change: Qt has taken the new state by then.
    QMetaObject::invokeMethod(this, &WindowManagerPlugin::enforce, Qt::QueuedConnection);
}

void WindowManagerPlugin::enforce() {
    enforcePending_ = false;
    QWidget* w = attached_;
    // A hidden window takes its states when it is shown again.
    if (!w || !w->isVisible()) return;
    const Qt::WindowStates state = w->windowState();
    Qt::WindowStates wanted = state;
    if (!held_.minimizable) wanted &= ~Qt::WindowMinimized;
    if (!held_.maximizable) wanted &= ~Qt::WindowMaximized;
    if (held_.fullScreen) wanted |= Qt::WindowFullScreen;
    if (wanted != state) {
        w->setWindowState(wanted);
        if (state.testFlag(Qt::WindowMinimized) && !wanted.testFlag(Qt::WindowMinimized)) {
            w->raise();
            w->activateWindow();
        }
    }
    x11_.holdFunctions(functions());
    const Qt::WindowStates special =
        Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    if (pendingNormal_ && !held_.fullScreen && !(w->windowState() & special)) {
        const auto managed = x11_.managedState();
        // Put back once the window system no longer holds the window full screen.
        if (!managed || !managed->fullScreen) {
            if (w->geometry() != *pendingNormal_) w->setGeometry(*pendingNormal_);
            pendingNormal_.reset();
        }
    }
    if (fitPending_ && !held_.fullScreen && !(w->windowState() & special)) {
        if (!X11WindowGuard::available()) {
            fitPending_ = false;
        } else if (const std::optional<QMargins> extents = x11_.frameExtents()) {
            fitPending_ = false;
            fitToScreen(w, toLogicalMargins(*extents, w->devicePixelRatioF()), centrePending_);
        }
    }
    if (const auto managed = x11_.managedState()) {
        using NetState = X11WindowGuard::NetState;
        if (held_.onTop && !managed->above) x11_.requestState(NetState::above, true);
        if (held_.fullScreen && !managed->fullScreen) x11_.requestState(NetState::fullScreen, true);
        if (!held_.maximizable && managed->maximized) x11_.requestState(NetState::maximized, false);
        if (!held_.minimizable && managed->iconic) x11_.requestNormal();
    }
    // A new native window keeps Qt's focus window (the same QWindow), so its activation is
    // never reported and the widgets stay without keyboard focus.
    if (QGuiApplication::focusWindow() == w->windowHandle() && !w->isActiveWindow() &&
        !w->isMinimized())
        QApplication::setActiveWindow(w);
}

QCoro::Task<> WindowManagerPlugin::ensureInitialized() {
    // Nothing to set up: the window is found when a call needs it.
    co_return;
}

QCoro::Task<> WindowManagerPlugin::waitUntilReadyToShow(WindowOptions options,
                                                        std::function<QCoro::Task<>()> callback) {
    QWidget* w = window();
    // Ready to show means the native window exists with its geometry; it stays hidden until
    // the host or the callback shows it.
    w->winId();

    if (options.titleBarStyle) applyTitleBarStyle(w, *options.titleBarStyle);
    applyFullScreen(w, false);
    applyUnmaximize(w);
    applyRestore(w);
    // The first size and the least size fit the display's visible area with the frame: a
    // larger window would put its title bar, and so its buttons, off the screen.
    const QScreen* screen = centringScreen();
    const QSize room = screen ? visibleArea(screen).size().shrunkBy(knownFrame(w))
                              : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (options.size) w->resize(toLogicalSize(*options.size).boundedTo(room));
    if (options.center) applyCenter(w);
    if (options.minimumSize) w->setMinimumSize(toLogicalSize(*options.minimumSize).boundedTo(room));
    fitPending_ = options.size || options.center;
    centrePending_ = options.center;
    if (options.maximumSize) w->setMaximumSize(toLogicalSize(*options.maximumSize));
    if (options.backgroundColor) applyBackgroundColor(w, *options.backgroundColor);
    if (options.skipTaskbar) skipTaskbar_ = *options.skipTaskbar;
    if (options.title) w->setWindowTitle(*options.title);
    if (options.alwaysOnTop) applyWindowFlag(w, Qt::WindowStaysOnTopHint, *options.alwaysOnTop);
    if (options.fullScreen) applyFullScreen(w, *options.fullScreen);

    if (callback) {
        // Started, not awaited: the caller goes on while the callback runs.
        auto running = runUnawaited(std::move(callback));
        Q_UNUSED(running);
    }
    co_return;
}

QCoro::Task<> WindowManagerPlugin::setTitleBarStyle(TitleBarStyle style, bool) {
    // The buttons' visibility flag only matters where the buttons sit inside a hidden title
    // bar; here the buttons go with the frame.
    applyTitleBarStyle(window(), style);
    co_return;
}

QCoro::Task<> WindowManagerPlugin::setTitle(QString title) {
    window()->setWindowTitle(title);
    co_return;
}

QCoro::Task<QString> WindowManagerPlugin::getTitle() {
    co_return window()->windowTitle();
}

QCoro::Task<> WindowManagerPlugin::setSize(QSizeF size) {
    applySize(window(), size);
    co_return;
}

QCoro::Task<QSizeF> WindowManagerPlugin::getSize() {
    co_return QSizeF(window()->size());
}

QCoro::Task<> WindowManagerPlugin::center() {
    applyCenter(window());
    co_return;
}

QCoro::Task<> WindowManagerPlugin::setBackgroundColor(QColor color) {
    applyBackgroundColor(window(), color);
    co_return;
}

QCoro::Task<> WindowManagerPlugin::setSkipTaskbar(bool skip) {
    window();
    // Qt only drops the taskbar button by turning the window into a tool window, which also
    // changes how it takes focus and stacks; the window keeps its button.
    skipTaskbar_ = skip;
    co_return;
}

QCoro::Task<> WindowManagerPlugin::setFullScreen(bool on) {
    applyFullScreen(window(), on);
    co_return;
}

QCoro::Task<bool> WindowManagerPlugin::isFullScreen() {
    co_return window()->isFullScreen();
}

QCoro::Task<bool> WindowManagerPlugin::isMaximized() {
    co_return window()->isMaximized();
}

QCoro::Task<bool> WindowManagerPlugin::isMinimized() {
    co_return window()->isMinimized();
}

QCoro::Task<> WindowManagerPlugin::unmaximize() {
    applyUnmaximize(window());
    co_return;
}

QCoro::Task<> WindowManagerPlugin::restore() {
    applyRestore(window());
    co_return;
}

QCoro::Task<> WindowManagerPlugin::setAlwaysOnTop(bool on) {
    applyWindowFlag(window(), Qt::WindowStaysOnTopHint, on);
    co_return;
}

QCoro::Task<bool> WindowManagerPlugin::isAlwaysOnTop() {
    co_return window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

QCoro::Task<> WindowManagerPlugin::setClosable(bool on) {
    applyWindowFlag(window(), Qt::WindowCloseButtonHint, on);
    co_return;
}

QCoro::Task<bool> WindowManagerPlugin::isClosable() {
    co_return window()->windowFlags().testFlag(Qt::WindowCloseButtonHint);
}

QCoro::Task<> WindowManagerPlugin::setMinimizable(bool on) {
    applyWindowFlag(window(), Qt::WindowMinimizeButtonHint, on);
    co_return;
}

QCoro::Task<bool> WindowManagerPlugin::isMinimizable() {
    co_return window()->windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
}

QCoro::Task<> WindowManagerPlugin::setMaximizable(bool on) {
    applyWindowFlag(window(), Qt::WindowMaximizeButtonHint, on);
    co_return;
}

QCoro::Task<bool> WindowManagerPlugin::isMaximizable() {
    co_return window()->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
}

QCoro::Task<> WindowManagerPlugin::setPreventClose(bool on) {
    window();
    preventClose_ = on;
    co_return;
}

QCoro::Task<bool> WindowManagerPlugin::isPreventClose() {
    window();
    co_return preventClose_;
}

QCoro::Task<> WindowManagerPlugin::show() {
    QWidget* w = window();
    applyRestore(w);
    w->show();
    w->raise();
    w->activateWindow();
    co_return;
}

QCoro::Task<> WindowManagerPlugin::focus() {
    QWidget* w = window();
    w->activateWindow();
    w->raise();
    co_return;
}

QCoro::Task<bool> WindowManagerPlugin::isVisible() {
    co_return window()->isVisible();
}

QCoro::Task<bool> WindowManagerPlugin::isFocused() {
    co_return window()->isActiveWindow();
}

bool WindowManagerPlugin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == attached_) {
        switch (event->type()) {
            case QEvent::Close:
                if (preventClose_) {
                    // Refused here, before the window's own close handling tears anything down.
                    event->ignore();
                    return true;
                }
                break;
            case QEvent::WindowActivate:
                reactivate_ = false;
                break;
            case QEvent::WindowStateChange:
            case QEvent::Show:
            case QEvent::WinIdChange:
                scheduleEnforce();
                break;
            default:
                break;
        }
    }
    return WindowManagerChannel::eventFilter(watched, event);
}

void WindowManagerPlugin::applyTitleBarStyle(QWidget* w, TitleBarStyle style) {
    applyWindowFlag(w, Qt::FramelessWindowHint, style == TitleBarStyle::hidden);
}

void WindowManagerPlugin::applySize(QWidget* w, QSizeF size) {
    // Qt's widget sizes are logical pixels already; the frame is the system's.
    w->resize(toLogicalSize(size));
}

void WindowManagerPlugin::applyCenter(QWidget* w) {
    const QScreen* screen = centringScreen();
    if (!screen) {
        throw engine::PlatformError(QStringLiteral("no-display"),
                                    QStringLiteral("There is no display to centre the window on"));
    }
    const QRect area = visibleArea(screen);
    const QSize frame = w->frameGeometry().size();
    // A window larger than the area keeps its top-left corner, and so its title bar, on it.
    const int x = area.x() + std::max(0, (area.width() - frame.width()) / 2);
    const int y = area.y() + std::max(0, (area.height() - frame.height()) / 2);
    w->move(x, y);
}

void WindowManagerPlugin::fitToScreen(QWidget* w, const QMargins& frame, bool centre) {
    const QScreen* screen = w->screen();
    if (!screen) return;
    const QRect area = visibleArea(screen);
    if (!centre && area.contains(w->geometry().marginsAdded(frame))) return;
    const QSize room = area.size().shrunkBy(frame);
    w->setMinimumSize(w->minimumSize().boundedTo(room));
    const QSize size = w->size().boundedTo(room);
    const QSize outer = size.grownBy(frame);
    const QPoint at(area.x() + std::max(0, (area.width() - outer.width()) / 2) + frame.left(),
                    area.y() + std::max(0, (area.height() - outer.height()) / 2) + frame.top());
    w->setGeometry(QRect(at, size));
}

void WindowManagerPlugin::applyBackgroundColor(QWidget* w, const QColor& color) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, color);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
}

void WindowManagerPlugin::applyFullScreen(QWidget* w, bool on) {
    held_.fullScreen = on;
    if (on) {
        const Qt::WindowStates state = w->windowState();
        const Qt::WindowStates special =
            Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
        if (!(state & special) && w->isVisible()) normalBeforeFullScreen_ = w->geometry();
        pendingNormal_.reset();
        // The state alone: a hidden window stays hidden and takes it when shown.
        if (!state.testFlag(Qt::WindowFullScreen)) w->setWindowState(state | Qt::WindowFullScreen);
    } else {
        leaveWindowState(w, Qt::WindowFullScreen);
    }
}

void WindowManagerPlugin::applyUnmaximize(QWidget* w) {
    leaveWindowState(w, Qt::WindowMaximized);
}

void WindowManagerPlugin::applyRestore(QWidget* w) {
    leaveWindowState(w, Qt::WindowMinimized);
}

void WindowManagerPlugin::leaveWindowState(QWidget* w, Qt::WindowState leaving) {
    const Qt::WindowStates state = w->windowState();
    if (!state.testFlag(leaving)) return;
    QRect normal = w->normalGeometry();
    if (leaving == Qt::WindowFullScreen && normalBeforeFullScreen_) {
        normal = *normalBeforeFullScreen_;
        normalBeforeFullScreen_.reset();
    }
    const Qt::WindowStates next = state & ~leaving;
    w->setWindowState(next);
    // Back to a normal window: its own geometry goes back at once. The system would restore
    // it later, and a native window re-created before then (new flags) keeps the old size.
    const Qt::WindowStates special =
        Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    if (!(next & special) && normal.isValid()) {
        w->setGeometry(normal);
        if (leaving == Qt::WindowFullScreen) pendingNormal_ = normal;
    }
}

void WindowManagerPlugin::applyWindowFlag(QWidget* w, Qt::WindowType flag, bool on) {
    switch (flag) {
        case Qt::WindowStaysOnTopHint:
            held_.onTop = on;
            break;
        case Qt::FramelessWindowHint:
            held_.frameless = on;
            break;
        case Qt::WindowCloseButtonHint:
            held_.closable = on;
            break;
        case Qt::WindowMinimizeButtonHint:
            held_.minimizable = on;
            break;
        case Qt::WindowMaximizeButtonHint:
            held_.maximizable = on;
            break;
        default:
            break;
    }
    const Qt::WindowFlags before = w->windowFlags();
    if (before.testFlag(flag) == on) {
        x11_.holdFunctions(functions());
        return;
    }
    Qt::WindowFlags after = before;
    after.setFlag(flag, on);
    // Qt keeps single buttons off as long as a title-bar hint is left (it puts the title and
    // system menu back itself), but with the customise hint and a button still on it drops the
    // frameless hint: a frameless window goes without it.
    if (after.testFlag(Qt::FramelessWindowHint)) after &= ~Qt::CustomizeWindowHint;
    const bool wasVisible = w->isVisible();
    // The window system activates a new native window on its own time: one that was to be
    // active is still to be until it is.
    const bool wasActive = w->isActiveWindow() || reactivate_;
    const Qt::WindowStates special =
        Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    const bool normal = !(w->windowState() & special);
    const QRect geometry = w->geometry();
    // New flags mean a new native window, which Qt leaves hidden.
    w->setWindowFlags(after);
    // Qt puts the new window's frame where the old frame was; the content is what stays put, so
    // adding or dropping the title bar does not move it.
    if (normal) w->setGeometry(geometry);
    if (wasVisible) {
        w->show();
        if (wasActive) {
            w->activateWindow();
            reactivate_ = !w->isActiveWindow();
        }
    }
    // Qt has written its own hints for the new flags.
    x11_.holdFunctions(functions());
}

}  // namespace zoda::plugins

void WindowManagerPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    registrar->publish(zoda::plugins::kWindowManagerChannel,
                       new zoda::plugins::WindowManagerPlugin(registrar));
}
