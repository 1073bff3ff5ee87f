/*
 * Tests the window manager plugin's exam lock against openbox on a private X display. A lock
 * through zoda::setFullscreen(true) must keep the window mapped, full screen, above others,
 * frameless, without close, minimise or maximise functions, and active, whatever the user's keys
 * or another client's requests try. XProbe reads and writes X state over the application's own
 * connection, as another client would. XWait runs the event loop until a condition holds, checking
 * again after X events and window state changes. ExamWindow counts close requests that arrive
 * against those that reach its handler. Each action is followed by a barrier, so openbox has
 * handled it before the state is judged.
 */
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCloseEvent>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <memory>

#include "app/providers/browser_provider_io.h"
#include "engine/engine.h"
#include "plugins/window_manager/window_manager_channel.h"
#include "plugins/window_manager/window_manager_plugin.h"
#include "tests/support/await.h"
#include "tests/support/openbox_display.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/x11_test_main.h"

using zoda::test::await;

namespace {

// openbox with the bindings a user would reach for, besides Alt+F4.
const QByteArray kOpenboxConfig =
    "<?xml version=\"1.0\"?>\n"
    "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
    "  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
    "  <keyboard>\n"
    "    <keybind key=\"A-F4\"><action name=\"Close\"/></keybind>\n"
    "    <keybind key=\"C-A-i\"><action name=\"Iconify\"/></keybind>\n"
    "    <keybind key=\"C-A-f\"><action name=\"ToggleFullscreen\"/></keybind>\n"
    "    <keybind key=\"C-A-t\"><action name=\"ToggleAlwaysOnTop\"/></keybind>\n"
    "    <keybind key=\"C-A-m\"><action name=\"ToggleMaximize\"/></keybind>\n"
    "    <keybind key=\"C-A-d\"><action name=\"ToggleDecorations\"/></keybind>\n"
    "  </keyboard>\n"
    "</openbox_config>\n";

// Bits of _MOTIF_WM_HINTS. In its flags word, bit 0 marks the functions word as set. In the
// functions word, bit 0 means every function, and bits 3, 4 and 5 are minimise, maximise and
// close.
constexpr uint32_t kFunctionsFlag = 1u << 0;
constexpr uint32_t kFunctionAll = 1u << 0;
constexpr uint32_t kFunctionMinimize = 1u << 3;
constexpr uint32_t kFunctionMaximize = 1u << 4;
constexpr uint32_t kFunctionClose = 1u << 5;

// The X server as another client (a window manager, a pager, wmctrl) sees the window, over
// the application's own connection.
class XProbe {
public:
    // Without the X11 native interface c_ stays null and connected() is false; every other member
    // assumes a connection.
    XProbe() {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        c_ = x11 ? x11->connection() : nullptr;
        if (!c_) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        // The barrier window is a 10x10 child of the root that is never mapped. It selects
        // property changes, so the frame extents openbox writes on it arrive as X events that
        // XWait sees.
        barrierWindow_ = xcb_generate_id(c_);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, barrierWindow_, root_, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
        xcb_flush(c_);
    }
    ~XProbe() {
        if (c_) xcb_destroy_window(c_, barrierWindow_);
    }

    bool connected() const { return c_ != nullptr; }
    xcb_window_t barrierWindow() const { return barrierWindow_; }

