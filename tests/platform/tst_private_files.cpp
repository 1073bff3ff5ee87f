#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include "app/platform/paths.h"
#include "app/platform/private_files.h"
#include "app/platform/sql_database.h"
#include "app/services/download_manager.h"
#include "app/services/extension_parser_service.h"
#include "tests/support/await.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/test_environment.h"

using namespace zoda;

namespace {

constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;

QString modeOf(const QString& path) {
    return QString::number(int(QFileInfo(path).permissions() & ~QFileDevice::Permissions(0xF000)),
                           16);
}

// Made by an older build: open to every user of the machine.
void makeOpenFolder(const QString& path) {
    QDir().mkpath(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
}

void makeOpenFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

}  // namespace

class TstPrivateFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The usual mask, under which a plain creation is readable by everyone.
        ::umask(022);
    }

    // The stores and the folders of the user's pages are the user's alone, whether this run
    // makes them or an earlier one made them open to everyone.
    void theUsersStoresAndFoldersAreHisAlone_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("madeBefore");
        for (const char* what : {"main store", "downloads store", "screenshots", "extensions"}) {
            QTest::newRow(what) << what << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 of an earlier run").arg(what)))
                << what << true;
        }
    }
    void theUsersStoresAndFoldersAreHisAlone() {
        QFETCH(QString, what);
        QFETCH(bool, madeBefore);
        test::BrowserServices services;  // its main store in a folder of its own
        QString path;
        bool folder = false;
        if (what == u"main store") {
            path = services.dir.filePath(QStringLiteral("zoda_browser.db"));
            if (madeBefore) makeOpenFile(path);
            DatabaseService store(path);
            QVERIFY(test::await(store.database()));
            test::await(store.getWorkspaces(QStringLiteral("guest")));
        } else if (what == u"downloads store") {
            // A data folder of its own: the database layer keeps a file it opened open.
            qputenv("XDG_DATA_HOME", services.dir.filePath(QStringLiteral("data")).toUtf8());
            path = QDir(sql::getDatabasesPath()).filePath(QStringLiteral("downloads.db"));
            if (madeBefore) makeOpenFile(path);
            DownloadManager manager;
            QCoro::waitFor(manager.whenReady());
            QVERIFY(manager.isConnected());
        } else if (what == u"screenshots") {
            folder = true;
            path = paths::documentsDirectory() + QStringLiteral("/screenshots");
            QDir(path).removeRecursively();
            if (madeBefore) makeOpenFolder(path);
            test::await(services.history.initialize());
            QCOMPARE(services.history.screenshotsDirectory(), path);
        } else {
            folder = true;
            path = paths::documentsDirectory() + QStringLiteral("/extensions");
            QDir(path).removeRecursively();
            if (madeBefore) makeOpenFolder(path);
            QCOMPARE(ExtensionParserService::_extensionsDir(), path);
        }
        const QFileInfo made(path);
        QVERIFY2(folder ? made.isDir() : made.isFile(), qPrintable(path));
        QVERIFY2((made.permissions() & kOthers) == 0, qPrintable(modeOf(path)));
        QVERIFY(made.permissions() & QFileDevice::ReadOwner);
        QVERIFY(made.permissions() & QFileDevice::WriteOwner);
    }

    // A file or folder in the way is left as it is; a missing parent is made.
    void theHelpersLeaveOtherThingsAlone() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a/b/file"));
        QVERIFY(paths::makePrivateFile(file));
        QVERIFY(QFileInfo(file).isFile());
        QCOMPARE(QFileInfo(file).size(), 0);
        QVERIFY(!paths::makePrivateFolder(file));
        QVERIFY(QFileInfo(file).isFile());
        const QString folder = dir.filePath(QStringLiteral("c/d"));
        QVERIFY(paths::makePrivateFolder(folder));
        QVERIFY(paths::makePrivateFile(folder));  // a folder is no file to narrow, nor to make
        QVERIFY(QFileInfo(folder).isDir());
        // What a file already holds stays.
        QFile held(dir.filePath(QStringLiteral("held")));
        QVERIFY(held.open(QIODevice::WriteOnly));
        held.write("kept");
        held.close();
        QVERIFY(paths::makePrivateFile(held.fileName()));
        QVERIFY(held.open(QIODevice::ReadOnly));
        QCOMPARE(held.readAll(), QByteArray("kept"));
    }
};

ZODA_TEST_MAIN(TstPrivateFiles)
#include "tst_private_files.moc"
