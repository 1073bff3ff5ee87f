/*
 * Tests the window manager channel against a real top-level widget that the test host wires to an
 * engine, the way the app builds its main window. init() gives each test a fresh engine, window
 * and channel, and cleanup() drops them, so no window state leaks between rows. Calls go through
 * the await helper, which hands each coroutine's result back to plain test code. The helpers work
 * out the expected start-up size and centring from the display under the cursor, and replay the
 * exam lock and unlock sequences call by call. Two tests use a bare engine with the plugin
 * registered but no window, and expect the "no-window" error.
 */
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QCloseEvent>
#include <QCursor>
#include <QScreen>
#include <QtTest>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "app/utils/desktop_init.h"
#include "engine/channel_registry.h"
#include "engine/engine.h"
#include "engine/platform_error.h"
#include "plugins/window_manager/window_manager_channel.h"
#include "plugins/window_manager/window_manager_plugin.h"
#include "tests/support/await.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"
#include "tests/support/window_manager_host.h"

using zoda::plugins::TitleBarStyle;
using zoda::plugins::WindowManagerChannel;
using zoda::plugins::WindowOptions;

namespace {

// The host's window as far as closing goes: it tears its content down when a close reaches it.
class CountingWindow : public QWidget {
public:
    // Counts the closes that got through to the window's own handler. A blocked close leaves it at
    // 0 and a close that went through leaves it at 1, which is how the tests tell the two apart.
    int closeEvents = 0;

protected:
    // Every close that arrives is accepted, so a close reaching this point always hides the
    // window. The count goes up first, so the arrival is recorded either way.
    void closeEvent(QCloseEvent* event) override {
        ++closeEvents;
        event->accept();
    }
};

// Lets a waiting callback go on when the test says so.
class Gate : public QObject {
    Q_OBJECT
signals:
    // Only the test emits this. A callback that awaits it through qCoro stays suspended until
    // then, so the test can see ready-to-show return first.
    void opened();
};

using zoda::test::await;

// The exam lockdown's two sequences, call by call as the browser state issues them.
QCoro::Task<> lockWindow(WindowManagerChannel* wm) {
    // Both sequences start with ensureInitialized, then issue the setters one at a time. Each one
    // is awaited before the next begins.
    co_await wm->ensureInitialized();
    co_await wm->setTitleBarStyle(TitleBarStyle::hidden, true);
    co_await wm->setPreventClose(true);
    co_await wm->setClosable(false);
    co_await wm->setMinimizable(false);
    co_await wm->setMaximizable(false);
    co_await wm->setFullScreen(true);
    co_await wm->setAlwaysOnTop(true);
}

QCoro::Task<> unlockWindow(WindowManagerChannel* wm) {
    co_await wm->ensureInitialized();
    co_await wm->setFullScreen(false);
    co_await wm->setTitleBarStyle(TitleBarStyle::normal, true);
    co_await wm->setTitle(QStringLiteral("ZODA Browser"));
    co_await wm->setPreventClose(false);
    co_await wm->setClosable(true);
    co_await wm->setMinimizable(true);
    co_await wm->setMaximizable(true);
    co_await wm->setAlwaysOnTop(false);
    // Unmaximize comes last, after full screen is off. lockdownAndBack then waits for the size to
    // match the one recorded before locking.
    co_await wm->unmaximize();
}

// screenAt returns null when the cursor is over no screen, so the primary screen is the fallback.
// availableGeometry leaves out areas the desktop reserves, such as task bars.
QRect areaUnderCursor() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen->availableGeometry();
}

// The start-up size on the cursor's display: 1280 by 800 where it fits with the frame, else
// cut to the visible area.
QSize startupSize(const QWidget& w) {
    // Frame thickness is the frame size minus the client size. For example, a 1290x830 frame
    // around a 1280x800 client gives 10x30.
    const QSize frame = w.frameGeometry().size() - w.size();
    // boundedTo takes the smaller value in each dimension. On a 1920x1040 area with a 10x30 frame,
    // the limit is 1910x1010 and the result stays 1280x800. On a 1366x728 area the limit is
    // 1356x698, so the result is 1280x698.
    return QSize(1280, 800).boundedTo(areaUnderCursor().size() - frame);
}

