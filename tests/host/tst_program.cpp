/*
 * Runs the built browser executable as a child process and checks how it behaves from the outside:
 * it exits cleanly on SIGTERM, it exits with code 1 and a message when no display is reachable or
 * app.so is missing, and it keeps its web view profile in the right place on disk. Each case
 * starts from environment(), which forces the offscreen platform and turns off the Qt WebEngine
 * sandbox, and then removes or adds variables for its own needs. Output is read merged or from
 * standard error alone, and the process is ended with ::kill. ZODA_BUILD_DIR must name the build
 * folder that holds browser and data.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "settings/build_settings.h"
#include "tests/support/guest_profile.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

namespace {

// A display number no X server serves here.
QString unservedDisplay() {
    // Counts up from 4000 and returns the first number that has neither an X socket nor a lock
    // file under /tmp. On a machine with no such files it returns ":4000". The loop has no upper
    // bound, so it only returns once it finds a free number.
    for (int n = 4000;; ++n) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
    }
}

}  // namespace

using namespace zoda;

// The program `browser` itself, started as a separate process.
class ProgramTest : public QObject {
    Q_OBJECT
    QString buildDir = qEnvironmentVariable("ZODA_BUILD_DIR");

    // Starts from the runner's own environment so that PATH and library paths carry over to the
    // child. Offscreen lets the program run with no display. QTWEBENGINE_DISABLE_SANDBOX turns off
    // the Chromium sandbox of Qt WebEngine.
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
        // The program is given an argument it has no use for, and it must still reach the
        // service's log line.
        browser.start(buildDir + QStringLiteral("/browser"), {QStringLiteral("--some-arg")});
        QVERIFY(browser.waitForStarted());
        QByteArray output;
        // Reads output in chunks until the log line appears. Each wait allows 20 s, and a timeout
        // fails with everything read so far as the message, so a hung start shows its log.
        while (!output.contains("ExamLockdownService initialized")) {
            QVERIFY2(browser.waitForReadyRead(20000), output.constData());
            output += browser.readAll();
        }
        // Any warning marker in the output seen up to this point fails the run.
        QVERIFY2(!output.contains("⚠️"), output.constData());
        ::kill(static_cast<pid_t>(browser.processId()), SIGTERM);
        // After SIGTERM the program must finish within 20 s with a normal exit and code 0, not a
        // crash.
        QVERIFY(browser.waitForFinished(20000));
        QCOMPARE(browser.exitStatus(), QProcess::NormalExit);
        QCOMPARE(browser.exitCode(), 0);
    }

    // Without a window system to reach, the program says so and exits with 1, as it does when
    // its window cannot be opened, instead of aborting.
    void withoutADisplayExitsWithOne_data() {
        // When the display column is empty, DISPLAY stays unset. The said column holds the reason
        // expected after "browser: cannot start: ".
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("said");
        QTest::newRow("no display set") << QString() << "no display";
        const QString unserved = unservedDisplay();
        QTest::newRow("a display nobody serves")
            << unserved << QStringLiteral("the display \"%1\" could not be opened").arg(unserved);
    }
    void withoutADisplayExitsWithOne() {
        QFETCH(QString, display);
        QFETCH(QString, said);
        QProcess browser;
        QProcessEnvironment env = environment();
        // All three variables are removed so the child cannot fall back to offscreen or to a
        // Wayland or X session of the machine running it. Only the row's display, if there is one,
        // is put back.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        if (!display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), display);
        browser.setProcessEnvironment(env);
        browser.start(buildDir + QStringLiteral("/browser"), {});
        // The channels are separate here, and standard error is read only after the process has
        // ended.
        QVERIFY(browser.waitForFinished(20000));
        const QByteArray err = browser.readAllStandardError();
        QCOMPARE(browser.exitStatus(), QProcess::NormalExit);
        QCOMPARE(browser.exitCode(), 1);
        // NormalExit with code 1, together with this message, tells a reported failure apart from
        // an abort, which would show as a crash.
        QVERIFY2(err.contains("browser: cannot start: " + said.toUtf8()), err.constData());
    }

    // The web view profile (cookies, storage, cache) lives in the application-support folder
    // named after the company and product; nothing is made in a folder named after the bare
    // program, Qt WebEngine's own defaults included, even after a page was loaded and the
    // program ended.
    void profileLivesInTheApplicationFolder() {
        // The page sets a cookie through a header and writes localStorage. Its script then
        // requests /stored with the stored value, so any hit on /stored proves that the script ran
        // and that storage worked.
        test::LocalHttpServer site;
        QVERIFY(site.listen());
        test::HttpResponse page = test::HttpResponse::text(
            "<!doctype html><html><head><title>Stored</title></head><body><p>stored</p>"
            "<script>localStorage.setItem('kept', 'yes');"
            "fetch('/stored?' + localStorage.getItem('kept'));</script></body></html>",
            "text/html; charset=utf-8");
        page.headers << qMakePair(QByteArray("Set-Cookie"),
                                  QByteArray("visit=1; Max-Age=86400; Path=/"));
        site.route("/page", page);
        site.route("/stored", test::HttpResponse::text("ok"));

        // A temporary home with every XDG path inside it keeps the program's files apart from the
        // user's. It also lets the checks below list every folder the program created.
        QTemporaryDir home;
        const QString data = home.filePath(QStringLiteral(".local/share"));
        const QString cache = home.filePath(QStringLiteral(".cache"));
        // The support folder is the data home plus the company and product names from the build
        // settings. It is created before start so that the guest profile can be written into it.
        const QString support = data + u'/' + zoda::settings::value("ZODA_COMPANY_NAME") + u'/' +
                                zoda::settings::value("ZODA_PRODUCT_NAME");
        QVERIFY(QDir().mkpath(support));
        // A later start of a guest whose one tab shows the page.
        QVERIFY(test::writeGuestProfile(support, QStringLiteral("device_profile_test"),
                                        QStringLiteral("Stored"),
                                        site.url(QStringLiteral("/page"))));

        QProcess browser;
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
        env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home.filePath(QStringLiteral("Documents")));
        env.insert(QStringLiteral("XDG_DOWNLOAD_DIR"), home.filePath(QStringLiteral("Downloads")));
        browser.setProcessEnvironment(env);
        browser.setProcessChannelMode(QProcess::MergedChannels);
        browser.start(buildDir + QStringLiteral("/browser"), {});
        QVERIFY(browser.waitForStarted());
        // The page ran and used its storage.
        const bool stored = test::waitUntil(
            [&] {
                // Gives up early if the program has already exited, so a crash does not cost the
                // full 90 s. A premature exit still fails below, because the count is checked
                // again.
                return site.requestCount("/stored") > 0 || browser.state() == QProcess::NotRunning;
            },
            90000);
        ::kill(static_cast<pid_t>(browser.processId()), SIGTERM);
        QVERIFY(browser.waitForFinished(20000));
        const QByteArray output = browser.readAll();
        // The output is read after the process has ended, so the failure message holds the whole
        // log.
        QVERIFY2(stored && site.requestCount("/stored") > 0, output.constData());
        QCOMPARE(browser.exitCode(), 0);

        // Neither the data home nor the cache home may hold a folder named after the bare program.
        // If such a folder exists, its listing becomes the failure message.
        QVERIFY2(!QFileInfo::exists(data + QStringLiteral("/browser")),
                 qPrintable(QDir(data + QStringLiteral("/browser")).entryList().join(u',')));
        QVERIFY(!QFileInfo::exists(cache + QStringLiteral("/browser")));
        // Cookies and Local Storage must both appear under webview/storage inside the support
        // folder.
        const QString profile = support + QStringLiteral("/webview");
        QVERIFY(QFileInfo(profile + QStringLiteral("/storage")).isDir());
        QVERIFY2(QFileInfo::exists(profile + QStringLiteral("/storage/Cookies")),
                 qPrintable(QDir(profile + QStringLiteral("/storage")).entryList().join(u',')));
        QVERIFY(QFileInfo(profile + QStringLiteral("/storage/Local Storage")).isDir());
        // Everything the program keeps is in its own folders.
        QCOMPARE(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{zoda::settings::value("ZODA_COMPANY_NAME")});
    }

    void missingApplicationLibraryExitsWithOne() {
        // A copy of the program in a folder without data/app.so.
        QTemporaryDir dir;
        // The copy lies in a temporary folder with no data subfolder beside it, so app.so cannot
        // be found. It is given owner read and execute permission.
        const QString copy = dir.filePath(QStringLiteral("browser"));
        QVERIFY(QFile::copy(buildDir + QStringLiteral("/browser"), copy));
        QFile(copy).setPermissions(QFile::ExeOwner | QFile::ReadOwner);
        QProcess browser;
        QProcessEnvironment env = environment();
        // Points the loader at the build folder so that libraries found there still load for the
        // copy.
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), buildDir);
        browser.setProcessEnvironment(env);
        browser.start(copy, {});
        QVERIFY(browser.waitForFinished(20000));
        QCOMPARE(browser.exitCode(), 1);
        const QByteArray err = browser.readAllStandardError();
        // Only the exit code and two words of standard error are checked, not the full message.
        QVERIFY2(err.contains("cannot start") && err.contains("app.so"), err.constData());
    }
};

ZODA_TEST_MAIN(ProgramTest)
#include "tst_program.moc"
