/*
 * Checks that the browser provider's exam mode drives the window manager channel: entering locks
 * the window (frameless, fullscreen, always on top, no close, minimize or maximize buttons, close
 * prevented) and leaving restores it. One test registers the real window manager plugin over a
 * top-level widget and inspects the resulting window flags and close behaviour. The others publish
 * RecordingWindowManager in the channel registry and compare its recorded call texts with
 * kLockCalls and kUnlockCalls. cleanup removes whatever is published under the channel name and
 * resets the shared fake after every test function, so a test has a window manager only if it
 * publishes or registers one.
 */
#include <qcoro/qcorotimer.h>

#include <QCloseEvent>
#include <QSignalSpy>
#include <QtTest>
#include <chrono>
#include <memory>

#include "app/providers/browser_provider_io.h"
#include "engine/channel_registry.h"
#include "engine/engine.h"
#include "engine/platform_error.h"
#include "plugins/window_manager/window_manager_channel.h"
#include "plugins/window_manager/window_manager_plugin.h"
#include "tests/support/browser_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"

using namespace zoda;
using zoda::plugins::TitleBarStyle;
using zoda::plugins::WindowManagerChannel;
using zoda::plugins::WindowOptions;
using zoda::test::BrowserFixture;
using zoda::test::run;

namespace {

// The host's window as far as closing goes.
class CountingWindow : public QWidget {
public:
    // How many close events reached this widget's own handler: 0 is expected while locked and 1
    // after unlocking.
    int closeEvents = 0;

protected:
    // Every event that gets here is accepted, so whether the window stays open depends only on
    // what stops the event before it arrives.
    void closeEvent(QCloseEvent* event) override {
        ++closeEvents;
        event->accept();
    }
};

// A window manager that only writes down the calls it gets, and fails the one it is told to
// fail. With `suspend`, every call waits a turn of the event loop, as a real channel does.
class RecordingWindowManager : public WindowManagerChannel {
public:
    // One text per call in the order record appended it, flag setters written as name(true) or
    // name(false).
    QStringList calls;
    // The call text that makes record throw after appending it; cleanup clears it between tests.
    QString failing;
    // Set only by anExitDuringTheLockStartsAtOnce, so the lock and unlock coroutines can
    // interleave.
    bool suspend = false;

