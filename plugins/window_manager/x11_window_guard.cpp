/*
 * Holds on X11 what Qt's window flags cannot. It writes Motif hints that deny closing, minimising,
 * maximising or the frame, reads WM_STATE, _NET_WM_STATE and _NET_FRAME_EXTENTS, and sends
 * _NET_WM_STATE requests to the root window. A native event filter, installed by the first watch
 * call on X11, turns focus-in and property-change events of the watched window into
 * windowManagerChanged, so the owner can check and re-apply its states. Atoms are interned once
 * per connection, and each call looks the native window up afresh without creating it, returning
 * early when there is none. Built without XCB or run on another platform, every call does nothing
 * and the queries return nothing.
 */
#include "x11_window_guard.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if defined(ZODA_WITH_XCB) && !QT_CONFIG(xcb)
#undef ZODA_WITH_XCB
#endif

#if defined(ZODA_WITH_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>
#endif

namespace zoda::plugins {

#if defined(ZODA_WITH_XCB)

namespace {

// The Motif hints as window managers read them: flags, functions, decorations, input mode,
// status.
constexpr uint32_t kHintsFunctions = 1u << 0;
constexpr uint32_t kHintsDecorations = 1u << 1;
// Function bits go in the second value and decoration bits in the third; bit 0 of either field is
// never set here, so only the bits listed below are offered.
constexpr uint32_t kFunctionResize = 1u << 1;
constexpr uint32_t kFunctionMove = 1u << 2;
constexpr uint32_t kFunctionMinimize = 1u << 3;
constexpr uint32_t kFunctionMaximize = 1u << 4;
constexpr uint32_t kFunctionClose = 1u << 5;
constexpr uint32_t kDecorBorder = 1u << 1;
constexpr uint32_t kDecorResizeHandle = 1u << 2;
constexpr uint32_t kDecorTitle = 1u << 3;
constexpr uint32_t kDecorMenu = 1u << 4;
constexpr uint32_t kDecorMinimize = 1u << 5;
constexpr uint32_t kDecorMaximize = 1u << 6;
using MotifHints = std::array<uint32_t, 5>;

constexpr uint32_t kNormalState = 1;  // WM_STATE of a managed, shown window
constexpr uint32_t kIconicState = 3;
// Action and source values of a _NET_WM_STATE client message as EWMH defines them: remove or add
// the state, asked for by an ordinary application.
constexpr uint32_t kStateRemove = 0;
constexpr uint32_t kStateAdd = 1;
constexpr uint32_t kSourceApplication = 1;

// Null whenever Qt runs on another platform plugin (Wayland, offscreen and so on), which makes
// every guard call below return early.
xcb_connection_t* connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

struct Atoms {
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t netWmState = XCB_ATOM_NONE;
    xcb_atom_t above = XCB_ATOM_NONE;
    xcb_atom_t fullScreen = XCB_ATOM_NONE;
    xcb_atom_t maximizedVert = XCB_ATOM_NONE;
    xcb_atom_t maximizedHorz = XCB_ATOM_NONE;
    xcb_atom_t motifHints = XCB_ATOM_NONE;
    xcb_atom_t frameExtents = XCB_ATOM_NONE;
};

// Interns all eight atoms in one round: every request is sent before the first reply is awaited.
// The result is cached for the last connection seen, and a different connection re-interns into
// the same cache. An atom the server fails to intern stays XCB_ATOM_NONE.
const Atoms& atoms(xcb_connection_t* c) {
    static xcb_connection_t* known = nullptr;
    static Atoms cached;
    if (known == c) return cached;
    const char* names[] = {"WM_STATE",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_ABOVE",
                           "_NET_WM_STATE_FULLSCREEN",
                           "_NET_WM_STATE_MAXIMIZED_VERT",
                           "_NET_WM_STATE_MAXIMIZED_HORZ",
                           "_MOTIF_WM_HINTS",
                           "_NET_FRAME_EXTENTS"};
    // Parallel to names: index i of both arrays is the same atom.
    xcb_atom_t* targets[] = {&cached.wmState,    &cached.netWmState,    &cached.above,
                             &cached.fullScreen, &cached.maximizedVert, &cached.maximizedHorz,
                             &cached.motifHints, &cached.frameExtents};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(names[i])), names[i]);
    for (size_t i = 0; i < std::size(names); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
        *targets[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
    }
    known = c;
    return cached;
}

// The native window of a widget, without creating one.
xcb_window_t nativeWindow(QWidget* widget) {
    if (!widget) return XCB_WINDOW_NONE;
    QWindow* handle = widget->windowHandle();
    // A widget whose platform window does not exist yet yields none; calling winId() before this
    // check would create one.
    if (!handle || !handle->handle()) return XCB_WINDOW_NONE;
    return xcb_window_t(handle->winId());
}

// A property as 32-bit values; empty when it is missing.
std::vector<uint32_t> readProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    std::vector<uint32_t> values;
    // Asks for up to 1024 32-bit values of any type from offset 0. Only format-32 replies are
    // kept, so a property stored as 8- or 16-bit data reads as empty.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // The value length is counted in bytes, hence the division by four.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// The root of the screen the window is on, which EWMH client messages must be sent to; none when
// the geometry request fails.
xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t window) {
    xcb_get_geometry_reply_t* reply =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    const xcb_window_t root = reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return root;
}

}  // namespace

