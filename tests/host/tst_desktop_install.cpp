/*
 * Installs the build into a temporary prefix once, before any test, and then checks what landed
 * there: the desktop entry's keys and paths, the 512-pixel icon, the bin entry leading to the
 * program in its lib folder, and the installed program starting and stopping. Every test reads the
 * prefix that initTestCase filled, so all of them depend on that install succeeding. The
 * QTemporaryDir member removes the folder when the test object is destroyed.
 */
#include <QtTest>
#include <csignal>

#include "tests/support/test_environment.h"

// `cmake --install` of the Linux program: the program folder, the desktop entry and the
// application icon, and the installed program starting from there.
class DesktopInstallTest : public QObject {
    Q_OBJECT
    QString buildDir = qEnvironmentVariable("ZODA_BUILD_DIR");
    QTemporaryDir prefix;

    // Returns an empty map if the file cannot be opened or its very first line is not the [Desktop
    // Entry] header. Each later line is split at its first '=', so "Exec=a=b" gives key Exec and
    // value "a=b". Lines with no '=' or an empty key are skipped, and a repeated key keeps its
    // last value.
    static QMap<QString, QString> desktopEntry(const QString& path) {
        QMap<QString, QString> keys;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return keys;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        if (lines.value(0) != QStringLiteral("[Desktop Entry]")) return keys;
        for (const QString& line : lines.mid(1)) {
            const qsizetype equals = line.indexOf(u'=');
            if (equals > 0) keys.insert(line.left(equals), line.mid(equals + 1));
        }
        return keys;
    }

private slots:
    void initTestCase() {
        QVERIFY(prefix.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), buildDir,
                                                QStringLiteral("--prefix"), prefix.path()});
        // Allows two minutes; because the channels are merged, a failing cmake shows its whole
        // output in the message.
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
    }

    void desktopEntryNamesTheInstalledProgramAndIcon() {
        const auto entry = desktopEntry(
            prefix.filePath(QStringLiteral("share/applications/zoda-browser.desktop")));
        QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
        QCOMPARE(entry.value(QStringLiteral("Name")), QStringLiteral("ZODA Browser"));
        QCOMPARE(entry.value(QStringLiteral("Icon")), QStringLiteral("zoda-browser"));
        // Exec must be the absolute installed path followed by the %U placeholder for URLs.
        QCOMPARE(entry.value(QStringLiteral("Exec")),
                 prefix.filePath(QStringLiteral("lib/zoda-browser/browser")) + " %U");
        QVERIFY(QFileInfo(entry.value(QStringLiteral("TryExec"))).isExecutable());
        QVERIFY(entry.value(QStringLiteral("Categories")).contains(QStringLiteral("WebBrowser;")));

        const QImage icon(
            prefix.filePath(QStringLiteral("share/icons/hicolor/512x512/apps/zoda-browser.png")));
        QCOMPARE(icon.size(), QSize(512, 512));
        // canonicalFilePath resolves links, so bin/zoda-browser may be a link as long as it leads
        // to the program in lib.
        QCOMPARE(QFileInfo(prefix.filePath(QStringLiteral("bin/zoda-browser"))).canonicalFilePath(),
                 QFileInfo(prefix.filePath(QStringLiteral("lib/zoda-browser/browser")))
                     .canonicalFilePath());
    }

    void installedProgramStartsFromItsFolder() {
        // Only the installed folder: no build folder on the library path.
        QProcess browser;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LD_LIBRARY_PATH"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        browser.setProcessEnvironment(env);
        browser.setProcessChannelMode(QProcess::MergedChannels);
        browser.start(prefix.filePath(QStringLiteral("bin/zoda-browser")), {});
        QVERIFY(browser.waitForStarted());
        QByteArray output;
        // Waits up to 30 seconds for each chunk of output until the startup line appears. If
        // output stalls, the test fails and shows everything read so far.
        while (!output.contains("ExamLockdownService initialized")) {
            QVERIFY2(browser.waitForReadyRead(30000), output.constData());
            output += browser.readAll();
        }
        ::kill(static_cast<pid_t>(browser.processId()), SIGTERM);
        QVERIFY(browser.waitForFinished(20000));
        // SIGTERM must lead to a normal exit with code 0, not merely an ended process.
        QCOMPARE(browser.exitCode(), 0);
    }
};

ZODA_TEST_MAIN(DesktopInstallTest)
#include "tst_desktop_install.moc"
