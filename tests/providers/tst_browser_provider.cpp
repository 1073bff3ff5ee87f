/*
 * Exercises BrowserProvider's tabs, workspaces, split screen and sessions through BrowserFixture.
 * The clock is pinned with Clock::setNow, so throttle windows, timestamps and recent-URL pruning
 * can be checked to the millisecond. initTestCase builds one web-view factory with a temporary
 * profile and a local HTTP server, and every web-view case shares them. The server serves a media
 * page, a plain frame, a page that is made busy, and a page that replaces querySelectorAll with an
 * endless loop. init pins the clock at kStart before each case and cleanup releases it. Most cases
 * count ChangeNotifier::changed with QSignalSpy, read the provider's log through StderrCapture
 * (restored before asserting), and drive coroutines to completion with run.
 */
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/platform/async.h"
#include "app/platform/clock.h"
#include "app/platform/shared_preferences.h"
#include "app/services/session_manager.h"
#include "plugins/webview/qt_webview_factory.h"
#include "settings/build_settings.h"
#include "tests/support/browser_fixture.h"
#include "tests/support/local_http_server.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using zoda::test::BrowserFixture;
using zoda::test::run;

namespace {

// One createNewTab call of a throttle case: at `at` ms after the start, for url ("" for none).
struct TabRequest {
    // Offset added to kStart; throttlesAndDuplicates sets the clock to exactly this instant before
    // the call, so offsets are absolute, not cumulative.
    qint64 at;
    QString url;
    // Passed as createNewTab's second argument; the rows expect a manual request to bypass both
    // the duplicate guard and the global throttle, yet still count as the last created tab.
    bool manual;
    // Whether the row expects a tab back; checked against has_value() of createNewTab's result.
    bool created;
};

// Instant init pins the clock to before every case; throttle offsets, lastAccessedAt and pruning
// ages are all measured from it.
const QDateTime kStart(QDate(2025, 3, 12), QTime(12, 0));

// Blocks on the asynchronous singleton lookup with run and returns the preferences store that
// holds the device id and session keys.
SharedPreferences* prefs() {
    return run(SharedPreferences::getInstance());
}

// value() gives an empty list when the workspace id has no entry, rather than inserting one.
QList<TabModel> tabsOf(const BrowserProvider& browser, const QString& workspaceId) {
    return browser.tabsByWorkspace().value(workspaceId);
}

// n manual tabs in "default" of a fresh state, labelled by their title.
void openLabelledTabs(BrowserProvider& browser, int n) {
    for (int i = 0; i < n; ++i) {
        // Manual creation is never throttled, so n calls at the same pinned instant each create a
        // tab that becomes current; updateCurrentTab then titles that new tab with its index.
        browser.createNewTab(std::nullopt, true);
        browser.updateCurrentTab({.title = QString::number(i)});
    }
}

// Keeps list order, so a comparison checks both which tabs remain and in what order.
QStringList labels(const QList<TabModel>& tabs) {
    QStringList list;
    for (const TabModel& tab : tabs) list << tab.title;
    return list;
}

}  // namespace

// Registers the row type so QTest::addColumn and QFETCH can carry a list of TabRequest values.
Q_DECLARE_METATYPE(QList<TabRequest>)

class TstBrowserProvider : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void freshStateHasTheDefaults();
    void throttlesAndDuplicates_data();
    void throttlesAndDuplicates();
    void recentUrlsArePrunedPastFifty_data();
    void recentUrlsArePrunedPastFifty();
    void newTabTitlesAndUrls();
    void closeTabIndexRules_data();
    void closeTabIndexRules();
    void closingTheLastTabResetsIt();
    void closingDownToOneTabTurnsSplitViewOff();
    void closeTabStopsThePageAndLetsTheViewGo();
    void closeTabNeverWaitsOnThePage_data();
    void closeTabNeverWaitsOnThePage();
    void switchToTab();
    void switchWorkspace_data();
    void switchWorkspace();
    void switchWorkspaceKeepsExistingTabsAndTurnsSplitOff();
    void addToWorkspace();
    void updateTab();
    void splitScreenToggle();
    void mergedTemporaryTabKeepsWhatItsViewShows();
    void viewFallingBackToBlankLeavesTheTabNotLoading();
    void initializeForANewGuest();
    void initializeErrorReachesTheCallerUnnotified();
    void clearUserSessionRemovesOnlyTheGuestSession();
    void reinitializeForNewUser();
    void recordHistoryNeedsACurrentTabWithAView();
    void disposeEndsNotifications();

private:
    // Temporary directory whose "profile" subfolder the factory uses; it lives for the whole run,
    // so every web view shares one profile.
    std::unique_ptr<QTemporaryDir> profile_;
    // One factory for every case; makeWebView receives it by reference.
    std::unique_ptr<plugins::QtWebViewFactory> factory_;
    // Local server the web-view cases load pages from; its routes are registered once in
    // initTestCase.
    std::unique_ptr<test::LocalHttpServer> server_;
};

void TstBrowserProvider::initTestCase() {
    profile_ = std::make_unique<QTemporaryDir>();
    factory_ = std::make_unique<plugins::QtWebViewFactory>();
    // The profile directory is set before any view is made from the factory.
    factory_->setProfileDirectory(profile_->filePath(QStringLiteral("profile")));
    server_ = std::make_unique<test::LocalHttpServer>();
    // A failed listen fails initTestCase, which stops the whole class rather than letting web-view
    // cases run against no server.
    QVERIFY(server_->listen());
    // /media has muted looping video, audio and a child frame, so closing its tab gives the
    // provider's media-stop step something to act on.
    server_->route("/media", test::HttpResponse::text(
                                 "<!doctype html><html><head><title>Media</title></head><body>"
                                 "<video id=\"v\" muted loop></video><audio id=\"a\"></audio>"
                                 "<iframe src=\"/frame\"></iframe></body></html>",
                                 "text/html; charset=utf-8"));
    server_->route("/frame", test::HttpResponse::text("<!doctype html><p>frame</p>",
                                                      "text/html; charset=utf-8"));
    // /busy is a plain page; closeTabNeverWaitsOnThePage makes it busy for good by sending an
    // endless script to it first.
    server_->route("/busy", test::HttpResponse::text("<!doctype html><title>Busy</title><p>busy",
                                                     "text/html; charset=utf-8"));
    // /redefined replaces document.querySelectorAll with an endless loop, so a media-stop script
    // that ran in the page's own world would hang; the test expects the close to finish
    // regardless.
    server_->route(
        "/redefined",
        test::HttpResponse::text("<!doctype html><title>Redefined</title><video></video><script>"
                                 "document.querySelectorAll = function () { for (;;) {} };"
                                 "</script>",
                                 "text/html; charset=utf-8"));
}