    QCoro::Task<> ensureInitialized() override { co_await record(u"ensureInitialized"_qs); }
    // The options and the callback are ignored, so the callback is never run; only the call is
    // recorded.
    QCoro::Task<> waitUntilReadyToShow(WindowOptions, std::function<QCoro::Task<>()>) override {
        co_await record(u"waitUntilReadyToShow"_qs);
    }
    // buttons goes through QString::arg as 1 or 0, so a hidden title bar with buttons is recorded
    // as setTitleBarStyle(hidden,1).
    QCoro::Task<> setTitleBarStyle(TitleBarStyle style, bool buttons) override {
        co_await record(QStringLiteral("setTitleBarStyle(%1,%2)")
                            .arg(style == TitleBarStyle::hidden ? u"hidden"_qs : u"normal"_qs)
                            .arg(buttons));
    }
    QCoro::Task<> setTitle(QString title) override {
        co_await record(u"setTitle("_qs + title + u')');
    }
    QCoro::Task<QString> getTitle() override {
        co_await record(u"getTitle"_qs);
        co_return QString();
    }
    QCoro::Task<> setSize(QSizeF) override { co_await record(u"setSize"_qs); }
    QCoro::Task<QSizeF> getSize() override {
        co_await record(u"getSize"_qs);
        co_return QSizeF();
    }
    QCoro::Task<> center() override { co_await record(u"center"_qs); }
    QCoro::Task<> setBackgroundColor(QColor) override { co_await record(u"setBackgroundColor"_qs); }
    QCoro::Task<> setSkipTaskbar(bool) override { co_await record(u"setSkipTaskbar"_qs); }
    QCoro::Task<> setFullScreen(bool on) override {
        co_await record(flagCall(u"setFullScreen", on));
    }
    // Like every query below, this records its call and answers false.
    QCoro::Task<bool> isFullScreen() override { co_return co_await query(u"isFullScreen"_qs); }
    QCoro::Task<bool> isMaximized() override { co_return co_await query(u"isMaximized"_qs); }
    QCoro::Task<bool> isMinimized() override { co_return co_await query(u"isMinimized"_qs); }
    QCoro::Task<> unmaximize() override { co_await record(u"unmaximize"_qs); }
    QCoro::Task<> restore() override { co_await record(u"restore"_qs); }
    QCoro::Task<> setAlwaysOnTop(bool on) override {
        co_await record(flagCall(u"setAlwaysOnTop", on));
    }
    QCoro::Task<bool> isAlwaysOnTop() override { co_return co_await query(u"isAlwaysOnTop"_qs); }
    QCoro::Task<> setClosable(bool on) override { co_await record(flagCall(u"setClosable", on)); }
    QCoro::Task<bool> isClosable() override { co_return co_await query(u"isClosable"_qs); }
    QCoro::Task<> setMinimizable(bool on) override {
        co_await record(flagCall(u"setMinimizable", on));
    }
    QCoro::Task<bool> isMinimizable() override { co_return co_await query(u"isMinimizable"_qs); }
    QCoro::Task<> setMaximizable(bool on) override {
        co_await record(flagCall(u"setMaximizable", on));
    }
    QCoro::Task<bool> isMaximizable() override { co_return co_await query(u"isMaximizable"_qs); }
    QCoro::Task<> setPreventClose(bool on) override {
        co_await record(flagCall(u"setPreventClose", on));
    }
    QCoro::Task<bool> isPreventClose() override { co_return co_await query(u"isPreventClose"_qs); }
    QCoro::Task<> show() override { co_await record(u"show"_qs); }
    QCoro::Task<> focus() override { co_await record(u"focus"_qs); }
    QCoro::Task<bool> isVisible() override { co_return co_await query(u"isVisible"_qs); }
    QCoro::Task<bool> isFocused() override { co_return co_await query(u"isFocused"_qs); }

private:
    // For example, flagCall(u"setClosable", false) gives setClosable(false), the form kLockCalls
    // uses.
    static QString flagCall(QStringView name, bool on) {
        return name.toString() + (on ? u"(true)"_qs : u"(false)"_qs);
    }
    // The call is appended before it is compared with failing, so a refused call still shows in
    // calls; this is why the data rows count it in made. The thrown error is expected in the log
    // as PlatformException(window-error, refused: <call>).
    QCoro::Task<> record(QString call) {
        if (suspend) {
            using namespace std::chrono_literals;
            // Suspends the caller for a turn of the event loop, which lets a second provider
            // operation start before this call is recorded.
            co_await QCoro::sleepFor(1ms);
        }
        calls << call;
        if (call == failing)
            throw engine::PlatformError(u"window-error"_qs, u"refused: "_qs + call);
    }
    QCoro::Task<bool> query(QString call) {
        co_await record(call);
        co_return false;
    }
};

// The eight calls entering exam mode issues, in order.
const QStringList kLockCalls = {u"ensureInitialized"_qs,     u"setTitleBarStyle(hidden,1)"_qs,
                                u"setPreventClose(true)"_qs, u"setClosable(false)"_qs,
                                u"setMinimizable(false)"_qs, u"setMaximizable(false)"_qs,
                                u"setFullScreen(true)"_qs,   u"setAlwaysOnTop(true)"_qs};
// The ten calls leaving exam mode issues: fullscreen is dropped first, and unmaximize comes last.
const QStringList kUnlockCalls = {u"ensureInitialized"_qs,          u"setFullScreen(false)"_qs,
                                  u"setTitleBarStyle(normal,1)"_qs, u"setTitle(ZODA Browser)"_qs,
                                  u"setPreventClose(false)"_qs,     u"setClosable(true)"_qs,
                                  u"setMinimizable(true)"_qs,       u"setMaximizable(true)"_qs,
                                  u"setAlwaysOnTop(false)"_qs,      u"unmaximize"_qs};

// Tests a single Qt::WindowType bit of the widget's current flags.
bool flag(const QWidget& w, Qt::WindowType f) {
    return w.windowFlags().testFlag(f);
}

}  // namespace

class TstExamLockdown : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void locksAndUnlocksTheRealWindow();
    void callSequencesInOrder();
    void aFailingCallEndsTheSequence_data();
    void aFailingCallEndsTheSequence();
    void withoutAWindowManager();
    void enteringTwiceLocksOnce();
    void anExitDuringTheLockStartsAtOnce();

private:
    // The registry is handed the address of fake_, which lives as long as the test object; cleanup
    // takes it out again.
    void publishFake() {
        engine::ChannelRegistry::instance().publish(plugins::kWindowManagerChannel, &fake_);
    }

    // One fake serves every test function; cleanup resets its calls, failing and suspend.
    RecordingWindowManager fake_;
};

void TstExamLockdown::cleanup() {
    // Also removes what the real plugin test left under this name, so withoutAWindowManager really
    // runs without one.
    engine::ChannelRegistry::instance().remove(plugins::kWindowManagerChannel);
    fake_.calls.clear();
    fake_.failing.clear();
    fake_.suspend = false;
}

