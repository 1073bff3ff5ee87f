#include <QtTest>
#include <csignal>

#include "tests/support/test_environment.h"

// The program `browser` itself, started as a separate process.
class ProgramTest : public QObject {
    Q_OBJECT
    QString buildDir = qEnvironmentVariable("ZODA_BUILD_DIR");

    QProcessEnvironment environment() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        return env;
    }

private slots:
    void startsTheApplicationAndQuitsCleanlyOnTerminate() {
        QProcess browser;
        browser.setProcessEnvironment(environment());
        browser.setProcessChannelMode(QProcess::MergedChannels);
        browser.start(buildDir + QStringLiteral("/browser"), {QStringLiteral("--some-arg")});
        QVERIFY(browser.waitForStarted());
        QByteArray output;
        while (!output.contains("ExamLockdownService initialized")) {
            QVERIFY2(browser.waitForReadyRead(20000), output.constData());
            output += browser.readAll();
        }
        QVERIFY2(!output.contains("⚠️"), output.constData());
        ::kill(static_cast<pid_t>(browser.processId()), SIGTERM);
        QVERIFY(browser.waitForFinished(20000));
        QCOMPARE(browser.exitStatus(), QProcess::NormalExit);
        QCOMPARE(browser.exitCode(), 0);
    }

    void missingApplicationLibraryExitsWithOne() {
        // A copy of the program in a folder without data/app.so.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("browser"));
        QVERIFY(QFile::copy(buildDir + QStringLiteral("/browser"), copy));
        QFile(copy).setPermissions(QFile::ExeOwner | QFile::ReadOwner);
        QProcess browser;
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), buildDir);
        browser.setProcessEnvironment(env);
        browser.start(copy, {});
        QVERIFY(browser.waitForFinished(20000));
        QCOMPARE(browser.exitCode(), 1);
        const QByteArray err = browser.readAllStandardError();
        QVERIFY2(err.contains("cannot start") && err.contains("app.so"), err.constData());
    }
};

ZODA_TEST_MAIN(ProgramTest)
#include "tst_program.moc"
