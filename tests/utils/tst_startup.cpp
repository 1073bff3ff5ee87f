/*
 * Runs the app's start-up sequence, zoda::runStartup, against a recording window manager published
 * under the window manager channel, and checks what it logs to stderr and what it still reaches.
 * The recording double stores the name of each setter or action it receives and can throw a
 * PlatformError from the one named in failAt. Each test captures stderr before starting the
 * sequence and waits for it with QCoro::waitFor. Afterwards cleanup removes the published channel
 * and deletes the app root, so the next run starts with no channel and no root. Further tests
 * check the main window options and the logging of errors escaping unawaited tasks.
 */
#include <qcoro/qcorotask.h>

#include <QtTest>

#include "app/main.h"
#include "app/platform/async.h"
#include "app/platform/run_app.h"
#include "app/utils/desktop_init.h"
#include "engine/channel_registry.h"
#include "engine/platform_error.h"
#include "plugins/window_manager/window_manager_channel.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"

using zoda::plugins::TitleBarStyle;
using zoda::plugins::WindowOptions;

namespace {

// A window manager that records each call and fails the one named in failAt: what the start-up
// must survive when the platform misbehaves.
class RecordingWindowManager : public zoda::plugins::WindowManagerChannel {
public:
    // Names in the order the calls arrived, the failing one included; the query methods below
    // never add to it.
    QStringList calls;
    // Left empty, no step matches it and every call succeeds.
    QString failAt;
    // Stays empty unless setTitle's step succeeded, which the titleSet column of failingWindowStep
    // checks.
    QString title;

    // The name is recorded before the comparison, so a failing call is still the last entry in
    // calls. The throw happens inside the coroutine, so it reaches the start-up code through the
    // awaited task and not at the call site.
    QCoro::Task<> step(const QString& name) {
        calls << name;
        if (name == failAt)
            throw zoda::engine::PlatformError(QStringLiteral("failed"),
                                              name + QStringLiteral(" refused"));
        co_return;
    }

    // Returns step's task as it is; a failure shows up where the start-up awaits it.
    QCoro::Task<> ensureInitialized() override { return step(QStringLiteral("ensureInitialized")); }
    QCoro::Task<> waitUntilReadyToShow(WindowOptions,
                                       std::function<QCoro::Task<>()> callback) override {
        // A failure here throws before the callback is ever invoked, so none of the show sequence
        // is recorded.
        co_await step(QStringLiteral("waitUntilReadyToShow"));
        // The callback that performs the show sequence is started but not awaited, so this task
        // finishes independently of it.
        zoda::startWithoutWaiting(callback());
    }
    QCoro::Task<> setTitleBarStyle(TitleBarStyle, bool) override {
        return step(QStringLiteral("setTitleBarStyle"));
    }
    QCoro::Task<> setTitle(QString t) override {
        // The title is assigned only after the step, so a refused setTitle leaves title empty.
        co_await step(QStringLiteral("setTitle"));
        title = t;
    }
    // Returns whatever setTitle stored, or an empty string before that.
    QCoro::Task<QString> getTitle() override { co_return title; }
    // Recorded like the other setters; fullShowSequenceInOrder expects no such call during
    // start-up.
    QCoro::Task<> setSize(QSizeF) override { return step(QStringLiteral("setSize")); }
    QCoro::Task<QSizeF> getSize() override { co_return QSizeF(); }
    QCoro::Task<> center() override { return step(QStringLiteral("center")); }
    QCoro::Task<> setBackgroundColor(QColor) override {
        return step(QStringLiteral("setBackgroundColor"));
    }
    QCoro::Task<> setSkipTaskbar(bool) override { return step(QStringLiteral("setSkipTaskbar")); }
    QCoro::Task<> setFullScreen(bool) override { return step(QStringLiteral("setFullScreen")); }
    QCoro::Task<bool> isFullScreen() override { co_return false; }
    QCoro::Task<bool> isMaximized() override { co_return false; }
    QCoro::Task<bool> isMinimized() override { co_return false; }
    QCoro::Task<> unmaximize() override { return step(QStringLiteral("unmaximize")); }
    QCoro::Task<> restore() override { return step(QStringLiteral("restore")); }
    QCoro::Task<> setAlwaysOnTop(bool) override { return step(QStringLiteral("setAlwaysOnTop")); }
    QCoro::Task<bool> isAlwaysOnTop() override { co_return false; }
    QCoro::Task<> setClosable(bool) override { return step(QStringLiteral("setClosable")); }
    QCoro::Task<bool> isClosable() override { co_return true; }
    QCoro::Task<> setMinimizable(bool) override { return step(QStringLiteral("setMinimizable")); }
    QCoro::Task<bool> isMinimizable() override { co_return true; }
    QCoro::Task<> setMaximizable(bool) override { return step(QStringLiteral("setMaximizable")); }
    QCoro::Task<bool> isMaximizable() override { co_return true; }
    QCoro::Task<> setPreventClose(bool) override { return step(QStringLiteral("setPreventClose")); }
    QCoro::Task<bool> isPreventClose() override { co_return false; }
    QCoro::Task<> show() override { return step(QStringLiteral("show")); }
    QCoro::Task<> focus() override { return step(QStringLiteral("focus")); }
    QCoro::Task<bool> isVisible() override { co_return true; }
    QCoro::Task<bool> isFocused() override { co_return true; }
};

// The calls expected after ensureInitialized and waitUntilReadyToShow, in this order. setSize,
// center, setBackgroundColor and setSkipTaskbar are absent: start-up does not send them through
// this channel.
const QStringList kShowSequence = {QStringLiteral("setTitleBarStyle"),
                                   QStringLiteral("setTitle"),
                                   QStringLiteral("setFullScreen"),
                                   QStringLiteral("setClosable"),
                                   QStringLiteral("setMinimizable"),
                                   QStringLiteral("setMaximizable"),
                                   QStringLiteral("setPreventClose"),
                                   QStringLiteral("setAlwaysOnTop"),
                                   QStringLiteral("show"),
                                   QStringLiteral("focus")};

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and every data row. The published channel points at a
    // RecordingWindowManager on the test's stack, so it must be removed before that object goes
    // away. Deleting the root means the next test's appRoot() check can only pass if its own run
    // created one.
    void cleanup() {
        zoda::engine::ChannelRegistry::instance().remove(zoda::plugins::kWindowManagerChannel);
        delete zoda::appRoot();
    }

