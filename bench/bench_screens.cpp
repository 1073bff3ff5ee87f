// Opening the time-travel history screen over 100,000 history rows of 5,000 URLs, each URL
// with a screenshot on disk, and the dashboard over a full speed-dial table. For each: the
// time from the push to the first frame that shows the grid, then (history) until the
// thumbnails in view are decoded and until the last one is decoded after scrolling to the end.
// Run it on a display (Xvfb) or offscreen; each figure is the median of a few opens.
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QtConcurrent>
#include <algorithm>
#include <cstdio>

#include "app/models/history_model.h"
#include "app/screens/dashboard_screen.h"
#include "app/screens/time_travel_history_screen.h"
#include "app/widgets/tap_card.h"
#include "app/widgets/thumbnail_image.h"
#include "tests/support/await.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_navigator.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;

namespace {

// 100,000 rows cycle through 5,000 URLs (row i uses URL i % kUrls), so each URL is visited 20
// times and only 5,000 screenshot files are needed.
constexpr int kRows = 100000;
constexpr int kUrls = 5000;
constexpr int kSpeedDialRows = 5000;
// Each figure is the median of this many runs; with 5 values the median is the third after
// sorting.
constexpr int kOpens = 5;

// Notes the first paint of a watched widget.
class FirstPaint : public QObject {
public:
    // Stays -1 until the first Paint event arrives; later paints do not overwrite it. The clock
    // must be set before the watched widget can paint, since the filter reads it without checking.
    qint64 at = -1;
    QElapsedTimer* clock = nullptr;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && at < 0) at = clock->nsecsElapsed();
        // Passes the event on, so the widget still paints normally.
        return QObject::eventFilter(watched, event);
    }
};

// The same index-to-path mapping is used when writing the files and when filling the history rows,
// so every row's screenshotPath names a file that exists.
QString screenshotPath(const QString& folder, int i) {
    return QDir(folder).filePath(QStringLiteral("bench_%1.jpg").arg(i));
}

// blockingMap spreads the 5,000 encodes over the thread pool and returns only when all are
// written, so the history rows never point at files that do not exist yet.
void writeScreenshots(const QString& folder) {
    QDir().mkpath(folder);
    QList<int> indexes;
    for (int i = 0; i < kUrls; ++i) indexes << i;
    // A page-sized JPEG as the history manager stores it.
    QtConcurrent::blockingMap(indexes, [&folder](int i) {
        QImage image(1280, 800, QImage::Format_RGB32);
        // Hue steps of 37 degrees make neighbouring files differ: for example, i = 10 gives 370 %
        // 360 = 10.
        image.fill(QColor::fromHsv((i * 37) % 360, 120, 200));
        image.save(screenshotPath(folder, i), "JPEG", 70);
    });
}

// userId and folder are taken by value, so copies live in the coroutine frame across each
// co_await.
QCoro::Task<> fillHistory(sql::Database& db, QString userId, QString folder) {
    // All 100,000 inserts run in one transaction.
    co_await db.transaction([userId, folder](sql::DatabaseExecutor& txn) -> QCoro::Task<> {
        const QDateTime start = QDateTime::currentDateTime().addDays(-30);
        for (int i = 0; i < kRows; ++i) {
            const int url = i % kUrls;
            // visitedAt advances 25 s per row: 100,000 × 25 s = 2,500,000 s, about 28.9 days.
            // Every row therefore lies inside the 30 days before now.
            HistoryModel visit{.url = QStringLiteral("https://site%1.example/page").arg(url),
                               .title = QStringLiteral("Page %1").arg(url),
                               .screenshotPath = screenshotPath(folder, url),
                               .workspaceId = QStringLiteral("default"),
                               .visitedAt = start.addSecs(i * 25)};
            QVariantMap row = visit.toJson();
            // Sets user_id to the browser's current user, so the rows are the ones its history
            // queries return.
            row.insert(QStringLiteral("user_id"), userId);
            co_await txn.insert(QStringLiteral("history"), row);
        }
    });
}

// Built outside the coroutine: GCC 12 cannot hold a braced list across a co_await.
QVariantMap speedDialRow(const QString& userId, int i) {
    // visit_count spreads over 0 to 999: i = 1 gives 7919 % 1000 = 919, and i = 2 gives 15838 %
    // 1000 = 838.
    return {{QStringLiteral("user_id"), userId},
            {QStringLiteral("url"), QStringLiteral("https://site%1.example/").arg(i)},
            {QStringLiteral("title"), QStringLiteral("Site %1").arg(i)},
            {QStringLiteral("position"), i},
            {QStringLiteral("visit_count"), (i * 7919) % 1000}};
}

QCoro::Task<> fillSpeedDial(sql::Database& db, QString userId) {
    co_await db.transaction([userId](sql::DatabaseExecutor& txn) -> QCoro::Task<> {
        for (int i = 0; i < kSpeedDialRows; ++i) {
            co_await txn.insert(QStringLiteral("speed_dial"), speedDialRow(userId, i));
        }
    });
}

// Takes the element at size/2, so an even count gives the upper middle; an empty list gives 0.
double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