void TstExamLockdown::locksAndUnlocksTheRealWindow() {
    // The engine's view in a top-level window, with the real window manager over it.
    engine::Engine engine{engine::EngineProject{}};
    CountingWindow window;
    window.setWindowTitle(u"browser"_qs);
    window.resize(640, 480);
    // The view is parented to the window, which lets the real plugin act on this top-level window.
    engine.setView(new QWidget(&window));
    WindowManagerPluginRegisterWithRegistrar(
        engine.registrarForPlugin(QStringLiteral("WindowManagerPlugin")));
    // Starting maximized lets the unlock's trailing unmaximize be observed once exam mode is left.
    window.showMaximized();
    QVERIFY(window.isMaximized());

    BrowserFixture f;
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    // Captures stderr, and restore stops the capture before the log is checked.
    test::StderrCapture log;
    run(f.browser.enterExamMode(u"exam-42"_qs));
    log.restore();
    QVERIFY(f.browser.isExamMode());
    QCOMPARE(changed.count(), 1);
    QVERIFY(log.contains(u"[BrowserProvider] EXAM MODE ENABLED - Session: exam-42"_qs));
    QVERIFY(log.contains(u"[Lockdown] setFullscreen called with: true"_qs));
    QVERIFY(
        log.contains(u"[Lockdown] Exam lockdown enabled (all buttons disabled, fullscreen)"_qs));
    QVERIFY(window.isVisible());
    QVERIFY(window.isFullScreen());
    QVERIFY(flag(window, Qt::WindowStaysOnTopHint));
    QVERIFY(flag(window, Qt::FramelessWindowHint));
    QVERIFY(!flag(window, Qt::WindowCloseButtonHint));
    QVERIFY(!flag(window, Qt::WindowMinimizeButtonHint));
    QVERIFY(!flag(window, Qt::WindowMaximizeButtonHint));
    // A close request leaves the window open, and it never reaches the window's own handler.
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QCOMPARE(window.closeEvents, 0);

    test::StderrCapture unlockLog;
    run(f.browser.exitExamMode());
    unlockLog.restore();
    QVERIFY(!f.browser.isExamMode());
    QCOMPARE(changed.count(), 2);
    QVERIFY(unlockLog.contains(u"[BrowserProvider] EXAM MODE DISABLED"_qs));
    QVERIFY(unlockLog.contains(u"[Lockdown] setFullscreen called with: false"_qs));
    QVERIFY(unlockLog.contains(u"[Lockdown] Exam lockdown disabled, title bar restored"_qs));
    // Unlocking resets the title to the fixed text also listed in kUnlockCalls, replacing the one
    // set above.
    QCOMPARE(window.windowTitle(), u"ZODA Browser"_qs);
    QVERIFY(!window.isFullScreen());
    // Unlocking leaves fullscreen and then unmaximizes, so the window is not maximized again after
    // it.
    QVERIFY(!window.isMaximized());
    QVERIFY(!flag(window, Qt::WindowStaysOnTopHint));
    QVERIFY(!flag(window, Qt::FramelessWindowHint));
    QVERIFY(window.isVisible());
    // With the lock lifted, a close reaches the widget's handler once and hides the window.
    QVERIFY(window.close());
    QCOMPARE(window.closeEvents, 1);
    QVERIFY(!window.isVisible());
}

void TstExamLockdown::callSequencesInOrder() {
    publishFake();
    BrowserFixture f;
    run(f.browser.enterExamMode(u"s"_qs));
    QCOMPARE(fake_.calls, kLockCalls);
    fake_.calls.clear();
    run(f.browser.exitExamMode());
    // The fake was cleared in between, so only the ten unlock calls are compared.
    QCOMPARE(fake_.calls, kUnlockCalls);
}

void TstExamLockdown::aFailingCallEndsTheSequence_data() {
    QTest::addColumn<bool>("locking");
    QTest::addColumn<QString>("failing");
    // made is the failing call's position in its sequence plus one: setClosable(false) is fourth
    // of kLockCalls, so 4; unmaximize is tenth of kUnlockCalls, so 10.
    QTest::addColumn<int>("made");  // calls made, the failing one included
    QTest::newRow("lock: closable") << true << u"setClosable(false)"_qs << 4;
    QTest::newRow("lock: the first call") << true << u"ensureInitialized"_qs << 1;
    QTest::newRow("lock: the last call") << true << u"setAlwaysOnTop(true)"_qs << 8;
    QTest::newRow("unlock: title") << false << u"setTitle(ZODA Browser)"_qs << 4;
    QTest::newRow("unlock: unmaximise") << false << u"unmaximize"_qs << 10;
}

