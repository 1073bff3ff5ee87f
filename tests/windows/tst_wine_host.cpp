/*
 * Drives the Windows build of the host under Wine from a Qt test on Linux. initTestCase starts a
 * private Xvfb display, boots one Wine prefix in a temporary directory, makes its wineserver
 * persistent and starts a hidden host_driver "hold" window; cleanupTestCase takes these down
 * again. Each test runs host_driver.exe or host_checks.exe through wine(), which returns standard
 * output as lines. runBrowser also reads the record file the engine wrote, and Run's helpers pick
 * "key value" findings out of the driver's report. The wineEnvironment built once in initTestCase
 * is the base of every run.
 */
#include <QtTest>

#include "host/common/host_description.h"
#include "settings/build_settings.h"
#include "tests/support/test_environment.h"

// The Windows form of the host (browser.exe over the stand-in engine) under Wine on a private
// Xvfb display. One Wine prefix for the whole program: creating it is the slow part.
// host_driver.exe starts the program and looks at its window from outside; host_checks.exe
// checks the host's classes in-process.
class WineHostTest : public QObject {
    Q_OBJECT
    QString windowsBuild = qEnvironmentVariable("ZODA_WINDOWS_BUILD_DIR");
    // Holds the Wine prefix and the per-run record files, and is removed with the test object.
    QTemporaryDir temp;
    QProcess xvfb;
    // The driver in "hold" mode; it stays alive until cleanupTestCase closes its standard input.
    QProcess desktopHolder;
    QProcessEnvironment wineEnvironment;
    // Counts runBrowser calls so each run gets its own record file (record-1.txt, record-2.txt,
    // ...) and never reads what an earlier run wrote.
    int runs = 0;

    // Maps a Linux path onto Wine's Z: drive, which exposes the Unix root: "/tmp/q/record-1.txt"
    // becomes "Z:\tmp\q\record-1.txt". The copy lets replace() work on a const argument.
    static QString windowsPath(const QString& path) {
        return QStringLiteral("Z:") + QString(path).replace(u'/', u'\\');
    }

