// Times the main store's history operations on a real file in a temporary folder:
// addHistory one row at a time, and getAllHistory(200) and getGroupedHistory over 100,000 rows
// of 5,000 URLs (medians with min-max over repeated calls).
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/models/history_model.h"
#include "app/models/iso_time.h"
#include "app/services/auth_service.h"
#include "app/services/database_service.h"
#include "app/services/firestore_sync_service.h"
#include "app/services/history_manager.h"

using namespace zoda;

namespace {

// Ten thousand single adds cycle through the same 5,000 URLs, so the second half of them hits URLs
// that are already stored.
constexpr int kSingleAdds = 10000;
// With kUrls this gives each URL 20 rows.
constexpr int kRows = 100000;
constexpr int kUrls = 5000;
// An odd count makes ms[size/2] the true middle: index 5 of 11 sorted samples.
constexpr int kRepeats = 11;

// Takes the samples by value, so sorting leaves the caller's vector untouched; median, min and max
// are read from the sorted copy.
void printStats(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.2f ms (min %.2f, max %.2f, n=%zu)\n", what, ms[ms.size() / 2],
                ms.front(), ms.back(), ms.size());
}

// Inserts kRows history rows for userId in one transaction, bypassing addHistory so the fill cost
// is not per-call.
QCoro::Task<> fill(sql::Database& db, const QString& userId) {
    // userId is captured by value; the lambda lives in fill's frame until the awaited transaction
    // finishes.
    auto insertAll = [userId](sql::DatabaseExecutor& txn) -> QCoro::Task<> {
        // Rows are one second apart from 30 days ago, so the 100,000 rows span about 28 hours and
        // each has a distinct visitedAt.
        const QDateTime start = QDateTime::currentDateTime().addDays(-30);
        for (int i = 0; i < kRows; ++i) {
            HistoryModel visit{.url = QStringLiteral("https://site%1.example/page").arg(i % kUrls),
                               .title = QStringLiteral("Page %1").arg(i % kUrls),
                               .workspaceId = QStringLiteral("default"),
                               .visitedAt = start.addSecs(i)};
            QVariantMap row = visit.toJson();
            // Tags the row with the user so the store's per-user queries for "bench" find it.
            row.insert(QStringLiteral("user_id"), userId);
            co_await txn.insert(QStringLiteral("history"), row);
        }
    };
    co_await db.transaction(insertAll);
}

QCoro::Task<int> run() {
    // Each store below lives in an inner block and is destroyed before the temporary folder is
    // removed.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        co_return 1;
    }

    {
        DatabaseService store(dir.filePath(QStringLiteral("adds.db")));
        // Opening the database happens before the timer starts, so setup is not counted in the
        // per-add figure.
        co_await store.database();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kSingleAdds; ++i) {
            HistoryModel visit{.url = QStringLiteral("https://site%1.example/").arg(i % kUrls),
                               .title = QStringLiteral("Page"),
                               .workspaceId = QStringLiteral("default")};
            co_await store.addHistory(visit, QStringLiteral("bench"));
        }
        // nsecsElapsed / 1e6 converts nanoseconds to milliseconds; for example, 25,000,000 ns over
        // 10,000 adds prints 25 ms total and 0.003 ms each.
        const double ms = timer.nsecsElapsed() / 1e6;
        std::printf("addHistory x%d: %.0f ms total, %.3f ms each\n", kSingleAdds, ms,
                    ms / kSingleAdds);
    }

    {
        // The layer's own cost: one trip to the worker and back per statement.
        DatabaseService store(dir.filePath(QStringLiteral("trips.db")));
        auto db = co_await store.database();
        QElapsedTimer timer;
        timer.start();
        // A query that touches no table, so what remains is the round trip through the database
        // layer.
        for (int i = 0; i < kSingleAdds; ++i) co_await db->rawQuery(QStringLiteral("SELECT 1"));
        const double ms = timer.nsecsElapsed() / 1e6;
        std::printf("rawQuery(\"SELECT 1\") x%d: %.0f ms total, %.1f us each\n", kSingleAdds, ms,
                    ms * 1000 / kSingleAdds);
    }

    {
        DatabaseService store(dir.filePath(QStringLiteral("history.db")));
        auto db = co_await store.database();
        QElapsedTimer timer;
        timer.start();
        co_await fill(*db, QStringLiteral("bench"));
        std::printf("fill %d rows (%d URLs) in one transaction: %.0f ms\n", kRows, kUrls,
                    timer.nsecsElapsed() / 1e6);

        std::vector<double> all;
        QList<HistoryModel> latest;
        for (int i = 0; i < kRepeats; ++i) {
            timer.restart();
            // The last result is kept only to print its row count, which is at most 200.
            latest = co_await store.getAllHistory(200, QStringLiteral("bench"));
            all.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("getAllHistory(200) over %d rows: %lld rows\n", kRows,
                    static_cast<long long>(latest.size()));
        printStats("getAllHistory(200)", all);

        // HistoryManager needs a sync service; only the time of getGroupedHistory is used, and the
        // groups are dropped.
        FirestoreSyncService sync(AuthService::instance(), store);
        HistoryManager history(store, sync);
        std::vector<double> grouped;
        for (int i = 0; i < kRepeats; ++i) {
            timer.restart();
            const GroupedHistory groups =
                co_await history.getGroupedHistory(QStringLiteral("bench"));
            grouped.push_back(timer.nsecsElapsed() / 1e6);
        }
        printStats("getGroupedHistory", grouped);

        // The plan of the history query, as the store runs it.
        QVariantList bound;
        // The same user and limit as the getAllHistory(200) calls above, bound in order.
        bound << QStringLiteral("bench") << 200;
        const sql::Rows plan = co_await db->rawQuery(
            QStringLiteral("EXPLAIN QUERY PLAN ") + DatabaseService::latestVisitsQuery(), bound);
        for (const auto& row : plan)
            std::printf("  plan: %s\n", qPrintable(row.value(QStringLiteral("detail")).toString()));

        // One visit on a store that already holds the history.
        std::vector<double> adds;
        for (int i = 0; i < 200; ++i) {
            // The new%1 hosts never match the site%1 URLs already stored, so every one of these
            // adds is a fresh URL among 100,000 existing rows.
            HistoryModel visit{.url = QStringLiteral("https://new%1.example/").arg(i),
                               .title = QStringLiteral("Page"),
                               .workspaceId = QStringLiteral("default")};
            timer.restart();
            co_await store.addHistory(visit, QStringLiteral("bench"));
            adds.push_back(timer.nsecsElapsed() / 1e6);
        }
        printStats("addHistory over 100,000 rows", adds);
    }
    co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // waitFor runs the event loop until run() completes and returns its value as the exit code: 1
    // if no temporary folder could be made, else 0.
    return QCoro::waitFor(run());
}