void TstBrowserProvider::cleanupTestCase() {
    // The factory goes before the server; profile_ stays until the test object itself is
    // destroyed.
    factory_.reset();
    server_.reset();
}

void TstBrowserProvider::init() {
    // Every case starts with the clock at kStart; Clock::advance and setNow move it from there.
    Clock::setNow(kStart);
}

void TstBrowserProvider::cleanup() {
    // Undoes the pinning so nothing after this case sees the test's clock.
    Clock::reset();
}

void TstBrowserProvider::freshStateHasTheDefaults() {
    // Without initialize there are no tabs, yet five workspaces, "default" current, a 0.7 split
    // ratio and "anonymous" as device and user id; lastTabCreatedAt at epoch zero means the first
    // throttled request is never refused.
    BrowserFixture f;
    const BrowserProvider& b = f.browser;
    QVERIFY(b.tabs().isEmpty());
    QCOMPARE(b.currentTabIndex(), 0);
    QVERIFY(!b.currentTab());
    QVERIFY(b.allTabs().isEmpty());
    QCOMPARE(b.workspaces().size(), 5);
    QCOMPARE(b.currentWorkspace().id, QStringLiteral("default"));
    QVERIFY(!b.isSplitScreen());
    QCOMPARE(b.splitRatio(), 0.7);
    QVERIFY(!b.secondaryTab());
    QVERIFY(!b.isExamMode());
    QVERIFY(!b.isLoading());
    QCOMPARE(b.deviceId(), QStringLiteral("anonymous"));
    QCOMPARE(b._currentUserId(), QStringLiteral("anonymous"));
    QCOMPARE(b.lastTabCreatedAt().toMSecsSinceEpoch(), 0);
    QVERIFY(b.recentTabUrls().isEmpty());
}

void TstBrowserProvider::throttlesAndDuplicates_data() {
    QTest::addColumn<QList<TabRequest>>("requests");
    const QString u = QStringLiteral("https://u.test/");
    const QString v = QStringLiteral("https://v.test/");
    const QString w = QStringLiteral("https://w.test/");
    const QString blank = QStringLiteral("about:blank");

    // u's time is stored at 0, so at 1000 it is still inside the duplicate window and refused.
    QTest::newRow("same url 1 s apart is a duplicate")
        << QList<TabRequest>{{0, u, false, true}, {1000, u, false, false}};
    QTest::newRow("another url 1.6 s after the first")
        << QList<TabRequest>{{0, u, false, true}, {1000, u, false, false}, {1600, v, false, true}};
    // v at 0 is created; u at 300 and 600 fall inside 800 ms of it. u's time stays 300, because
    // the refusal at 600 does not restart it; 300 + 1500 = 1800, so 1799 is refused and 1800
    // created.
    QTest::newRow("300 ms after another tab, then a retry, then after 1500 ms")
        << QList<TabRequest>{{0, v, false, true},
                             {300, u, false, false},
                             {600, u, false, false},
                             {1799, u, false, false},
                             {1800, u, false, true}};
    // The duplicate window is strict: 1499 is inside it, 1500 is already outside.
    QTest::newRow("duplicate limit is 1500 ms from the first request")
        << QList<TabRequest>{{0, u, false, true}, {1499, u, false, false}, {1500, u, false, true}};
    // Only the first request's time counts: the refusal at 1400 leaves the window ending at 0 +
    // 1500.
    QTest::newRow("a refused duplicate does not restart its 1500 ms")
        << QList<TabRequest>{{0, u, false, true}, {1400, u, false, false}, {1500, u, false, true}};
    // 799 ms after the last created tab is refused, 800 is allowed, although v and w are new URLs.
    QTest::newRow("global throttle is 800 ms from the last created tab")
        << QList<TabRequest>{{0, u, false, true}, {799, v, false, false}, {800, w, false, true}};
    // Three manual tabs at almost the same instant all succeed.
    QTest::newRow("manual tabs are never throttled")
        << QList<TabRequest>{{0, {}, true, true}, {0, {}, true, true}, {1, {}, true, true}};
    // Manual requests for u at 10 and 20 succeed despite u at 0 and despite the 800 ms throttle.
    QTest::newRow("manual tab with a url skips both guards")
        << QList<TabRequest>{{0, u, false, true}, {10, u, true, true}, {20, u, true, true}};
    // A non-manual request with no URL passes even 1 ms after a created tab.
    QTest::newRow("a tab without url is never throttled")
        << QList<TabRequest>{{0, u, false, true}, {1, {}, false, true}};
    // about:blank twice, 900 ms apart, is not a duplicate, but 1000 is within 800 ms of the tab at
    // 900 and is refused.
    QTest::newRow("about:blank skips only the duplicate guard") << QList<TabRequest>{
        {0, blank, false, true}, {900, blank, false, true}, {1000, blank, false, false}};
    // The manual tab at 0 sets lastTabCreatedAt, so u at 500 is throttled but its time is stored;
    // at 2100, 2100 - 0 > 800 and 2100 - 500 ≥ 1500, so it is created.
    QTest::newRow("a manual tab counts for the global throttle")
        << QList<TabRequest>{{0, {}, true, true}, {500, u, false, false}, {2100, u, false, true}};
}