    // Runs a Windows program under Wine to its end; its standard output, line by line.
    QStringList wine(const QStringList& arguments, const QProcessEnvironment& environment,
                     int* exitCode = nullptr) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral("wine"), arguments);
        // A program that never starts yields only this line, which then fails whatever finding the
        // caller looks for.
        if (!process.waitForStarted()) return {QStringLiteral("wine did not start")};
        // Two minutes per program; past that the process is killed and whatever output it produced
        // is still returned.
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
        }
        if (exitCode) *exitCode = process.exitCode();
        // Wine's text-mode streams end their lines with CR LF.
        QStringList lines;
        // Splitting on LF and chopping a trailing CR turns "exit 0\r\n" into "exit 0"; blank lines
        // are dropped.
        for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n'))
            if (!line.trimmed().isEmpty()) lines << (line.endsWith(u'\r') ? line.chopped(1) : line);
        return lines;
    }

    // One browser run seen from both sides: the driver's report and the engine's record file.
    struct Run {
        QStringList report;  // the driver's findings
        QStringList record;  // what the stand-in engine recorded
        // Returns the text after "key " on the first matching report line, so "exit 0" gives "0"
        // for key "exit". It returns empty when no line matches, so a missing finding fails a
        // comparison instead of throwing. The appended space keeps a key from matching a longer
        // key that starts with it.
        QString value(const QString& key) const {
            for (const QString& line : report)
                if (line.startsWith(key + u' ')) return line.mid(key.size() + 1);
            return {};
        }
        // Like value, but collects every match in report order; used for "stderr", which can occur
        // many times.
        QStringList values(const QString& key) const {
            QStringList found;
            for (const QString& line : report)
                if (line.startsWith(key + u' ')) found << line.mid(key.size() + 1);
            return found;
        }
    };

    // Starts browser.exe through the driver with the given registry settings and arguments,
    // lets the driver look at the window and close it.
    Run runBrowser(const QStringList& options, const QStringList& programArguments = {},
                   const QString& dpi = QStringLiteral("96"),
                   const QString& theme = QStringLiteral("none"),
                   const QProcessEnvironment& extra = {}) {
        // The engine writes this file at the Windows path passed in ZODA_STANDIN_RECORD, and the
        // Linux side reads the same file once the driver returns.
        const QString record = temp.filePath(QStringLiteral("record-%1.txt").arg(++runs));
        QProcessEnvironment environment = wineEnvironment;
        environment.insert(QStringLiteral("ZODA_STANDIN_RECORD"), windowsPath(record));
        // Extra variables go in last so they override the base environment; this is how one test
        // turns on ZODA_STANDIN_FAIL_VIEW.
        for (const QString& key : extra.keys()) environment.insert(key, extra.value(key));
        QStringList arguments{windowsPath(windowsBuild + QStringLiteral("/host_driver.exe")),
                              QStringLiteral("run"),
                              QStringLiteral("--dpi"),
                              dpi,
                              QStringLiteral("--theme"),
                              theme};
        // Driver options must come before browser.exe. The driver takes the first argument it does
        // not know as the program, and after it reads only --arg and --arg-unpaired-surrogate.
        arguments << options << windowsPath(windowsBuild + QStringLiteral("/browser.exe"))
                  << programArguments;
        Run run;
        run.report = wine(arguments, environment);
        QFile file(record);
        // If the engine never wrote its file, record stays empty and record.value(...) returns
        // empty strings.
        if (file.open(QIODevice::ReadOnly))
            run.record = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        return run;
    }

    static QString describe(const Run& run) {
        return QStringLiteral("report:\n") + run.report.join(u'\n') +
               QStringLiteral("\nrecord:\n") + run.record.join(u'\n');
    }