// The whole frame lies on the visible area, centred in it.
void verifyCentredOnTheArea(const QWidget& w) {
    const QRect area = areaUnderCursor();
    const QRect frame = w.frameGeometry();
    // The whole frame, title bar included, must lie inside the area. On failure the message prints
    // the frame and the area size.
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4 in %5x%6")
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height())
                                                  .arg(area.width())
                                                  .arg(area.height())));
    // The left and right margins must be equal: (fx-ax) = (ax+aw)-(fx+fw), which rearranges to
    // 2(fx-ax)+fw-aw = 0. The tolerance of 1 covers odd leftovers. For example, aw 1920 and fw
    // 1291 give fx 314 and a sum of -1.
    QVERIFY(qAbs(2 * (frame.x() - area.x()) + frame.width() - area.width()) <= 1);
    QVERIFY(qAbs(2 * (frame.y() - area.y()) + frame.height() - area.height()) <= 1);
}

bool flag(const QWidget& w, Qt::WindowType f) {
    return w.windowFlags().testFlag(f);
}

using WindowCall = std::function<QCoro::Task<>(WindowManagerChannel*)>;

// Pairs a data-row name with the call it exercises.
struct NamedCall {
    const char* name;
    WindowCall call;
};

// Every operation that acts on or reads the window.
QList<NamedCall> windowCalls() {
    // Wraps a query's value-returning task in a Task<> that awaits it and drops the value, so
    // getters fit WindowCall. An exception from the query still comes out of the wrapper.
    const auto ignore = [](auto task) -> QCoro::Task<> { co_await std::move(task); };
    // Rows are addressed by index. callsWithoutAWindowFail rebuilds this list, so the order must
    // stay the same between the data function and the test.
    return {
        {"waitUntilReadyToShow",
         [](WindowManagerChannel* wm) { return wm->waitUntilReadyToShow(WindowOptions{}, {}); }},
        {"setTitleBarStyle",
         [](WindowManagerChannel* wm) {
             return wm->setTitleBarStyle(TitleBarStyle::hidden, true);
         }},
        {"setTitle", [](WindowManagerChannel* wm) { return wm->setTitle(QStringLiteral("t")); }},
        {"getTitle", [=](WindowManagerChannel* wm) { return ignore(wm->getTitle()); }},
        {"setSize", [](WindowManagerChannel* wm) { return wm->setSize(QSizeF(300, 200)); }},
        {"getSize", [=](WindowManagerChannel* wm) { return ignore(wm->getSize()); }},
        {"center", [](WindowManagerChannel* wm) { return wm->center(); }},
        {"setBackgroundColor",
         [](WindowManagerChannel* wm) { return wm->setBackgroundColor(Qt::black); }},
        {"setSkipTaskbar", [](WindowManagerChannel* wm) { return wm->setSkipTaskbar(true); }},
        {"setFullScreen", [](WindowManagerChannel* wm) { return wm->setFullScreen(true); }},
        {"isFullScreen", [=](WindowManagerChannel* wm) { return ignore(wm->isFullScreen()); }},
        {"isMaximized", [=](WindowManagerChannel* wm) { return ignore(wm->isMaximized()); }},
        {"isMinimized", [=](WindowManagerChannel* wm) { return ignore(wm->isMinimized()); }},
        {"unmaximize", [](WindowManagerChannel* wm) { return wm->unmaximize(); }},
        {"restore", [](WindowManagerChannel* wm) { return wm->restore(); }},
        {"setAlwaysOnTop", [](WindowManagerChannel* wm) { return wm->setAlwaysOnTop(true); }},
        {"isAlwaysOnTop", [=](WindowManagerChannel* wm) { return ignore(wm->isAlwaysOnTop()); }},
        {"setClosable", [](WindowManagerChannel* wm) { return wm->setClosable(false); }},
        {"isClosable", [=](WindowManagerChannel* wm) { return ignore(wm->isClosable()); }},
        {"setMinimizable", [](WindowManagerChannel* wm) { return wm->setMinimizable(false); }},
        {"isMinimizable", [=](WindowManagerChannel* wm) { return ignore(wm->isMinimizable()); }},
        {"setMaximizable", [](WindowManagerChannel* wm) { return wm->setMaximizable(false); }},
        {"isMaximizable", [=](WindowManagerChannel* wm) { return ignore(wm->isMaximizable()); }},
        {"setPreventClose", [](WindowManagerChannel* wm) { return wm->setPreventClose(true); }},
        {"isPreventClose", [=](WindowManagerChannel* wm) { return ignore(wm->isPreventClose()); }},
        {"show", [](WindowManagerChannel* wm) { return wm->show(); }},
        {"focus", [](WindowManagerChannel* wm) { return wm->focus(); }},
        {"isVisible", [=](WindowManagerChannel* wm) { return ignore(wm->isVisible()); }},
        {"isFocused", [=](WindowManagerChannel* wm) { return ignore(wm->isFocused()); }},
    };
}