void TstBrowserProvider::throttlesAndDuplicates() {
    QFETCH(QList<TabRequest>, requests);
    BrowserFixture f;
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    int created = 0;
    for (const TabRequest& r : requests) {
        // setNow rather than advance, so each request sits exactly at its row offset.
        Clock::setNow(kStart.addMSecs(r.at));
        const std::optional<QString> url =
            r.url.isEmpty() ? std::nullopt : std::optional<QString>(r.url);
        const std::optional<TabModel> tab = f.browser.createNewTab(url, r.manual);
        QVERIFY2(tab.has_value() == r.created,
                 qPrintable(QStringLiteral("request at %1 ms for '%2'").arg(r.at).arg(r.url)));
        if (!tab) continue;
        ++created;
        // A created tab stamps lastTabCreatedAt with the pinned clock and becomes the current tab.
        QCOMPARE(f.browser.lastTabCreatedAt(), kStart.addMSecs(r.at));
        QCOMPARE(f.browser.currentTab()->id, tab->id);
    }
    QCOMPARE(f.browser.tabs().size(), created);
    // One notification per created tab; refused requests change nothing and notify nothing.
    QCOMPARE(changed.count(), created);
}

void TstBrowserProvider::recentUrlsArePrunedPastFifty_data() {
    QTest::addColumn<int>("oldCount");
    QTest::addColumn<int>("oldAgeMs");
    QTest::addColumn<int>("youngCount");
    QTest::addColumn<int>("youngAgeMs");
    QTest::addColumn<int>("remaining");
    // 50 old plus the new one make 51, over fifty, so every entry 11 s old goes and only the new
    // URL remains.
    QTest::newRow("51 entries, 50 of them 11 s old") << 50 << 11000 << 0 << 0 << 1;
    // 10999 ms truncates to 10 s, which is not past the cut, so all 51 entries stay.
    QTest::newRow("51 entries, 10.999 s is 10 whole seconds") << 50 << 10999 << 0 << 0 << 51;
    // 49 plus the new one make 50, not over fifty, so even 60 s old entries are kept.
    QTest::newRow("50 entries prune nothing") << 49 << 60000 << 0 << 0 << 50;
    // 25 + 25 + 1 = 51: the 25 at 20 s go; the 25 at 5 s and the new one stay, 26 in all.
    QTest::newRow("51 entries of mixed ages") << 25 << 20000 << 25 << 5000 << 26;
}

void TstBrowserProvider::recentUrlsArePrunedPastFifty() {
    QFETCH(int, oldCount);
    QFETCH(int, oldAgeMs);
    QFETCH(int, youngCount);
    QFETCH(int, youngAgeMs);
    QFETCH(int, remaining);
    BrowserFixture f;
    // Every request stores its URL's time, also the ones the global throttle refuses.
    Clock::setNow(kStart.addMSecs(-oldAgeMs));
    // All old requests share one instant, so only the first passes the global throttle; the rest
    // are refused but still recorded.
    for (int i = 0; i < oldCount; ++i)
        f.browser.createNewTab(QStringLiteral("https://old%1.test/").arg(i));
    Clock::setNow(kStart.addMSecs(-youngAgeMs));
    for (int i = 0; i < youngCount; ++i)
        f.browser.createNewTab(QStringLiteral("https://young%1.test/").arg(i));
    // One entry per distinct URL, whether its tab was created or refused.
    QCOMPARE(f.browser.recentTabUrls().size(), oldCount + youngCount);

    // Back at kStart the new request adds its own entry first, which is why it counts toward the
    // fifty-one that triggers pruning.
    Clock::setNow(kStart);
    f.browser.createNewTab(QStringLiteral("https://new.test/"));
    QCOMPARE(f.browser.recentTabUrls().size(), remaining);
    QVERIFY(f.browser.recentTabUrls().contains(QStringLiteral("https://new.test/")));
    // A young entry must survive a prune that removed the old ones.
    if (youngCount > 0) QVERIFY(f.browser.recentTabUrls().contains(u"https://young0.test/"_qs));
}

void TstBrowserProvider::newTabTitlesAndUrls() {
    BrowserFixture f;
    // Manual tabs without a URL get "New Tab", about:blank and a distinct random UUID id.
    const TabModel a = *f.browser.createNewTab(std::nullopt, true);
    const TabModel b = *f.browser.createNewTab(std::nullopt, true);
    QCOMPARE(a.title, QStringLiteral("New Tab"));
    QCOMPARE(a.url, QStringLiteral("about:blank"));
    QCOMPARE(b.title, QStringLiteral("New Tab"));
    QVERIFY(a.id != b.id);
    QCOMPARE(QUuid::fromString(a.id).version(), QUuid::Random);
    // Moves past the 800 ms global throttle so the non-manual request below is created.
    Clock::advance(1000);
    const TabModel page = *f.browser.createNewTab(QStringLiteral("https://www.Example.com/x"));
    QCOMPARE(page.title, QStringLiteral("example.com"));
    QCOMPARE(page.url, QStringLiteral("https://www.Example.com/x"));
    Clock::advance(1000);
    const TabModel blank = *f.browser.createNewTab(QStringLiteral("about:blank"));
    // An explicit about:blank request stores an empty title; displayTitle supplies "New Tab" when
    // shown.
    QCOMPARE(blank.title, QString());
    QCOMPARE(blank.displayTitle(), QStringLiteral("New Tab"));
    // Each tab owns its own keepAlive token, and tokens of different tabs compare unequal.
    QVERIFY(a.keepAlive && b.keepAlive && !(*a.keepAlive == *b.keepAlive));
    QCOMPARE(labels(f.browser.allTabs()).size(), 4);
    // The newest tab is current: index 3 of four.
    QCOMPARE(f.browser.currentTabIndex(), 3);
}

