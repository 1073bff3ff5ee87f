/*
 * Tests DownloadManager against a local StreamingHttpServer whose routes stream bodies of a set
 * size that can pause, be cut off, or be sent without a length. Each test gets a fresh temporary
 * root, and XDG_DATA_HOME and XDG_DOWNLOAD_DIR point into it, so downloads.db and the Downloads
 * folder start empty. Helpers block on QCoro tasks: run hands back any exception a task threw, and
 * RUN fails the test with that exception's message. HeldStore keeps a transaction open on the same
 * database file, so the manager's statements wait behind it and orderings around loading and
 * cancelling can be reproduced. cleanup destroys the manager and resets Clock after every test.
 */
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/download_item.h"
#include "app/models/iso_time.h"
#include "app/platform/change_notifier.h"
#include "app/platform/clock.h"
#include "app/platform/sql_database.h"
#include "app/services/download_manager.h"
#include "engine/channel_registry.h"
#include "plugins/permissions/permissions_channel.h"
#include "plugins/permissions/permissions_plugin.h"
#include "tests/support/download_wait.h"
#include "tests/support/fake_web_view_download.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/streaming_http_server.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using zoda::test::run;
using zoda::test::StreamedBody;
using zoda::test::StreamingHttpServer;
using zoda::test::waitFor;

// Registers StreamedBody as a meta type so that it can serve as a QTest data column read back with
// QFETCH.
Q_DECLARE_METATYPE(zoda::test::StreamedBody)