private slots:
    void initTestCase() {
        // The variable is unset when the Windows form is not built, and every test is then
        // skipped.
        if (windowsBuild.isEmpty())
            QSKIP("the Windows form is not part of this build (ZODA_WINDOWS_HOST=OFF)");
        QVERIFY2(QFile::exists(windowsBuild + QStringLiteral("/browser.exe")),
                 qPrintable(windowsBuild));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty(),
                 "wine is not installed");
        QVERIFY(temp.isValid());

        // A private display: Xvfb picks a free number and writes it to its standard output.
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("2560x1600x24"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY2(xvfb.waitForStarted(), "Xvfb is not installed");
        QByteArray display;
        // With -displayfd 1, Xvfb writes the display number and a newline to its standard output
        // once it is ready. Reading stops at the newline, or when nothing arrives for 30 seconds.
        while (!display.contains('\n') && xvfb.waitForReadyRead(30000))
            display += xvfb.readAllStandardOutput();
        QVERIFY2(display.contains('\n'), "Xvfb did not report its display");

        wineEnvironment = QProcessEnvironment::systemEnvironment();
        // A reported "7\n" becomes DISPLAY ":7".
        wineEnvironment.insert(QStringLiteral("DISPLAY"),
                               u':' + QString::fromLatin1(display.trimmed()));
        // A fresh prefix inside temp, so no existing prefix is touched and its registry starts
        // without the values the driver later writes.
        wineEnvironment.insert(QStringLiteral("WINEPREFIX"),
                               temp.filePath(QStringLiteral("prefix")));
        wineEnvironment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        // No Mono or Gecko: nothing here needs them, and their installers would ask.
        wineEnvironment.insert(QStringLiteral("WINEDLLOVERRIDES"),
                               QStringLiteral("mscoree,mshtml="));
        // Only engineWithoutViewExitsWithOne should see this variable; a value inherited from the
        // calling shell would make every run fail its view.
        wineEnvironment.remove(QStringLiteral("ZODA_STANDIN_FAIL_VIEW"));

        QProcess boot;
        boot.setProcessEnvironment(wineEnvironment);
        boot.start(QStringLiteral("wineboot"), {QStringLiteral("--init")});
        // Creating the prefix is the slow step, hence the five-minute bound.
        QVERIFY(boot.waitForFinished(300000));
        // Keep this prefix's server (and its desktop) alive between the runs.
        QProcess server;
        server.setProcessEnvironment(wineEnvironment);
        server.start(QStringLiteral("wineserver"), {QStringLiteral("--persistent")});
        QVERIFY(server.waitForFinished(30000));
        // And the desktop: without a window on it, Wine ends it after each run and starts it anew.
        desktopHolder.setProcessEnvironment(wineEnvironment);
        desktopHolder.start(QStringLiteral("wine"),
                            {windowsPath(windowsBuild + QStringLiteral("/host_driver.exe")),
                             QStringLiteral("hold")});
        QByteArray holding;
        // The driver prints "holding" once its window exists. Waiting for it keeps the first test
        // from racing the desktop's start, and the server must already be persistent at this
        // point.
        while (!holding.contains("holding") && desktopHolder.waitForReadyRead(60000))
            holding += desktopHolder.readAllStandardOutput();
        QVERIFY2(holding.contains("holding"), holding.constData());
    }

    // Each step checks whether its setup step happened, because initTestCase can stop early on a
    // skip or a failure.
    void cleanupTestCase() {
        if (desktopHolder.state() != QProcess::NotRunning) {
            // Ending standard input ends the driver's hold loop, and the driver then destroys its
            // window and exits.
            desktopHolder.closeWriteChannel();
            desktopHolder.waitForFinished(30000);
        }
        if (!wineEnvironment.isEmpty()) {
            // Ends this prefix's server and the processes in it, nothing else.
            for (const char* option : {"--kill", "--wait"}) {
                QProcess server;
                server.setProcessEnvironment(wineEnvironment);
                server.start(QStringLiteral("wineserver"), {QLatin1String(option)});
                server.waitForFinished(30000);
            }
        }
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.terminate();
            if (!xvfb.waitForFinished(10000)) xvfb.kill();
        }
    }

    void opensHiddenShowsOnFirstFrameAndExitsWithZero() {
        // The window opens at 10 10 1280 720 at 96 dpi. The driver resizes it to 900x700, sends a
        // font change and closes it, and the exit code must be 0.
        const Run run = runBrowser({QStringLiteral("--resize"), QStringLiteral("900"),
                                    QStringLiteral("700"), QStringLiteral("--fontchange")});
        QVERIFY2(run.value(QStringLiteral("exit")) == QStringLiteral("0"),
                 qPrintable(describe(run)));
        QCOMPARE(run.value(QStringLiteral("title")), QStringLiteral("browser"));
        QCOMPARE(run.value(QStringLiteral("visible")), QStringLiteral("1"));
        QCOMPARE(run.value(QStringLiteral("window")), QStringLiteral("10 10 1280 720"));

        // Hidden when the first frame was drawn, shown by the host's callback right after.
        const qsizetype frame = run.record.indexOf(QStringLiteral("frame 1 drawn, window hidden"));
        // indexOf gives -1 when the line is absent, and that fails here with the full report and
        // record printed.
        QVERIFY2(frame >= 0, qPrintable(describe(run)));
        // QStringList::value returns an empty string past the end, so a missing next line fails
        // the comparison instead of reading out of range.
        QCOMPARE(run.record.value(frame + 1), QStringLiteral("window visible"));

        // The project for "data", and no arguments.
        QCOMPARE(run.record.value(1),
                 QStringLiteral("engine project data\\zedud_assets data\\icudtl.dat "
                                "data\\app.so entrypoint= gpu=0 ui=0"));
        QCOMPARE(run.record.value(2), QStringLiteral("arguments 0"));

        // Every plugin once, in order.
        QStringList plugins;
        for (const QString& line : run.record)
            if (line.startsWith(QStringLiteral("plugin "))) plugins << line;
        QStringList expected;
        for (const char* name : zoda::host::kPluginNames)
            expected << QStringLiteral("plugin %1 registrar %1").arg(QLatin1String(name));
        // The whole sequence is compared, so a missing, repeated or reordered registration fails.
        QCOMPARE(plugins, expected);

        // The view fills the client area, before and after a resize.
        for (const QString& when : {QStringLiteral("opened"), QStringLiteral("resized")}) {
            // After value() drops the label, the line reads "client X Y W H child X Y W H": ten
            // fields, with the client rectangle at 1-4 and the child's at 6-9. A line ending in
            // "child none" has six fields and fails.
            const QStringList parts = run.value(when).split(u' ');
            QVERIFY2(parts.size() == 10 && parts.mid(1, 4) == parts.mid(6, 4),
                     qPrintable(describe(run)));
        }
        // Different lines show that the resize changed the client area at all.
        QVERIFY(run.value(QStringLiteral("opened")) != run.value(QStringLiteral("resized")));

        // The font change reached the engine before it shut down; no theme value, no title-bar
        // call.
        const qsizetype fonts = run.record.indexOf(QStringLiteral("fonts reloaded"));
        // "fonts reloaded" must come after the first frame and before shutdown; if the shutdown
        // line is absent, indexOf gives -1 and the check fails.
        QVERIFY2(fonts > frame && fonts < run.record.indexOf(QStringLiteral("engine shut down")),
                 qPrintable(describe(run)));
        // With theme "none", AppsUseLightTheme is deleted, and no stderr line may mention the
        // title bar.
        QVERIFY2(run.values(QStringLiteral("stderr")).filter(QStringLiteral("title bar")).isEmpty(),
                 qPrintable(describe(run)));
    }

    void engineWithoutViewExitsWithOne() {
        QProcessEnvironment fail;
        fail.insert(QStringLiteral("ZODA_STANDIN_FAIL_VIEW"), QStringLiteral("1"));
        // With ZODA_STANDIN_FAIL_VIEW set, the host must never show its window and must exit with
        // 1.
        const Run run = runBrowser({}, {}, QStringLiteral("96"), QStringLiteral("none"), fail);
        QVERIFY2(run.value(QStringLiteral("exit")) == QStringLiteral("1"),
                 qPrintable(describe(run)));
        QCOMPARE(run.value(QStringLiteral("visible")), QStringLiteral("0"));
        QVERIFY(run.record.contains(QStringLiteral("view controller failed")));
    }

    void windowIsScaledByDpi_data() {
        QTest::addColumn<QString>("dpi");
        QTest::addColumn<QString>("window");
        // Sizes scale by dpi/96 from 10 10 1280 720; at 144 dpi the factor 1.5 gives 15 15 1920
        // 1080.
        QTest::newRow("144 dpi") << "144"
                                 << "15 15 1920 1080";
        // 12.5 truncated toward zero.
        QTest::newRow("120 dpi") << "120"
                                 << "12 12 1600 900";
    }

    void windowIsScaledByDpi() {
        QFETCH(QString, dpi);
        QFETCH(QString, window);
        // Only the dpi varies; the theme stays "none".
        const Run run = runBrowser({}, {}, dpi);
        QVERIFY2(run.value(QStringLiteral("window")) == window, qPrintable(describe(run)));
        QCOMPARE(run.value(QStringLiteral("exit")), QStringLiteral("0"));
    }

    void argumentsReachTheApplication_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two, the second with a blank")
            << QStringList{"--arg", "first", "--arg", "second one"}
            << QStringList{"arguments 2", "argument [first]", "argument [second one]"};
        // An argument holding a lone high surrogate reaches the application as an empty argument
        // in its own place, so the count is 3 and "after" stays third.
        QTest::newRow("unpaired surrogate keeps its place")
            << QStringList{"--arg", "before", "--arg-unpaired-surrogate", "--arg", "after"}
            << QStringList{"arguments 3", "argument [before]", "argument []", "argument [after]"};
    }

    void argumentsReachTheApplication() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);
        const Run run = runBrowser({}, arguments);
        QVERIFY2(run.record.mid(2, expected.size()) == expected, qPrintable(describe(run)));
        QCOMPARE(run.value(QStringLiteral("exit")), QStringLiteral("0"));
    }

    void titleBarFollowsTheSystemTheme_data() {
        QTest::addColumn<QString>("appsUseLightTheme");
        QTest::addColumn<QString>("line");
        QTest::newRow("dark") << "0"
                              << "browser: title bar dark";
        QTest::newRow("light") << "1"
                               << "browser: title bar light";
    }

    void titleBarFollowsTheSystemTheme() {
        QFETCH(QString, appsUseLightTheme);
        QFETCH(QString, line);
        // The theme column goes to --theme and sets AppsUseLightTheme; exactly one stderr line
        // must appear, naming dark or light.
        const Run run = runBrowser({}, {}, QStringLiteral("96"), appsUseLightTheme);
        QVERIFY2(run.values(QStringLiteral("stderr")) == QStringList{line},
                 qPrintable(describe(run)));
    }

    void resourcesReadBackFromTheProgram() {
        // The driver reads the version resource, manifest and icon group of browser.exe without
        // running it.
        const QStringList report =
            wine({windowsPath(windowsBuild + QStringLiteral("/host_driver.exe")),
                  QStringLiteral("resources"),
                  windowsPath(windowsBuild + QStringLiteral("/browser.exe"))},
                 wineEnvironment);
        const QStringList expected{
            "FixedFileVersion 1.0.0.1",
            "FixedProductVersion 1.0.0.1",
            "CompanyName " + zoda::settings::value("ZODA_COMPANY_NAME"),
            "FileDescription browser",
            "FileVersion 1.0.0+1",
            "InternalName browser",
            "LegalCopyright " + zoda::settings::value("ZODA_LEGAL_NOTICE"),
            "OriginalFilename browser.exe",
            "ProductName browser",
            "ProductVersion 1.0.0+1",
        };
        // The driver prints the two fixed versions and then the strings in a fixed query order, so
        // the first ten lines must match that order. A string absent from the resource shifts the
        // rest and fails.
        QCOMPARE(report.mid(0, expected.size()), expected);
        // The driver folds the manifest's line breaks into spaces, so the whole manifest arrives
        // as a single "manifest " line.
        const QStringList manifest =
            report.filter(QRegularExpression(QStringLiteral("^manifest ")));
        QCOMPARE(manifest.size(), 1);
        for (const char* part :
             {"level=\"asInvoker\"", "uiAccess=\"false\"", ">PerMonitorV2</dpiAwareness>",
              "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"})
            QVERIFY2(manifest.first().contains(QLatin1String(part)), part);
        // Icon group 101 must hold exactly one image, 48 by 48 at 32 bits.
        QVERIFY(report.contains(QStringLiteral("icon group 101 images 1")));
        QVERIFY(report.contains(QStringLiteral("icon 48x48 bits 32")));
    }

    void hostClassesInProcess() {
        int exitCode = -1;
        // host_checks.exe runs all its checks in one process and exits with its failure count.
        const QStringList output =
            wine({windowsPath(windowsBuild + QStringLiteral("/host_checks.exe"))}, wineEnvironment,
                 &exitCode);
        // Empty output also fails, which catches a program that crashed or never started before
        // printing anything.
        QVERIFY2(
            exitCode == 0 && output.filter(QStringLiteral("FAIL")).isEmpty() && !output.isEmpty(),
            qPrintable(output.join(u'\n')));
    }
};

ZODA_TEST_MAIN(WineHostTest)
#include "tst_wine_host.moc"