void TstBrowserProvider::closeTabIndexRules_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("notifications");
    const QStringList all = {u"0"_qs, u"1"_qs, u"2"_qs};
    // Closing before the selected tab shifts the index down so the same tab stays current; closing
    // the selected one selects the tab that moves into its place, or the new last tab when it was
    // last.
    QTest::newRow("first of three, last selected")
        << 3 << 2 << 0 << QStringList{u"1"_qs, u"2"_qs} << "2" << 1;
    QTest::newRow("selected last of three")
        << 3 << 2 << 2 << QStringList{u"0"_qs, u"1"_qs} << "1" << 1;
    QTest::newRow("after the selected one")
        << 3 << 0 << 2 << QStringList{u"0"_qs, u"1"_qs} << "0" << 1;
    QTest::newRow("selected middle one")
        << 3 << 1 << 1 << QStringList{u"0"_qs, u"2"_qs} << "2" << 1;
    QTest::newRow("before the selected one")
        << 3 << 1 << 0 << QStringList{u"1"_qs, u"2"_qs} << "1" << 1;
    QTest::newRow("middle one, last selected")
        << 3 << 2 << 1 << QStringList{u"0"_qs, u"2"_qs} << "2" << 1;
    // Indexes out of range leave the list and selection untouched and send no notification.
    QTest::newRow("negative index") << 3 << 1 << -1 << all << "1" << 0;
    QTest::newRow("index past the end") << 3 << 1 << 3 << all << "1" << 0;
}

void TstBrowserProvider::closeTabIndexRules() {
    QFETCH(int, count);
    QFETCH(int, selected);
    QFETCH(int, index);
    QFETCH(QStringList, left);
    QFETCH(QString, current);
    QFETCH(int, notifications);
    BrowserFixture f;
    openLabelledTabs(f.browser, count);
    f.browser.switchToTab(selected);
    // The spy starts after the setup calls, so only closeTab's notifications are counted.
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    // closeTab logs the index it closed and how many tabs remain, checked below.
    test::StderrCapture log;
    run(f.browser.closeTab(index));
    log.restore();
    QCOMPARE(labels(f.browser.tabs()), left);
    QCOMPARE(f.browser.currentTab()->title, current);
    QCOMPARE(changed.count(), notifications);
    // The log line is checked only for rows where the close took effect.
    if (notifications)
        QVERIFY(log.contains(QStringLiteral("[BrowserProvider] Closed tab %1, %2 tabs remaining")
                                 .arg(index)
                                 .arg(count - 1)));
}

void TstBrowserProvider::closingTheLastTabResetsIt() {
    BrowserFixture f;
    const TabModel opened = *f.browser.createNewTab(QStringLiteral("https://page.test/"));
    // A real controller is attached so the reset has one to drop.
    test::ShownWebView view = test::makeWebView(*factory_, server_->url(QStringLiteral("/frame")),
                                                *opened.keepAlive, false);
    // Sets loading, progress, navigation flags and controller so the assertions show which fields
    // the reset clears.
    f.browser.updateTab(opened.id, {.isLoading = true,
                                    .progress = 0.5,
                                    .canGoBack = true,
                                    .canGoForward = true,
                                    .controller = view.controller()});
    // Split screen with the only tab, so the reset must also turn the split off.
    f.browser.toggleSplitScreen(opened);
    QVERIFY(f.browser.isSplitScreen());

    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    test::StderrCapture log;
    run(f.browser.closeTab(0));
    log.restore();
    // Closing the only tab keeps it with the same id as a blank home tab rather than removing it,
    // with one notification.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.browser.tabs().size(), 1);
    const TabModel tab = *f.browser.currentTab();
    QCOMPARE(tab.id, opened.id);
    QCOMPARE(tab.url, QString());
    QCOMPARE(tab.title, QStringLiteral("New Tab"));
    QVERIFY(tab.isBlank());
    QVERIFY(!tab.isLoading && !tab.canGoBack && !tab.canGoForward);
    // The reset leaves progress as it was, the 0.5 set above.
    QCOMPARE(tab.progress, 0.5);
    QVERIFY(tab.controller.isNull());
    QVERIFY(!tab.keepAlive);
    QCOMPARE(f.browser.currentTabIndex(), 0);
    QVERIFY(!f.browser.isSplitScreen());
    QVERIFY(!f.browser.secondaryTab());
    QVERIFY(
        log.contains(QStringLiteral("[BrowserProvider] Split screen disabled on last tab reset")));
    QVERIFY(log.contains(QStringLiteral("[BrowserProvider] Last tab reset to home screen")));
}

void TstBrowserProvider::closingDownToOneTabTurnsSplitViewOff() {
    BrowserFixture f;
    openLabelledTabs(f.browser, 3);
    f.browser.toggleSplitScreen();
    QVERIFY(f.browser.isSplitScreen());
    run(f.browser.closeTab(0));
    QVERIFY2(f.browser.isSplitScreen(), "two tabs left: the split view stays");
    // The second close leaves one tab, which is where split view is turned off and logged.
    test::StderrCapture log;
    run(f.browser.closeTab(0));
    log.restore();
    QVERIFY(!f.browser.isSplitScreen());
    QVERIFY(!f.browser.secondaryTab());
    QVERIFY(
        log.contains(QStringLiteral("[BrowserProvider] Only 1 tab left, disabling split screen")));
}