    // Interns the atom, creating it if it does not exist yet; XCB_ATOM_NONE when the reply fails.
    // Each call is a round trip to the server.
    xcb_atom_t atom(const char* name) const {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    // Reads up to 1024 items of any type. A missing property, or one not of format 32, gives an
    // empty list.
    QList<uint32_t> property(xcb_window_t window, const char* name) const {
        QList<uint32_t> values;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr);
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            // The value length is in bytes, so it is divided by 4 to count the 32-bit items.
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) values << data[i];
        }
        std::free(reply);
        return values;
    }

    // Membership test for atom-list properties such as _NET_WM_STATE or _NET_WM_ALLOWED_ACTIONS.
    bool hasAtom(xcb_window_t window, const char* property, const char* value) const {
        return this->property(window, property).contains(atom(value));
    }

    // True only for VIEWABLE: mapped, with every ancestor mapped. An unmapped or iconified window
    // gives false.
    bool viewable(xcb_window_t window) const {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
        const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return shown;
    }

    // The client area on the screen.
    QRect geometry(xcb_window_t window) const {
        // Position comes from translating the window's origin to root coordinates, size from its
        // geometry; an empty rect if either reply fails. The frame is not included.
        QRect rect;
        xcb_get_geometry_reply_t* size =
            xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr);
        if (size && at) rect = QRect(at->dst_x, at->dst_y, size->width, size->height);
        std::free(size);
        std::free(at);
        return rect;
    }

    // XCB_WINDOW_NONE when the reply fails.
    xcb_window_t inputFocus() const {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        return focus;
    }
    // The first item of the root's _NET_ACTIVE_WINDOW, or 0 when it is unset.
    xcb_window_t activeWindow() const { return property(root_, "_NET_ACTIVE_WINDOW").value(0); }

    QRect screen() const {
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        return QRect(0, 0, s->width_in_pixels, s->height_in_pixels);
    }

    // A request to the window manager, as pagers and wmctrl send them.
    void request(xcb_window_t window, const char* type, QList<uint32_t> data) const {
        // The message is zeroed so unused data words are 0, and at most five words are taken. It
        // goes to the root with the substructure masks that window managers select. Under EWMH a
        // _NET_WM_STATE request reads action (0 remove, 1 add, 2 toggle), two states and a source,
        // where 2 marks a pager.
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom(type);
        for (int i = 0; i < data.size() && i < 5; ++i) message.data.data32[i] = data[i];
        xcb_send_event(c_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(c_);
    }

    // Replaces the property with 32-bit values, using the property's own atom as its type.
    void setProperty(xcb_window_t window, const char* name, QList<uint32_t> values) const {
        const xcb_atom_t a = atom(name);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, a, a, 32, uint32_t(values.size()),
                            values.constData());
        xcb_flush(c_);
    }

    // Asks openbox for the probe window's frame extents after clearing them: once they are
    // back, openbox has handled every request and input event sent before.
    void sendBarrier() const {
        // Deleting first means barrierPassed() turns true only once openbox has written the
        // extents again in answer to this request.
        xcb_delete_property(c_, barrierWindow_, atom("_NET_FRAME_EXTENTS"));
        request(barrierWindow_, "_NET_REQUEST_FRAME_EXTENTS", {});
    }
    bool barrierPassed() const { return !property(barrierWindow_, "_NET_FRAME_EXTENTS").isEmpty(); }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t barrierWindow_ = XCB_WINDOW_NONE;
};

// Runs the event loop until condition holds, checking it after every X event and every state
// change of the window; false when the deadline passes first.
class XWait : public QObject, public QAbstractNativeEventFilter {
public:
    // The native event filter stays installed for the object's lifetime.
    XWait() { qApp->installNativeEventFilter(this); }
    ~XWait() override { qApp->removeNativeEventFilter(this); }

    // Returns at once, without running a loop, when the condition already holds. The condition is
    // checked once more after the loop, so a state reached just at the deadline still counts.
    bool until(const std::function<bool()>& condition, int timeoutMs = 15000) {
        if (condition()) return true;
        QEventLoop loop;
        bool held = false;
        // check_ captures locals of this call by reference. It is cleared again before they go, so
        // a check still queued afterwards does nothing.
        check_ = [&] {
            if (condition()) {
                held = true;
                loop.quit();
            }
        };
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(timeoutMs);
        loop.exec();
        check_ = nullptr;
        // Default deadline 15 s.
        return held || condition();
    }

    // Show, Hide and state changes of this object also trigger a check, beside X events.
    void watch(QObject* window) { window->installEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void*, qintptr*) override {
        // Every xcb event schedules a check; none is consumed.
        if (type == "xcb_generic_event_t") scheduleCheck();
        return false;
    }

protected:
    // Never consumes the event.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Show ||
            event->type() == QEvent::Hide)
            scheduleCheck();
        return false;
    }

private:
    // After the event is handled: Qt has taken in what it reported by then.
    void scheduleCheck() {
        // At most one check is queued at a time, so a burst of events leads to one check.
        if (!check_ || scheduled_) return;
        scheduled_ = true;
        // Queued, so the check runs after Qt has handled the event that caused it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                scheduled_ = false;
                if (check_) check_();
            },
            Qt::QueuedConnection);
    }

    std::function<void()> check_;
    bool scheduled_ = false;
};

