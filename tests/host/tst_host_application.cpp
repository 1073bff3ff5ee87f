/*
 * Checks, under a HostApplication, that an exception thrown from an event handler is passed to the
 * platform error hook and that event delivery carries on afterwards. Each test installs its own
 * hook and clears it with nullptr at the end, so the next test starts without one.
 */
#include <QtTest>
#include <stdexcept>

#include "app/platform/async.h"
#include "app/platform/error_hooks.h"
#include "host/host_application.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"

namespace {

// An object whose handler throws, as a faulty slot or event handler of a screen would.
class Thrower : public QObject {
public:
    // Throws only for QEvent::User; every other event takes the default path.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) throw std::runtime_error("thrown in a handler");
        return QObject::event(event);
    }
};

}  // namespace

// The program's event dispatch: an error escaping an event handler reaches the platform
// error hook instead of ending the process.
class TstHostApplication : public QObject {
    Q_OBJECT

private slots:
    void errorInAHandlerReachesThePlatformHook() {
        QStringList seen;
        zoda::setPlatformErrorHook([&seen](std::exception_ptr error) {
            seen << zoda::describeException(error);
            return true;
        });
        Thrower thrower;
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        // Both posted events are delivered here, so a count of two shows that the first throw did
        // not stop the second delivery.
        QCoreApplication::sendPostedEvents(&thrower);
        QCOMPARE(seen.size(), 2);
        QVERIFY2(seen.first().contains(QStringLiteral("thrown in a handler")),
                 qPrintable(seen.first()));
        zoda::setPlatformErrorHook(nullptr);
    }

    void unhandledErrorIsReportedAndTheLoopGoesOn() {
        // Returning false leaves the error unhandled, which leads to the stderr report checked
        // below.
        zoda::setPlatformErrorHook([](std::exception_ptr) { return false; });
        zoda::test::StderrCapture log;
        Thrower thrower;
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents(&thrower);
        // Later events are still delivered.
        bool later = false;
        // A queued call to the same object is posted as an event and runs on the next
        // sendPostedEvents.
        QMetaObject::invokeMethod(
            &thrower, [&later] { later = true; }, Qt::QueuedConnection);
        QCoreApplication::sendPostedEvents(&thrower);
        log.restore();
        QVERIFY(later);
        QVERIFY2(
            log.contains(QStringLiteral("unhandled error in event delivery: thrown in a handler")),
            qPrintable(log.text()));
        zoda::setPlatformErrorHook(nullptr);
    }
};

int main(int argc, char** argv) {
    zoda::test::isolateEnvironment();
    // Qt requires this attribute to be set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    HostApplication app(argc, argv);
    TstHostApplication tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_host_application.moc"