void TstBrowserProvider::closeTabStopsThePageAndLetsTheViewGo() {
    BrowserFixture f;
    // The media tab is made second so closing index 1 takes the normal removal path, not the
    // last-tab reset.
    f.browser.createNewTab(std::nullopt, true);
    const QString mediaId = f.browser.createNewTab(std::nullopt, true)->id;
    std::optional<test::ShownWebView> view;
    // QPointer turns null once the controller is destroyed, which the final wait relies on.
    QPointer<plugins::WebViewController> controller;
    // Only used as the sender of the destroyed signal, to see when the last holder lets the token
    // go.
    QObject* token = nullptr;
    {
        // The test holds no copy of the tab past this block.
        const TabModel media = f.browser.currentTab().value();
        view =
            test::makeWebView(*factory_, server_->url(QStringLiteral("/media")), *media.keepAlive);
        controller = view->controller();
        token = media.keepAlive->sharedId();
    }
    // The media page is fully loaded before the controller is attached, so the close acts on a
    // page with its video, audio and frame in place.
    QVERIFY(test::waitForLoadStop(controller));
    f.browser.updateTab(mediaId, {.controller = controller});
    // Spy made after the block, so only the provider's copies of the tab still hold the token.
    QSignalSpy released(token, &QObject::destroyed);

    test::StderrCapture log;
    run(f.browser.closeTab(1));
    QCOMPARE(f.browser.tabs().size(), 1);
    // The page stopped and navigated itself away.
    QVERIFY(test::waitUntil(
        [&] { return controller && controller->getUrl() == QUrl(u"about:blank"_qs); }));
    QVERIFY(test::waitUntil([&] {
        return log.contains(
            QStringLiteral("[BrowserProvider] Stopped video/audio playback on tab close"));
    }));
    log.restore();
    // The state dropped the closed tab's token, so the engine keeps the view only as long as
    // its widget shows it.
    QCOMPARE(released.count(), 1);
    // With the token gone, dropping the widget is enough for the controller to be destroyed.
    view.reset();
    QVERIFY(test::waitUntil([&] { return controller.isNull(); }));
}

void TstBrowserProvider::closeTabNeverWaitsOnThePage_data() {
    QTest::addColumn<QString>("path");
    // Whether the page can still run the media-stop script; decides which outcome the test waits
    // for.
    QTest::addColumn<bool>("answers");
    // Busy for good once loaded: the media-stop script never gets to run.
    QTest::newRow("busy page") << "/busy" << false;
    // Its own querySelectorAll hangs; the browser's world has the real one.
    QTest::newRow("page redefined querySelectorAll") << "/redefined" << true;
}

void TstBrowserProvider::closeTabNeverWaitsOnThePage() {
    QFETCH(QString, path);
    QFETCH(bool, answers);
    BrowserFixture f;
    f.browser.createNewTab(std::nullopt, true);
    const QString id = f.browser.createNewTab(std::nullopt, true)->id;
    const TabModel tab = f.browser.currentTab().value();
    test::ShownWebView view = test::makeWebView(*factory_, server_->url(path), *tab.keepAlive);
    const QPointer<plugins::WebViewController> controller = view.controller();
    QVERIFY(test::waitForLoadStop(controller));
    f.browser.updateTab(id, {.controller = controller});
    // Sent ahead of the media-stop script, so the page is busy for good when that arrives.
    if (!answers)
        startWithoutWaiting(controller->evaluateJavascript(QStringLiteral("for (;;) {}")));

    test::StderrCapture log;
    // The task is kept, not run to completion, so isReady shows whether closeTab finished without
    // yielding.
    QCoro::Task<> closing = f.browser.closeTab(1);
    // Within the call itself: nothing of the page was awaited.
    QVERIFY(closing.isReady());
    // The tab is removed at once, before anything from the page arrives.
    QCOMPARE(f.browser.tabs().size(), 1);
    if (answers) {
        QVERIFY(test::waitUntil(
            [&] { return controller && controller->getUrl() == QUrl(u"about:blank"_qs); }));
        QVERIFY(test::waitUntil([&] {
            return log.contains(u"[BrowserProvider] Stopped video/audio playback on tab close"_qs);
        }));
    } else {
        // Only logged, once it is overdue.
        QVERIFY(test::waitUntil(
            [&] { return log.contains(u"[BrowserProvider] Error stopping media: "_qs); }, 10000));
    }
    log.restore();
}

void TstBrowserProvider::switchToTab() {
    BrowserFixture f;
    openLabelledTabs(f.browser, 3);
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    f.browser.switchToTab(2);  // already selected
    // Indexes past either end are ignored without a notification.
    f.browser.switchToTab(3);
    f.browser.switchToTab(-1);
    QCOMPARE(changed.count(), 0);
    // A real change of selection notifies once.
    f.browser.switchToTab(0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.browser.currentTab()->title, QStringLiteral("0"));
}

void TstBrowserProvider::switchWorkspace_data() {
    QTest::addColumn<QStringList>("storedPages");  // "title|url", oldest first
    QTest::addColumn<QStringList>("tabs");         // "title|url"
    // No stored pages: the workspace opens with one blank "New Tab".
    QTest::newRow("no stored pages") << QStringList{} << QStringList{u"New Tab|about:blank"_qs};
    // Stored pages come back newest first, each as a tab with its stored title; the untitled page
    // keeps an empty title.
    QTest::newRow("two stored pages, newest first")
        << QStringList{u"Old|https://old.test/"_qs, u"|https://untitled.test/"_qs}
        << QStringList{u"|https://untitled.test/"_qs, u"Old|https://old.test/"_qs};
}

void TstBrowserProvider::switchWorkspace() {
    QFETCH(QStringList, storedPages);
    QFETCH(QStringList, tabs);
    BrowserFixture f;
    run(f.browser.initialize());
    // Index 1 is "study" in the default order checked by initializeForANewGuest.
    const WorkspaceModel study = f.browser.workspaces().at(1);
    // The pages of another user are not this user's.
    run(f.database.addWorkspacePage(u"Other"_qs, u"https://other.test/"_qs, u"someone"_qs,
                                    study.id));
    for (const QString& page : storedPages) {
        // One second per page gives each a later timestamp, so newest-first order is well defined.
        Clock::advance(1000);
        const QStringList parts = page.split(u'|');
        run(f.database.addWorkspacePage(parts.at(0), parts.at(1), f.browser._currentUserId(),
                                        study.id));
    }
    // A workspace without tabs, as after a sign-out.
    run(f.browser.clearUserSession());
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    run(f.browser.switchWorkspace(study));
    // One notification for the switch, which loads the workspace's tabs from the store.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.browser.currentWorkspace().id, study.id);
    QStringList got;
    for (const TabModel& tab : f.browser.tabs()) got << tab.title + u'|' + tab.url;
    QCOMPARE(got, tabs);
    QCOMPARE(f.browser.currentTabIndex(), 0);
    // Switching to the workspace already current sends nothing.
    run(f.browser.switchWorkspace(study));
    QCOMPARE(changed.count(), 1);
}