// Sees the window's property changes as they arrive from the X server.
class X11WindowGuard::Filter : public QAbstractNativeEventFilter {
public:
    explicit Filter(X11WindowGuard* guard) : guard_(guard) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // Masking off the high bit lets events delivered through SendEvent, which carry it, be
        // recognised as well.
        const uint8_t type = event->response_type & 0x7f;
        // Focus arriving on the watched window is reported as a change too.
        if (type == XCB_FOCUS_IN) {
            const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
            if (focus->event == nativeWindow(guard_->window_)) emit guard_->windowManagerChanged();
            // Every event is passed on, so Qt still handles it as usual.
            return false;
        }
        if (type != XCB_PROPERTY_NOTIFY) return false;
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        xcb_connection_t* c = connection();
        // Events for other windows, or arriving while the watched window has no native window, are
        // ignored.
        if (!c || notify->window != nativeWindow(guard_->window_)) return false;
        const Atoms& a = atoms(c);
        // Only the state, hints and frame properties count; any other property change is ignored.
        if (notify->atom == a.netWmState || notify->atom == a.wmState ||
            notify->atom == a.motifHints || notify->atom == a.frameExtents) {
            emit guard_->windowManagerChanged();
        }
        return false;
    }

private:
    X11WindowGuard* guard_;
};

X11WindowGuard::X11WindowGuard(QObject* parent) : QObject(parent) {}

X11WindowGuard::~X11WindowGuard() = default;

bool X11WindowGuard::available() {
    return connection() != nullptr;
}

void X11WindowGuard::watch(QWidget* window) {
    window_ = window;
    // The filter is made and installed at most once and only on X11; later calls just switch the
    // watched window.
    if (!filter_ && available()) {
        filter_ = std::make_unique<Filter>(this);
        qApp->installNativeEventFilter(filter_.get());
    }
}

void X11WindowGuard::holdFunctions(const WindowFunctions& functions) {
    xcb_connection_t* c = connection();
    const xcb_window_t window = nativeWindow(window_);
    // Nothing is written while every function and the frame are allowed, which leaves Qt's own
    // hints in place.
    if (!c || window == XCB_WINDOW_NONE || !functions.restricted()) return;
    const Atoms& a = atoms(c);
    // The first value marks the function and decoration fields as valid; resizing and moving are
    // always allowed. Example: a decorated window that may not be closed gets functions 30 (resize
    // 2, move 4, minimise 8, maximise 16) and every listed decoration but close; a frameless
    // window gets decorations 0.
    MotifHints hints{kHintsFunctions | kHintsDecorations, kFunctionResize | kFunctionMove, 0, 0, 0};
    if (functions.minimizable) hints[1] |= kFunctionMinimize;
    if (functions.maximizable) hints[1] |= kFunctionMaximize;
    if (functions.closable) hints[1] |= kFunctionClose;
    if (functions.decorated) {
        hints[2] = kDecorBorder | kDecorResizeHandle | kDecorTitle | kDecorMenu;
        if (functions.minimizable) hints[2] |= kDecorMinimize;
        if (functions.maximizable) hints[2] |= kDecorMaximize;
    }
    // Written only when they differ: every write comes back as a property change.
    const std::vector<uint32_t> current = readProperty(c, window, a.motifHints);
    if (current.size() == hints.size() && std::equal(hints.begin(), hints.end(), current.begin()))
        return;
    // The property's type is the hints atom itself, with five 32-bit values; the flush sends the
    // request at once rather than with a later batch.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, a.motifHints, a.motifHints, 32,
                        uint32_t(hints.size()), hints.data());
    xcb_flush(c);
}

