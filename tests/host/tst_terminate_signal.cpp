#include <QCloseEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <csignal>

#include "engine/engine.h"
#include "engine/lifecycle.h"
#include "tests/support/test_environment.h"

namespace {

// A window that refuses every close request, as the exam lock makes it.
class LockedWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

// Ending the process is not a close request: SIGTERM ends the program even while its window
// refuses to close, after the application heard it is detached (and saved its state).
class TstTerminateSignal : public QObject {
    Q_OBJECT

private slots:
    void terminateEndsTheLoopOfALockedWindow() {
        zoda::engine::Engine engine(zoda::engine::EngineProject::forFolder(QStringLiteral("data")));
        LockedWindow window;
        window.show();
        QSignalSpy states(zoda::engine::Lifecycle::instance(),
                          &zoda::engine::Lifecycle::stateChanged);
        QTimer::singleShot(0, [] { ::raise(SIGTERM); });
        // A safety net only: a refused quit would leave the loop running.
        QTimer::singleShot(30000, [] { QCoreApplication::exit(7); });
        const int code = QCoreApplication::exec();
        QCOMPARE(code, 0);
        QVERIFY(!states.isEmpty());
        QCOMPARE(states.last().at(0).value<zoda::engine::AppLifecycleState>(),
                 zoda::engine::AppLifecycleState::detached);
    }
};

ZODA_TEST_MAIN(TstTerminateSignal)
#include "tst_terminate_signal.moc"
