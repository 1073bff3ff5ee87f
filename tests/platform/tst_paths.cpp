/*
 * Checks where the downloads and documents folders come from, in order: the environment variable,
 * then the user-dirs file under HOME/.config, then the plain names under HOME. Each row may write
 * a user-dirs file, sets or clears XDG_DOWNLOAD_DIR, always clears XDG_DOCUMENTS_DIR, and compares
 * both folders from zoda::paths with the expected values. cleanup deletes the file after every
 * row, so no row sees another row's file.
 */
#include <QDir>
#include <QFile>
#include <QtTest>

#include "app/platform/paths.h"
#include "tests/support/test_environment.h"

// The user's folders: the environment first, then the desktop's user-dirs file, then the
// usual names under the home folder.
class TstPaths : public QObject {
    Q_OBJECT

    QString home_;

    // HOME/.config is made first because the file cannot be opened in a missing folder. Truncate
    // replaces anything an earlier write left.
    void writeUserDirs(const QByteArray& text) {
        QDir().mkpath(home_ + QStringLiteral("/.config"));
        QFile file(home_ + QStringLiteral("/.config/user-dirs.dirs"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private slots:
    void initTestCase() {
        home_ = qEnvironmentVariable("HOME");
        // XDG_CONFIG_HOME is cleared so the lookup falls back to HOME/.config, which is where
        // writeUserDirs puts the file.
        qunsetenv("XDG_CONFIG_HOME");
    }

    void cleanup() { QFile::remove(home_ + QStringLiteral("/.config/user-dirs.dirs")); }

    void folders_data() {
        QTest::addColumn<QByteArray>("userDirs");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("downloads");  // under HOME when relative
        QTest::addColumn<QString>("documents");

        // The documents entry holds escaped quotes, so the rows using this text expect the name My
        // "Docs" with the backslashes dropped.
        const QByteArray desktop =
            "# written by xdg-user-dirs-update\n"
            "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
            "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n";
        QTest::newRow("no file") << QByteArray() << QString() << "Downloads"
                                 << "Documents";
        QTest::newRow("the desktop's names") << desktop << QString() << "Téléchargements"
                                             << "My \"Docs\"";
        QTest::newRow("the environment first") << desktop << "/srv/env-downloads"
                                               << "/srv/env-downloads"
                                               << "My \"Docs\"";
        // The same key appears twice and the second line is the one expected. An absolute path is
        // taken as is, not joined onto HOME.
        QTest::newRow("absolute, the last line wins")
            << QByteArray("XDG_DOWNLOAD_DIR=\"/data/dl\"\nXDG_DOWNLOAD_DIR=\"/data/dl2\"\n")
            << QString() << "/data/dl2"
            << "Documents";
        // A value that is neither absolute nor starts with $HOME, and a value without quotes, both
        // fall back to the default names.
        QTest::newRow("relative or unquoted is passed over")
            << QByteArray("XDG_DOWNLOAD_DIR=\"dl\"\nXDG_DOCUMENTS_DIR=$HOME/Docs\n") << QString()
            << "Downloads"
            << "Documents";
        QTest::newRow("commented out")
            << QByteArray("#XDG_DOWNLOAD_DIR=\"$HOME/Other\"\n") << QString() << "Downloads"
            << "Documents";
    }
    void folders() {
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, environment);
        QFETCH(QString, downloads);
        QFETCH(QString, documents);
        // An empty userDirs means no file at all, which cleanup has already made sure of.
        if (!userDirs.isEmpty()) writeUserDirs(userDirs);
        // The caller's values are saved here and put back after the two calls.
        const QByteArray savedDownloads = qgetenv("XDG_DOWNLOAD_DIR");
        const QByteArray savedDocuments = qgetenv("XDG_DOCUMENTS_DIR");
        qunsetenv("XDG_DOCUMENTS_DIR");
        if (environment.isEmpty()) {
            qunsetenv("XDG_DOWNLOAD_DIR");
        } else {
            qputenv("XDG_DOWNLOAD_DIR", environment.toUtf8());
        }
        const QString gotDownloads = zoda::paths::downloadsDirectory();
        const QString gotDocuments = zoda::paths::documentsDirectory();
        qputenv("XDG_DOWNLOAD_DIR", savedDownloads);
        qputenv("XDG_DOCUMENTS_DIR", savedDocuments);

        // With HOME at /home/u, "Downloads" becomes /home/u/Downloads, while /data/dl2 stays as
        // written.
        auto expected = [&](const QString& path) {
            return path.startsWith(u'/') ? path : home_ + u'/' + path;
        };
        QCOMPARE(gotDownloads, expected(downloads));
        QCOMPARE(gotDocuments, expected(documents));
    }
};

ZODA_TEST_MAIN(TstPaths)
#include "tst_paths.moc"
