// Kills a process that writes visits into the main store with SIGKILL, again and again on the same
// file, and checks the file after each kill: PRAGMA integrity_check says "ok" and every visit the
// writer saw committed is there. Prints the tally and the time of one committed visit.
//   bench_store_crash [kills]        (50 by default)
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "app/models/history_model.h"
#include "app/services/database_service.h"

using namespace zoda;

namespace {

// The writer: one visit after another, each id printed once its commit has returned.
QCoro::Task<int> write(QString path) {
    DatabaseService store(path);
    co_await store.database();
    std::printf("ready\n");
    std::fflush(stdout);
    for (qint64 n = 0;; ++n) {
        HistoryModel visit{.url = QStringLiteral("https://site%1.example/").arg(n % 500),
                           .title = QStringLiteral("Page %1").arg(n),
                           .workspaceId = QStringLiteral("default")};
        const qint64 id = co_await store.addHistory(visit, QStringLiteral("crash"));
        std::printf("%lld\n", static_cast<long long>(id));
        std::fflush(stdout);
    }
}

struct Check {
    bool intact = false;
    QString integrity;
    int lost = 0;
    qint64 rows = 0;
};

// Reads the file as another program would, with plain SQLite.
Check check(const QString& path, const QSet<qint64>& committed) {
    Check result;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        result.integrity = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return result;
    }
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        result.integrity +=
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    result.intact = result.integrity == QStringLiteral("ok");

    QSet<qint64> present;
    sqlite3_prepare_v2(db, "SELECT id FROM history", -1, &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) present.insert(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    result.rows = present.size();
    for (qint64 id : committed) result.lost += !present.contains(id);
    return result;
}

int run(int kills) {
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QString path = dir.filePath(QStringLiteral("zoda_browser.db"));
    QSet<qint64> committed;
    int intact = 0;
    int lost = 0;
    qint64 lines = 0;
    QElapsedTimer writing;
    double writingMs = 0;
    for (int i = 0; i < kills; ++i) {
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), path});
        QByteArray out;
        while (!out.contains("ready\n") && writer.waitForReadyRead(10000)) out += writer.readAll();
        if (!out.contains("ready\n")) {
            std::fprintf(stderr, "writer %d did not start\n", i);
            return 2;
        }
        writing.restart();
        // Somewhere between a few and a few hundred commits in.
        QThread::msleep(QRandomGenerator::global()->bounded(20, 300));
        writer.kill();  // SIGKILL
        writer.waitForFinished(10000);
        writingMs += writing.nsecsElapsed() / 1e6;
        out += writer.readAll();
        const QList<QByteArray> parts = out.split('\n');
        // The last part may be a line cut short by the kill; only whole lines count.
        for (int p = 0; p + 1 < parts.size(); ++p) {
            bool number = false;
            const qint64 id = parts[p].toLongLong(&number);
            if (number) {
                committed.insert(id);
                ++lines;
            }
        }
        const Check c = check(path, committed);
        intact += c.intact;
        lost += c.lost;
        if (!c.intact || c.lost)
            std::printf("kill %d: integrity_check %s, %d committed rows lost\n", i + 1,
                        qPrintable(c.integrity), c.lost);
    }
    const Check last = check(path, committed);
    std::printf(
        "kill -9 during writes: %d kills, integrity_check ok after %d, committed rows "
        "lost %d, %lld rows in the file (%lld reported committed)\n",
        kills, intact, lost, static_cast<long long>(last.rows),
        static_cast<long long>(committed.size()));
    if (lines > 0)
        std::printf("addHistory while writing: %.3f ms a committed visit\n", writingMs / lines);
    return intact == kills && lost == 0 ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 3 && arguments[1] == QStringLiteral("--writer"))
        return QCoro::waitFor(write(arguments[2]));
    const int kills = arguments.size() > 1 ? arguments[1].toInt() : 50;
    return run(kills > 0 ? kills : 50);
}