void TstBrowserProvider::switchWorkspaceKeepsExistingTabsAndTurnsSplitOff() {
    BrowserFixture f;
    run(f.browser.initialize());
    const WorkspaceModel general = f.browser.workspaces().at(0);
    const WorkspaceModel coding = f.browser.workspaces().at(2);
    openLabelledTabs(f.browser, 2);
    f.browser.switchToTab(1);
    // Snapshot compared after switching away and back, to show the tabs and selection were kept.
    const QList<TabModel> before = f.browser.tabs();
    f.browser.toggleSplitScreen();
    QVERIFY(f.browser.isSplitScreen());
    test::StderrCapture log;
    // Switching away turns split screen off and logs it.
    run(f.browser.switchWorkspace(coding));
    log.restore();
    QVERIFY(!f.browser.isSplitScreen());
    QVERIFY(!f.browser.secondaryTab());
    QVERIFY(log.contains(
        QStringLiteral("[BrowserProvider] Split screen disabled on workspace switch")));
    run(f.browser.switchWorkspace(general));
    QCOMPARE(f.browser.tabs(), before);
    QCOMPARE(f.browser.currentTabIndex(), 1);
}

void TstBrowserProvider::addToWorkspace() {
    BrowserFixture f;
    run(f.browser.initialize());
    const QString user = f.browser._currentUserId();
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    // A missing or empty URL is refused; a missing title is stored as "Untitled".
    QCOMPARE(run(f.browser.addToWorkspace(u"work"_qs, std::nullopt, u"T"_qs)), false);
    QCOMPARE(run(f.browser.addToWorkspace(u"work"_qs, QString(), u"T"_qs)), false);
    QCOMPARE(run(f.browser.addToWorkspace(u"work"_qs, u"https://a.test/"_qs, std::nullopt)), true);
    // Adding pages writes only to the store; the provider sends no change notification.
    QCOMPARE(changed.count(), 0);
    sql::Rows pages = run(f.database.getWorkspacePages(u"work"_qs, user));
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages.at(0).value(u"title"_qs).toString(), QStringLiteral("Untitled"));

    // The current tab's page; a blank state has none to add.
    f.browser.updateCurrentTab({.url = u"https://b.test/"_qs, .title = u"B"_qs});
    Clock::advance(1000);
    // Index 4 is "work"; the current tab's URL and title are stored, and the page one second newer
    // is listed first.
    QVERIFY(run(f.browser.addToWorkspaceModel(f.browser.workspaces().at(4))));
    pages = run(f.database.getWorkspacePages(u"work"_qs, user));
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pages.at(0).value(u"title"_qs).toString(), QStringLiteral("B"));
    BrowserFixture empty;
    // A provider that was never initialized has no current tab, so the add returns false.
    QVERIFY(!run(empty.browser.addToWorkspaceModel(empty.browser.workspaces().at(4))));
}

void TstBrowserProvider::updateTab() {
    BrowserFixture f;
    run(f.browser.initialize());
    const TabModel general = *f.browser.currentTab();
    // initialize gives every workspace one tab, so "study" has a first tab to update.
    const TabModel study = tabsOf(f.browser, u"study"_qs).at(0);
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    // Each change's notice, and whether the notification after it says it follows one.
    QList<QPair<QString, TabChanges>> notices;
    QList<bool> followsNotice;
    // tabChanged carries the tab id and the set of changed fields.
    connect(&f.browser, &BrowserProvider::tabChanged, &f.browser,
            [&notices](const QString& id, TabChanges changes) {
                notices.append({id, changes});
            });
    connect(&f.browser, &ChangeNotifier::changed, &f.browser,
            [&] { followsNotice.append(f.browser.notifiesTabChange()); });

    // Nothing that differs: no change, no notification, lastAccessedAt stays.
    Clock::advance(5000);
    f.browser.updateTab(general.id, {.url = general.url,
                                     .title = general.title,
                                     .isLoading = false,
                                     .progress = 0.0,
                                     .canGoBack = false,
                                     .canGoForward = false});
    // An empty change set and an unknown id are ignored as well.
    f.browser.updateTab(general.id, {});
    f.browser.updateTab(u"no-such-tab"_qs, {.title = u"X"_qs});
    QCOMPARE(changed.count(), 0);
    QVERIFY(notices.isEmpty());
    QCOMPARE(f.browser.currentTab()->lastAccessedAt, kStart);

    // A tab of another workspace is found too.
    f.browser.updateTab(study.id, {.title = u"Study page"_qs, .progress = 0.25});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(tabsOf(f.browser, u"study"_qs).at(0).title, QStringLiteral("Study page"));
    QCOMPARE(tabsOf(f.browser, u"study"_qs).at(0).progress, 0.25);
    // lastAccessedAt becomes the pinned clock: kStart plus the 5000 ms advanced above.
    QCOMPARE(tabsOf(f.browser, u"study"_qs).at(0).lastAccessedAt, kStart.addMSecs(5000));
    QCOMPARE(f.browser.currentTab()->title, general.title);
    // The notice names the tab and the fields that changed, just before the notification.
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.last().first, study.id);
    // Only title and progress are flagged, the fields whose values differed.
    QCOMPARE(notices.last().second, TabChange::title | TabChange::progress);
    QCOMPARE(followsNotice, QList<bool>{true});

    // A new controller alone is a change; the same one again is not.
    test::ShownWebView view = test::makeWebView(*factory_, server_->url(u"/frame"_qs), {}, false);
    Clock::advance(5000);
    // The clock is now 10000 ms past kStart, which the current tab's lastAccessedAt picks up.
    f.browser.updateCurrentTab({.controller = view.controller()});
    QCOMPARE(changed.count(), 2);
    QCOMPARE(f.browser.currentTab()->controller.data(), view.controller());
    QCOMPARE(f.browser.currentTab()->lastAccessedAt, kStart.addMSecs(10000));
    // Same title and same controller: nothing differs, so no notification.
    f.browser.updateCurrentTab({.title = general.title, .controller = view.controller()});
    QCOMPARE(changed.count(), 2);

    f.browser.updateCurrentTab({.isLoading = true});
    // isLoading follows the current tab's loading flag.
    QVERIFY(f.browser.isLoading());
    QCOMPARE(changed.count(), 3);
    QCOMPARE(notices.size(), 3);
    QCOMPARE(notices.at(1), qMakePair(general.id, TabChanges(TabChange::controller)));
    QCOMPARE(notices.at(2), qMakePair(general.id, TabChanges(TabChange::isLoading)));

    // Another operation's notification follows no notice.
    f.browser.createNewTab(std::nullopt, true);
    QCOMPARE(notices.size(), 3);
    // Tab creation notifies with no notice before it, so notifiesTabChange reads false there.
    QCOMPARE(followsNotice, (QList<bool>{true, true, true, false}));
}