void TstExamLockdown::aFailingCallEndsTheSequence() {
    QFETCH(bool, locking);
    QFETCH(QString, failing);
    QFETCH(int, made);
    publishFake();
    BrowserFixture f;
    // Unlock rows first lock with nothing failing, so the fake has to be cleared afterwards.
    if (!locking) run(f.browser.enterExamMode(u"s"_qs));
    fake_.calls.clear();
    fake_.failing = failing;

    // Created after the setup lock, so only the operation under test is counted.
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    test::StderrCapture log;
    if (locking) {
        run(f.browser.enterExamMode(u"s"_qs));
    } else {
        run(f.browser.exitExamMode());
    }
    log.restore();
    const QStringList& sequence = locking ? kLockCalls : kUnlockCalls;
    // No call is issued after the refused one: the sequence stops at its made-th entry.
    QCOMPARE(fake_.calls, sequence.mid(0, made));
    QVERIFY(log.contains(u"[Lockdown] Error: PlatformException(window-error, refused: "_qs +
                         failing + u')'));
    QVERIFY(!log.contains(u"[Lockdown] Exam lockdown enabled"_qs));
    QVERIFY(!log.contains(u"[Lockdown] Exam lockdown disabled"_qs));
    // The flag stays as the operation set it, and the listeners still hear of it.
    QCOMPARE(f.browser.isExamMode(), locking);
    QCOMPARE(changed.count(), 1);
}

void TstExamLockdown::withoutAWindowManager() {
    BrowserFixture f;
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    test::StderrCapture log;
    run(f.browser.enterExamMode(u"s"_qs));
    // Calling the free setFullscreen with nothing published logs a second error, which makes two
    // in all.
    run(setFullscreen(false));
    log.restore();
    QVERIFY(f.browser.isExamMode());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(log.text().count(u"[Lockdown] Error: "_qs), 2);
}

void TstExamLockdown::enteringTwiceLocksOnce() {
    publishFake();
    BrowserFixture f;
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    // Not in exam mode: leaving it does nothing.
    run(f.browser.exitExamMode());
    QVERIFY(fake_.calls.isEmpty());
    QCOMPARE(changed.count(), 0);

    test::StderrCapture log;
    run(f.browser.enterExamMode(u"first"_qs));
    // Already in exam mode: no calls, no notification, and no session line in the log.
    run(f.browser.enterExamMode(u"second"_qs));
    log.restore();
    QCOMPARE(fake_.calls, kLockCalls);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!log.contains(u"Session: second"_qs));
}

void TstExamLockdown::anExitDuringTheLockStartsAtOnce() {
    publishFake();
    fake_.suspend = true;
    BrowserFixture f;
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    // QCoro tasks start at once and run to their first suspension, so the flag is already set when
    // this returns.
    QCoro::Task<> locking = f.browser.enterExamMode(u"s"_qs);
    // The flag is set before the first wait: a second entry meanwhile does nothing.
    QVERIFY(f.browser.isExamMode());
    QCoro::Task<> again = f.browser.enterExamMode(u"s"_qs);
    // Starts while the lock is suspended, and it clears the flag before its own first wait.
    QCoro::Task<> unlocking = f.browser.exitExamMode();
    QVERIFY(!f.browser.isExamMode());
    run(std::move(again));
    run(std::move(locking));
    run(std::move(unlocking));
    // One notification for the entry and one for the exit; the repeated entry adds none.
    QCOMPARE(changed.count(), 2);
    QVERIFY(!f.browser.isExamMode());
    // Both sequences ran in full, their calls interleaved as they were issued.
    QCOMPARE(fake_.calls.size(), kLockCalls.size() + kUnlockCalls.size());
    // The unlock's first flag call comes before the lock's last one, which shows the exit did not
    // wait for the lock to finish.
    QVERIFY(fake_.calls.indexOf(u"setFullScreen(false)"_qs) <
            fake_.calls.indexOf(u"setAlwaysOnTop(true)"_qs));
    QStringList lock;
    QStringList unlock = fake_.calls;
    // Splits the interleaved calls: each lock call is taken at its first match, and each lock text
    // except ensureInitialized occurs only in the lock sequence. ensureInitialized is in both, so
    // its first copy is dropped, not moved.
    for (const QString& call : kLockCalls) {
        const qsizetype at = unlock.indexOf(call);
        QVERIFY2(at >= 0, qPrintable(call));
        if (call != u"ensureInitialized")
            lock << unlock.takeAt(at);
        else
            unlock.removeAt(at);
    }
    QCOMPARE(lock, kLockCalls.mid(1));
    // What is left must be the unlock sequence, unbroken and in its own order.
    QCOMPARE(unlock, kUnlockCalls);
}

ZODA_TEST_MAIN(TstExamLockdown)
#include "tst_exam_lockdown.moc"