double ms(qint64 ns) {
    return ns / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    // Runs before QApplication and the browser scope are created, so both see the isolated
    // environment.
    test::isolateEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    test::ScopedBrowser scope;
    BrowserProvider* browser = scope.initialized();
    const QString userId = browser->_currentUserId();
    const QString folder = scope.history.screenshotsDirectory();

    // Covers writing the screenshots and both table fills, not the timed opens.
    QElapsedTimer setup;
    setup.start();
    writeScreenshots(folder);
    auto db = test::await(scope.database.database());
    test::await(fillHistory(*db, userId, folder));
    test::await(fillSpeedDial(*db, userId));
    std::printf(
        "setup: %d history rows of %d URLs, %d screenshots (1280x800 JPEG), %d speed-dial rows: "
        "%.0f ms\n",
        kRows, kUrls, kUrls, kSpeedDialRows, ms(setup.nsecsElapsed()));

    // The store's part alone: the grouped history the screen awaits.
    QList<double> queried;
    // Times the store's query alone, with no widgets involved. An empty result ends the run with
    // 1, because the history screen would have no sections to measure.
    for (int run = 0; run < kOpens; ++run) {
        QElapsedTimer clock;
        clock.start();
        const GroupedHistory grouped = test::await(browser->getGroupedHistory());
        queried << ms(clock.nsecsElapsed());
        if (grouped.isEmpty()) {
            std::printf("history: nothing grouped\n");
            return 1;
        }
    }
    std::printf("grouped history query (median of %d): %.1f ms\n", kOpens, median(queried));

    test::ShownNavigator shown(QSize(1280, 800));
    QList<double> loaded, firstFrame, inView, lastDecoded;
    for (int run = 0; run < kOpens; ++run) {
        QElapsedTimer clock;
        FirstPaint paint;
        paint.clock = &clock;
        // The clock starts before the push, so every figure includes building the screen and
        // loading its rows.
        clock.start();
        auto* screen = shown.push<TimeTravelHistoryScreen>(QStringLiteral("/history"));
        // The result of the wait is not checked; after 60 s the run goes on whether or not loading
        // ended.
        test::waitUntil([&] { return !screen->isLoading(); }, 60000);
        loaded << ms(clock.nsecsElapsed());
        const QString first = screen->sectionKeys().value(0);
        QList<TapCard*> cards;
        for (const QString& key : screen->sectionKeys()) cards += screen->cards(key);
        // The filter goes on the first card only after loading, so paint.at is the first paint
        // seen after that point. It is still measured from the push.
        cards.first()->installEventFilter(&paint);
        test::waitUntil([&] { return paint.at >= 0; }, 60000);
        firstFrame << ms(paint.at);
        // Cards with an empty visible region are off screen and skipped; only the thumbnails
        // actually in view must reach the shown state.
        auto decodedInView = [&] {
            for (TapCard* card : cards) {
                if (card->visibleRegion().isEmpty()) continue;
                auto* image = card->findChild<ThumbnailImage*>();
                if (image->state() != ThumbnailImage::State::shown) return false;
            }
            return true;
        };
        test::waitUntil(decodedInView, 60000);
        inView << ms(clock.nsecsElapsed());
        // Counts every thumbnail that has left the waiting state, including those not yet shown.
        int decodedBeforeScroll = 0;
        for (TapCard* card : cards)
            if (card->findChild<ThumbnailImage*>()->state() != ThumbnailImage::State::waiting)
                ++decodedBeforeScroll;
        // A separate clock, so the scroll figure starts at the scroll rather than at the push.
        QElapsedTimer scrolled;
        scrolled.start();
        auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("list"));
        // Setting the scroll bar to its maximum brings the last card into view, which is what lets
        // its thumbnail be decoded.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        auto* last = cards.last()->findChild<ThumbnailImage*>();
        test::waitUntil([&] { return last->state() == ThumbnailImage::State::shown; }, 60000);
        lastDecoded << ms(scrolled.nsecsElapsed());
        if (run == 0)
            std::printf(
                "history: %lld cards in %lld sections (first \"%s\"); %d thumbnails decoded before "
                "scrolling\n",
                static_cast<long long>(cards.size()),
                static_cast<long long>(screen->sectionKeys().size()), qPrintable(first),
                decodedBeforeScroll);
        // Sending the posted DeferredDelete events now destroys objects scheduled with deleteLater
        // before the next open starts its clock.
        shown.navigator->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf(
        "history open (median of %d): rows loaded %.1f ms, first frame with the grid %.1f ms, "
        "thumbnails in view decoded %.1f ms, last thumbnail after scrolling to the end %.1f ms\n",
        kOpens, median(loaded), median(firstFrame), median(inView), median(lastDecoded));

    QList<double> dialLoaded, dialFrame;
    for (int run = 0; run < kOpens; ++run) {
        QElapsedTimer clock;
        FirstPaint paint;
        paint.clock = &clock;
        clock.start();
        auto* screen = shown.push<DashboardScreen>(QStringLiteral("/dashboard"));
        test::waitUntil([&] { return !screen->isLoading(); }, 60000);
        dialLoaded << ms(clock.nsecsElapsed());
        // Exits with 1 on an empty list, since first() below needs at least one tile.
        if (screen->tiles().isEmpty()) {
            std::printf("dashboard: no tiles\n");
            return 1;
        }
        screen->tiles().first()->installEventFilter(&paint);
        test::waitUntil([&] { return paint.at >= 0; }, 60000);
        dialFrame << ms(paint.at);
        if (run == 0)
            std::printf("dashboard: %lld tiles from %d speed-dial rows\n",
                        static_cast<long long>(screen->tiles().size()), kSpeedDialRows);
        shown.navigator->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::printf(
        "dashboard open (median of %d): rows loaded %.1f ms, first frame with the tiles %.1f ms\n",
        kOpens, median(dialLoaded), median(dialFrame));
    return 0;
}