void TstBrowserProvider::splitScreenToggle() {
    BrowserFixture f;
    f.browser.createNewTab(std::nullopt, true);
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    // With one tab the secondary pane gets a temporary tab outside the tab list.
    f.browser.toggleSplitScreen();
    QVERIFY(f.browser.isSplitScreen());
    QCOMPARE(f.browser.secondaryTab()->title, QStringLiteral("Google"));
    // The temporary tab opens the build setting ZODA_SEARCH_URL.
    QCOMPARE(f.browser.secondaryTab()->url, settings::value("ZODA_SEARCH_URL"));
    QCOMPARE(f.browser.tabs().size(), 1);
    // Toggling again closes the pane and discards the temporary tab.
    f.browser.toggleSplitScreen();
    QVERIFY(!f.browser.isSplitScreen());
    QVERIFY(!f.browser.secondaryTab());
    // With two, the other tab.
    Clock::advance(1000);
    const TabModel second = *f.browser.createNewTab(std::nullopt, true);
    f.browser.switchToTab(0);
    f.browser.toggleSplitScreen();
    QCOMPARE(f.browser.secondaryTab()->id, second.id);
    // Two toggles, the second creation, the switch and the last toggle make five; the first
    // creation came before the spy.
    QCOMPARE(changed.count(), 5);
}

// The secondary view reports under the temporary tab's id: the tab takes what it shows, and
// the merge keeps that rather than the search page it started as.
void TstBrowserProvider::mergedTemporaryTabKeepsWhatItsViewShows() {
    BrowserFixture f;
    f.browser.createNewTab(std::nullopt, true);
    f.browser.toggleSplitScreen();
    const QString id = f.browser.secondaryTab()->id;
    // updateTab finds the temporary tab by id although it is not in the tab list.
    f.browser.updateTab(id, {.url = u"https://second.test/page"_qs, .title = u"Second"_qs});
    QCOMPARE(f.browser.secondaryTab()->url, QStringLiteral("https://second.test/page"));
    f.browser.mergeSplitView(false);
    // The merged tab joins the list and becomes current.
    QCOMPARE(f.browser.tabs().size(), 2);
    QCOMPARE(f.browser.currentTab()->id, id);
    QCOMPARE(f.browser.currentTab()->url, QStringLiteral("https://second.test/page"));
    QCOMPARE(f.browser.currentTab()->title, QStringLiteral("Second"));

    // A secondary tab taken from the list is a copy: both follow the view.
    f.browser.switchToTab(0);
    f.browser.toggleSplitScreen();
    QCOMPARE(f.browser.secondaryTab()->id, id);
    // One update changes both the secondary pane's tab and the list entry with the same id.
    f.browser.updateTab(id, {.title = u"Third"_qs});
    QCOMPARE(f.browser.secondaryTab()->title, QStringLiteral("Third"));
    QCOMPARE(f.browser.tabs().at(1).title, QStringLiteral("Third"));
}

void TstBrowserProvider::viewFallingBackToBlankLeavesTheTabNotLoading() {
    BrowserFixture f;
    f.browser.createNewTab(std::nullopt, true);
    // A loading real URL makes the provider report loading.
    f.browser.updateCurrentTab({.url = u"https://x.test/"_qs, .isLoading = true});
    QVERIFY(f.browser.isLoading());
    // The view dropped the navigation and shows the blank page: the tab drops to the home
    // view, which will never report the end of the load.
    f.browser.updateCurrentTab({.url = u"about:blank"_qs, .isLoading = true});
    QVERIFY(!f.browser.isLoading());
}

