/*
 * Qt Test cases for HistoryManager's visit recording: which URLs are skipped, a 30-second throttle
 * per user and URL, JPEG screenshots written to a documents subfolder, date keys for grouping,
 * single deletion and clearing a user's history. Most cases build a fresh BrowserFixture, run its
 * coroutine tasks to completion with run and read results back through its database. Time is
 * pinned through Clock: init sets it to kNow before each case, cases move it, and cleanup resets
 * it. A web view factory, its profile folder and a local HTTP server serving a green page and a
 * blue page are created once in initTestCase and shared by every case that needs a real view.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "app/models/iso_time.h"
#include "app/platform/clock.h"
#include "app/platform/paths.h"
#include "app/services/history_manager.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/browser_fixture.h"
#include "tests/support/local_http_server.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using zoda::test::BrowserFixture;
using zoda::test::run;

namespace {

// A Wednesday.
const QDateTime kNow(QDate(2025, 3, 12), QTime(10, 0));

// Folder the screenshot checks compare captured files against and count files in: the
// "screenshots" subfolder of the documents directory.
QString screenshotsFolder() {
    return QDir(paths::documentsDirectory()).filePath(QStringLiteral("screenshots"));
}

// Compares the first three bytes with a fixed signature; a file that cannot be opened, or is
// shorter than three bytes, returns false because the read yields fewer bytes.
bool isJpeg(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return file.read(3) == QByteArray("\xFF\xD8\xFF", 3);
}

// One visit of a recording case: at `at` ms after kNow, by user, and whether it is recorded.
struct Visit {
    qint64 at;
    QString user;
    bool recorded;
};

// Calls recordVisit with title before url, as its parameters run, and supplies defaults: user
// "u1", title "Title", workspace "default". The task is returned unawaited, so callers drive it
// with run.
QCoro::Task<std::optional<HistoryModel>> record(HistoryManager& history,
                                                plugins::WebViewController* controller,
                                                const QString& url,
                                                const QString& user = QStringLiteral("u1"),
                                                const QString& title = QStringLiteral("Title")) {
    return history.recordVisit(controller, title, url, user, QStringLiteral("default"));
}

// Several cases compare this list with an expected order, so the order grouped.keys() yields is
// itself part of what is checked.
QStringList keysOf(const GroupedHistory& grouped) {
    return grouped.keys();
}

}  // namespace

// Lets QList<Visit> serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(QList<Visit>)

class TstHistoryManager : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Fixing the clock makes every visitedAt value, screenshot file name and throttle window
    // deterministic for the case.
    void init() {
        Clock::setNow(kNow);
        // Each case counts the pictures it made.
        QDir folder(screenshotsFolder());
        for (const QString& name : folder.entryList(QDir::Files)) folder.remove(name);
    }
    // Restores the real clock so no later case inherits a moved time.
    void cleanup() { Clock::reset(); }

    void skippedUrls_data();
    void skippedUrls();
    void thirtySecondsPerUserAndUrl_data();
    void thirtySecondsPerUserAndUrl();
    void failedStoreLeavesTheMemory();
    void visitRowSpeedDialAndDomainTitle();
    void realViewGivesAJpegScreenshot();
    void noScreenshotStillRecords_data();
    void noScreenshotStillRecords();
    void screenshotsOfOneMillisecondDoNotShareAFile();
    void dateKeys_data();
    void dateKeys();
    void groupedHistoryOrder();
    void rowWhoseTimeDoesNotParse();
    void deleteEntry();
    void deleteEntryLeavesFilesOutsideTheFolder();
    void clearAllRemovesRowsAndScreenshots();
    void pageLoadedBehindAnotherScreen_data();
    void pageLoadedBehindAnotherScreen();
    void browserRecordsTheCurrentTabUnderItsUser();

private:
    // Temporary folder under which the factory's web profile is placed.
    std::unique_ptr<QTemporaryDir> profile_;
    // Creates the real web views used by the screenshot cases.
    std::unique_ptr<plugins::QtWebViewFactory> factory_;
    // Local server whose /page and /blue routes give pages of known colours.
    std::unique_ptr<test::LocalHttpServer> server_;
};

// Runs once for the whole class. The two routes differ in body colour, green against blue, so
// pixel checks can tell which page a screenshot shows.
void TstHistoryManager::initTestCase() {
    profile_ = std::make_unique<QTemporaryDir>();
    factory_ = std::make_unique<plugins::QtWebViewFactory>();
    factory_->setProfileDirectory(profile_->filePath(QStringLiteral("profile")));
    server_ = std::make_unique<test::LocalHttpServer>();
    // If the server cannot listen, every case that loads a page would fail, so setup stops here.
    QVERIFY(server_->listen());
    server_->route("/page", test::HttpResponse::text(
                                "<!doctype html><html><head><title>Green page</title></head>"
                                "<body style=\"margin:0;background:rgb(0,160,0)\">"
                                "<h1>visit</h1></body></html>",
                                "text/html; charset=utf-8"));
    server_->route("/blue", test::HttpResponse::text(
                                "<!doctype html><html><head><title>Blue page</title></head>"
                                "<body style=\"margin:0;background:rgb(0,0,200)\">"
                                "<h1>covered</h1></body></html>",
                                "text/html; charset=utf-8"));
}

// Destroys the factory before the server.
void TstHistoryManager::cleanupTestCase() {
    factory_.reset();
    server_.reset();
}

// The rows show the skip rule is exact and case-sensitive: an empty URL, exactly "about:blank" and
// URLs beginning with lower-case "data:" are skipped, while "about:blank#x" and upper-case "DATA:"
// are recorded.
void TstHistoryManager::skippedUrls_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("about:blank") << "about:blank" << false;
    QTest::newRow("data url") << "data:text/html,<p>hi</p>" << false;
    QTest::newRow("bare data:") << "data:" << false;
    QTest::newRow("about:blank with a fragment") << "about:blank#x" << true;
    QTest::newRow("upper-case DATA:") << "DATA:text/plain,x" << true;
    QTest::newRow("page") << "https://page.test/" << true;
}

// A null controller means no screenshot is attempted. A recorded visit must add exactly one
// history row and one speed-dial entry for u1; a skipped one adds neither.
void TstHistoryManager::skippedUrls() {
    QFETCH(QString, url);
    QFETCH(bool, recorded);
    BrowserFixture f;
    run(f.history.initialize());
    const std::optional<HistoryModel> visit = run(record(f.history, nullptr, url));
    QCOMPARE(visit.has_value(), recorded);
    QCOMPARE(run(f.database.getAllHistory(10, u"u1"_qs)).size(), recorded ? 1 : 0);
    QCOMPARE(run(f.database.getSpeedDial(u"u1"_qs)).size(), recorded ? 1 : 0);
}

// The rows fix the window's edges: 29999 ms after a visit is still inside it and 30000 ms is
// outside. Another user may visit the same URL at once, which shows the window is kept per user
// and URL. In the last row the skipped visit at 20000 does not restart the window, so 30000 is
// measured from the visit at 0 and is recorded.
void TstHistoryManager::thirtySecondsPerUserAndUrl_data() {
    QTest::addColumn<QList<Visit>>("visits");
    QTest::newRow("twice within 30 s")
        << QList<Visit>{{0, u"u1"_qs, true}, {29999, u"u1"_qs, false}};
    QTest::newRow("again after 30 s") << QList<Visit>{{0, u"u1"_qs, true}, {30000, u"u1"_qs, true}};
    QTest::newRow("another user at once")
        << QList<Visit>{{0, u"u1"_qs, true}, {1, u"u2"_qs, true}, {2, u"u1"_qs, false}};
    QTest::newRow("a skipped visit does not restart the 30 s")
        << QList<Visit>{{0, u"u1"_qs, true}, {20000, u"u1"_qs, false}, {30000, u"u1"_qs, true}};
}

// Each visit sets the clock to kNow plus its offset; the failure message names that offset.
void TstHistoryManager::thirtySecondsPerUserAndUrl() {
    QFETCH(QList<Visit>, visits);
    BrowserFixture f;
    run(f.history.initialize());
    int recorded = 0;
    for (const Visit& v : visits) {
        Clock::setNow(kNow.addMSecs(v.at));
        const bool got =
            run(record(f.history, nullptr, u"https://same.test/"_qs, v.user)).has_value();
        QVERIFY2(got == v.recorded, qPrintable(QStringLiteral("visit at %1 ms").arg(v.at)));
        recorded += got ? 1 : 0;
    }
    // A raw query counts every history row regardless of user, so skipped visits must have written
    // nothing at all.
    auto db = run(f.database.database());
    QCOMPARE(run(db->rawQuery(u"SELECT id FROM history"_qs)).size(), recorded);
}

// The clock never moves and the URL, user and workspace are the same both times, so the second
// call succeeding shows the failed visit did not enter the 30-second memory.
void TstHistoryManager::failedStoreLeavesTheMemory() {
    // A file stands where the store's folder belongs, so opening fails until it is gone;
    // the next call then opens the store.
    QTemporaryDir dir;
    QFile blocker(dir.filePath(u"later"_qs));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Services are built by hand so the database path lies under the blocking file.
    DatabaseService database(dir.filePath(u"later/zoda_browser.db"_qs));
    FirestoreSyncService sync(AuthService::instance(), database);
    HistoryManager history(database, sync);
    // initialize finishes without an exception here; the failure surfaces only when recordVisit
    // needs the store.
    run(history.initialize());
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             run(record(history, nullptr, u"https://retry.test/"_qs)));
    QVERIFY(blocker.remove());
    QVERIFY(run(record(history, nullptr, u"https://retry.test/"_qs)));
}

void TstHistoryManager::visitRowSpeedDialAndDomainTitle() {
    BrowserFixture f;
    run(f.history.initialize());
    const std::optional<HistoryModel> visit = run(f.history.recordVisit(
        nullptr, QString(), u"https://www.news.test/a"_qs, u"u1"_qs, u"study"_qs));
    QVERIFY(visit);
    QVERIFY(visit->id.has_value());
    QCOMPARE(visit->title, QStringLiteral("news.test"));
    QCOMPARE(visit->userId, std::optional<QString>(u"u1"_qs));
    QCOMPARE(visit->workspaceId, QStringLiteral("study"));
    QVERIFY(!visit->faviconUrl);
    QCOMPARE(visit->visitedAt, kNow);

    const QList<HistoryModel> rows = run(f.database.getAllHistory(10, u"u1"_qs));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).id, visit->id);
    QCOMPARE(rows.at(0).title, QStringLiteral("news.test"));
    QCOMPARE(rows.at(0).workspaceId, QStringLiteral("study"));
    // Rows are stored per user: u2 sees nothing of u1's visit.
    QVERIFY(run(f.database.getAllHistory(10, u"u2"_qs)).isEmpty());

    // Exactly 30000 ms is the first moment the throttle lets the same URL through again.
    Clock::advance(30000);
    QVERIFY(run(f.history.recordVisit(nullptr, u"News"_qs, u"https://www.news.test/a"_qs, u"u1"_qs,
                                      u"study"_qs)));
    // The speed dial keeps one entry per URL and counts visits: two recordings of the same URL
    // give one entry with visit_count 2.
    const sql::Rows dial = run(f.database.getSpeedDial(u"u1"_qs));
    QCOMPARE(dial.size(), 1);
    QCOMPARE(dial.at(0).value(u"visit_count"_qs).toInt(), 2);
}

// The title comes from the page itself. The file sits in the screenshots folder and is named ss_
// followed by the clock's milliseconds since epoch, so at kNow it is ss_ plus
// kNow.toMSecsSinceEpoch() plus ".jpg".
void TstHistoryManager::realViewGivesAJpegScreenshot() {
    BrowserFixture f;
    run(f.history.initialize());
    test::ShownWebView view = test::makeWebView(*factory_, server_->url(u"/page"_qs));
    QVERIFY(test::waitForLoadStop(view.controller()));
    const QString url = view.controller()->getUrl().toString();

    const std::optional<HistoryModel> visit =
        run(record(f.history, view.controller(), url, u"u1"_qs, view.controller()->getTitle()));
    QVERIFY(visit);
    QCOMPARE(visit->title, QStringLiteral("Green page"));
    QVERIFY(visit->screenshotPath);
    const QFileInfo file(*visit->screenshotPath);
    QVERIFY(file.exists());
    QCOMPARE(file.absolutePath(), screenshotsFolder());
    QVERIFY2(QRegularExpression(u"^ss_\\d+\\.jpg$"_qs).match(file.fileName()).hasMatch(),
             qPrintable(file.fileName()));
    QCOMPARE(file.fileName(), QStringLiteral("ss_%1.jpg").arg(kNow.toMSecsSinceEpoch()));
    QVERIFY(isJpeg(file.filePath()));
    const QImage image(file.filePath(), "JPG");
    // The image is sized in device pixels: the widget size multiplied by its device pixel ratio.
    QCOMPARE(image.size(), view.created.widget->size() * view.created.widget->devicePixelRatio());
    // The page's green, not a blank grab.
    const QColor centre = image.pixelColor(image.width() / 2, image.height() * 3 / 4);
    QVERIFY2(centre.green() > 120 && centre.red() < 60 && centre.blue() < 60,
             qPrintable(centre.name()));

    // The stored row keeps the same path that the returned visit carries.
    const QList<HistoryModel> rows = run(f.database.getAllHistory(10, u"u1"_qs));
    QCOMPARE(rows.at(0).screenshotPath, visit->screenshotPath);
}

// Three situations in which no screenshot can be taken.
void TstHistoryManager::noScreenshotStillRecords_data() {
    QTest::addColumn<QString>("why");
    QTest::newRow("no view") << "none";
    QTest::newRow("a view never shown") << "hidden";
    QTest::newRow("folder not set up") << "uninitialised";
}

// "uninitialised" skips initialize, so the screenshot folder is never set up. The fourth argument
// to makeWebView is false only for "hidden", so that view loads but is not shown. In every row the
// visit is still returned and stored, only without a screenshot path.
void TstHistoryManager::noScreenshotStillRecords() {
    QFETCH(QString, why);
    BrowserFixture f;
    if (why != u"uninitialised") run(f.history.initialize());
    std::optional<test::ShownWebView> view;
    if (why != u"none") {
        view = test::makeWebView(*factory_, server_->url(u"/page"_qs), {}, why != u"hidden");
        QVERIFY(test::waitForLoadStop(view->controller()));
    }
    const std::optional<HistoryModel> visit =
        run(record(f.history, view ? view->controller() : nullptr, u"https://shot.test/"_qs));
    QVERIFY(visit);
    QVERIFY(!visit->screenshotPath);
    const QList<HistoryModel> rows = run(f.database.getAllHistory(10, u"u1"_qs));
    QCOMPARE(rows.size(), 1);
    QVERIFY(!rows.at(0).screenshotPath);
}

// Both captures happen at the same clock millisecond, which would give both the same ss_ name, so
// the manager must choose distinct files. The URLs differ, so the throttle plays no part.
void TstHistoryManager::screenshotsOfOneMillisecondDoNotShareAFile() {
    BrowserFixture f;
    run(f.history.initialize());
    test::ShownWebView view = test::makeWebView(*factory_, server_->url(u"/page"_qs));
    QVERIFY(test::waitForLoadStop(view.controller()));
    // The clock stands still: both captures have one time stamp.
    const HistoryModel a = *run(record(f.history, view.controller(), u"https://a.test/"_qs));
    const HistoryModel b = *run(record(f.history, view.controller(), u"https://b.test/"_qs));
    QVERIFY(a.screenshotPath && b.screenshotPath);
    QVERIFY(*a.screenshotPath != *b.screenshotPath);
    // Deleting one entry removes only that entry's file; clearAll later removes the other.
    run(f.history.deleteEntry(a, u"u1"_qs));
    QVERIFY(!QFile::exists(*a.screenshotPath));
    QVERIFY(QFile::exists(*b.screenshotPath));
    run(f.history.clearAll(u"u1"_qs));
    QVERIFY(!QFile::exists(*b.screenshotPath));
}

// Keys follow calendar days for today and yesterday: 23:59:50 seen at 00:00:30 is "Yesterday"
// although only 40 s have passed. For older visits the cutoff is elapsed time under seven days,
// which gives a weekday name. From Wednesday 10:00, 6 days 23 hours back lands on Wednesday 5
// March 11:00 and gives "Wednesday", as does 7 days less 1 ms. Exactly 7 days gives the date as
// day/month/year without leading zeros, "5/3/2025". A future visit also gets its weekday name.
void TstHistoryManager::dateKeys_data() {
    QTest::addColumn<QDateTime>("visited");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("key");
    const QDate today = kNow.date();  // Wednesday 12 March 2025
    QTest::newRow("earlier today") << QDateTime(today, QTime(0, 0)) << kNow << "Today";
    QTest::newRow("23:59 yesterday")
        << QDateTime(today.addDays(-1), QTime(23, 59)) << kNow << "Yesterday";
    QTest::newRow("40 s ago, across midnight") << QDateTime(today.addDays(-1), QTime(23, 59, 50))
                                               << QDateTime(today, QTime(0, 0, 30)) << "Yesterday";
    QTest::newRow("first moment of today, seen at its last")
        << QDateTime(today, QTime(0, 0)) << QDateTime(today, QTime(23, 59, 59, 999)) << "Today";
    QTest::newRow("start of yesterday")
        << QDateTime(today.addDays(-1), QTime(0, 0)) << kNow << "Yesterday";
    QTest::newRow("two days ago") << kNow.addDays(-2) << kNow << "Monday";
    QTest::newRow("6 days 23 hours ago is a weekday, today's")
        << kNow.addSecs(-(6 * 24 + 23) * 3600) << kNow << "Wednesday";
    QTest::newRow("7 days less a millisecond")
        << kNow.addMSecs(-7LL * 24 * 3600 * 1000 + 1) << kNow << "Wednesday";
    QTest::newRow("7 days ago is a date") << kNow.addDays(-7) << kNow << "5/3/2025";
    QTest::newRow("two-digit day and month")
        << QDateTime(QDate(2024, 11, 25), QTime(8, 0)) << kNow << "25/11/2024";
    QTest::newRow("in the future, tomorrow") << kNow.addDays(1) << kNow << "Thursday";
}

// _getDateKey is static and takes now as an argument, so these rows do not depend on Clock.
void TstHistoryManager::dateKeys() {
    QFETCH(QDateTime, visited);
    QFETCH(QDateTime, now);
    QFETCH(QString, key);
    QCOMPARE(HistoryManager::_getDateKey(visited, now), key);
}

// From Wednesday 10:00 the visits fall on: a at 216 h, Monday 3 March; b at 72 h, Sunday; a at 30
// h and c at 26 h, both Tuesday, so "Yesterday"; d and e today; f at 240 h, Sunday 2 March,
// "2/3/2025". Groups come newest first, and so do entries within a group: c at 08:00 before a at
// 04:00. No "3/3/2025" group appears because a.test is listed only under its latest visit.
void TstHistoryManager::groupedHistoryOrder() {
    BrowserFixture f;
    run(f.history.initialize());
    // url, visited hours before now.
    const QList<std::pair<QString, int>> visits = {
        {u"https://a.test/"_qs, 24 * 9},  {u"https://b.test/"_qs, 24 * 3},
        {u"https://a.test/"_qs, 30},      {u"https://c.test/"_qs, 26},
        {u"https://d.test/"_qs, 2},       {u"https://e.test/"_qs, 1},
        {u"https://f.test/"_qs, 24 * 10},
    };
    for (const auto& [url, hours] : visits) {
        // Visits are recorded out of time order, so the expected ordering has to come from visit
        // times, not from insertion order.
        Clock::setNow(kNow.addSecs(-hours * 3600));
        QVERIFY(run(record(f.history, nullptr, url)));
    }
    Clock::setNow(kNow);
    const GroupedHistory grouped = run(f.history.getGroupedHistory(u"u1"_qs));
    QCOMPARE(keysOf(grouped),
             (QStringList{u"Today"_qs, u"Yesterday"_qs, u"Sunday"_qs, u"2/3/2025"_qs}));
    auto urls = [&](const QString& key) {
        QStringList list;
        for (const HistoryModel& h : grouped.value(key)) list << h.url;
        return list;
    };
    QCOMPARE(urls(u"Today"_qs), (QStringList{u"https://e.test/"_qs, u"https://d.test/"_qs}));
    // a.test was visited nine days ago too; it is listed once, under its latest visit.
    QCOMPARE(urls(u"Yesterday"_qs), (QStringList{u"https://c.test/"_qs, u"https://a.test/"_qs}));
    QCOMPARE(urls(u"Sunday"_qs), QStringList{u"https://b.test/"_qs});
    QCOMPARE(urls(u"2/3/2025"_qs), QStringList{u"https://f.test/"_qs});
    // Grouping is per user: u2 has no groups.
    QVERIFY(run(f.history.getGroupedHistory(u"u2"_qs)).isEmpty());
}

// A row whose visited_at text cannot be parsed is inserted straight into the table, bypassing
// recordVisit.
void TstHistoryManager::rowWhoseTimeDoesNotParse() {
    BrowserFixture f;
    run(f.history.initialize());
    Clock::setNow(kNow.addDays(-1));
    QVERIFY(run(record(f.history, nullptr, u"https://good.test/"_qs)));
    Clock::setNow(kNow);
    auto db = run(f.database.database());
    QVariantMap row;
    row.insert(u"user_id"_qs, u"u1"_qs);
    row.insert(u"url"_qs, u"https://bad.test/"_qs);
    row.insert(u"title"_qs, u"Bad time"_qs);
    row.insert(u"workspace_id"_qs, u"default"_qs);
    row.insert(u"visited_at"_qs, u"not a date"_qs);
    run(db->insert(u"history"_qs, row));

    const GroupedHistory grouped = run(f.history.getGroupedHistory(u"u1"_qs));
    // The unreadable time counts as now; the other visit keeps its day.
    QCOMPARE(grouped.value(u"Today"_qs).size(), 1);
    QCOMPARE(grouped.value(u"Today"_qs).at(0).url, QStringLiteral("https://bad.test/"));
    QCOMPARE(grouped.value(u"Yesterday"_qs).size(), 1);
    QCOMPARE(grouped.value(u"Yesterday"_qs).at(0).url, QStringLiteral("https://good.test/"));
    // clearAll also removes the hand-inserted row.
    run(f.history.clearAll(u"u1"_qs));
    QVERIFY(run(f.history.getGroupedHistory(u"u1"_qs)).isEmpty());
}

// Only the second visit gets a screenshot, because only it is given the view; the URLs differ, so
// both are recorded.
void TstHistoryManager::deleteEntry() {
    BrowserFixture f;
    run(f.history.initialize());
    test::ShownWebView view = test::makeWebView(*factory_, server_->url(u"/page"_qs));
    QVERIFY(test::waitForLoadStop(view.controller()));
    const HistoryModel kept = *run(record(f.history, nullptr, u"https://kept.test/"_qs));
    const HistoryModel gone = *run(record(f.history, view.controller(), u"https://gone.test/"_qs));
    QVERIFY(gone.screenshotPath && QFile::exists(*gone.screenshotPath));

    // Another user's id deletes nothing but the file it was handed.
    run(f.history.deleteEntry(gone, u"u2"_qs));
    // With user u2, the file is removed but u1's two rows remain.
    QVERIFY(!QFile::exists(*gone.screenshotPath));
    QCOMPARE(run(f.database.getAllHistory(10, u"u1"_qs)).size(), 2);
    // With the owning user, the row goes too, and only the kept entry is left.
    run(f.history.deleteEntry(gone, u"u1"_qs));
    const QList<HistoryModel> left = run(f.database.getAllHistory(10, u"u1"_qs));
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.at(0).id, kept.id);
    // Without an id only the file could go: the row stays.
    HistoryModel withoutId = kept;
    withoutId.id.reset();
    run(f.history.deleteEntry(withoutId, u"u1"_qs));
    QCOMPARE(run(f.database.getAllHistory(10, u"u1"_qs)).size(), 1);
}

// A file named like a screenshot but in a foreign folder: deleteEntry removes the row yet must
// leave the file.
void TstHistoryManager::deleteEntryLeavesFilesOutsideTheFolder() {
    BrowserFixture f;
    run(f.history.initialize());
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(u"ss_1.jpg"_qs);
    QFile file(outside);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not mine");
    file.close();
    HistoryModel entry = *run(record(f.history, nullptr, u"https://x.test/"_qs));
    entry.screenshotPath = outside;
    run(f.history.deleteEntry(entry, u"u1"_qs));
    QVERIFY(QFile::exists(outside));
    QVERIFY(run(f.database.getAllHistory(10, u"u1"_qs)).isEmpty());
    // A path that climbs out of the folder is not followed either.
    entry.screenshotPath = screenshotsFolder() + u"/../"_qs + QFileInfo(outside).fileName();
    run(f.history.deleteEntry(entry, u"u1"_qs));
    QVERIFY(QFile::exists(outside));
}

// User "clear" gets three screenshots: one.test and two.test, then two.test again after the
// window. User "other" gets one, which makes the four files counted below.
void TstHistoryManager::clearAllRemovesRowsAndScreenshots() {
    BrowserFixture f;
    run(f.history.initialize());
    test::ShownWebView view = test::makeWebView(*factory_, server_->url(u"/page"_qs));
    QVERIFY(test::waitForLoadStop(view.controller()));
    QStringList files;
    for (const QString& url : {u"https://one.test/"_qs, u"https://two.test/"_qs}) {
        const HistoryModel visit = *run(record(f.history, view.controller(), url, u"clear"_qs));
        QVERIFY(visit.screenshotPath);
        files << *visit.screenshotPath;
    }
    // Later visits: of one.test without a screenshot (its first visit is then an older one),
    // of two.test with one of its own; then another user's visit.
    Clock::advance(31000);
    QVERIFY(run(record(f.history, nullptr, u"https://one.test/"_qs, u"clear"_qs)));
    const HistoryModel again =
        *run(record(f.history, view.controller(), u"https://two.test/"_qs, u"clear"_qs));
    QVERIFY(again.screenshotPath);
    files << *again.screenshotPath;
    const HistoryModel other =
        *run(record(f.history, view.controller(), u"https://one.test/"_qs, u"other"_qs));
    // A saved page's screenshot, of the same user.
    const QString savedFolder = QDir(paths::documentsDirectory()).filePath(u"saved_pages"_qs);
    QVERIFY(QDir().mkpath(savedFolder));
    const QString savedShot = QDir(savedFolder).filePath(u"ss_1.jpg"_qs);
    {
        QFile saved(savedShot);
        QVERIFY(saved.open(QIODevice::WriteOnly));
        // Writes the same three-byte signature isJpeg checks, so the file looks like an image to
        // anything that tests for it.
        saved.write("\xFF\xD8\xFF");
    }
    // Registers the saved page and its screenshot under the same user and URL, so clearAll has to
    // tell saved-page screenshots from history screenshots.
    run(f.database.savePage(QDir(savedFolder).filePath(u"page_1.html"_qs), savedShot, u"Saved"_qs,
                            u"https://one.test/"_qs, u"clear"_qs));
    QCOMPARE(QDir(screenshotsFolder()).entryList(QDir::Files).size(), 4);

    run(f.history.clearAll(u"clear"_qs));
    auto db = run(f.database.database());
    // Counts the user's rows directly in the table rather than through getAllHistory.
    QCOMPARE(run(db->rawQuery(u"SELECT id FROM history WHERE user_id = 'clear'"_qs)).size(), 0);
    // Every visit's screenshot went, those of earlier visits of a URL too.
    for (const QString& file : std::as_const(files))
        QVERIFY2(!QFile::exists(file), qPrintable(file));
    // Only the other user's screenshot is left in the folder.
    QCOMPARE(QDir(screenshotsFolder()).entryList(QDir::Files),
             QStringList{QFileInfo(*other.screenshotPath).fileName()});
    QCOMPARE(run(f.database.getAllHistory(10, u"other"_qs)).size(), 1);
    QVERIFY(QFile::exists(savedShot));
    // Clearing the second user empties the screenshots folder.
    run(f.history.clearAll(u"other"_qs));
    QVERIFY(QDir(screenshotsFolder()).entryList(QDir::Files).isEmpty());
}

void TstHistoryManager::pageLoadedBehindAnotherScreen_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("shown again: the page's own picture") << "show";
    QTest::newRow("another page first: none") << "navigate";
    QTest::newRow("the view goes: none") << "close";
}

// A page that finishes loading while another screen covers the browser: a picture taken then
// would be the view's last frame, of the page before. It is taken once the view is on screen
// again with that page, or not at all.
void TstHistoryManager::pageLoadedBehindAnotherScreen() {
    // Rows decide what happens after the covered visit: the view shown again, another page loaded
    // first, or the view destroyed.
    QFETCH(QString, meanwhile);
    BrowserFixture f;
    run(f.history.initialize());
    // The browser screen and another screen on top of it, as the navigator stacks them.
    auto window = std::make_unique<QStackedWidget>();
    // The browser screen holds the view with zero margins so the view fills it; the plain widget
    // at index 1 covers it once made current.
    auto* browserScreen = new QWidget;
    auto* layout = new QVBoxLayout(browserScreen);
    layout->setContentsMargins(0, 0, 0, 0);
    window->addWidget(browserScreen);
    window->addWidget(new QWidget);
    plugins::CreatedWebView created = factory_->createView(
        browserScreen, {}, plugins::WebViewRequest{server_->url(u"/page"_qs), {}}, {});
    // A QPointer, so the "close" row can see the controller become null when the window is
    // destroyed.
    QPointer<plugins::WebViewController> controller = created.controller;
    layout->addWidget(created.widget);
    window->resize(320, 240);
    window->show();
    QVERIFY(test::waitForLoadStop(controller));
    // On screen, the first visit is captured at once, giving exactly one file.
    QVERIFY(run(record(f.history, controller, u"https://green.test/"_qs)));
    QCOMPARE(QDir(screenshotsFolder()).entryList(QDir::Files).size(), 1);

    // With the covering widget current, the view reports itself off screen. The blue page then
    // loads there and its visit returns at once without a screenshot, leaving one file.
    window->setCurrentIndex(1);
    QVERIFY(!controller->isOnScreen());
    controller->loadUrl(server_->url(u"/blue"_qs));
    QVERIFY(test::waitForLoadStop(controller));
    const HistoryModel visit = *run(record(f.history, controller, u"https://blue.test/"_qs));
    QVERIFY(!visit.screenshotPath);
    QCOMPARE(QDir(screenshotsFolder()).entryList(QDir::Files).size(), 1);

    // Showing the browser again lets the deferred capture run. Its file appears within 20 s, and
    // the row's screenshotPath is filled in afterwards, so the database is polled until that row
    // has a path.
    if (meanwhile == u"show") {
        window->setCurrentIndex(0);
        QVERIFY(test::waitUntil(
            [&] { return QDir(screenshotsFolder()).entryList(QDir::Files).size() == 2; }, 20000));
        std::optional<QString> path;
        QVERIFY(test::waitUntil([&] {
            for (const HistoryModel& row : run(f.database.getAllHistory(10, u"u1"_qs)))
                if (row.id == visit.id) path = row.screenshotPath;
            return path.has_value();
        }));
        const QImage image(*path, "JPG");
        QVERIFY(!image.isNull());
        // The blue page, not the green one it covered nor a blank frame.
        const QColor centre = image.pixelColor(image.width() / 2, image.height() * 3 / 4);
        QVERIFY2(centre.blue() > 120 && centre.green() < 60 && centre.red() < 60,
                 qPrintable(centre.name()));
        return;
    }
    // Loading another page before the view returns cancels the deferred capture. A fresh visit
    // recorded on screen, after the throttle window, gets its picture right away, which makes two
    // files in all.
    if (meanwhile == u"navigate") {
        controller->loadUrl(server_->url(u"/page"_qs));
        QVERIFY(test::waitForLoadStop(controller));
        window->setCurrentIndex(0);
        // A visit recorded on screen now takes its picture at once; the covered one none.
        Clock::advance(31000);
        const HistoryModel later = *run(record(f.history, controller, u"https://green.test/"_qs));
        QVERIFY(later.screenshotPath);
    } else {
        // Destroying the window destroys the view and its controller; the wait is skipped if the
        // pointer is already null.
        QSignalSpy gone(controller.data(), &QObject::destroyed);
        window.reset();
        QVERIFY(controller.isNull() || gone.wait(10000));
        // The waiting picture learns of it from the event loop.
        QCoreApplication::sendPostedEvents();
    }
    // "navigate" adds only the later visit's file and "close" adds none; in neither case does the
    // covered visit's row gain a path.
    QCOMPARE(QDir(screenshotsFolder()).entryList(QDir::Files).size(),
             meanwhile == u"navigate" ? 2 : 1);
    for (const HistoryModel& row : run(f.database.getAllHistory(10, u"u1"_qs)))
        if (row.id == visit.id) QVERIFY(!row.screenshotPath);
}

// Browser-level path: after switching to the workspace at index 2, recordHistory records the
// current tab under the device id and that workspace.
void TstHistoryManager::browserRecordsTheCurrentTabUnderItsUser() {
    BrowserFixture f;
    run(f.browser.initialize());
    run(f.browser.switchWorkspace(f.browser.workspaces().at(2)));  // "coding"
    const TabModel tab = *f.browser.currentTab();
    // The tab's keepAlive is passed to makeWebView along with the page URL.
    test::ShownWebView view =
        test::makeWebView(*factory_, server_->url(u"/page"_qs), *tab.keepAlive);
    QVERIFY(test::waitForLoadStop(view.controller()));
    // Handing the controller to the current tab lets recordHistory take a screenshot and read the
    // page's own title.
    f.browser.updateCurrentTab({.url = view.controller()->getUrl().toString(),
                                .title = view.controller()->getTitle(),
                                .controller = view.controller()});
    const std::optional<HistoryModel> visit = run(f.browser.recordHistory());
    QVERIFY(visit);
    QVERIFY(visit->screenshotPath);
    QCOMPARE(visit->userId, std::optional<QString>(f.browser.deviceId()));
    QCOMPARE(visit->workspaceId, QStringLiteral("coding"));
    QCOMPARE(visit->title, QStringLiteral("Green page"));
    // The browser's grouped history holds one group, Today, whose first entry is this visit.
    const GroupedHistory grouped = run(f.browser.getGroupedHistory());
    QCOMPARE(keysOf(grouped), QStringList{u"Today"_qs});
    QCOMPARE(grouped.value(u"Today"_qs).at(0).id, visit->id);
    // Within 30 s the same page is not recorded again.
    QVERIFY(!run(f.browser.recordHistory()));
}

ZODA_TEST_MAIN(TstHistoryManager)
#include "tst_history_manager.moc"
