// Times the main store's history operations on a real file in a temporary folder:
// addHistory one row at a time, and getAllHistory(200) over 100,000 rows of 5,000 URLs.
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "app/models/history_model.h"
#include "app/models/iso_time.h"
#include "app/services/database_service.h"

using namespace zoda;

namespace {

constexpr int kSingleAdds = 10000;
constexpr int kRows = 100000;
constexpr int kUrls = 5000;

QCoro::Task<> fill(sql::Database& db, const QString& userId) {
    auto insertAll = [userId](sql::DatabaseExecutor& txn) -> QCoro::Task<> {
        const QDateTime start = QDateTime::currentDateTime().addDays(-30);
        for (int i = 0; i < kRows; ++i) {
            HistoryModel visit{.url = QStringLiteral("https://site%1.example/page").arg(i % kUrls),
                               .title = QStringLiteral("Page %1").arg(i % kUrls),
                               .workspaceId = QStringLiteral("default"),
                               .visitedAt = start.addSecs(i)};
            QVariantMap row = visit.toJson();
            row.insert(QStringLiteral("user_id"), userId);
            co_await txn.insert(QStringLiteral("history"), row);
        }
    };
    co_await db.transaction(insertAll);
}

QCoro::Task<int> run() {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        co_return 1;
    }

    {
        DatabaseService store(dir.filePath(QStringLiteral("adds.db")));
        co_await store.database();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kSingleAdds; ++i) {
            HistoryModel visit{.url = QStringLiteral("https://site%1.example/").arg(i % kUrls),
                               .title = QStringLiteral("Page"),
                               .workspaceId = QStringLiteral("default")};
            co_await store.addHistory(visit, QStringLiteral("bench"));
        }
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

        // First call, then the mean of a few more (the file is in the page cache by then).
        timer.restart();
        QList<HistoryModel> latest = co_await store.getAllHistory(200, QStringLiteral("bench"));
        const double first = timer.nsecsElapsed() / 1e6;
        constexpr int kRepeats = 5;
        timer.restart();
        for (int i = 0; i < kRepeats; ++i)
            latest = co_await store.getAllHistory(200, QStringLiteral("bench"));
        const double mean = timer.nsecsElapsed() / 1e6 / kRepeats;
        std::printf(
            "getAllHistory(200) over %d rows: first %.1f ms, then %.1f ms mean (%lld rows)\n",
            kRows, first, mean, static_cast<long long>(latest.size()));
    }
    co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return QCoro::waitFor(run());
}