void TstBrowserProvider::initializeForANewGuest() {
    // Removing the stored device id makes initialize generate a new one.
    run(prefs()->remove(u"zoda_device_id"_qs));
    BrowserFixture f;
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    run(f.browser.initialize());
    // One notification for the whole initialization.
    QCOMPARE(changed.count(), 1);
    QVERIFY(
        QRegularExpression(u"^device_[0-9a-f-]{36}$"_qs).match(f.browser.deviceId()).hasMatch());
    QCOMPARE(f.browser._currentUserId(), f.browser.deviceId());
    QCOMPARE(f.browser.currentWorkspace().id, QStringLiteral("default"));
    QStringList ids;
    for (const WorkspaceModel& w : f.browser.workspaces()) ids << w.id;
    QCOMPARE(ids, (QStringList{u"default"_qs, u"study"_qs, u"coding"_qs, u"entertainment"_qs,
                               u"work"_qs}));
    // The store seeded the defaults under the device id.
    QCOMPARE(run(f.database.getWorkspaces(f.browser.deviceId())).size(), 5);
    // Every default workspace starts with one blank tab at index 0; the -1 default makes a missing
    // entry fail.
    for (const QString& id : ids) {
        const QList<TabModel> tabs = tabsOf(f.browser, id);
        QCOMPARE(tabs.size(), 1);
        QCOMPARE(tabs.at(0).url, QStringLiteral("about:blank"));
        QCOMPARE(tabs.at(0).title, QStringLiteral("New Tab"));
        QCOMPARE(f.browser.currentIndexByWorkspace().value(id, -1), 0);
    }
    QCOMPARE(f.browser.allTabs().size(), 5);
    // initialize also makes sure the history service's screenshots folder exists.
    QDir screenshots(f.history.screenshotsDirectory());
    QVERIFY(screenshots.exists());
    QCOMPARE(screenshots.dirName(), QStringLiteral("screenshots"));
}

void TstBrowserProvider::initializeErrorReachesTheCallerUnnotified() {
    // A store that cannot be opened: the error ends initialize after the device id step.
    BrowserFixture f;
    // A folder cannot be created under /proc, so opening this store fails.
    DatabaseService broken(u"/proc/no-such-folder/zoda_browser.db"_qs);
    // Everything but the database comes from the fixture, so only the store's failure differs.
    BrowserProvider browser(BrowserProvider::Services{.database = &broken,
                                                      .history = &f.history,
                                                      .scripts = &f.scripts,
                                                      .auth = &AuthService::instance(),
                                                      .sync = &f.sync,
                                                      .deviceId = &f.deviceId});
    QSignalSpy changed(&browser, &ChangeNotifier::changed);
    // The exception leaves initialize and run and reaches the caller.
    QVERIFY_THROWS_EXCEPTION(std::exception, run(browser.initialize()));
    QCOMPARE(changed.count(), 0);
    // The device id was already taken from the fixture's guest id before the store failed.
    QCOMPARE(browser.deviceId(), f.guestId());
    QVERIFY(browser.allTabs().isEmpty());
}

void TstBrowserProvider::clearUserSessionRemovesOnlyTheGuestSession() {
    BrowserFixture f;
    run(f.browser.initialize());
    const QString guestKey = SessionManager::_getSessionKey(f.browser.deviceId());
    const QString userKey = SessionManager::_getSessionKey(u"signed-in-uid"_qs);
    // Session data under the guest key and another user's key, so the test can see only the
    // guest's is removed.
    run(prefs()->setString(guestKey, u"{}"_qs));
    run(prefs()->setString(userKey, u"{\"workspaces\":{}}"_qs));
    // Workspace 3, an extra tab and split screen move the state away from the defaults for the
    // clear to undo.
    run(f.browser.switchWorkspace(f.browser.workspaces().at(3)));
    f.browser.createNewTab(std::nullopt, true);
    f.browser.toggleSplitScreen();

    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    run(f.browser.clearUserSession());
    // One notification; the state returns to a single blank tab in "default", split off and ratio
    // 0.7.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!prefs()->containsKey(guestKey));
    QCOMPARE(prefs()->getString(userKey), std::optional<QString>(u"{\"workspaces\":{}}"_qs));
    QCOMPARE(f.browser.currentWorkspace().id, QStringLiteral("default"));
    QCOMPARE(f.browser.workspaces().size(), 5);
    QCOMPARE(f.browser.tabsByWorkspace().keys(), QList<QString>{u"default"_qs});
    QCOMPARE(f.browser.tabs().size(), 1);
    QCOMPARE(f.browser.currentTab()->url, QStringLiteral("about:blank"));
    QVERIFY(!f.browser.isSplitScreen());
    QVERIFY(!f.browser.secondaryTab());
    QCOMPARE(f.browser.splitRatio(), 0.7);
}

void TstBrowserProvider::reinitializeForNewUser() {
    BrowserFixture f;
    run(f.browser.initialize());
    run(f.browser.switchWorkspace(f.browser.workspaces().at(2)));
    // Saves the guest session so there is something for the reset to discard.
    run(f.browser.saveSession());
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    run(f.browser.reinitializeForNewUser());
    // One notification from the reset, one from initialize; the guest's session went with
    // the reset, so every workspace starts blank.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(f.browser.currentWorkspace().id, QStringLiteral("default"));
    QCOMPARE(f.browser.allTabs().size(), 5);
}

void TstBrowserProvider::recordHistoryNeedsACurrentTabWithAView() {
    BrowserFixture f;
    // No current tab yet: nothing is recorded.
    QVERIFY(!run(f.browser.recordHistory()));
    run(f.browser.initialize());
    f.browser.updateCurrentTab({.url = u"https://page.test/"_qs});
    // A current tab with a URL but no controller still records nothing, and no history row is
    // written.
    QVERIFY(!run(f.browser.recordHistory()));
    QVERIFY(run(f.database.getAllHistory(10, f.browser._currentUserId())).isEmpty());
}

void TstBrowserProvider::disposeEndsNotifications() {
    BrowserFixture f;
    f.browser.createNewTab(std::nullopt, true);
    f.browser.toggleSplitScreen();
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    // After dispose the secondary tab is gone, and later creation and session clearing send no
    // notifications.
    f.browser.dispose();
    QVERIFY(!f.browser.secondaryTab());
    f.browser.createNewTab(std::nullopt, true);
    run(f.browser.clearUserSession());
    QCOMPARE(changed.count(), 0);
}

ZODA_TEST_MAIN(TstBrowserProvider)
#include "tst_browser_provider.moc"