namespace {

// Binary units: the body sizes and byte counts below are multiples of 1024.
constexpr qint64 KB = 1024;
constexpr qint64 MB = 1024 * 1024;

// A null pointer gives an empty string; an exception not derived from std::exception is not caught
// here and leaves the function.
QString errorText(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Runs the task to its end and fails the current test with the thrown message. The do/while(false)
// makes the macro a single statement, and QVERIFY2 returns from the test function on failure.
#define RUN(task)                                             \
    do {                                                      \
        const std::exception_ptr runError = run(task);        \
        QVERIFY2(!runError, qPrintable(errorText(runError))); \
    } while (false)

// Blocks until the task yields its value, so a call such as getVersion can sit inside QCOMPARE.
template <typename T>
T awaitValue(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// The file the tests expect the manager to use, under sql::getDatabasesPath(); reading it directly
// checks what was stored, not what the manager holds in memory.
QString databasePath() {
    return QDir(sql::getDatabasesPath()).filePath(QStringLiteral("downloads.db"));
}

// Opens its own connection on each call and returns every row in insertion order (rowid), which is
// why tests can index the result as rows[0], rows[1], and so on.
sql::Rows tableRows() {
    auto open = sql::openDatabase(databasePath());
    std::shared_ptr<sql::Database> db = QCoro::waitFor(std::move(open));
    auto query = db->rawQuery(QStringLiteral("SELECT * FROM downloads ORDER BY rowid"));
    return QCoro::waitFor(std::move(query));
}

// Linear search by the id column; gives an empty Row when no row matches, which tests check with
// isEmpty.
sql::Row tableRow(const QString& id) {
    for (const sql::Row& row : tableRows()) {
        if (row.value(QStringLiteral("id")).toString() == id) return row;
    }
    return {};
}

// Writes a downloads.db of the given version with statements, then closes it, so that a manager
// created afterwards opens the file afresh.
void prepareDatabase(int version, const QStringList& statements) {
    // In a fresh temporary root the databases folder does not exist yet, so it is created before
    // the file is opened.
    QDir().mkpath(QFileInfo(databasePath()).absolutePath());
    auto open = sql::openDatabase(databasePath());
    std::shared_ptr<sql::Database> db = QCoro::waitFor(std::move(open));
    for (const QString& statement : statements) {
        auto step = db->execute(statement);
        QCoro::waitFor(std::move(step));
    }
    // The version is set after the statements so that a manager opening the file sees exactly the
    // given version, for example 1 in versionOneFileIsUpgraded.
    auto setVersion = db->setVersion(version);
    QCoro::waitFor(std::move(setVersion));
    // Closing here releases this connection before any manager opens the file.
    auto close = db->close();
    QCoro::waitFor(std::move(close));
}

// The version 2 layout: eleven columns, in the order the INSERT statements below supply their
// values; the version 1 table differs by lacking userId.
const QString kVersion2Table = QStringLiteral(
    "CREATE TABLE downloads (id TEXT PRIMARY KEY, url TEXT, filename TEXT, savePath TEXT, "
    "userId TEXT, progress REAL, totalBytes INTEGER, downloadedBytes INTEGER, status INTEGER, "
    "startTime TEXT, completeTime TEXT)");

// downloads.db held by a transaction of another connection until release(): the manager's
// statements wait behind it.
class HeldStore {
public:
    // The transaction's body waits for gate_'s changed signal unless opened_ is already set, so
    // the transaction stays open from construction until release(); held_ keeps its task.
    HeldStore() {
        auto open = sql::openDatabase(databasePath());
        db_ = QCoro::waitFor(std::move(open));
        held_.emplace(db_->transaction(
            [gate = &gate_, opened = &opened_](sql::DatabaseExecutor&) -> QCoro::Task<> {
                // The flag is checked first so that a release coming before the body runs does not
                // wait for a signal that has already been sent.
                if (!*opened) co_await qCoro(gate, &ChangeNotifier::changed);
            }));
    }
    // Ends the transaction; completes once it has.
    QCoro::Task<> release() {
        // The flag is set before notifying, so the body sees it whether it is already waiting or
        // starts afterwards.
        opened_ = true;
        gate_.notifyListeners();
        // Hands back the transaction's own task, so awaiting release() waits until the transaction
        // has ended.
        return std::move(*held_);
    }

private:
    // Kept so that the connection lives as long as its transaction.
    std::shared_ptr<sql::Database> db_;
    // Serves only as a signal source that wakes the transaction body.
    ChangeNotifier gate_;
    bool opened_ = false;
    std::optional<QCoro::Task<>> held_;
};

// Answers every permission with a fixed status: the platform's refusal cannot be produced here.
class FixedPermissions : public plugins::PermissionsChannel {
public:
    // status and request both return the fixed answer, so the test decides the outcome of the
    // manager's permission check.
    explicit FixedPermissions(plugins::PermissionStatus answer) : answer_(answer) {}
    QCoro::Task<plugins::PermissionStatus> status(plugins::Permission) override {
        co_return answer_;
    }
    QCoro::Task<plugins::PermissionStatus> request(plugins::Permission) override {
        co_return answer_;
    }

private:
    plugins::PermissionStatus answer_;
};

// Reads the VmHWM line, the process's peak resident memory in kB, from /proc/self/status; gives -1
// when the file cannot be opened or the line is absent. For a line "VmHWM:\t 123456 kB", mid(6)
// and trimmed leave "123456 kB", and the first field gives 123456.
qint64 peakResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

}  // namespace

class TestDownloadManager : public QObject {
    Q_OBJECT

private:
    // A new temporary root for every test; destroying it removes everything the test wrote.
    std::unique_ptr<QTemporaryDir> root_;
    // Owned here so that cleanup can destroy it and newManager can replace it within one test.
    std::unique_ptr<DownloadManager> manager_;
    // One server for the whole test case; routes added by earlier tests stay registered.
    StreamingHttpServer server_;
    // The real permissions plugin, parented to the test object; tests that replace the channel
    // publish it back.
    plugins::PermissionsPlugin* permissions_ = nullptr;

    QString downloadsFolder() const { return root_->path() + QStringLiteral("/Downloads"); }

    // The new manager is constructed before the assignment destroys the previous one.
    DownloadManager& newManager() {
        manager_ = std::make_unique<DownloadManager>();
        return *manager_;
    }
    // Waits for whenReady, so the stored records are already in downloads() when the test starts.
    DownloadManager& readyManager() {
        DownloadManager& manager = newManager();
        QCoro::waitFor(manager.whenReady());
        return manager;
    }

    // Starts a download and gives its record (the last one started).
    DownloadItem start(DownloadManager& manager, const QString& path, const QString& name,
                       const QString& user = QStringLiteral("anonymous")) {
        // If startDownload adds nothing, for example after a refusal, the list does not grow and
        // an empty DownloadItem is returned, so the caller sees an empty id. A thrown error is
        // only logged here; the test's own checks decide the result.
        const qsizetype before = manager.downloads().size();
        const std::exception_ptr error =
            run(manager.startDownload(server_.url(path).toString(), name, user));
        if (error) qWarning() << "startDownload threw" << errorText(error);
        const QList<DownloadItem> all = manager.downloads();
        return all.size() > before ? all.last() : DownloadItem{};
    }

    // True once the record exists and is no longer active, within safetyMs.
    bool waitForFinal(DownloadManager& manager, const QString& id, int safetyMs = 60000) {
        return waitFor(
            manager,
            [&] {
                const auto item = manager.download(id);
                return item && !item->isActive();
            },
            safetyMs);
    }

private slots:
    // The server listens once for all tests; the plugin is published so that the manager's
    // permission check finds a channel.
    void initTestCase() {
        QVERIFY(server_.listen());
        permissions_ = new plugins::PermissionsPlugin(this);
        engine::ChannelRegistry::instance().publish(plugins::kPermissionsChannel, permissions_);
    }

    // Each test gets its own data folder (where downloads.db lies) and its own Downloads folder.
    // Publishing again restores the real channel even if an earlier test stopped before putting it
    // back.
    void init() {
        root_ = std::make_unique<QTemporaryDir>();
        QVERIFY(root_->isValid());
        qputenv("XDG_DATA_HOME", (root_->path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_DOWNLOAD_DIR", downloadsFolder().toUtf8());
        engine::ChannelRegistry::instance().publish(plugins::kPermissionsChannel, permissions_);
    }

    void cleanup() {
        // The manager goes before root_ is replaced by the next init; Clock::reset undoes any
        // setNow.
        manager_.reset();
        Clock::reset();
    }

    // --- the record -------------------------------------------------------------------------

    void mapHoldsTheStoredFields() {
        // toMap must give eleven keys, the status as an int, startTime as ISO text with
        // milliseconds, and a completeTime key that is null while unset; fromMap must restore
        // every field.
        const QDateTime start(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
        DownloadItem item{.id = QStringLiteral("1709647629123"),
                          .url = QStringLiteral("https://example.org/a.zip"),
                          .filename = QStringLiteral("a.zip"),
                          .savePath = QStringLiteral("/home/u/Downloads/a.zip"),
                          .userId = QStringLiteral("uid-1"),
                          .progress = 0.25,
                          .totalBytes = 4000,
                          .downloadedBytes = 1000,
                          .status = DownloadStatus::downloading,
                          .startTime = start};
        const QVariantMap map = item.toMap();
        // Eleven, the same as the columns of kVersion2Table.
        QCOMPARE(map.keys().size(), 11);
        QCOMPARE(map.value("status").toInt(), 1);
        QCOMPARE(map.value("startTime").toString(), QStringLiteral("2024-03-05T14:07:09.123"));
        QVERIFY(map.contains("completeTime"));
        QVERIFY(map.value("completeTime").isNull());

        // completeTime is set here so the round trip also covers a non-null value.
        item.completeTime = start.addSecs(60);
        const DownloadItem back = DownloadItem::fromMap(item.toMap());
        QCOMPARE(back.id, item.id);
        QCOMPARE(back.url, item.url);
        QCOMPARE(back.filename, item.filename);
        QCOMPARE(back.savePath, item.savePath);
        QCOMPARE(back.userId, item.userId);
        QCOMPARE(back.progress, item.progress);
        QCOMPARE(back.totalBytes, item.totalBytes);
        QCOMPARE(back.downloadedBytes, item.downloadedBytes);
        QCOMPARE(back.status, item.status);
        QCOMPARE(back.startTime, item.startTime);
        QCOMPARE(back.completeTime, item.completeTime);
    }

    void fromMapReadsStoredValues_data() {
        // Status values 0 to 4 map to pending, downloading, completed, failed and cancelled. A
        // null or absent userId reads as "anonymous", and an unknown status such as 9 reads as
        // failed.
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QVariant>("userId");
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<QString>("expectedUser");
        QTest::newRow("pending") << QVariant(0) << QVariant("u") << int(DownloadStatus::pending)
                                 << "u";
        QTest::newRow("downloading")
            << QVariant(1) << QVariant("u") << int(DownloadStatus::downloading) << "u";
        QTest::newRow("completed")
            << QVariant(2) << QVariant("u") << int(DownloadStatus::completed) << "u";
        QTest::newRow("failed") << QVariant(3) << QVariant("u") << int(DownloadStatus::failed)
                                << "u";
        QTest::newRow("cancelled")
            << QVariant(4) << QVariant("u") << int(DownloadStatus::cancelled) << "u";
        QTest::newRow("null user is the guest")
            << QVariant(2) << QVariant() << int(DownloadStatus::completed) << "anonymous";
        QTest::newRow("missing user is the guest")
            << QVariant(2) << QVariant(QStringLiteral("<missing>"))
            << int(DownloadStatus::completed) << "anonymous";
        QTest::newRow("unknown status reads as failed")
            << QVariant(9) << QVariant("u") << int(DownloadStatus::failed) << "u";
    }
    void fromMapReadsStoredValues() {
        QFETCH(QVariant, status);
        QFETCH(QVariant, userId);
        QFETCH(int, expectedStatus);
        QFETCH(QString, expectedUser);
        // Starts from the full map of a valid item and overrides only status and userId, so only
        // those two fields vary between rows.
        QVariantMap map =
            DownloadItem{.id = "1", .url = "u", .filename = "f", .savePath = "p", .userId = "x"}
                .toMap();
        map.insert("status", status);
        // "<missing>" is a marker meaning that the key is removed rather than stored.
        if (userId.toString() == QStringLiteral("<missing>")) {
            map.remove("userId");
        } else {
            map.insert("userId", userId);
        }
        const DownloadItem item = DownloadItem::fromMap(map);
        QCOMPARE(int(item.status), expectedStatus);
        QCOMPARE(item.userId, expectedUser);
        // completeTime, unset in the source item, must stay unset.
        QVERIFY(!item.completeTime);
    }

    // --- transfers --------------------------------------------------------------------------

    void transferSavesTheBody_data() {
        // expectedTotal is the declared Content-Length and 0 when none is sent (no length,
        // chunked, a 500 without length, an empty body). Error statuses such as 404 are saved like
        // any other body.
        QTest::addColumn<StreamedBody>("body");
        QTest::addColumn<qint64>("expectedTotal");
        StreamedBody declared{.size = 900 * KB};
        StreamedBody undeclared{.size = 900 * KB, .declareLength = false};
        StreamedBody chunked{.size = 900 * KB, .chunked = true};
        StreamedBody notFound{.status = 404, .size = 5 * KB};
        StreamedBody serverError{.status = 500, .size = 3 * KB, .declareLength = false};
        StreamedBody empty{.size = 0};
        QTest::newRow("declared length") << declared << 900 * KB;
        QTest::newRow("no declared length") << undeclared << qint64(0);
        QTest::newRow("chunked") << chunked << qint64(0);
        QTest::newRow("404 is saved") << notFound << 5 * KB;
        QTest::newRow("500 is saved") << serverError << qint64(0);
        QTest::newRow("empty body") << empty << qint64(0);
    }
    void transferSavesTheBody() {
        QFETCH(StreamedBody, body);
        QFETCH(qint64, expectedTotal);
        // Each row gets its own path from its percent-encoded data tag, for example
        // "/body/declared%20length".
        const QByteArray path = "/body/" + QByteArray(QTest::currentDataTag()).toPercentEncoding();
        server_.route(path, body);
        DownloadManager& manager = readyManager();
        // Captures stderr so that the completion log line can be checked.
        zoda::test::StderrCapture log;

        // Progress as each notification of the running download shows it. The first one can
        // come before startDownload has returned the id, so every download's is kept.
        QList<QPair<QString, double>> notified;
        // A context object, so the connection ends when the listener leaves scope at the end of
        // the function.
        QObject listener;
        connect(&manager, &ChangeNotifier::changed, &listener, [&] {
            for (const DownloadItem& item : manager.downloads())
                if (item.status == DownloadStatus::downloading)
                    notified << qMakePair(item.id, item.progress);
        });
        const DownloadItem started = start(manager, QString::fromUtf8(path), "file.bin");
        const QString id = started.id;
        QVERIFY(waitForFinal(manager, id));
        QList<double> progressSeen;
        // Keeps only the values that belong to this download.
        for (const auto& [seenId, progress] : std::as_const(notified))
            if (seenId == id) progressSeen << progress;

        const DownloadItem item = *manager.download(id);
        QCOMPARE(item.status, DownloadStatus::completed);
        QCOMPARE(item.progress, 1.0);
        QCOMPARE(item.totalBytes, expectedTotal);
        QCOMPARE(item.downloadedBytes, body.size);
        QVERIFY(item.completeTime);
        QVERIFY(StreamingHttpServer::fileMatches(item.savePath, body.size));
        QVERIFY(log.contains(QStringLiteral("[DownloadManager] Download completed: file.bin")));

        QVERIFY(!progressSeen.isEmpty());
        for (qsizetype i = 1; i < progressSeen.size(); ++i)
            QVERIFY(progressSeen[i] >= progressSeen[i - 1]);
        // Without a total, progress stays 0 while downloading; the final 1.0 comes with the
        // completed status and is not among the values collected.
        if (expectedTotal == 0) {
            for (double p : progressSeen) QCOMPARE(p, 0.0);
        } else if (body.size >= 512 * KB) {
            QVERIFY(progressSeen.size() > 2);  // chunk by chunk, not at the end only
            QVERIFY(progressSeen.last() > 0.9);
        }

        // The stored row must agree with the record in memory.
        const sql::Row row = tableRow(id);
        QCOMPARE(row.value("status").toInt(), int(DownloadStatus::completed));
        QCOMPARE(row.value("progress").toDouble(), 1.0);
        QCOMPARE(row.value("downloadedBytes").toLongLong(), body.size);
        QCOMPARE(row.value("totalBytes").toLongLong(), expectedTotal);
        QCOMPARE(row.value("savePath").toString(), downloadsFolder() + "/file.bin");
        QVERIFY(!row.value("completeTime").isNull());
    }

    void largeBodyIsWrittenAsItArrives() {
        // Everything that arrives is on disk before more is asked for, and the process never
        // holds the body: its peak memory grows by far less than the body's size.
#ifdef __SANITIZE_ADDRESS__
        QSKIP("AddressSanitizer keeps freed memory aside, so the peak says nothing here");
#endif
        // The server stops after 8 MB until resume(), so the file can be inspected halfway
        // through.
        server_.route("/large", StreamedBody{.size = 20 * MB, .pauseAt = 8 * MB});
        // A small download runs first so that the one-time costs of a first transfer are already
        // in the peak before it is measured.
        server_.route("/warmup", StreamedBody{.size = 64 * KB});
        DownloadManager& manager = readyManager();
        const DownloadItem warm = start(manager, "/warmup", "warm.bin");
        QVERIFY(waitForFinal(manager, warm.id));

        const qint64 peakBefore = peakResidentKb();
        QSignalSpy changes(&manager, &ChangeNotifier::changed);
        const DownloadItem started = start(manager, "/large", "large.bin");
        QVERIFY(waitFor(manager,
                        [&] { return manager.download(started.id)->downloadedBytes == 8 * MB; }));
        // Exactly 8 MB on disk while the server is paused shows that everything received was
        // written before more was asked for.
        QCOMPARE(server_.pausedCount(), 1);
        QCOMPARE(QFileInfo(started.savePath).size(), 8 * MB);
        QCOMPARE(manager.download(started.id)->status, DownloadStatus::downloading);

        server_.resume();
        QVERIFY(waitForFinal(manager, started.id));
        const DownloadItem item = *manager.download(started.id);
        QCOMPARE(item.status, DownloadStatus::completed);
        QCOMPARE(item.downloadedBytes, 20 * MB);
        // More than 20 notifications over 20 MB means progress was reported chunk by chunk.
        QVERIFY(changes.count() > 20);
        QVERIFY(StreamingHttpServer::fileMatches(item.savePath, 20 * MB));
        // For a 20 MB body the peak may grow by less than 10 MB.
        const qint64 growthKb = peakResidentKb() - peakBefore;
        QVERIFY2(growthKb < 10 * 1024,
                 qPrintable(QStringLiteral("peak grew by %1 KB").arg(growthKb)));
    }

    void cancelEndsTheTransferForGood() {
        // The pause at 300 KB lets the cancel land at a known byte count.
        server_.route("/cancel", StreamedBody{.size = MB, .pauseAt = 300 * KB});
        DownloadManager& manager = readyManager();
        const DownloadItem started = start(manager, "/cancel", "cancel.bin");
        QVERIFY(waitFor(manager,
                        [&] { return manager.download(started.id)->downloadedBytes == 300 * KB; }));

        RUN(manager.cancelDownload(started.id));
        DownloadItem item = *manager.download(started.id);
        QCOMPARE(item.status, DownloadStatus::cancelled);
        // Both the row and the record show cancelled and keep the 300 KB already counted.
        QCOMPARE(tableRow(started.id).value("status").toInt(), int(DownloadStatus::cancelled));
        QCOMPARE(tableRow(started.id).value("downloadedBytes").toLongLong(), 300 * KB);

        // The server would send the rest now; the connection is gone and nothing changes.
        QSignalSpy changes(&manager, &ChangeNotifier::changed);
        server_.resume();
        // Waits until the server has closed every connection, then processEvents delivers any
        // queued signals before they are counted.
        QVERIFY(zoda::test::waitUntil([&] { return server_.openConnectionCount() == 0; }));
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 0);
        item = *manager.download(started.id);
        QCOMPARE(item.status, DownloadStatus::cancelled);
        QCOMPARE(item.downloadedBytes, 300 * KB);
        QVERIFY(StreamingHttpServer::fileMatches(item.savePath, 300 * KB));

        // Nor does the next run turn it into a failure.
        DownloadManager& next = readyManager();
        QCOMPARE(next.download(started.id)->status, DownloadStatus::cancelled);
    }

    void cancelOfAStalledTransfer() {
        // The server holds before the first byte: the transfer still ends at once.
        server_.route("/stalled", StreamedBody{.size = MB, .pauseAt = 0});
        DownloadManager& manager = readyManager();
        const DownloadItem started = start(manager, "/stalled", "stalled.bin");
        // Waits for the downloading status, so the cancel hits a transfer that has started but
        // received no byte.
        QVERIFY(waitFor(manager, [&] {
            return manager.download(started.id)->status == DownloadStatus::downloading;
        }));
        RUN(manager.cancelDownload(started.id));
        QSignalSpy changes(&manager, &ChangeNotifier::changed);
        server_.resume();
        QVERIFY(zoda::test::waitUntil([&] { return server_.openConnectionCount() == 0; }));
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(manager.download(started.id)->status, DownloadStatus::cancelled);
        // No byte was counted before or after the cancel.
        QCOMPARE(manager.download(started.id)->downloadedBytes, 0);
    }

    // A download the engine fetches, cancelled while its first row waits behind another
    // connection's transaction: the row already shows, so the cancel must end the engine's
    // transfer, free the name, and stay the last word in the table.
    void cancelWhileTheFirstRowIsHeldEndsTheEngineTransfer() {
        // The store is held after the manager is ready, so the manager's first write for the new
        // download waits behind it.
        DownloadManager& manager = readyManager();
        HeldStore store;
        // A fake engine download whose state the test can read.
        test::FakeWebViewDownload engine(server_.url("/held"), QStringLiteral("held.bin"));
        // adoptDownload returns the name it takes, here the suggested name unchanged.
        QCOMPARE(manager.adoptDownload(&engine, QStringLiteral("held.bin"), "anonymous"),
                 std::optional<QString>(QStringLiteral("held.bin")));
        // The record already shows in memory while its row is still blocked.
        QVERIFY(zoda::test::waitUntil([&] { return manager.downloads().size() == 1; }));
        const QString id = manager.downloads().value(0).id;

        // The cancel task is started but not yet awaited; the check right after shows it has
        // already cancelled the engine's transfer.
        QCoro::Task<> cancel = manager.cancelDownload(id);
        QCOMPARE(engine.state(), plugins::WebViewDownload::State::cancelled);
        // Releasing the store lets the blocked row and the cancel's write run; the cancel is
        // awaited after that.
        RUN(store.release());
        RUN(std::move(cancel));
        // Issued after anything the download's own task wrote: once it is done, so are they.
        RUN(manager.removeDownload(QStringLiteral("none")));

        QCOMPARE(manager.download(id)->status, DownloadStatus::cancelled);
        QCOMPARE(tableRow(id).value("status").toInt(), int(DownloadStatus::cancelled));
        // Adopting the same name again gets "held.bin" unchanged, which shows the cancel freed the
        // name.
        test::FakeWebViewDownload next(server_.url("/held"), QStringLiteral("held.bin"));
        QCOMPARE(manager.adoptDownload(&next, QStringLiteral("held.bin"), "anonymous"),
                 std::optional<QString>(QStringLiteral("held.bin")));
        QVERIFY(waitFor(manager, [&] { return manager.downloads().size() == 2; }));
    }

    // Cancelling an id the manager does not know throws, and the message names that id.
    void cancelUnknownIdIsAnError() {
        DownloadManager& manager = readyManager();
        const std::exception_ptr error = run(manager.cancelDownload(QStringLiteral("nope")));
        QVERIFY(error);
        QVERIFY(errorText(error).contains(QStringLiteral("nope")));
    }

    void connectionClosedMidBodyFails_data() {
        QTest::addColumn<StreamedBody>("body");
        // The connection closes after 200 KB of a declared 1 MB, once with status 200 and once
        // with 404.
        QTest::newRow("declared length") << StreamedBody{.size = MB, .cutAt = 200 * KB};
        QTest::newRow("404 with declared length")
            << StreamedBody{.status = 404, .size = MB, .cutAt = 200 * KB};
    }
    void connectionClosedMidBodyFails() {
        QFETCH(StreamedBody, body);
        const QByteArray path = "/cut/" + QByteArray(QTest::currentDataTag()).toPercentEncoding();
        server_.route(path, body);
        DownloadManager& manager = readyManager();
        zoda::test::StderrCapture log;
        const DownloadItem started = start(manager, QString::fromUtf8(path), "cut.bin");
        QVERIFY(waitForFinal(manager, started.id));

        const DownloadItem item = *manager.download(started.id);
        QCOMPARE(item.status, DownloadStatus::failed);
        // The count is what arrived before the cut, while totalBytes keeps the declared 1 MB.
        QCOMPARE(item.downloadedBytes, 200 * KB);
        QVERIFY(!item.completeTime);
        // The partial file stays, holding what was counted.
        QVERIFY(StreamingHttpServer::fileMatches(item.savePath, item.downloadedBytes));
        const sql::Row row = tableRow(started.id);
        QCOMPARE(row.value("status").toInt(), int(DownloadStatus::failed));
        QCOMPARE(row.value("downloadedBytes").toLongLong(), item.downloadedBytes);
        QCOMPARE(row.value("totalBytes").toLongLong(), MB);
        QVERIFY(log.contains(QStringLiteral("[DownloadManager] Download error: ")));
    }

    void unfetchableAddressFails_data() {
        // Three schemes the manager cannot fetch, and a local address whose connection is expected
        // to be refused.
        QTest::addColumn<QString>("url");
        QTest::newRow("data") << QStringLiteral("data:text/plain,hello");
        QTest::newRow("blob") << QStringLiteral("blob:https://example.org/1234");
        QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:9/x");
    }
    void unfetchableAddressFails() {
        QFETCH(QString, url);
        DownloadManager& manager = readyManager();
        zoda::test::StderrCapture log;
        RUN(manager.startDownload(url, QStringLiteral("x.txt"), QStringLiteral("anonymous")));
        // The last record is the one just started, since startDownload's result is not kept here.
        const QString id = manager.downloads().last().id;
        QVERIFY(waitForFinal(manager, id));
        QCOMPARE(manager.download(id)->status, DownloadStatus::failed);
        QCOMPARE(tableRow(id).value("status").toInt(), int(DownloadStatus::failed));
        QVERIFY(log.contains(QStringLiteral("[DownloadManager] Download error: ")));
        // A failed start leaves no file behind.
        QVERIFY(!QFileInfo::exists(downloadsFolder() + "/x.txt"));
    }

    void everyDownloadCostsThreeWrites() {
        // Triggers count the statements that change the table: none per chunk.
        prepareDatabase(2,
                        {kVersion2Table, QStringLiteral("CREATE TABLE writes (kind TEXT)"),
                         QStringLiteral("CREATE TRIGGER counted_insert AFTER INSERT ON downloads "
                                        "BEGIN INSERT INTO writes VALUES ('insert'); END"),
                         QStringLiteral("CREATE TRIGGER counted_update AFTER UPDATE ON downloads "
                                        "BEGIN INSERT INTO writes VALUES ('update'); END")});
        // A 2 MB body arrives in many chunks, yet the triggers must count exactly three writes.
        server_.route("/counted", StreamedBody{.size = 2 * MB});
        DownloadManager& manager = readyManager();
        const DownloadItem started = start(manager, "/counted", "counted.bin");
        QVERIFY(waitForFinal(manager, started.id));
        auto open = sql::openDatabase(databasePath());
        std::shared_ptr<sql::Database> db = QCoro::waitFor(std::move(open));
        auto query = db->rawQuery(QStringLiteral("SELECT kind FROM writes ORDER BY rowid"));
        const sql::Rows writes = QCoro::waitFor(std::move(query));
        QStringList kinds;
        for (const sql::Row& row : writes) kinds << row.value("kind").toString();
        // One insert and then two updates, in that order.
        QCOMPARE(kinds, (QStringList{"insert", "update", "update"}));
    }

    // --- names and ids ----------------------------------------------------------------------

    void nameLandsInTheDownloadsFolder_data() {
        // Names keep only their last path component. A name that leaves nothing (".", "..", empty,
        // only dots and blanks, only format characters) becomes "download_" followed by the fixed
        // clock's milliseconds. Leading and trailing dots and blanks are dropped, runs of blanks
        // become one space, format characters are removed, control characters become "_", and the
        // result is cut to 255 UTF-8 bytes with the extension kept.
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("expected");
        // Must be the instant the test function sets on Clock, so that the fallback name matches.
        const QDateTime now(QDate(2024, 1, 2), QTime(3, 4, 5, 678));
        const QString fallback =
            QStringLiteral("download_") + QString::number(now.toMSecsSinceEpoch());
        QTest::newRow("plain") << "report.pdf"
                               << "report.pdf";
        QTest::newRow("folder part") << "sub/dir/report.pdf"
                                     << "report.pdf";
        QTest::newRow("absolute path") << "/etc/passwd"
                                       << "passwd";
        QTest::newRow("backslashes") << "..\\..\\evil.txt"
                                     << "evil.txt";
        QTest::newRow("climbing") << "../../../evil.txt"
                                  << "evil.txt";
        QTest::newRow("dot dot") << ".." << fallback;
        QTest::newRow("dot") << "." << fallback;
        QTest::newRow("empty") << "" << fallback;
        QTest::newRow("trailing slash") << "../" << fallback;
        QTest::newRow("folder then dot dot") << "a/.." << fallback;
        // A leading dot would hide the file and may name a shell's start-up file.
        QTest::newRow("hidden file") << ".bashrc"
                                     << "bashrc";
        QTest::newRow("dots and blanks first") << " . ..profile"
                                               << "profile";
        QTest::newRow("only dots and blanks") << ". . ." << fallback;
        // Some file systems drop them, and what they leave behind reads otherwise.
        QTest::newRow("trailing dots and blanks") << "setup.exe. . .  "
                                                  << "setup.exe";
        // A run of blanks pushes the real extension out of sight: "photo.jpg" shows.
        QTest::newRow("blanks before the real extension")
            << "photo.jpg" + QString(50, u' ') + ".desktop"
            << "photo.jpg .desktop";
        QTest::newRow("wide blanks")
            << QStringLiteral("photo.jpg\u3000\u2003\u00A0.desktop") << "photo.jpg .desktop";
        QTest::newRow("tab and line feed between words") << "a\t\nb.txt"
                                                         << "a b.txt";
        // Format characters: a right-to-left override makes "invoice\u202Efdp.sh" read
        // "invoicehs.pdf"; isolates, marks and zero-width characters hide in a name as well.
        QTest::newRow("right-to-left override")
            << QStringLiteral("invoice\u202Efdp.sh") << "invoicefdp.sh";
        QTest::newRow("isolates and marks")
            << QStringLiteral("\u2067report\u2069\u200F\u200E.pdf") << "report.pdf";
        QTest::newRow("zero-width and byte-order marks")
            << QStringLiteral("\uFEFFre\u200Bpo\u200Drt\u00AD.pdf") << "report.pdf";
        QTest::newRow("format character of the astral planes")
            << QStringLiteral("tag\U000E0041ged.txt") << "tagged.txt";
        QTest::newRow("format characters only") << QStringLiteral("\u202E\u200B") << fallback;
        // The literals are split so that a hex escape such as "\x01" does not take the letter
        // after it into its value.
        QTest::newRow("control characters") << "a\x01"
                                               "b\x1b"
                                               "c\x7f.txt"
                                            << "a_b_c_.txt";
        // 255 bytes at most, the extension kept, never half a character.
        QTest::newRow("long name") << QString(300, u'a') + ".pdf" << QString(251, u'a') + ".pdf";
        QTest::newRow("long name of two-byte letters")
            << QString(200, QChar(0xE9)) + ".txt" << QString(125, QChar(0xE9)) + ".txt";
        QTest::newRow("long name of emoji")
            << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(70) + ".txt"
            << QString::fromUtf8("\xF0\x9F\x98\x80").repeated(62) + ".txt";
    }
    void nameLandsInTheDownloadsFolder() {
        QFETCH(QString, suggested);
        QFETCH(QString, expected);
        // A fixed clock makes the fallback name predictable.
        Clock::setNow(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678)));
        server_.route("/named", StreamedBody{.size = 10});
        DownloadManager& manager = readyManager();
        const DownloadItem started = start(manager, "/named", suggested);
        QCOMPARE(started.filename, expected);
        QCOMPARE(started.savePath, downloadsFolder() + u'/' + expected);
        QVERIFY(waitForFinal(manager, started.id));
        QCOMPARE(manager.download(started.id)->status, DownloadStatus::completed);
        QVERIFY(StreamingHttpServer::fileMatches(downloadsFolder() + u'/' + expected, 10));
        // Nothing beside or above the folder.
        QCOMPARE(QDir(root_->path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
        QVERIFY(!QFileInfo::exists(root_->path() + "/evil.txt"));
    }

    void existingFilesAreNeverOverwritten_data() {
        // The number goes before the extension, and the first free one is used. A folder of that
        // name counts as taken, and a leading dot is dropped before the clash is looked for. When
        // the numbered name would pass 255 bytes the stem shrinks: 247 + " (1)" (4) + ".pdf" (4) =
        // 255.
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("expected");
        QTest::newRow("same name") << QStringList{"report.pdf"} << "report.pdf"
                                   << "report (1).pdf";
        QTest::newRow("first free number")
            << QStringList{"report.pdf", "report (1).pdf"} << "report.pdf"
            << "report (2).pdf";
        QTest::newRow("folder part, same name") << QStringList{"report.pdf"} << "x/report.pdf"
                                                << "report (1).pdf";
        QTest::newRow("no extension") << QStringList{"README"} << "README"
                                      << "README (1)";
        QTest::newRow("hidden file, shown") << QStringList{"profile"} << ".profile"
                                            << "profile (1)";
        QTest::newRow("folder of that name") << QStringList{"data/"} << "data"
                                             << "data (1)";
        QTest::newRow("number past the length limit")
            << QStringList{QString(251, u'a') + ".pdf"} << QString(251, u'a') + ".pdf"
            << QString(247, u'a') + " (1).pdf";
    }
    void existingFilesAreNeverOverwritten() {
        QFETCH(QStringList, existing);
        QFETCH(QString, suggested);
        QFETCH(QString, expected);
        QDir().mkpath(downloadsFolder());
        for (const QString& name : existing) {
            // A trailing slash marks a folder to create rather than a file.
            if (name.endsWith(u'/')) {
                QDir().mkpath(downloadsFolder() + u'/' + name);
                continue;
            }
            QFile file(downloadsFolder() + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("mine");
        }
        server_.route("/clash", StreamedBody{.size = 100});
        DownloadManager& manager = readyManager();
        const DownloadItem started = start(manager, "/clash", suggested);
        QCOMPARE(started.filename, expected);
        QCOMPARE(started.savePath, downloadsFolder() + u'/' + expected);
        QVERIFY(waitForFinal(manager, started.id));
        QCOMPARE(manager.download(started.id)->status, DownloadStatus::completed);
        QVERIFY(StreamingHttpServer::fileMatches(started.savePath, 100));
        QCOMPARE(tableRow(started.id).value("filename").toString(), expected);
        // Every file that was already there still holds "mine".
        for (const QString& name : existing) {
            if (name.endsWith(u'/')) continue;
            QFile file(downloadsFolder() + u'/' + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("mine"));
        }
    }

    void concurrentDownloadsOfOneNameKeepApart() {
        // Neither file exists yet when the second starts: the first one's name is taken all
        // the same, and both arrive whole.
        server_.route("/twin", StreamedBody{.size = 300 * KB, .pauseAt = 0});
        DownloadManager& manager = readyManager();
        // The server pauses before the first byte, so neither file exists when the second download
        // starts, and it still gets "twin (1).bin".
        const DownloadItem first = start(manager, "/twin", "twin.bin");
        const DownloadItem second = start(manager, "/twin", "twin.bin");
        QCOMPARE(first.filename, QStringLiteral("twin.bin"));
        QCOMPARE(second.filename, QStringLiteral("twin (1).bin"));
        // Both transfers are held at the pause before they are resumed together.
        QVERIFY(zoda::test::waitUntil([&] { return server_.pausedCount() == 2; }));
        server_.resume();
        QVERIFY(waitForFinal(manager, first.id));
        QVERIFY(waitForFinal(manager, second.id));
        QVERIFY(StreamingHttpServer::fileMatches(first.savePath, 300 * KB));
        QVERIFY(StreamingHttpServer::fileMatches(second.savePath, 300 * KB));
    }

    void sameMillisecondKeepsDistinctIds() {
        // Three downloads start within one millisecond of the fixed clock; the first takes that
        // millisecond as its id, and the others must get different ids.
        Clock::setNow(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678)));
        const QString ms = QString::number(Clock::nowMs());
        server_.route("/same", StreamedBody{.size = 10});
        DownloadManager& manager = readyManager();
        const DownloadItem a = start(manager, "/same", "a.bin");
        const DownloadItem b = start(manager, "/same", "b.bin");
        const DownloadItem c = start(manager, "/same", "c.bin");
        QCOMPARE(a.id, ms);
        QVERIFY(a.id != b.id && b.id != c.id && a.id != c.id);
        for (const DownloadItem& item : {a, b, c}) QVERIFY(waitForFinal(manager, item.id));
        // Three separate rows: none overwrote another.
        QCOMPARE(tableRows().size(), 3);
        for (const DownloadItem& item : {a, b, c}) {
            QCOMPARE(tableRow(item.id).value("filename").toString(), item.filename);
        }
    }

    // --- refusals ---------------------------------------------------------------------------

    void refusedWithoutPermission_data() {
        // For -1 the channel is removed, so the FixedPermissions object is built but never
        // published.
        QTest::addColumn<int>("answer");  // -1: no permission channel at all
        QTest::newRow("denied") << int(plugins::PermissionStatus::denied);
        QTest::newRow("permanently denied") << int(plugins::PermissionStatus::permanentlyDenied);
        QTest::newRow("restricted") << int(plugins::PermissionStatus::restricted);
        QTest::newRow("no answer") << -1;
    }
    void refusedWithoutPermission() {
        QFETCH(int, answer);
        FixedPermissions fixed(answer < 0 ? plugins::PermissionStatus::denied
                                          : plugins::PermissionStatus(answer));
        if (answer < 0) {
            engine::ChannelRegistry::instance().remove(plugins::kPermissionsChannel);
        } else {
            engine::ChannelRegistry::instance().publish(plugins::kPermissionsChannel, &fixed);
        }
        server_.route("/refused", StreamedBody{.size = 10});
        DownloadManager& manager = readyManager();
        zoda::test::StderrCapture log;
        RUN(manager.startDownload(server_.url("/refused").toString(), "r.bin", "anonymous"));
        QVERIFY(manager.downloads().isEmpty());
        QVERIFY(tableRows().isEmpty());
        QVERIFY(log.contains(QStringLiteral("[DownloadManager] Storage permission denied")));
        // The server receives no request: the refusal comes before any fetch.
        QCOMPARE(server_.requestCount("/refused"), 0);
        // Puts the real plugin back for later tests; init also does this in case the test stopped
        // earlier.
        engine::ChannelRegistry::instance().publish(plugins::kPermissionsChannel, permissions_);
    }

    void refusedWithoutDownloadsFolder() {
        // The folder cannot exist: a file stands where it would be.
        QFile blocker(root_->path() + "/blocker");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_DOWNLOAD_DIR", (root_->path() + "/blocker/Downloads").toUtf8());
        DownloadManager& manager = readyManager();
        zoda::test::StderrCapture log;
        RUN(manager.startDownload(server_.url("/x").toString(), "x.bin", "anonymous"));
        QVERIFY(manager.downloads().isEmpty());
        QVERIFY(
            log.contains(QStringLiteral("[DownloadManager] Could not access downloads directory")));
    }

    // --- the stored records -----------------------------------------------------------------

    void interruptedDownloadsAreMarkedFailed() {
        // Stored statuses 0 (pending), 1 (downloading), 2 (completed) and 4 (cancelled), as left
        // by an earlier run.
        prepareDatabase(2, {kVersion2Table,
                            "INSERT INTO downloads VALUES ('1', 'http://a/1', 'p.bin', '/d/p.bin', "
                            "'anonymous', 0.0, 0, 0, 0, '2024-01-01T10:00:00.000', NULL)",
                            "INSERT INTO downloads VALUES ('2', 'http://a/2', 'd.bin', '/d/d.bin', "
                            "'uid', 0.5, 1000, 500, 1, '2024-01-01T10:00:00.000', NULL)",
                            "INSERT INTO downloads VALUES ('3', 'http://a/3', 'c.bin', '/d/c.bin', "
                            "'uid', 1.0, 10, 10, 2, '2024-01-01T10:00:00.000', "
                            "'2024-01-01T10:00:01.000')",
                            "INSERT INTO downloads VALUES ('4', 'http://a/4', 'x.bin', '/d/x.bin', "
                            "'uid', 0.1, 10, 1, 4, '2024-01-01T10:00:00.000', NULL)"});
        DownloadManager& manager = newManager();
        QSignalSpy changes(&manager, &ChangeNotifier::changed);
        QCoro::waitFor(manager.whenReady());
        QVERIFY(manager.isConnected());
        // The whole load brings exactly one change notification.
        QCOMPARE(changes.count(), 1);

        const QList<DownloadItem> all = manager.downloads();
        QCOMPARE(all.size(), 4);
        // Pending and downloading records from the earlier run become failed; completed and
        // cancelled ones stay as they were.
        QCOMPARE(all[0].status, DownloadStatus::failed);
        QCOMPARE(all[1].status, DownloadStatus::failed);
        QCOMPARE(all[1].downloadedBytes, 500);  // the counts of its last write
        QCOMPARE(all[2].status, DownloadStatus::completed);
        QCOMPARE(all[3].status, DownloadStatus::cancelled);
        const sql::Rows rows = tableRows();
        QCOMPARE(rows[0].value("status").toInt(), int(DownloadStatus::failed));
        QCOMPARE(rows[1].value("status").toInt(), int(DownloadStatus::failed));
        QCOMPARE(rows[1].value("downloadedBytes").toLongLong(), 500);
        QCOMPARE(rows[2].value("status").toInt(), int(DownloadStatus::completed));
        QCOMPARE(rows[3].value("status").toInt(), int(DownloadStatus::cancelled));
        // Three records belong to "uid" and one to the guest.
        QCOMPARE(manager.getDownloadsForUser("uid").size(), 3);
        QCOMPARE(manager.getDownloadsForUser("anonymous").size(), 1);
    }

    void versionOneFileIsUpgraded() {
        // The version 1 table has no userId column.
        prepareDatabase(1, {"CREATE TABLE downloads (id TEXT PRIMARY KEY, url TEXT, filename TEXT, "
                            "savePath TEXT, progress REAL, totalBytes INTEGER, downloadedBytes "
                            "INTEGER, status INTEGER, startTime TEXT, completeTime TEXT)",
                            "INSERT INTO downloads VALUES ('10', 'http://a/10', 'old.bin', "
                            "'/d/old.bin', 1.0, 5, 5, 2, '2023-05-01T08:00:00.000', "
                            "'2023-05-01T08:00:02.000')",
                            "INSERT INTO downloads VALUES ('11', 'http://a/11', 'older.bin', "
                            "'/d/older.bin', 0.0, 0, 0, 3, '2023-05-01T08:00:00.000', NULL)"});
        DownloadManager& manager = readyManager();
        QVERIFY(manager.isConnected());
        // Rows that had no owner now read as the guest, both in memory and in the table, and the
        // file reports version 2.
        const QList<DownloadItem> guest = manager.getDownloadsForUser(QStringLiteral("anonymous"));
        QCOMPARE(guest.size(), 2);
        QCOMPARE(guest[0].filename, QStringLiteral("old.bin"));
        QCOMPARE(guest[0].status, DownloadStatus::completed);
        QCOMPARE(guest[0].completeTime, parseIsoLenient("2023-05-01T08:00:02.000"));
        QCOMPARE(guest[1].status, DownloadStatus::failed);
        for (const sql::Row& row : tableRows())
            QCOMPARE(row.value("userId").toString(), QStringLiteral("anonymous"));
        auto open = sql::openDatabase(databasePath());
        std::shared_ptr<sql::Database> db = QCoro::waitFor(std::move(open));
        QCOMPARE(awaitValue(db->getVersion()), 2);

        // New records of this run are stored with their owner.
        server_.route("/after-upgrade", StreamedBody{.size = 10});
        const DownloadItem started = start(manager, "/after-upgrade", "new.bin", "uid-7");
        QVERIFY(waitForFinal(manager, started.id));
        QCOMPARE(tableRow(started.id).value("userId").toString(), QStringLiteral("uid-7"));
    }

    void downloadStartedBeforeLoadingKeepsItsPlace() {
        // The stored record has the id the new download would get, too.
        Clock::setNow(QDateTime::fromMSecsSinceEpoch(1700000000000));
        prepareDatabase(
            2, {kVersion2Table,
                "INSERT INTO downloads VALUES ('1700000000000', 'http://a/s', 's.bin', "
                "'/d/s.bin', 'anonymous', 1.0, 3, 3, 2, '2023-11-14T22:13:20.000', "
                "'2023-11-14T22:13:21.000')",
                "INSERT INTO downloads VALUES ('5', 'http://a/r', 'r.bin', "
                "'/d/r.bin', 'anonymous', 0.5, 4, 2, 1, '2023-11-14T22:13:20.000', NULL)"});
        server_.route("/early", StreamedBody{.size = 50 * KB});
        DownloadManager& manager = newManager();
        // Loading has not finished yet; startDownload waits for it, as isReady afterwards shows.
        QVERIFY(!manager.isReady());
        const std::exception_ptr error =
            run(manager.startDownload(server_.url("/early").toString(), "early.bin", "anonymous"));
        QVERIFY(!error);
        QVERIFY(manager.isReady());

        // Loaded records come first and the new download last; the record stored as downloading
        // was turned into failed.
        const QList<DownloadItem> all = manager.downloads();
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0].filename, QStringLiteral("s.bin"));
        QCOMPARE(all[1].status, DownloadStatus::failed);
        QCOMPARE(all[2].filename, QStringLiteral("early.bin"));
        QVERIFY(all[2].id != all[0].id);
        QVERIFY(waitForFinal(manager, all[2].id));
        QCOMPARE(manager.download(all[2].id)->status, DownloadStatus::completed);
        QCOMPARE(manager.download(all[0].id)->filename, QStringLiteral("s.bin"));

        const sql::Rows rows = tableRows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(tableRow(all[0].id).value("filename").toString(), QStringLiteral("s.bin"));
        QCOMPARE(tableRow(all[2].id).value("status").toInt(), int(DownloadStatus::completed));
    }

    void removedAsLoadingEndsStaysRemoved() {
        // The row of a download started while loading waits for the loading to end; a remove
        // that comes right then is issued before that row and must still win.
        prepareDatabase(2, {kVersion2Table});
        // The loading waits behind a transaction of the same file until it is released.
        HeldStore store;
        // The manager's loading waits behind the held transaction.
        DownloadManager& manager = newManager();
        QVERIFY(!manager.isReady());
        QString removedId;
        std::optional<QCoro::Task<>> removal;
        // At the moment loading ends, the first record, the download started during loading, is
        // removed.
        const QMetaObject::Connection onReady =
            connect(&manager, &DownloadManager::ready, this, [&] {
                removedId = manager.downloads().value(0).id;
                removal.emplace(manager.removeDownload(removedId));
            });
        server_.route("/gone", StreamedBody{.size = 10});
        QCoro::Task<std::optional<QString>> started =
            manager.startDownload(server_.url("/gone").toString(), "gone.bin", "anonymous");
        // The new record shows in memory before loading ends.
        QCOMPARE(manager.downloads().size(), 1);
        RUN(store.release());
        RUN(std::move(started));
        disconnect(onReady);
        QVERIFY(removal);
        RUN(std::move(*removal));

        QVERIFY(!removedId.isEmpty());
        QVERIFY(!manager.download(removedId));
        // Neither memory nor the table keeps the record, although its row was written after the
        // removal had been issued.
        QVERIFY(tableRow(removedId).isEmpty());
    }

    void workGoesOnWithoutDatabase() {
        // A folder where the file should be: the opening fails, the manager works in memory.
        QDir().mkpath(databasePath());
        zoda::test::StderrCapture log;
        server_.route("/memory", StreamedBody{.size = 10});
        DownloadManager& manager = readyManager();
        QVERIFY(!manager.isConnected());
        QVERIFY(log.contains(QStringLiteral("🔴 Unhandled Error: ")));
        const DownloadItem started = start(manager, "/memory", "memory.bin");
        QVERIFY(waitForFinal(manager, started.id));
        QCOMPARE(manager.download(started.id)->status, DownloadStatus::completed);
        // Removing still works, on the records in memory.
        RUN(manager.removeDownload(started.id));
        QVERIFY(manager.downloads().isEmpty());
    }

    // --- removing and clearing --------------------------------------------------------------

    void removeKeepsTheFile() {
        server_.route("/remove", StreamedBody{.size = 10});
        DownloadManager& manager = readyManager();
        const DownloadItem started = start(manager, "/remove", "remove.bin");
        QVERIFY(waitForFinal(manager, started.id));
        QSignalSpy changes(&manager, &ChangeNotifier::changed);
        RUN(manager.removeDownload(started.id));
        // A single notification; the row is gone while the downloaded file stays.
        QCOMPARE(changes.count(), 1);
        QVERIFY(!manager.download(started.id));
        QVERIFY(tableRows().isEmpty());
        QVERIFY(QFileInfo::exists(started.savePath));
    }

    void clearCompletedOfEveryUser() {
        server_.route("/done", StreamedBody{.size = 10});
        // Cut at 10 of 100 bytes, so this download fails.
        server_.route("/broken", StreamedBody{.size = 100, .cutAt = 10});
        DownloadManager& manager = readyManager();
        const DownloadItem a = start(manager, "/done", "a.bin", "alice");
        const DownloadItem b = start(manager, "/done", "b.bin", "bob");
        const DownloadItem c = start(manager, "/broken", "c.bin", "bob");
        for (const DownloadItem& item : {a, b, c}) QVERIFY(waitForFinal(manager, item.id));
        QCOMPARE(manager.download(c.id)->status, DownloadStatus::failed);

        QSignalSpy changes(&manager, &ChangeNotifier::changed);
        // Clears completed records of both users: the two completed ones go, the failed one stays,
        // and their files stay on disk.
        RUN(manager.clearCompleted());
        QCOMPARE(changes.count(), 1);
        QVERIFY(manager.getDownloadsForUser("alice").isEmpty());
        const QList<DownloadItem> bob = manager.getDownloadsForUser("bob");
        QCOMPARE(bob.size(), 1);
        QCOMPARE(bob[0].id, c.id);
        const sql::Rows rows = tableRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value("id").toString(), c.id);
        QVERIFY(QFileInfo::exists(a.savePath));
        QVERIFY(QFileInfo::exists(b.savePath));
    }
};

ZODA_TEST_MAIN(TestDownloadManager)
#include "tst_download_manager.moc"