// The host's window as far as closing goes; counts the close requests that arrive at all,
// ahead of the window manager plugin's refusal, and those that reach the window's own handler.
class ExamWindow : public QWidget {
public:
    // Close events seen by counter_, before filters installed earlier.
    int requests = 0;
    // Close events that reached closeEvent().
    int closeEvents = 0;

    // Meant to be called once the lock is on, so this filter comes ahead of any filter installed
    // on the window before it.
    void countRequests() {
        // Filters installed later run first: this one sees what the plugin refuses.
        installEventFilter(&counter_);
    }

protected:
    // Accepting lets the close go ahead; after an unlock, a close must end with one such event and
    // a hidden window.
    void closeEvent(QCloseEvent* event) override {
        ++closeEvents;
        event->accept();
    }

private:
    // Counts Close events and never consumes them.
    struct Counter : QObject {
        ExamWindow* window;
        explicit Counter(ExamWindow* w) : window(w) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Close) ++window->requests;
            return false;
        }
    } counter_{this};
};

// Each way of acting on the window: EWMH or ICCCM requests as another client, xdotool commands,
// keys bound in kOpenboxConfig, and a rewrite of the Motif hints.
enum class Action {
    closeRequest,
    altF4,
    xdotoolMinimize,
    iconicRequest,
    hiddenRequest,
    minimizeKey,
    leaveFullScreenRequest,
    fullScreenKey,
    leaveAboveRequest,
    aboveKey,
    maximizeRequest,
    maximizeKey,
    decorationsKey,
    decorationsRewritten,
};

}  // namespace

// Lets Action serve as a QTest data column.
Q_DECLARE_METATYPE(Action)

// The window manager plugin's exam lock under a real window manager: openbox on a private
// display, driven as a user, a pager or wmctrl would.
class WindowLockX11Test : public QObject {
    Q_OBJECT

    std::unique_ptr<zoda::engine::Engine> engine_;
    // Reset in cleanup in the order engine, window, waiter, probe.
    std::unique_ptr<ExamWindow> window_;
    std::unique_ptr<XProbe> x_;
    std::unique_ptr<XWait> wait_;

    // The native window as it is now: new window flags give the window a new one (the widget's
    // own winId() keeps the first).
    xcb_window_t wid() const { return xcb_window_t(window_->windowHandle()->winId()); }

    // Runs xdotool and waits up to 30 s. True only when it finishes with exit code 0; if xdotool
    // cannot start, it gives false.
    bool xdotool(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        return process.waitForFinished(30000) && process.exitCode() == 0;
    }

    // Every request and key press sent so far has been handled by openbox.
    bool windowManagerCaughtUp() {
        // Blocks on the barrier for up to the waiter's default 15 s.
        x_->sendBarrier();
        return wait_->until([&] { return x_->barrierPassed(); });
    }

    // What is not as the lock wants it; empty when the window is locked.
    QStringList lockFaults() {
        // Each unmet condition becomes text for a QVERIFY2 message.
        QStringList faults;
        const xcb_window_t w = wid();
        if (!window_->isVisible()) faults << u"hidden (Qt)"_qs;
        if (!window_->isFullScreen()) faults << u"not full screen (Qt)"_qs;
        if (window_->isMinimized()) faults << u"minimised (Qt)"_qs;
        if (window_->isMaximized()) faults << u"maximised (Qt)"_qs;
        if (!x_->viewable(w)) faults << u"not mapped"_qs;
        const QList<uint32_t> wmState = x_->property(w, "WM_STATE");
        // In WM_STATE, 1 is ICCCM's NormalState; an iconified window has 3.
        if (wmState.isEmpty() || wmState[0] != 1) faults << u"WM_STATE not normal"_qs;
        for (const char* state : {"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_ABOVE"})
            if (!x_->hasAtom(w, "_NET_WM_STATE", state)) faults << u"lacks "_qs + state;
        for (const char* state : {"_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_MAXIMIZED_VERT",
                                  "_NET_WM_STATE_MAXIMIZED_HORZ"})
            if (x_->hasAtom(w, "_NET_WM_STATE", state)) faults << u"has "_qs + state;
        const QList<uint32_t> extents = x_->property(w, "_NET_FRAME_EXTENTS");
        // Extents come as left, right, top, bottom; the message names the top one, the title bar's
        // height.
        if (extents != QList<uint32_t>{0, 0, 0, 0})
            faults << u"frame extents "_qs + QString::number(extents.value(2));
        if (x_->geometry(w) != x_->screen()) faults << u"does not cover the screen"_qs;
        const QList<uint32_t> hints = x_->property(w, "_MOTIF_WM_HINTS");
        // Locked hints need at least three words, with the functions flag set, "all functions"
        // clear and no minimise, maximise or close bit set.
        if (hints.size() < 3 || !(hints[0] & kFunctionsFlag) || (hints[1] & kFunctionAll) ||
            (hints[1] & (kFunctionMinimize | kFunctionMaximize | kFunctionClose)))
            faults << u"hints allow closing, minimising or maximising"_qs;
        if (x_->activeWindow() != w) faults << u"not the active window"_qs;
        return faults;
    }