// What a window is put through before a test: how the host or the user left it.
enum class Start { hidden, shown, fullScreen, maximized, minimized, locked };

}  // namespace

// Registers Start with the meta-type system, so it can be a QTest column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Start)

// The window manager plugin on a real top-level window that holds the engine's view, as the
// host builds it.
class WindowManagerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<zoda::engine::Engine> engine_;
    // The engine is created first and is also dropped first in cleanup.
    std::unique_ptr<CountingWindow> window_;
    // A non-owning pointer to the channel, taken from the host helper. It is nulled in cleanup so
    // that a stale pointer is never reused.
    WindowManagerChannel* wm_ = nullptr;

    bool waitActive() {
        // Activation comes from the window system asynchronously, so this polls until the window
        // reports being active. It returns false if that never happens.
        return zoda::test::waitUntil([&] { return window_->isActiveWindow(); });
    }

    // Puts the window into the requested state directly through QWidget, bypassing the channel.
    // Only the locked case also goes through the channel.
    void prepare(Start start) {
        switch (start) {
            // The host keeps the window hidden until start-up shows it, so there is nothing to do.
            case Start::hidden:
                break;
            case Start::shown:
                window_->show();
                break;
            case Start::fullScreen:
                window_->showFullScreen();
                break;
            case Start::maximized:
                window_->showMaximized();
                break;
            case Start::minimized:
                window_->showMinimized();
                break;
            // The window is shown before locking, so the lock acts on a shown window. It is then
            // minimised, which leaves a locked, minimised window for the show sequence to recover.
            case Start::locked:
                window_->show();
                await(lockWindow(wm_));
                window_->showMinimized();
                break;
        }
    }