    // Each failing window step is logged with its own text and the start-up still reaches
    // the exam lockdown service and the root object.
    void failingWindowStep_data() {
        // Exact prefix of the warning expected for the failing step.
        QTest::addColumn<QString>("failAt");
        QTest::addColumn<QString>("logged");
        // True only for steps after setTitle in kShowSequence, where the title was already stored
        // when the failure came.
        QTest::addColumn<bool>("titleSet");
        // The first two rows fail before the show sequence and expect the init message. The other
        // rows fail inside it and expect the setup message.
        QTest::newRow("initialise") << "ensureInitialized"
                                    << "⚠️ Window manager init error (non-fatal): " << false;
        QTest::newRow("ready to show") << "waitUntilReadyToShow"
                                       << "⚠️ Window manager init error (non-fatal): " << false;
        QTest::newRow("title bar") << "setTitleBarStyle"
                                   << "⚠️ Window setup error (non-fatal): " << false;
        QTest::newRow("title") << "setTitle"
                               << "⚠️ Window setup error (non-fatal): " << false;
        QTest::newRow("always on top") << "setAlwaysOnTop"
                                       << "⚠️ Window setup error (non-fatal): " << true;
        QTest::newRow("focus") << "focus"
                               << "⚠️ Window setup error (non-fatal): " << true;
    }
    void failingWindowStep() {
        QFETCH(QString, failAt);
        QFETCH(QString, logged);
        QFETCH(bool, titleSet);
        RecordingWindowManager wm;
        wm.failAt = failAt;
        // The channel holds a pointer to the local wm; cleanup removes it before the next test.
        zoda::engine::ChannelRegistry::instance().publish(zoda::plugins::kWindowManagerChannel,
                                                          &wm);

        // Capture starts before the sequence so every line it writes is caught.
        zoda::test::StderrCapture log;
        // The checks below assume the unawaited show sequence has also finished once runStartup's
        // task is done.
        QCoro::waitFor(zoda::runStartup());
        const QString text = log.text();

        // For the "title" row the expected text is "⚠️ Window setup error (non-fatal):
        // PlatformException(failed, setTitle", followed in the log by " refused" from the error's
        // message.
        QVERIFY2(text.contains(logged + QStringLiteral("PlatformException(failed, ") + failAt),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("ExamLockdownService initialized")));
        QVERIFY(zoda::appRoot() != nullptr);
        // An empty title must go with titleSet false, and a stored one with titleSet true.
        QCOMPARE(wm.title.isEmpty(), !titleSet);
        // Nothing after the failing call runs.
        const int at = wm.calls.indexOf(failAt);
        // If failAt was never called, indexOf gives -1 and the comparison expects an empty list.
        QCOMPARE(wm.calls.size(), at + 1);
    }

    void fullShowSequenceInOrder() {
        RecordingWindowManager wm;
        zoda::engine::ChannelRegistry::instance().publish(zoda::plugins::kWindowManagerChannel,
                                                          &wm);
        zoda::test::StderrCapture log;
        QCoro::waitFor(zoda::runStartup());
        // The first two calls are the initialisation steps; everything after them must match
        // kShowSequence exactly.
        QCOMPARE(wm.calls.mid(0, 2), QStringList({QStringLiteral("ensureInitialized"),
                                                  QStringLiteral("waitUntilReadyToShow")}));
        QCOMPARE(wm.calls.mid(2), kShowSequence);
        // The start-up supplies this title through setTitle and not through the window options.
        QCOMPARE(wm.title, QStringLiteral("ZODA Browser"));
        // No warning of either kind, init or setup, may appear in a clean run.
        QVERIFY(!log.contains(QStringLiteral("⚠️ Window")));
    }

    void mainWindowOptions() {
        const WindowOptions options = zoda::mainWindowOptions();
        QCOMPARE(options.size, std::optional<QSizeF>(QSizeF(1280, 800)));
        QVERIFY(options.center);
        // Compares the whole ARGB value, alpha included.
        QCOMPARE(options.backgroundColor->rgba(), 0xFF0D1117u);
        QCOMPARE(options.skipTaskbar, std::optional<bool>(false));
        QCOMPARE(options.titleBarStyle, std::optional<TitleBarStyle>(TitleBarStyle::normal));
        // These three stay unset in the options because start-up sends them separately in the show
        // sequence.
        QVERIFY(!options.title && !options.alwaysOnTop && !options.fullScreen);
        // Smaller than this, the screens no longer fit their controls.
        QCOMPARE(options.minimumSize, std::optional<QSizeF>(QSizeF(480, 520)));
    }

    // Without any plugin the window and cloud steps fail on their own, and the root still runs.
    void noPluginsAtAll() {
        // Nothing is published on the channel here, because cleanup removed the previous test's
        // channel.
        zoda::test::StderrCapture log;
        QCoro::waitFor(zoda::runStartup());
        const QString text = log.text();
        QVERIFY(text.contains(QStringLiteral("⚠️ Window manager init error (non-fatal): ")));
        QVERIFY(text.contains(QStringLiteral("⚠️ Firebase init error (non-fatal): ")));
        // At least one of the failures is logged together with a stack section.
        QVERIFY(text.contains(QStringLiteral("\nStack: ")));
        QVERIFY(zoda::appRoot() != nullptr);
    }

    // An error escaping a task nobody waits for is logged and the process goes on.
    void unhandledErrorIsLogged() {
        zoda::test::StderrCapture log;
        // Nothing spins the event loop before the log is read, so the error must already be logged
        // when startWithoutWaiting returns.
        zoda::startWithoutWaiting([]() -> QCoro::Task<> {
            throw std::runtime_error("late failure");
            // The co_return makes the lambda a coroutine, so the throw happens inside the task.
            // Without it the lambda would be an ordinary function and would throw before
            // startWithoutWaiting received anything.
            co_return;
        }());
        const QStringList lines = log.lines();
        const int at = lines.indexOf(QStringLiteral("🔴 Unhandled Error: late failure"));
        QVERIFY2(at >= 0, qPrintable(log.text()));
        // value() yields an empty string when the message is the last line, so the check fails
        // instead of reading out of range.
        QVERIFY(lines.value(at + 1).startsWith(QStringLiteral("Stack trace: ")));
    }
};

ZODA_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
