// Times the browser state on real parts in a temporary HOME: recording a visit end to end (a
// screenshot of a shown web view on a page served from 127.0.0.1, the history row, the speed
// dial), the grouped history over 100,000 rows of 5,000 URLs, and opening and closing tabs.
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "app/models/history_model.h"
#include "app/providers/browser_provider.h"
#include "app/services/auth_service.h"
#include "app/services/database_service.h"
#include "app/services/device_id_service.h"
#include "app/services/firestore_sync_service.h"
#include "app/services/history_manager.h"
#include "app/services/script_injector.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/local_http_server.h"
#include "tests/support/shown_web_view.h"

using namespace zoda;

namespace {

// HOME and the XDG folders in a temporary folder, set before the application exists, so the
// bench never touches the user's data.
QTemporaryDir* isolatedHome() {
    // The directory and the flag are static, so every call returns the same folder and sets the
    // environment once; main calls this before the QApplication exists so Qt and the web engine
    // read these paths.
    static QTemporaryDir dir;
    static bool set = false;
    if (!set) {
        set = true;
        const QByteArray root = dir.path().toUtf8();
        qputenv("HOME", root);
        qputenv("XDG_DATA_HOME", root + "/.local/share");
        qputenv("XDG_CONFIG_HOME", root + "/.config");
        qputenv("XDG_CACHE_HOME", root + "/.cache");
        qputenv("XDG_DOCUMENTS_DIR", root + "/Documents");
        qputenv("XDG_RUNTIME_DIR", root + "/runtime");
        // A platform the caller already chose is kept; offscreen is only the fallback.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    return &dir;
}

// kVisits is the number of visits in each of the two recordVisit loops, not their sum.
constexpr int kVisits = 200;
// With i % kUrls, row 5000 reuses site0, so each of the 5,000 URLs gets 20 rows.
constexpr int kRows = 100000;
constexpr int kUrls = 5000;
constexpr int kGroupedRuns = 20;
constexpr int kTabPairs = 1000;

// Members are built in declaration order, so database must come before sync, history and scripts,
// which take it in their constructors.
struct Services {
    explicit Services(const QString& path)
        : database(path),
          sync(AuthService::instance(), database),
          history(database, sync),
          scripts(database, AuthService::instance()) {}

    DatabaseService database;
    FirestoreSyncService sync;
    HistoryManager history;
    ScriptInjector scripts;
    DeviceIdService deviceId;

    // Gives raw pointers into this object, so the BrowserProvider built from them must not outlive
    // it.
    BrowserProvider::Services forBrowser() {
        return BrowserProvider::Services{.database = &database,
                                         .history = &history,
                                         .scripts = &scripts,
                                         .auth = &AuthService::instance(),
                                         .sync = &sync,
                                         .deviceId = &deviceId};
    }
};

// Sorts its own copy, then indexes by rank: with 200 samples the median is element 100 and p95 is
// element 190; with 20 samples p95 is element 19, the same as max.
void printSpread(const char* what, QList<double> ms) {
    std::sort(ms.begin(), ms.end());
    double total = 0;
    for (double m : ms) total += m;
    std::printf("%s x%lld: mean %.2f ms, median %.2f ms, p95 %.2f ms, max %.2f ms\n", what,
                static_cast<long long>(ms.size()), total / ms.size(), ms.at(ms.size() / 2),
                ms.at(int(ms.size() * 0.95)), ms.last());
}

// All kRows inserts run in one transaction; visits are 25 s apart, so 100,000 rows span about 29
// days starting 30 days back.
QCoro::Task<> fill(sql::Database& db, const QString& userId) {
    auto insertAll = [userId](sql::DatabaseExecutor& txn) -> QCoro::Task<> {
        const QDateTime start = QDateTime::currentDateTime().addDays(-30);
        for (int i = 0; i < kRows; ++i) {
            HistoryModel visit{.url = QStringLiteral("https://site%1.example/page").arg(i % kUrls),
                               .title = QStringLiteral("Page %1").arg(i % kUrls),
                               .workspaceId = QStringLiteral("default"),
                               .visitedAt = start.addSecs(i * 25)};
            QVariantMap row = visit.toJson();
            // The row carries the user id that getGroupedHistory is later asked for, "bench".
            row.insert(QStringLiteral("user_id"), userId);
            co_await txn.insert(QStringLiteral("history"), row);
        }
    };
    co_await db.transaction(insertAll);
}

QCoro::Task<> benchRecordVisit(const QString& folder, plugins::WebViewController* controller) {
    Services s(folder + QStringLiteral("/visits.db"));
    co_await s.history.initialize();
    // Opening the store here keeps its first open out of the timed loops.
    co_await s.database.database();
    // One warm-up visit: the store's first open and the first frame are not per-visit costs.
    co_await s.history.recordVisit(controller, QStringLiteral("Warm"),
                                   QStringLiteral("https://warm.example/"), QStringLiteral("b"),
                                   QStringLiteral("default"));

    QList<double> withShot;
    QList<double> withoutShot;
    int shots = 0;
    for (int i = 0; i < kVisits; ++i) {
        QElapsedTimer timer;
        timer.start();
        // A visit counts as screenshotted only when a model comes back with a screenshot path.
        const std::optional<HistoryModel> visit = co_await s.history.recordVisit(
            controller, QStringLiteral("Page"), QStringLiteral("https://v%1.example/").arg(i),
            QStringLiteral("b"), QStringLiteral("default"));
        // nsecsElapsed divided by 1e6 keeps fractions of a millisecond.
        withShot << timer.nsecsElapsed() / 1e6;
        if (visit && visit->screenshotPath) ++shots;
    }
    for (int i = 0; i < kVisits; ++i) {
        QElapsedTimer timer;
        timer.start();
        // With no controller there is nothing to capture, so this loop times only the insert and
        // the speed dial.
        co_await s.history.recordVisit(nullptr, QStringLiteral("Page"),
                                       QStringLiteral("https://n%1.example/").arg(i),
                                       QStringLiteral("b"), QStringLiteral("default"));
        withoutShot << timer.nsecsElapsed() / 1e6;
    }
    printSpread("recordVisit with screenshot (320x240 view), insert, speed dial", withShot);
    std::printf("  screenshots written: %d of %d\n", shots, kVisits);
    printSpread("recordVisit without a view (insert, speed dial only)", withoutShot);
}

QCoro::Task<> benchGroupedHistory(const QString& folder) {
    Services s(folder + QStringLiteral("/grouped.db"));
    // The database is opened before the fill timer starts, so the fill time covers only the
    // inserts.
    auto db = co_await s.database.database();
    QElapsedTimer fillTimer;
    fillTimer.start();
    co_await fill(*db, QStringLiteral("bench"));
    std::printf("fill %d rows (%d URLs): %.0f ms\n", kRows, kUrls, fillTimer.nsecsElapsed() / 1e6);
    QList<double> runs;
    qsizetype keys = 0;
    for (int i = 0; i < kGroupedRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        const GroupedHistory grouped =
            co_await s.history.getGroupedHistory(QStringLiteral("bench"));
        runs << timer.nsecsElapsed() / 1e6;
        // Only the last run's key count is printed; every run reads the same rows.
        keys = grouped.size();
    }
    printSpread("getGroupedHistory over 100,000 rows of 5,000 URLs", runs);
    std::printf("  date keys: %lld\n", static_cast<long long>(keys));
}

QCoro::Task<> benchTabs(const QString& folder) {
    Services s(folder + QStringLiteral("/tabs.db"));
    BrowserProvider browser(s.forBrowser());
    co_await browser.initialize();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kTabPairs; ++i) {
        // The tab is created synchronously, while closing is awaited; closeTab receives whatever
        // index is current after the creation.
        browser.createNewTab(std::nullopt, true);
        co_await browser.closeTab(browser.currentTabIndex());
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("createNewTab + closeTab x%d: %.1f ms total, %.1f us a pair\n", kTabPairs, ms,
                ms * 1000 / kTabPairs);

    // The same with 50 tabs open, closing the first each time.
    for (int i = 0; i < 50; ++i) browser.createNewTab(std::nullopt, true);
    // restart zeroes the timer, so the 50 extra tabs opened before this are not counted.
    timer.restart();
    for (int i = 0; i < kTabPairs; ++i) {
        browser.createNewTab(std::nullopt, true);
        // One tab opens and one closes in each pass, so about 50 tabs stay open while index 0 is
        // closed each time.
        co_await browser.closeTab(0);
    }
    const double ms50 = timer.nsecsElapsed() / 1e6;
    std::printf("createNewTab + closeTab(0) with 50 tabs open x%d: %.1f ms total, %.1f us a pair\n",
                kTabPairs, ms50, ms50 * 1000 / kTabPairs);
}

QCoro::Task<int> run() {
    const QString folder = isolatedHome()->path();
    // The server lives in this frame, so it keeps serving the page through all three benches.
    test::LocalHttpServer server;
    if (!server.listen()) {
        std::fprintf(stderr, "no local server\n");
        co_return 1;
    }
    server.route("/page", test::HttpResponse::text(
                              "<!doctype html><html><head><title>Bench</title></head>"
                              "<body style=\"background:#3a6\"><h1>bench page</h1></body></html>",
                              "text/html; charset=utf-8"));
    plugins::QtWebViewFactory factory;
    factory.setProfileDirectory(folder + QStringLiteral("/profile"));
    test::ShownWebView view = test::makeWebView(factory, server.url(QStringLiteral("/page")));
    // The page must have finished loading before the visit bench, whose screenshots come from this
    // view.
    if (!test::waitForLoadStop(view.controller())) {
        std::fprintf(stderr, "the page did not load\n");
        co_return 1;
    }

    // The benches run one after another, each with its own database file in the same temporary
    // folder.
    co_await benchRecordVisit(folder, view.controller());
    co_await benchGroupedHistory(folder);
    co_await benchTabs(folder);
    co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which reads the platform and home variables when it is
    // built.
    isolatedHome();
    // Web engine views need shared OpenGL contexts, and this attribute only takes effect if set
    // before the application is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // waitFor runs the event loop until run() finishes and returns its value, 0 or 1, as the exit
    // code.
    return QCoro::waitFor(run());
}