private slots:
    void init() {
        // Each test function gets its own engine, so channel state never carries over from an
        // earlier test.
        engine_ = std::make_unique<zoda::engine::Engine>(zoda::engine::EngineProject{});
        window_ = std::make_unique<CountingWindow>();
        // Binds the channel to this window the same way the host does. A null result fails the
        // test here, before anything uses wm_.
        wm_ = zoda::test::hostWindowManager(engine_.get(), window_.get());
        QVERIFY(wm_);
    }

    void cleanup() {
        engine_.reset();
        window_.reset();
        wm_ = nullptr;
    }

    // The host's hidden window gets the start-up options and a native window, is not shown by
    // them, and the callback is started.
    void readyToShowAppliesTheStartupOptions() {
        // visibleAtStart begins true, so the later check proves the callback really ran and saw a
        // hidden window.
        bool started = false;
        bool visibleAtStart = true;
        await(wm_->waitUntilReadyToShow(zoda::mainWindowOptions(), [&]() -> QCoro::Task<> {
            started = true;
            // Read inside the callback, this shows that the options were applied before the
            // callback started and without showing the window.
            visibleAtStart = window_->isVisible();
            co_return;
        }));

        QVERIFY(started);
        QVERIFY(!visibleAtStart);
        QVERIFY(!window_->isVisible());
        QVERIFY(window_->windowHandle());
        // Computed after the options are applied, so the frame comes from the native window that
        // now exists.
        QCOMPARE(window_->size(), startupSize(*window_));
        QCOMPARE(await(wm_->getSize()), QSizeF(startupSize(*window_)));
        QCOMPARE(window_->minimumSize(), QSize(480, 520));
        QCOMPARE(window_->palette().color(QPalette::Window).rgba(), 0xFF0D1117u);
        QVERIFY(window_->autoFillBackground());
        QVERIFY(!flag(*window_, Qt::FramelessWindowHint));
        // "browser" is the start-up title. The show sequence later replaces it with "ZODA
        // Browser".
        QCOMPARE(window_->windowTitle(), QStringLiteral("browser"));
        QVERIFY(!flag(*window_, Qt::WindowStaysOnTopHint));
        QVERIFY(!window_->isFullScreen());

        verifyCentredOnTheArea(*window_);
    }

    // The callback is started, not awaited: ready-to-show is done while the callback still
    // waits, and an error the callback throws stays with it.
    void readyToShowDoesNotWaitForTheCallback() {
        // The gate keeps the first callback suspended until the test opens it.
        Gate gate;
        bool finished = false;
        await(wm_->waitUntilReadyToShow(WindowOptions{}, [&]() -> QCoro::Task<> {
            co_await qCoro(&gate, &Gate::opened);
            finished = true;
        }));
        // Ready-to-show has already returned while the callback is still waiting, so the callback
        // was started but not awaited.
        QVERIFY(!finished);
        emit gate.opened();
        // Emitting resumes the callback, but its completion is waited for rather than checked at
        // once.
        QVERIFY(zoda::test::waitUntil([&] { return finished; }));

        // Captures standard error. The callback's error is not rethrown by await, so the only
        // trace it leaves is this log.
        zoda::test::StderrCapture log;
        await(wm_->waitUntilReadyToShow(WindowOptions{}, []() -> QCoro::Task<> {
            // The co_return makes this lambda a coroutine, so the throw happens inside the
            // callback's task and not at the call site.
            throw zoda::engine::PlatformError(QStringLiteral("failed"), QStringLiteral("refused"));
            co_return;
        }));
        QVERIFY2(log.contains(QStringLiteral("refused")), qPrintable(log.text()));
    }

    // The first size and place put the whole window, frame included, in the middle of the
    // visible area; a side longer than the area is cut to it, so the title bar stays
    // reachable.
    void centresWithinTheVisibleArea_data() {
        // Fractions of the available area. Values above 1 ask for a side longer than the area, to
        // exercise the clipping.
        QTest::addColumn<QSizeF>("fraction");
        QTest::addColumn<bool>("shown");
        QTest::newRow("fits, hidden") << QSizeF(0.5, 0.4) << false;
        QTest::newRow("fits, shown") << QSizeF(0.5, 0.4) << true;
        QTest::newRow("wider than the area") << QSizeF(1.5, 0.4) << true;
        QTest::newRow("taller than the area") << QSizeF(0.5, 1.5) << true;
        QTest::newRow("larger both ways") << QSizeF(1.6, 1.25) << false;
    }
    void centresWithinTheVisibleArea() {
        QFETCH(QSizeF, fraction);
        QFETCH(bool, shown);
        const QRect area = areaUnderCursor();
        // For example, a 1920x1040 area with fraction 0.5x0.4 asks for 960x416.
        const QSizeF size(area.width() * fraction.width(), area.height() * fraction.height());
        if (shown) window_->show();
        WindowOptions options;
        options.size = size;
        options.center = true;
        await(wm_->waitUntilReadyToShow(options, {}));
        // The size and centre options never change visibility: a hidden window stays hidden and a
        // shown one stays shown.
        QCOMPARE(window_->isVisible(), shown);
        const QSize frame = window_->frameGeometry().size() - window_->size();
        // A fitting size passes unchanged. With fraction 1.5x0.4 on a 1920-wide area, the width of
        // 2880 is cut to 1920 minus the frame width.
        QCOMPARE(window_->size(), size.toSize().boundedTo(area.size() - frame));
        verifyCentredOnTheArea(*window_);
    }

    // Whatever state the window was in, ready-to-show brings it back to a normal window of the
    // start-up size.
    void readyToShowLeavesSpecialStates_data() {
        QTest::addColumn<Start>("start");
        QTest::newRow("full screen") << Start::fullScreen;
        QTest::newRow("maximised") << Start::maximized;
        QTest::newRow("minimised") << Start::minimized;
    }
    void readyToShowLeavesSpecialStates() {
        QFETCH(Start, start);
        prepare(start);
        // Guards the row itself: prepare must really have left a special state, or the test would
        // prove nothing.
        QVERIFY(window_->windowState() != Qt::WindowNoState);
        await(wm_->waitUntilReadyToShow(zoda::mainWindowOptions(), {}));
        QCOMPARE(window_->windowState(), Qt::WindowNoState);
        QVERIFY(!await(wm_->isFullScreen()));
        QVERIFY(!await(wm_->isMaximized()));
        QVERIFY(!await(wm_->isMinimized()));
        QCOMPARE(window_->size(), startupSize(*window_));
    }

    // The start-up's show sequence, started by ready-to-show, leaves a normal, unlocked,
    // visible and active window, whatever it started from.
    void showSequenceShowsTheNormalWindow_data() {
        QTest::addColumn<Start>("start");
        QTest::newRow("hidden, as the host keeps it") << Start::hidden;
        QTest::newRow("minimised") << Start::minimized;
        QTest::newRow("locked and minimised") << Start::locked;
    }
    void showSequenceShowsTheNormalWindow() {
        QFETCH(Start, start);
        prepare(start);
        // Copied into a local, so the callback captures the channel pointer by value instead of
        // capturing this.
        WindowManagerChannel* wm = wm_;
        await(wm_->waitUntilReadyToShow(zoda::mainWindowOptions(),
                                        [wm]() { return zoda::runShowSequence(wm); }));

        QVERIFY(window_->isVisible());
        QVERIFY(!window_->isMinimized());
        QVERIFY(!window_->isFullScreen());
        // Activation is reported asynchronously, so it is waited for before the focus query.
        QVERIFY(waitActive());
        QVERIFY(await(wm_->isFocused()));
        QVERIFY(await(wm_->isVisible()));
        QCOMPARE(window_->windowTitle(), QStringLiteral("ZODA Browser"));
        QCOMPARE(await(wm_->getTitle()), QStringLiteral("ZODA Browser"));
        QCOMPARE(window_->size(), startupSize(*window_));
        QVERIFY(!flag(*window_, Qt::FramelessWindowHint));
        QVERIFY(!flag(*window_, Qt::WindowStaysOnTopHint));
        QVERIFY(flag(*window_, Qt::WindowCloseButtonHint));
        QVERIFY(flag(*window_, Qt::WindowMinimizeButtonHint));
        QVERIFY(flag(*window_, Qt::WindowMaximizeButtonHint));
        QVERIFY(!await(wm_->isPreventClose()));
        // A close that succeeds here shows that the sequence left prevent-close off.
        QVERIFY(window_->close());
    }

    // Exam mode locks the shown window (frameless, no buttons, full screen, on top, not
    // closable) and gives the normal window back afterwards.
    void lockdownAndBack() {
        WindowManagerChannel* wm = wm_;
        await(wm_->waitUntilReadyToShow(zoda::mainWindowOptions(),
                                        [wm]() { return zoda::runShowSequence(wm); }));
        QVERIFY(waitActive());
        // Records the normal size before locking, so it can be compared with the size after
        // unlocking.
        const QSize normal = window_->size();

        await(lockWindow(wm_));
        QVERIFY(window_->isVisible());
        QVERIFY(flag(*window_, Qt::FramelessWindowHint));
        QVERIFY(!flag(*window_, Qt::WindowCloseButtonHint));
        QVERIFY(!flag(*window_, Qt::WindowMinimizeButtonHint));
        QVERIFY(!flag(*window_, Qt::WindowMaximizeButtonHint));
        QVERIFY(flag(*window_, Qt::WindowStaysOnTopHint));
        QVERIFY(window_->isFullScreen());
        // The window system answers with the new geometry on its own time.
        QVERIFY(zoda::test::waitUntil(
            [&] { return window_->geometry() == window_->screen()->geometry(); }));
        QVERIFY(!await(wm_->isClosable()));
        QVERIFY(!await(wm_->isMinimizable()));
        QVERIFY(!await(wm_->isMaximizable()));
        QVERIFY(await(wm_->isAlwaysOnTop()));
        QVERIFY(await(wm_->isFullScreen()));
        QVERIFY(await(wm_->isPreventClose()));
        // close() returns false while prevent-close is on. The count of 0 below shows that the
        // request never reached the window's handler.
        QVERIFY(!window_->close());
        QVERIFY(window_->isVisible());
        QCOMPARE(window_->closeEvents, 0);

        await(unlockWindow(wm_));
        QVERIFY(window_->isVisible());
        QVERIFY(!window_->isFullScreen());
        QVERIFY(!window_->isMaximized());
        QVERIFY(!flag(*window_, Qt::FramelessWindowHint));
        QVERIFY(flag(*window_, Qt::WindowCloseButtonHint));
        QVERIFY(flag(*window_, Qt::WindowMinimizeButtonHint));
        QVERIFY(flag(*window_, Qt::WindowMaximizeButtonHint));
        QVERIFY(!flag(*window_, Qt::WindowStaysOnTopHint));
        QVERIFY(await(wm_->isClosable()));
        QVERIFY(!await(wm_->isAlwaysOnTop()));
        QVERIFY(!await(wm_->isFullScreen()));
        QCOMPARE(window_->windowTitle(), QStringLiteral("ZODA Browser"));
        // Leaving full screen resizes the window asynchronously, so the test waits for the size to
        // return to the recorded one.
        QVERIFY(zoda::test::waitUntil([&] { return window_->size() == normal; }));
        QVERIFY(window_->close());
        QVERIFY(!window_->isVisible());
        // Exactly one close reached the window after unlocking.
        QCOMPARE(window_->closeEvents, 1);
    }

    // While prevent-close is on a close request never reaches the window's own handling.
    void preventClose_data() {
        // The settings are applied in order. The expected close result depends only on the last
        // one.
        QTest::addColumn<QList<bool>>("settings");
        QTest::addColumn<bool>("closes");
        QTest::newRow("never set") << QList<bool>{} << true;
        QTest::newRow("on") << QList<bool>{true} << false;
        QTest::newRow("on twice") << QList<bool>{true, true} << false;
        QTest::newRow("on, then off") << QList<bool>{true, false} << true;
        QTest::newRow("off, then on") << QList<bool>{false, true} << false;
    }
    void preventClose() {
        QFETCH(QList<bool>, settings);
        QFETCH(bool, closes);
        window_->show();
        for (bool on : settings) await(wm_->setPreventClose(on));
        // The query reports the last value set, or false when none was set. For example, {true,
        // false} gives false and {false, true} gives true.
        QCOMPARE(await(wm_->isPreventClose()), !settings.isEmpty() && settings.last());

        QCOMPARE(window_->close(), closes);
        QCOMPARE(window_->isVisible(), !closes);
        // A successful close passes through the window's handler once. A blocked one never reaches
        // it.
        QCOMPARE(window_->closeEvents, closes ? 1 : 0);
    }

    // New window flags re-create the native window; a shown window must come back shown, a
    // hidden one must stay hidden, and the size stays.
    void flagChangesKeepVisibility_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("shown");
        // The names follow the same indices as the switch in the test: 0 is on top and 4 is the
        // hidden title bar.
        const char* names[] = {"on top", "not closable", "not minimisable", "not maximisable",
                               "title bar hidden"};
        // Five changes, each shown and hidden, give ten rows.
        for (int change = 0; change < 5; ++change) {
            QTest::addRow("%s, shown", names[change]) << change << true;
            QTest::addRow("%s, hidden", names[change]) << change << false;
        }
    }
    void flagChangesKeepVisibility() {
        QFETCH(int, change);
        QFETCH(bool, shown);
        if (shown) {
            // Shown through the channel and waited until active, so the flag change re-creates a
            // window that is visibly up.
            await(wm_->show());
            QVERIFY(waitActive());
        }
        // The size is taken before the change and must survive the native window being re-created.
        const QSize size = window_->size();
        switch (change) {
            case 0:
                await(wm_->setAlwaysOnTop(true));
                break;
            case 1:
                await(wm_->setClosable(false));
                break;
            case 2:
                await(wm_->setMinimizable(false));
                break;
            case 3:
                await(wm_->setMaximizable(false));
                break;
            case 4:
                await(wm_->setTitleBarStyle(TitleBarStyle::hidden, true));
                break;
        }
        // (Whether it is active again cannot be seen offscreen: that platform keeps the focus
        // window across the re-creation and so never reports the activation.)
        QCOMPARE(window_->isVisible(), shown);
        QCOMPARE(window_->size(), size);
        // Only the one flag changed.
        QCOMPARE(flag(*window_, Qt::WindowStaysOnTopHint), change == 0);
        QCOMPARE(flag(*window_, Qt::WindowCloseButtonHint), change != 1);
        QCOMPARE(flag(*window_, Qt::WindowMinimizeButtonHint), change != 2);
        QCOMPARE(flag(*window_, Qt::WindowMaximizeButtonHint), change != 3);
        QCOMPARE(flag(*window_, Qt::FramelessWindowHint), change == 4);
    }

    // The answers come from the window itself, also after someone else changed it.
    void queriesReadTheWindow() {
        // The state is set directly on the widget, not through the channel, so the query can only
        // be right if it reads the window.
        window_->showMaximized();
        QVERIFY(await(wm_->isMaximized()));
        await(wm_->unmaximize());
        QVERIFY(!window_->isMaximized());

        window_->showMinimized();
        QVERIFY(await(wm_->isMinimized()));
        await(wm_->restore());
        QVERIFY(!window_->isMinimized());
        QVERIFY(window_->isVisible());

        window_->setWindowTitle(QStringLiteral("elsewhere"));
        QCOMPARE(await(wm_->getTitle()), QStringLiteral("elsewhere"));
        window_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        QVERIFY(await(wm_->isAlwaysOnTop()));
        window_->hide();
        QVERIFY(!await(wm_->isVisible()));
        // A hidden window is never reported as focused.
        QVERIFY(!await(wm_->isFocused()));
    }

    // Without a window every operation fails with a platform error, and the ready-to-show
    // callback is never started.
    void callsWithoutAWindowFail_data() {
        // Rows carry an index into windowCalls() instead of the call itself.
        QTest::addColumn<int>("index");
        const auto calls = windowCalls();
        for (int i = 0; i < calls.size(); ++i) QTest::newRow(calls[i].name) << i;
    }
    void callsWithoutAWindowFail() {
        QFETCH(int, index);
        // A bare engine with the plugin registered but no host window attached.
        zoda::engine::Engine bare{zoda::engine::EngineProject{}};
        WindowManagerPluginRegisterWithRegistrar(
            bare.registrarForPlugin(QStringLiteral("WindowManagerPlugin")));
        // The channel is looked up by its registered name. A null result fails the test before any
        // call is made.
        auto* wm =
            zoda::engine::channel<WindowManagerChannel>(zoda::plugins::kWindowManagerChannel);
        QVERIFY(wm);
        await(wm->ensureInitialized());
        try {
            // The list is rebuilt here, and the same index selects the same call as the row's
            // name.
            await(windowCalls()[index].call(wm));
            // Reached only when the call returned normally instead of throwing.
            QFAIL("no error");
        } catch (const zoda::engine::PlatformError& error) {
            // Every operation, setter or query alike, must fail with this same code.
            QCOMPARE(error.code(), QStringLiteral("no-window"));
        }
    }
    void readyToShowWithoutAWindowStartsNothing() {
        zoda::engine::Engine bare{zoda::engine::EngineProject{}};
        WindowManagerPluginRegisterWithRegistrar(
            bare.registrarForPlugin(QStringLiteral("WindowManagerPlugin")));
        auto* wm =
            zoda::engine::channel<WindowManagerChannel>(zoda::plugins::kWindowManagerChannel);
        bool started = false;
        // Without a window the error comes out of await. The started flag then shows that the
        // callback was never begun.
        QVERIFY_THROWS_EXCEPTION(
            zoda::engine::PlatformError,
            await(wm->waitUntilReadyToShow(zoda::mainWindowOptions(), [&]() -> QCoro::Task<> {
                started = true;
                co_return;
            })));
        QVERIFY(!started);
    }
};

ZODA_TEST_MAIN(WindowManagerTest)
#include "tst_window_manager.moc"