    // The unlocked window must have no Qt state and none of the lock's EWMH states. It must have a
    // top frame extent above zero, and openbox must allow minimise, horizontal maximise and close.
    QStringList unlockFaults() {
        QStringList faults;
        const xcb_window_t w = wid();
        if (!window_->isVisible() || !x_->viewable(w)) faults << u"not shown"_qs;
        if (window_->windowState() != Qt::WindowNoState) faults << u"special state (Qt)"_qs;
        for (const char* state : {"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_ABOVE",
                                  "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_MAXIMIZED_VERT"})
            if (x_->hasAtom(w, "_NET_WM_STATE", state)) faults << u"has "_qs + state;
        // A title bar again.
        const QList<uint32_t> extents = x_->property(w, "_NET_FRAME_EXTENTS");
        if (extents.size() != 4 || extents[2] == 0) faults << u"no title bar"_qs;
        for (const char* action :
             {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_CLOSE"})
            if (!x_->hasAtom(w, "_NET_WM_ALLOWED_ACTIONS", action))
                faults << u"not allowed: "_qs + action;
        return faults;
    }

    bool waitLocked() {
        return wait_->until([&] { return lockFaults().isEmpty(); });
    }

    bool waitUnlocked() {
        return wait_->until([&] { return unlockFaults().isEmpty(); });
    }

    // stderr is captured during setFullscreen(true) to find the plugin's log line, and restored
    // before the checks so their output shows. A failing QVERIFY here returns only from lock(), so
    // callers test QTest::currentTestFailed().
    void lock() {
        zoda::test::StderrCapture log;
        await(zoda::setFullscreen(true));
        log.restore();
        QVERIFY2(log.contains(u"[Lockdown] Exam lockdown enabled"_qs), qPrintable(log.text()));
        QVERIFY2(waitLocked(), qPrintable(lockFaults().join(u", ")));
    }

    // The barrier comes before the check, so openbox has applied what the unlock asked for before
    // the window is judged.
    void unlock() {
        zoda::test::StderrCapture log;
        await(zoda::setFullscreen(false));
        log.restore();
        QVERIFY2(log.contains(u"[Lockdown] Exam lockdown disabled"_qs), qPrintable(log.text()));
        QVERIFY(windowManagerCaughtUp());
        QVERIFY2(waitUnlocked(), qPrintable(unlockFaults().join(u", ")));
    }

    // wid() is read again for each action because new window flags give a new native window;
    // xdotool takes its decimal form.
    void act(Action action) {
        const QString id = QString::number(wid());
        switch (action) {
            case Action::closeRequest:
                // Timestamp 0, source 2: a close as a pager asks for it.
                x_->request(wid(), "_NET_CLOSE_WINDOW", {0, 2});
                break;
            case Action::altF4:
                QVERIFY(xdotool({u"key"_qs, u"alt+F4"_qs}));
                break;
            case Action::xdotoolMinimize:
                QVERIFY(xdotool({u"windowminimize"_qs, id}));
                break;
            case Action::iconicRequest:
                // ICCCM WM_CHANGE_STATE with 3, IconicState, asks for the window to be iconified.
                x_->request(wid(), "WM_CHANGE_STATE", {3});
                break;
            case Action::hiddenRequest:
                // Adds the hidden state, as a pager would.
                x_->request(wid(), "_NET_WM_STATE", {1, x_->atom("_NET_WM_STATE_HIDDEN"), 0, 2});
                break;
            case Action::minimizeKey:
                QVERIFY(xdotool({u"key"_qs, u"ctrl+alt+i"_qs}));
                break;
            case Action::leaveFullScreenRequest:
                // Action 0 removes the full-screen state.
                x_->request(wid(), "_NET_WM_STATE",
                            {0, x_->atom("_NET_WM_STATE_FULLSCREEN"), 0, 2});
                break;
            case Action::fullScreenKey:
                QVERIFY(xdotool({u"key"_qs, u"ctrl+alt+f"_qs}));
                break;
            case Action::leaveAboveRequest:
                // Action 0 removes the above state.
                x_->request(wid(), "_NET_WM_STATE", {0, x_->atom("_NET_WM_STATE_ABOVE"), 0, 2});
                break;
            case Action::aboveKey:
                QVERIFY(xdotool({u"key"_qs, u"ctrl+alt+t"_qs}));
                break;
            case Action::maximizeRequest:
                // Adds both maximised states in one request.
                x_->request(wid(), "_NET_WM_STATE",
                            {1, x_->atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                             x_->atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2});
                break;
            case Action::maximizeKey:
                QVERIFY(xdotool({u"key"_qs, u"ctrl+alt+m"_qs}));
                break;
            case Action::decorationsKey:
                QVERIFY(xdotool({u"key"_qs, u"ctrl+alt+d"_qs}));
                break;
            case Action::decorationsRewritten:
                // Another client asks for every decoration and function.
                x_->setProperty(wid(), "_MOTIF_WM_HINTS", {3, 1, 1, 0, 0});
                break;
        }
    }

private slots:
    // The probe and the waiter exist before the window, so the wait on its first show can watch
    // it. The engine's view is a child of the window before the plugin is registered.
    void init() {
        x_ = std::make_unique<XProbe>();
        QVERIFY2(x_->connected(), "not on X11");
        wait_ = std::make_unique<XWait>();
        engine_ = std::make_unique<zoda::engine::Engine>(zoda::engine::EngineProject{});
        window_ = std::make_unique<ExamWindow>();
        window_->setWindowTitle(u"ZODA Browser"_qs);
        engine_->setView(new QWidget(window_.get()));
        WindowManagerPluginRegisterWithRegistrar(
            engine_->registrarForPlugin(QStringLiteral("WindowManagerPlugin")));
        wait_->watch(window_.get());
        // 800x500 at 300,200; lockCyclesKeepThePosition checks this size.
        window_->setGeometry(300, 200, 800, 500);
        window_->show();
        // Managed, framed and focused.
        QVERIFY(wait_->until([&] {
            return x_->viewable(wid()) && x_->property(wid(), "_NET_FRAME_EXTENTS").value(2) > 0 &&
                   window_->isActiveWindow();
        }));
        QVERIFY(windowManagerCaughtUp());
    }

    void cleanup() {
        engine_.reset();
        window_.reset();
        wait_.reset();
        x_.reset();
    }

    // Whatever the window manager is asked while the window is locked, the window stays
    // mapped, full screen, on top, frameless and focused, and no close reaches it.
    void windowManagerActionsLeaveTheWindowLocked_data() {
        // closes marks rows whose action delivers a Close event to the window; those rows also
        // check that each round adds exactly one request.
        QTest::addColumn<Action>("action");
        QTest::addColumn<bool>("closes");
        QTest::newRow("close: _NET_CLOSE_WINDOW") << Action::closeRequest << true;
        QTest::newRow("close: Alt+F4") << Action::altF4 << true;
        QTest::newRow("minimise: xdotool windowminimize") << Action::xdotoolMinimize << false;
        QTest::newRow("minimise: WM_CHANGE_STATE iconic") << Action::iconicRequest << false;
        QTest::newRow("minimise: _NET_WM_STATE hidden") << Action::hiddenRequest << false;
        QTest::newRow("minimise: openbox key") << Action::minimizeKey << false;
        QTest::newRow("un-fullscreen: _NET_WM_STATE") << Action::leaveFullScreenRequest << false;
        QTest::newRow("un-fullscreen: openbox key") << Action::fullScreenKey << false;
        QTest::newRow("un-top: _NET_WM_STATE") << Action::leaveAboveRequest << false;
        QTest::newRow("un-top: openbox key") << Action::aboveKey << false;
        QTest::newRow("maximise: _NET_WM_STATE") << Action::maximizeRequest << false;
        QTest::newRow("maximise: openbox key") << Action::maximizeKey << false;
        QTest::newRow("title bar: openbox key") << Action::decorationsKey << false;
        QTest::newRow("title bar: hints rewritten") << Action::decorationsRewritten << false;
    }
    void windowManagerActionsLeaveTheWindowLocked() {
        QFETCH(Action, action);
        QFETCH(bool, closes);
        lock();
        // lock() records its failures without leaving this function, so the test stops here
        // itself.
        if (QTest::currentTestFailed()) return;
        // After the lock, so the counter sees each close before any filter the lock installed.
        window_->countRequests();

        // Two rounds: the lock must hold against the same attempt repeated as well.
        for (int round = 0; round < 2; ++round) {
            act(action);
            if (QTest::currentTestFailed()) return;
            QVERIFY(windowManagerCaughtUp());
            // Exactly round + 1: each close attempt arrives once.
            if (closes) QVERIFY(wait_->until([&] { return window_->requests == round + 1; }));
            QVERIFY2(waitLocked(), qPrintable(lockFaults().join(u", ")));
        }
        // No close reached the window's handler in either round.
        QCOMPARE(window_->closeEvents, 0);

        // The lock must still release after the attempts.
        unlock();
    }

    // After the lock every window-manager function works again.
    void unlockingReleasesEverything_data() {
        QTest::addColumn<Action>("action");
        QTest::newRow("close") << Action::closeRequest;
        QTest::newRow("Alt+F4") << Action::altF4;
        QTest::newRow("minimise") << Action::xdotoolMinimize;
        QTest::newRow("maximise") << Action::maximizeRequest;
    }
    void unlockingReleasesEverything() {
        QFETCH(Action, action);
        lock();
        unlock();
        if (QTest::currentTestFailed()) return;
        // The lock's flags are gone from the widget.
        QVERIFY(!window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!window_->windowFlags().testFlag(Qt::FramelessWindowHint));
        // Active again, for the window manager and for Qt's widgets alike.
        QVERIFY(wait_->until([&] {
            // Both the window manager and Qt must see the window as active and focused.
            return window_->isActiveWindow() && x_->activeWindow() == wid() &&
                   x_->inputFocus() == wid();
        }));

        act(action);
        QVERIFY(windowManagerCaughtUp());
        switch (action) {
            case Action::closeRequest:
            case Action::altF4:
                // The close now reaches the handler exactly once and unmaps the window.
                QVERIFY(wait_->until([&] { return window_->closeEvents == 1; }));
                QVERIFY(wait_->until([&] { return !x_->viewable(wid()); }));
                QVERIFY(!window_->isVisible());
                break;
            case Action::xdotoolMinimize:
                // Minimising unmaps the window.
                QVERIFY(wait_->until([&] { return window_->isMinimized(); }));
                QVERIFY(!x_->viewable(wid()));
                break;
            default:
                // Among the data rows, only maximise gets here.
                QVERIFY(wait_->until([&] { return window_->isMaximized(); }));
                QVERIFY(x_->hasAtom(wid(), "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT"));
                break;
        }
        // Nothing puts the window back behind the user's back.
        QVERIFY(windowManagerCaughtUp());
        // After another barrier, the window is still not full screen: the lock does not come back
        // on its own.
        QVERIFY(!window_->isFullScreen());
    }

    // A lock and an unlock leave the window where it was, frame and all, cycle after cycle.
    void lockCyclesKeepThePosition() {
        // Taken before any lock: the client rect and frame extents as openbox first framed the
        // window.
        const QRect before = x_->geometry(wid());
        const QList<uint32_t> frame = x_->property(wid(), "_NET_FRAME_EXTENTS");
        QCOMPARE(before.size(), QSize(800, 500));
        for (int cycle = 0; cycle < 3; ++cycle) {
            lock();
            unlock();
            if (QTest::currentTestFailed()) return;
            QVERIFY(windowManagerCaughtUp());
            // After each of three cycles the X client rect, the frame extents and Qt's geometry
            // all match the first ones.
            QCOMPARE(x_->geometry(wid()), before);
            QCOMPARE(x_->property(wid(), "_NET_FRAME_EXTENTS"), frame);
            QCOMPARE(window_->geometry(), before);
        }
    }
};

// Runs the test under openbox with the key bindings above.
ZODA_X11_TEST_MAIN(WindowLockX11Test, kOpenboxConfig)

#include "tst_window_lock_x11.moc"