std::optional<X11WindowGuard::ManagedState> X11WindowGuard::managedState() const {
    xcb_connection_t* c = connection();
    const xcb_window_t window = nativeWindow(window_);
    if (!c || window == XCB_WINDOW_NONE) return std::nullopt;
    const Atoms& a = atoms(c);
    const std::vector<uint32_t> wmState = readProperty(c, window, a.wmState);
    // Without WM_STATE, or with a state other than normal or iconic, the window is taken as
    // unmanaged and nothing is returned.
    if (wmState.empty() || (wmState[0] != kNormalState && wmState[0] != kIconicState))
        return std::nullopt;
    const std::vector<uint32_t> net = readProperty(c, window, a.netWmState);
    const auto has = [&](xcb_atom_t atom) {
        return std::find(net.begin(), net.end(), atom) != net.end();
    };
    ManagedState state;
    state.iconic = wmState[0] == kIconicState;
    state.fullScreen = has(a.fullScreen);
    state.above = has(a.above);
    // Maximised counts only when both directions are set; a window maximised in one direction
    // reads as not maximised.
    state.maximized = has(a.maximizedVert) && has(a.maximizedHorz);
    return state;
}

std::optional<QMargins> X11WindowGuard::frameExtents() const {
    xcb_connection_t* c = connection();
    const xcb_window_t window = nativeWindow(window_);
    if (!c || window == XCB_WINDOW_NONE) return std::nullopt;
    // Left, right, top, bottom.
    const std::vector<uint32_t> extents = readProperty(c, window, atoms(c).frameExtents);
    // Any length other than four, including a missing property, reads as no frame reported yet.
    if (extents.size() != 4) return std::nullopt;
    // QMargins takes left, top, right, bottom, so the values are reordered: extents {4, 4, 28, 4}
    // become left 4, top 28, right 4, bottom 4.
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

void X11WindowGuard::requestState(NetState state, bool on) {
    xcb_connection_t* c = connection();
    const xcb_window_t window = nativeWindow(window_);
    if (!c || window == XCB_WINDOW_NONE) return;
    const xcb_window_t root = rootOf(c, window);
    if (root == XCB_WINDOW_NONE) return;
    const Atoms& a = atoms(c);
    // EWMH has the state changed through a client message to the root window rather than a
    // property write, so the window manager carries it out. Zeroing first sends every unused data
    // slot as 0.
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = a.netWmState;
    message.data.data32[0] = on ? kStateAdd : kStateRemove;
    switch (state) {
        case NetState::fullScreen:
            message.data.data32[1] = a.fullScreen;
            break;
        case NetState::above:
            message.data.data32[1] = a.above;
            break;
        // Maximising adds or removes both the vertical and the horizontal state in one message.
        case NetState::maximized:
            message.data.data32[1] = a.maximizedVert;
            message.data.data32[2] = a.maximizedHorz;
            break;
    }
    message.data.data32[3] = kSourceApplication;
    // Propagation is off and the mask selects substructure redirect and notify on the root, the
    // listeners EWMH names for such requests.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

void X11WindowGuard::requestNormal() {
    xcb_connection_t* c = connection();
    const xcb_window_t window = nativeWindow(window_);
    if (!c || window == XCB_WINDOW_NONE) return;
    // Mapping an iconic window asks its window manager to show it again.
    xcb_map_window(c, window);
    xcb_flush(c);
}

#else  // no X11: Qt's own window flags are all there is.

// An empty type, so the unique_ptr member has a complete type where the destructor is defined.
class X11WindowGuard::Filter {};

// Without X11 the guard keeps the watched window but installs no filter, so windowManagerChanged
// is never emitted and the owner has only Qt's flags to go by.
X11WindowGuard::X11WindowGuard(QObject* parent) : QObject(parent) {}
X11WindowGuard::~X11WindowGuard() = default;
bool X11WindowGuard::available() {
    return false;
}
void X11WindowGuard::watch(QWidget* window) {
    window_ = window;
}
void X11WindowGuard::holdFunctions(const WindowFunctions&) {}
// With no managed state ever returned, no state is checked beyond what Qt reports.
std::optional<X11WindowGuard::ManagedState> X11WindowGuard::managedState() const {
    return std::nullopt;
}
std::optional<QMargins> X11WindowGuard::frameExtents() const {
    return std::nullopt;
}
void X11WindowGuard::requestState(NetState, bool) {}
void X11WindowGuard::requestNormal() {}

#endif

}  // namespace zoda::plugins
