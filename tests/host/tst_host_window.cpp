#include <QScreen>
#include <QtTest>

#include "engine/lifecycle.h"
#include "host/zedud_window.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

// The real window over the real data/app.so and plugins, in-process.
class HostWindowTest : public QObject {
    Q_OBJECT
    static QString dataFolder() {
        return qEnvironmentVariable("ZODA_BUILD_DIR") + QStringLiteral("/data");
    }

private slots:
    void startsAndShowsTheBrowserWindow() {
        zoda::test::StderrCapture log;
        ZedudWindow window(zoda::engine::EngineProject::forFolder(dataFolder()));
        QVERIFY(window.open(QStringLiteral("browser"), QPoint(10, 10), QSize(1280, 720)));
        QCOMPARE(window.windowTitle(), QStringLiteral("browser"));
        // The application icon, compiled into the host.
        QVERIFY(!window.windowIcon().isNull());

        QVERIFY(zoda::test::waitUntil([&] {
            return window.isVisible() && window.windowTitle() == QStringLiteral("ZODA Browser");
        }));
        // 1280 by 800 where the display's visible area holds it with the frame.
        const QSize frame = window.frameGeometry().size() - window.size();
        QCOMPARE(window.size(),
                 QSize(1280, 800).boundedTo(window.screen()->availableGeometry().size() - frame));
        QVERIFY(zoda::test::waitUntil(
            [&] { return log.contains(QStringLiteral("ExamLockdownService initialized")); }));

        // Closing the window ends the engine: the application hears "detached".
        QSignalSpy lifecycle(zoda::engine::Lifecycle::instance(),
                             &zoda::engine::Lifecycle::stateChanged);
        window.close();
        QVERIFY(!window.isVisible());
        QCOMPARE(zoda::engine::Lifecycle::instance()->state(),
                 zoda::engine::AppLifecycleState::detached);
        QVERIFY(!lifecycle.isEmpty());
    }

    void missingApplicationLibraryFailsToOpen() {
        ZedudWindow window(
            zoda::engine::EngineProject::forFolder(QStringLiteral("/nonexistent/data")));
        QVERIFY(!window.open(QStringLiteral("browser"), QPoint(10, 10), QSize(1280, 720)));
        QVERIFY(window.errorString().contains(QStringLiteral("/nonexistent/data/app.so")));
        QVERIFY(!window.isVisible());
    }

    void windowIsScaledByDpi() {
        // Offscreen screens report 96 DPI: the logical size is the pixel size.
        QCOMPARE(HostWindow::scaleForPoint(QPoint(10, 10)), 1.0);
    }
};

ZODA_TEST_MAIN(HostWindowTest)
#include "tst_host_window.moc"
