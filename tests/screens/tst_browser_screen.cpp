/*
 * Drives the browser screen end to end against a local HTTP server and real web views, with a
 * fresh browser scope and a newly shown screen for each test. initTestCase registers the server's
 * routes once and publishes the web view factory and the permissions plugin on the channel
 * registry. init makes a ScopedBrowser, and cleanup tears down the shown screen, its deferred
 * deletions, the scope and the Clock, in that order. Tests act as a user does (typing into the URL
 * bar, clicking cards, chips and buttons) or call the BrowserProvider directly. They then poll
 * with waitUntil until the tab models, the cached views, the server's request log or captured
 * stderr show the expected result; a few rows call static functions of BrowserScreen without any
 * screen.
 */
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QtTest>
#include <memory>

#include "app/platform/alert_dialog.h"
#include "app/platform/circular_progress_indicator.h"
#include "app/platform/clock.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/platform/overlay_route.h"
#include "app/platform/shared_preferences.h"
#include "app/platform/snack_bar_controller.h"
#include "app/screens/browser_screen.h"
#include "app/services/download_manager.h"
#include "app/widgets/home_screen.h"
#include "app/widgets/tab_bar_widget.h"
#include "app/widgets/url_bar.h"
#include "app/widgets/web_view_stack.h"
#include "engine/channel_registry.h"
#include "plugins/permissions/permissions_plugin.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/await.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_browser_screen.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::HttpResponse;
using test::waitUntil;

namespace {

// An HTML page whose title and only paragraph are both title, so the route's name doubles as the
// title the tests wait for, e.g. "/one" is titled "one".
HttpResponse page(const QByteArray& title) {
    return HttpResponse::text("<!doctype html><html><head><meta charset=utf-8><title>" + title +
                                  "</title></head><body><p>" + title + "</p></body></html>",
                              "text/html; charset=utf-8");
}

// The shown browser screen, with what these tests read of it.
struct ShownScreen : test::ShownBrowserScreen {
    // The 800 x 600 window is the size the AI button's drag rows also assume for their bounds.
    ShownScreen() : ShownBrowserScreen(QSize(800, 600)) {}
    // Null when there is no current tab, or when its cached view is not a WebViewStack, as for a
    // blank tab still showing its HomeScreen.
    WebViewStack* currentStack() const {
        const std::optional<TabModel> tab = browser()->currentTab();
        return tab ? qobject_cast<WebViewStack*>(screen->cachedView(tab->id)) : nullptr;
    }
    // Types text into the URL bar and presses Enter, as the user does.
    void submit(const QString& text) {
        // The click gives the field focus, and selectAll makes the typed text replace the address
        // already shown instead of being appended to it.
        QLineEdit* field = screen->urlBar()->field();
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // The title alone is not enough: a tab can carry the new title while still loading, so
    // isLoading must also be false. It gives up after 30 seconds and returns false.
    bool waitForCurrentTitle(const QString& title) {
        return waitUntil(
            [&] {
                const std::optional<TabModel> tab = browser()->currentTab();
                return tab && tab->title == title && !tab->isLoading;
            },
            30000);
    }
};

// Walks the whole request log and keeps overwriting found, so the latest request for path wins; if
// none matched, a default-constructed HttpRequest comes back.
test::HttpRequest lastRequest(const test::LocalHttpServer& server, const QByteArray& path) {
    test::HttpRequest found;
    for (const test::HttpRequest& request : server.requests())
        if (request.path == path) found = request;
    return found;
}

// The top-level widget of watched after each change of its parent.
class WindowWatch : public QObject {
public:
    // Filters the events of watched itself, so each ParentChange of that widget is seen while this
    // watch lives; watched is not owned.
    explicit WindowWatch(QWidget* watched) : watched_(watched) {
        watched->installEventFilter(this);
    }
    // The top-level window of the watched widget after each reparenting, in order; empty if it was
    // never moved.
    QList<QWidget*> windows;

protected:
    // Only records and returns false, so the event still reaches the widget. The window is read at
    // the moment of the change, so a move into a holder of its own shows up as that holder's
    // top-level.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == watched_ && event->type() == QEvent::ParentChange)
            windows << watched_->window();
        return false;
    }

private:
    QWidget* watched_;
};

// Null when root has no OverlayHost or nothing is pushed on it; backRequest uses it to find the
// exit dialog and to see it gone after Cancel.
OverlayRoute* topRoute(QWidget* root) {
    OverlayHost* host = OverlayHost::of(root);
    return host ? host->topRoute() : nullptr;
}

}  // namespace

// Each test reaches the screen only through show(), which replaces shown_; the server and the
// factory live for the whole run, so request and held counts are read relative to their value when
// a test starts.
class TstBrowserScreen : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests; the routes stay for the run, and downloadsArriveByEveryWay adds
    // and replaces routes of its own per row.
    void initTestCase() {
        QVERIFY(server_.listen());
        // Each name becomes a route "/name" served by page(), e.g. "/back1" titled "back1".
        for (const char* name : {"road", "second", "a", "b", "one", "two", "three", "back1"})
            server_.route(QByteArray("/") + name, page(name));
        // The second link of the home view leads to a page of this server.
        qputenv("ZODA_QUICKLINK_YOUTUBE", server_.url("/three").toString().toUtf8());
        // The factory has this test object as parent; factory_ is kept to ask whether a view has
        // been prepared ahead.
        factory_ = new plugins::QtWebViewFactory(this);
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, factory_);
        // Downloads ask for the storage permission.
        engine::ChannelRegistry::instance().publish(plugins::kPermissionsChannel,
                                                    new plugins::PermissionsPlugin(this));
        // A restored tab's page: titled by its number, with one image of its own.
        server_.route("/restored", [](const test::HttpRequest& request) {
            // For a target such as "/restored?n=3", indexOf('=') is 11 and mid(12) gives "3", so
            // the page is titled "r3" and asks for "/dot.svg?n=3".
            const QByteArray n = request.target.mid(request.target.indexOf('=') + 1);
            return HttpResponse::text("<!doctype html><html><head><meta charset=utf-8><title>r" +
                                          n + "</title></head><body><img src=\"/dot.svg?n=" + n +
                                          "\"></body></html>",
                                      "text/html; charset=utf-8");
        });
        // A tiny image whose request, with its n, shows in the log when a restored page got past
        // its HTML.
        server_.route("/dot.svg", HttpResponse::text("<svg xmlns='http://www.w3.org/2000/svg'"
                                                     " width='4' height='4'/>",
                                                     "image/svg+xml"));
        // A held route gets no answer until release(); the tests count such requests with
        // heldCount.
        server_.route("/slow", HttpResponse::held());
        // Renames itself every 33 ms and asks for two held images, so it keeps loading until
        // aBusyPageBuildsNothing releases them.
        server_.route("/busy",
                      HttpResponse::text("<!doctype html><title>busy</title><script>var n = 0;"
                                         " setInterval(function () {"
                                         " document.title = 'busy ' + n++; }, 33);</script>"
                                         "<img src='/busyImage?1'><img src='/busyImage?2'>",
                                         "text/html; charset=utf-8"));
        server_.route("/busyImage", HttpResponse::held());
    }
    // A new scope per test; storeSession writes through it before show(), so the stored session is
    // what the next screen restores.
    void init() { scope_ = std::make_unique<test::ScopedBrowser>(); }
    // The screen goes first, then posted deferred deletes run, so widgets freed with deleteLater
    // go before the scope they use is destroyed; the Clock reset keeps one test's setNow or
    // advance out of the next.
    void cleanup() {
        shown_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scope_.reset();
        Clock::reset();
    }

    // The road of one request: a blank tab, an address typed into the URL bar, the page
    // loaded with the request header into a new web view, the tab following its page, one
    // visit with its screenshot; the next address loads in the same view without the header.
    void roadOfOneRequest() {
        // The road of a first request: a typed address turns the blank tab's home view into a web
        // view, and the second address reuses that view.
        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        // A copy of the start tab, compared by id later to show that the same tab changed page and
        // no new tab was opened.
        const TabModel blank = *browser->currentTab();
        QVERIFY(blank.isBlank());
        QVERIFY(qobject_cast<HomeScreen*>(s.screen->cachedView(blank.id)));
        // The blank tabs of the other workspaces get no home page until they are shown.
        QCOMPARE(s.screen->findChildren<HomeScreen*>().size(), 1);
        QCOMPARE(s.screen->urlBar()->field()->text(), QString());

        // The load can be over by the time the title wait returns, so any change notification seen
        // while loading is latched here.
        bool sawLoading = false;
        connect(browser, &ChangeNotifier::changed, this, [&] {
            if (browser->isLoading()) sawLoading = true;
        });
        // The view made ahead for this tab goes from where it waits straight into the
        // window: out of it, even for a moment, it must set its drawing up again, and that
        // holds the page's request back.
        QVERIFY(waitUntil([&] { return factory_->hasPreparedView(); }));
        // The prepared view is looked for first among the screen window's children and then among
        // the top-level widgets; waitingIn is the window it waits in, either the screen's own or
        // its own top level.
        auto* prepared = s.screen->window()->findChild<QWidget*>(QStringLiteral("preparedWebView"));
        QWidget* waitingIn = prepared ? prepared->window() : nullptr;
        if (!prepared) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QStringLiteral("preparedWebView")) prepared = top;
            waitingIn = prepared;
        }
        QVERIFY(prepared);
        auto* preparedView = prepared->findChild<QWebEngineView*>();
        QVERIFY(preparedView);
        // Set before the submit, so every reparenting the submit causes is recorded.
        WindowWatch watch(preparedView);

        const QString road = server_.url("/road").toString();
        // The address is padded with spaces; the tab's url compared below equals road, so the
        // input is trimmed on the way.
        s.submit(QStringLiteral("  ") + road + QStringLiteral(" "));
        // At least one move happened, and each recorded window is the waiting place or the
        // screen's window, never a third one in between.
        QVERIFY(!watch.windows.isEmpty());
        for (QWidget* window : std::as_const(watch.windows))
            QVERIFY(window == waitingIn || window == s.screen->window());
        QCOMPARE(preparedView->window(), s.screen->window());
        // The web view stands in the home view's place when the submit returns: its request
        // does not wait for the next build.
        QVERIFY(s.currentStack());
        // Checked straight after the submit returns, before any wait.
        QCOMPARE(s.screen->visibleTabView(), s.currentStack());
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("road")));

        // The home view gave way to a web view whose initial request carried the header.
        WebViewStack* stack = s.currentStack();
        QVERIFY(stack);
        QCOMPARE(s.screen->visibleTabView(), stack);
        // Exactly one request: the new view did not load the page twice.
        QCOMPARE(server_.requestCount("/road"), 1);
        // The first request of the new view carries X-ZODA-Browser set to "true".
        QCOMPARE(lastRequest(server_, "/road").header("X-ZODA-Browser"), QByteArray("true"));
        const TabModel tab = *browser->currentTab();
        QCOMPARE(tab.id, blank.id);
        QCOMPARE(tab.url, road);
        QVERIFY(sawLoading);
        QVERIFY(!browser->isLoading());
        // The tab model and the stack share one controller, so the page the tab reports is the
        // page the view shows.
        QCOMPARE(tab.controller.data(), stack->controller());
        // The bar shows the display form of the address, not the raw string, with the open lock
        // status icon.
        QCOMPARE(s.screen->urlBar()->field()->text(), UrlBar::_getDisplayUrl(road));
        QCOMPARE(s.screen->urlBar()->statusIcon(), UrlBar::StatusIcon::openLock);

        // One visit with its JPEG screenshot.
        const QString userId = browser->_currentUserId();
        // History is read with a limit of 10 for the current user, polled up to 30 seconds until
        // the visit appears.
        QList<HistoryModel> visits;
        QVERIFY(waitUntil(
            [&] {
                visits = test::await(scope_->database.getAllHistory(10, userId));
                return !visits.isEmpty();
            },
            30000));
        QCOMPARE(visits.size(), 1);
        QCOMPARE(visits[0].url, road);
        QCOMPARE(visits[0].title, QStringLiteral("road"));
        QVERIFY(visits[0].screenshotPath);
        QImage shot;
        // Loading with the "JPG" format demands a JPEG file at the stored path.
        QVERIFY(shot.load(*visits[0].screenshotPath, "JPG"));

        // The next address: the same view, no header.
        Clock::setNow(QDateTime::currentDateTime().addSecs(1));
        s.submit(server_.url("/second").toString());
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("second")));
        QCOMPARE(s.currentStack(), stack);
        QCOMPARE(server_.requestCount("/second"), 1);
        // The header is absent here: it belongs to the view's initial request only.
        QVERIFY(lastRequest(server_, "/second").header("X-ZODA-Browser").isEmpty());
        QVERIFY(browser->currentTab()->canGoBack);
        // The second address makes a second visit.
        QVERIFY(waitUntil(
            [&] { return test::await(scope_->database.getAllHistory(10, userId)).size() == 2; },
            30000));
    }

    // The URL bar's buttons act on the current tab: the bookmark star fills, reload loads again.
    void urlBarButtonsActOnTheCurrentTab() {
        // The star and reload buttons of the bar, clicked on a loaded page.
        ShownScreen& s = show();
        // Navigates without typing, so the bar is not left in editing.
        s.screen->_navigateToUrl(server_.url("/one").toString());
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("one")));
        QVERIFY(!s.screen->isBookmarked());
        // The bar is not being edited: the window's first focus does not go to it.
        QVERIFY(!s.screen->urlBar()->isEditing());
        // click() fires the button without a mouse event.
        s.screen->urlBar()->bookmarkButton()->click();
        // The bar's own inputs are polled first; the screen's answer is then checked to agree.
        QVERIFY(waitUntil([&] { return s.screen->urlBar()->inputs().isBookmarked; }));
        QVERIFY(s.screen->isBookmarked());
        // Reload must add exactly one request for "/one" to the count taken here.
        const int before = server_.requestCount("/one");
        QVERIFY(s.screen->urlBar()->reloadButton()->isVisible());
        s.screen->urlBar()->reloadButton()->click();
        QVERIFY(waitUntil([&] { return server_.requestCount("/one") == before + 1; }));
    }

    // A host name without a scheme gets the secure one; a web view is built for it at once.
    void bareHostGetsTheSecureScheme() {
        ShownScreen& s = show();
        const QString bare = QStringLiteral("127.0.0.1:%1/road").arg(server_.port());
        s.submit(bare);
        // A stack exists at once, right after the submit, without waiting for a build.
        QVERIFY(s.currentStack());
        QCOMPARE(s.browser()->currentTab()->url, QStringLiteral("https://") + bare);
        // The bar shows the address from the screen's next build on.
        QVERIFY(waitUntil([&] { return s.screen->urlBar()->field()->text() == bare; }));
    }

    // The boundary of rapid navigation: a second request 499 ms after the first is dropped, one
    // 500 ms after is taken.
    void rapidSubmits_data() {
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("secondTaken");
        QTest::newRow("499 ms") << 499 << false;
        QTest::newRow("500 ms") << 500 << true;
    }
    void rapidSubmits() {
        QFETCH(int, gapMs);
        QFETCH(bool, secondTaken);
        ShownScreen& s = show();
        // Fixes the Clock at now, so advance moves it by exactly the gap between the two calls.
        Clock::setNow(QDateTime::currentDateTime());
        const QString a = server_.url("/a").toString();
        const QString b = server_.url("/b").toString();
        // Stderr is captured around the two calls only; restore ends the capture before the checks
        // read it.
        test::StderrCapture capture;
        s.screen->_navigateToUrl(a);
        Clock::advance(gapMs);
        s.screen->_navigateToUrl(b);
        capture.restore();
        QCOMPARE(capture.contains(u"[BrowserScreen] Ignoring rapid navigation request"_qs),
                 !secondTaken);
        // A dropped request leaves the tab on the first address.
        QCOMPARE(s.browser()->currentTab()->url, secondTaken ? b : a);
        QVERIFY(s.waitForCurrentTitle(secondTaken ? QStringLiteral("b") : QStringLiteral("a")));
        // For the dropped row, "/b" is never asked of the server.
        if (!secondTaken) QCOMPARE(server_.requestCount("/b"), 0);
    }

    // Every tab of every workspace keeps its view and its page; only the current one shows.
    void switchingTabsKeepsEachPage() {
        // Views of all tabs are cached: switching back and forth shows the same widgets with no
        // new request.
        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        const int oneBefore = server_.requestCount("/one");
        const int twoBefore = server_.requestCount("/two");
        // The second argument makes each new tab current in turn, so "two" ends current and "one"
        // loads behind it.
        const TabModel one = *browser->createNewTab(server_.url("/one").toString(), true);
        const TabModel two = *browser->createNewTab(server_.url("/two").toString(), true);
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("two")));
        QVERIFY(waitUntil([&] { return server_.requestCount("/one") == oneBefore + 1; }));
        // QPointer turns into null if a view is deleted, so the later checks see a view that was
        // dropped instead of dangling.
        QPointer<QWidget> viewOne = s.screen->cachedView(one.id);
        QPointer<QWidget> viewTwo = s.screen->cachedView(two.id);
        QVERIFY(qobject_cast<WebViewStack*>(viewOne.data()));
        QCOMPARE(s.screen->visibleTabView(), viewTwo.data());
        // Blank tab, tab one, tab two of "default"; the blank tabs of the other workspaces get
        // their home pages only when shown.
        QCOMPARE(s.screen->cachedViewCount(), 3);

        // Three rounds; a rebuilt view would show as a changed pointer, a second request would
        // show in the counts.
        for (int round = 0; round < 3; ++round) {
            browser->switchToTab(1);
            QVERIFY(waitUntil([&] { return s.screen->visibleTabView() == viewOne; }));
            QVERIFY(viewOne->isVisible());
            QVERIFY(!viewTwo->isVisible());
            browser->switchToTab(2);
            QVERIFY(waitUntil([&] { return s.screen->visibleTabView() == viewTwo; }));
        }
        QCOMPARE(s.screen->cachedView(one.id), viewOne.data());
        QCOMPARE(server_.requestCount("/one"), oneBefore + 1);
        QCOMPARE(server_.requestCount("/two"), twoBefore + 1);
        QCOMPARE(browser->currentTab()->title, QStringLiteral("two"));

        // Another workspace's view stays too.
        test::await(browser->switchWorkspace(browser->workspaces().at(1)));
        QVERIFY(waitUntil([&] { return s.screen->visibleTabView() != viewTwo; }));
        QVERIFY(qobject_cast<HomeScreen*>(s.screen->visibleTabView()));
        QVERIFY(viewOne && viewTwo);
        test::await(browser->switchWorkspace(browser->workspaces().at(0)));
        QVERIFY(waitUntil([&] { return s.screen->visibleTabView() == viewTwo; }));
        QCOMPARE(server_.requestCount("/two"), twoBefore + 1);
    }

    // A restored session: the shown tab's page comes first, the others once it has loaded;
    // then each tab keeps its view and its page.
    void restoredTabsLoadAfterTheShownOne() {
        // Five restored tabs, "/restored?n=0" to "/restored?n=4", with index 2 shown first.
        QStringList urls;
        for (int n = 0; n < 5; ++n)
            urls << server_.url(QStringLiteral("/restored?n=%1").arg(n)).toString();
        storeSession(urls, 2);
        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        // Up to 60 seconds for every tab to finish and carry its "r" title in place of the stored
        // "saved".
        QVERIFY(waitUntil(
            [&] {
                for (const TabModel& tab : browser->tabs())
                    if (tab.isLoading || !tab.title.startsWith(u'r')) return false;
                return true;
            },
            60000));
        const QList<test::HttpRequest> requests = server_.requests();
        // The index of the first logged request whose target matches, or -1 if none does.
        auto firstIndex = [&](const std::function<bool(const QByteArray&)>& matches) {
            for (int i = 0; i < requests.size(); ++i)
                if (matches(requests[i].target)) return i;
            return -1;
        };
        // The shown tab's image being asked for before any other restored page means the others
        // waited until the shown page had got past its HTML.
        const int shownImage = firstIndex([](const QByteArray& t) { return t == "/dot.svg?n=2"; });
        const int firstOther = firstIndex(
            [](const QByteArray& t) { return t.startsWith("/restored?") && t != "/restored?n=2"; });
        QVERIFY(shownImage >= 0);
        QVERIFY2(firstOther > shownImage, "another tab loaded before the shown one had");

        // One cached view per restored tab, then two rounds over all of them showing "r" plus the
        // tab's index.
        QCOMPARE(s.screen->cachedViewCount(), urls.size());
        for (int round = 0; round < 2; ++round) {
            for (int n = 0; n < urls.size(); ++n) {
                browser->switchToTab(n);
                const QString id = browser->tabs().at(n).id;
                QVERIFY(waitUntil(
                    [&] { return s.screen->visibleTabView() == s.screen->cachedView(id); }));
                QCOMPARE(browser->currentTab()->title, QStringLiteral("r%1").arg(n));
            }
        }
        // Each restored page was requested exactly once over the whole test.
        for (int n = 0; n < urls.size(); ++n)
            QCOMPARE(requestsFor("/restored?n=" + QByteArray::number(n)), 1);
    }

    // A tab shown before its turn loads at once, also while the page shown first is still
    // loading.
    void aTabShownBeforeItsTurnLoadsAtOnce() {
        // Other tests may have held requests already, so the count is taken now.
        const int heldBefore = server_.heldCount();
        // Tab 0 is "r7", tab 1 is "/slow" and shown; "/slow" is held, so the shown page keeps
        // loading.
        storeSession({server_.url("/restored?n=7").toString(), server_.url("/slow").toString()}, 1);
        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        // Waits until the shown page's request is held, i.e. asked and stuck.
        QVERIFY(waitUntil([&] { return server_.heldCount() == heldBefore + 1; }, 30000));
        // The other tab is shown while the first shown page still loads; it must load at once
        // instead of waiting for its turn.
        browser->switchToTab(0);
        QVERIFY(waitUntil([&] { return browser->currentTab()->title == u"r7"_qs; }, 30000));
        // Still one held request: the slow page was not asked again by the switch.
        QCOMPARE(server_.heldCount(), heldBefore + 1);
        QCOMPARE(requestsFor("/restored?n=7"), 1);
        // Answers the held request with a page titled "slow".
        server_.release(page("slow"));
        QVERIFY(waitUntil([&] { return browser->tabs().at(1).title == u"slow"_qs; }, 30000));
        // Both tabs keep one view each.
        QCOMPARE(s.screen->cachedViewCount(), 2);
    }

    // pages lists the tabs of "default" in order; the first replaces the start-up's blank tab and
    // each further one opens as the new current tab, so the last is current. log is the line the
    // back handling prints, pagesAfter the tabs it leaves.
    void backRequest_data() {
        QTest::addColumn<QStringList>("pages");  // the tabs of "default"; "" for blank
        QTest::addColumn<bool>("withHistory");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QStringList>("pagesAfter");
        QTest::newRow("home, one tab: exit dialog")
            << QStringList{""} << false
            << "[Back Button] On home screen with single tab, showing exit dialog"
            << QStringList{""};
        QTest::newRow("home, several tabs: closes it")
            << QStringList{"/one", ""} << false
            << "[Back Button] Multiple tabs (2), closing current tab" << QStringList{"/one"};
        QTest::newRow("page without history, one tab: home")
            << QStringList{"/one"} << false
            << "[Back Button] Single tab with no history, returning to home screen"
            << QStringList{""};
        QTest::newRow("page without history, several tabs: closes it")
            << QStringList{"", "/one"} << false
            << "[Back Button] Multiple tabs (2), closing current tab" << QStringList{""};
        QTest::newRow("page with history: back in the page")
            << QStringList{"/one"} << true << "[Back Button] Went back in WebView history"
            << QStringList{"/one"};
    }
    void backRequest() {
        QFETCH(QStringList, pages);
        QFETCH(bool, withHistory);
        QFETCH(QString, log);
        QFETCH(QStringList, pagesAfter);
        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        // The start-up's blank tab becomes the first page.
        if (!pages[0].isEmpty())
            browser->updateCurrentTab({.url = server_.url(pages[0]).toString()});
        // Each further page opens as a new current tab; an empty entry opens a blank one.
        for (qsizetype i = 1; i < pages.size(); ++i)
            browser->createNewTab(
                pages[i].isEmpty() ? std::nullopt : std::optional(server_.url(pages[i]).toString()),
                true);
        const std::optional<TabModel> current = browser->currentTab();
        // In every row whose current tab shows a page, that page is "/one"; it must have a
        // controller and have finished loading.
        if (!current->isBlank()) {
            QVERIFY(waitUntil(
                [&] {
                    const std::optional<TabModel> tab = browser->currentTab();
                    return tab->controller && !tab->isLoading && tab->title == u"one";
                },
                30000));
            // Loading "/two" in the same page gives it a back entry, so the back request goes back
            // in the page instead of closing the tab or going home.
            if (withHistory) {
                browser->currentTab()->controller->loadUrl(server_.url("/two"));
                QVERIFY(s.waitForCurrentTitle(QStringLiteral("two")));
            }
        }

        test::StderrCapture capture;
        // The navigator's back request, with the browser screen on top; the captured log names the
        // branch taken.
        s.navigator->maybePop();
        QVERIFY(waitUntil([&] { return capture.contains(log); }));
        capture.restore();
        // Every branch first logs the tab count, e.g. "Tabs: 2" for the rows with two tabs.
        QVERIFY(
            capture.text().contains(u"[Back Button] Tabs: "_qs + QString::number(pages.size())));
        // The browser screen stays the navigator's widget in every row.
        QCOMPARE(s.navigator->currentWidget(), s.screen.data());

        if (withHistory) QVERIFY(s.waitForCurrentTitle(QStringLiteral("one")));
        // Tabs mapped to their paths, blank as empty, e.g. "home, several tabs": {"/one", ""} with
        // the blank tab current becomes {"/one"}.
        QVERIFY(waitUntil([&] {
            QStringList now;
            for (const TabModel& tab : browser->tabs())
                now << (tab.isBlank() ? QString() : QUrl(tab.url).path());
            return now == pagesAfter;
        }));

        // Only the exit-dialog row: the dialog offers Cancel and Exit, and Cancel removes it while
        // the screen stays.
        if (QString(QTest::currentDataTag()).startsWith(u"home, one tab")) {
            QVERIFY(waitUntil([&] { return topRoute(&s.root) != nullptr; }));
            auto* dialog = qobject_cast<AlertDialog*>(topRoute(&s.root)->content());
            QVERIFY(dialog);
            QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Exit Browser?"));
            QCOMPARE(dialog->textLabel()->text(), QStringLiteral("Are you sure you want to exit?"));
            QCOMPARE(dialog->actions().size(), 2);
            QCOMPARE(dialog->actions()[0]->text(), QStringLiteral("Cancel"));
            QCOMPARE(dialog->actions()[1]->text(), QStringLiteral("Exit"));
            dialog->actions()[0]->click();
            QVERIFY(waitUntil([&] { return topRoute(&s.root) == nullptr; }));
        }
        // Going home turns the tab blank and shows a HomeScreen in its place.
        if (QString(QTest::currentDataTag()).startsWith(u"page without history, one tab")) {
            QVERIFY(waitUntil(
                [&] { return qobject_cast<HomeScreen*>(s.screen->visibleTabView()) != nullptr; }));
        }
    }

    // The button shows only for a page with a signed-in user; a guest, about:blank, an empty url,
    // an exam page and no tab at all hide it.
    void aiButtonConditions_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("shown");
        QTest::newRow("page, signed in") << "https://site.test/" << true << true;
        QTest::newRow("page, guest") << "https://site.test/" << false << false;
        QTest::newRow("blank") << "about:blank" << true << false;
        QTest::newRow("home view") << "" << true << false;
        QTest::newRow("exam page") << "https://any.test/exammode/exam/3" << true << false;
        QTest::newRow("no tab") << "none" << true << false;
    }
    void aiButtonConditions() {
        QFETCH(QString, url);
        QFETCH(bool, signedIn);
        QFETCH(bool, shown);
        std::optional<TabModel> tab;
        // The "none" row leaves the optional empty; every other row builds a tab with the row's
        // url.
        if (url != u"none") tab = TabModel(QStringLiteral("t"), QString(), url);
        QCOMPARE(BrowserScreen::shouldShowAiButton(tab, signedIn), shown);
    }

    // A guest never sees the AI button, also on a page.
    void aiButtonHiddenForAGuest() {
        ShownScreen& s = show();
        s.screen->_navigateToUrl(server_.url("/one").toString());
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("one")));
        // Checked once a page has loaded, the one case where a signed-in user would see it.
        QVERIFY(!s.screen->aiButton()->isVisible());
    }

    void aiButtonDrag_data() {
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QPointF>("offset");
        // From (16, 140) in a 800 x 600 window: x within 8..728, y within 8..400.
        QTest::newRow("a little") << QPointF(-4, -10) << QPointF(20, 150);
        // 16 - 5000 and 140 - 5000 are clamped up to 8.
        QTest::newRow("far right and down") << QPointF(5000, 5000) << QPointF(8, 8);
        // 16 + 5000 is clamped down to 728 and 140 + 5000 to 400.
        QTest::newRow("far left and up") << QPointF(-5000, -5000) << QPointF(728, 400);
    }
    void aiButtonDrag() {
        QFETCH(QPointF, delta);
        QFETCH(QPointF, offset);
        // A static function over the start offset, the drag and the window size; no screen is
        // built.
        QCOMPARE(BrowserScreen::draggedAiButtonOffset(BrowserScreen::initialAiButtonOffset(), delta,
                                                      QSize(800, 600)),
                 offset);
    }

    // In exam mode the bars go, and they come back when it ends.
    void examModeHidesTheBars() {
        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        QVERIFY(s.screen->urlBar()->isVisible());
        // "S" is the argument the exam mode is entered with.
        test::await(browser->enterExamMode(QStringLiteral("S")));
        QVERIFY(waitUntil([&] { return !s.screen->urlBar()->isVisible(); }));
        // isVisibleTo(screen) asks about the place's own visibility relative to the screen,
        // whatever the window's state.
        QVERIFY(!s.screen->tabBarPlace()->isVisibleTo(s.screen));
        QVERIFY(!s.screen->bottomBarPlace()->isVisibleTo(s.screen));
        test::await(browser->exitExamMode());
        QVERIFY(waitUntil([&] { return s.screen->urlBar()->isVisible(); }));
        QVERIFY(s.screen->tabBarPlace()->isVisibleTo(s.screen));
    }

    // The split view takes the current tab's view with its page, shows the other tab in the
    // secondary pane, and gives both pages back when it ends.
    void splitViewMovesViewsWithTheirPages() {
        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        const int oneBefore = server_.requestCount("/one");
        const int twoBefore = server_.requestCount("/two");
        // Tab "one" lands at index 1 after the start's blank tab, and "two" at index 2 ends
        // current.
        const TabModel one = *browser->createNewTab(server_.url("/one").toString(), true);
        const TabModel two = *browser->createNewTab(server_.url("/two").toString(), true);
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("two")));
        QVERIFY(waitUntil([&] { return server_.requestCount("/one") == oneBefore + 1; }));
        auto* stackOne = qobject_cast<WebViewStack*>(s.screen->cachedView(one.id));
        auto* stackTwo = qobject_cast<WebViewStack*>(s.screen->cachedView(two.id));
        // Tab one's page must be loaded before the split, so its moved controller is the one
        // already loaded.
        QVERIFY(waitUntil([&] { return stackOne->controller() && !stackOne->isLoading(); }));

        // Splits with tab one; the current tab two stays in the primary pane.
        browser->toggleSplitScreen(browser->tabs().at(1));
        QVERIFY(waitUntil([&] { return s.screen->isSplitViewShown(); }));
        QCOMPARE(s.screen->primaryPaneView(), stackTwo);
        QVERIFY(waitUntil([&] { return s.screen->secondaryView() != nullptr; }));
        WebViewStack* secondary = s.screen->secondaryView();
        QCOMPARE(secondary->tabId(), std::optional<QString>(one.id));
        QVERIFY(!secondary->isPrimary());
        // The kept-alive page of tab one moved into the pane: no second request.
        QCOMPARE(secondary->controller(), stackOne->controller());
        QCOMPARE(browser->secondaryTab()->controller.data(), secondary->controller());
        QCOMPARE(server_.requestCount("/one"), oneBefore + 1);

        // The handle moves the split.
        const double before = browser->splitRatio();
        QWidget* handle = s.screen->splitHandle();
        const QPoint start = handle->rect().center();
        // Events go straight to the handle: a press at its centre, then a move with the left
        // button held; the ratio is read with no release sent.
        QMouseEvent press(QEvent::MouseButtonPress, start, handle->mapToGlobal(start),
                          Qt::LeftButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(handle, &press);
        const QPoint up = start - QPoint(0, 60);
        QMouseEvent move(QEvent::MouseMove, up, handle->mapToGlobal(up), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(handle, &move);
        QCOMPARE(browser->splitRatio(), before - 60.0 / s.root.height());

        browser->mergeSplitView(true);
        QVERIFY(waitUntil([&] { return !s.screen->isSplitViewShown(); }));
        QCOMPARE(s.screen->visibleTabView(), stackTwo);
        QVERIFY(!s.screen->secondaryView());
        // Tab one's view shows its page again.
        QVERIFY(waitUntil([&] {
            return stackOne->controller() && stackOne->controller()->hostWidget() &&
                   stackOne->isAncestorOf(stackOne->controller()->hostWidget());
        }));
        QCOMPARE(server_.requestCount("/one"), oneBefore + 1);
        QCOMPARE(server_.requestCount("/two"), twoBefore + 1);
    }

    // A link of a blank tab's home view loads in the tab, as a typed address does.
    void homeViewLinkLoadsInTheTab() {
        ShownScreen& s = show();
        auto* home = qobject_cast<HomeScreen*>(s.screen->visibleTabView());
        QVERIFY(home);
        const int before = server_.requestCount("/three");
        // The second card, which initTestCase pointed at "/three" through ZODA_QUICKLINK_YOUTUBE.
        clickCard(home->quickLinkCards().at(1));
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("three")));
        QCOMPARE(server_.requestCount("/three"), before + 1);
        // Loaded by a new view of the tab, so its first request carries the header.
        QCOMPARE(lastRequest(server_, "/three").header("X-ZODA-Browser"), QByteArray("true"));
        QVERIFY(s.currentStack());
    }

    // A link chosen on the secondary pane's home view shows its page in that pane at once.
    void secondaryHomeViewLinkShowsThePage() {
        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        browser->createNewTab(server_.url("/one").toString(), true);
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("one")));
        // With no tab given, the secondary tab is a blank one.
        browser->toggleSplitScreen();
        QVERIFY(browser->secondaryTab() && browser->secondaryTab()->isBlank());
        QVERIFY(waitUntil([&] { return s.screen->isSplitViewShown(); }));
        // A blank secondary tab has no WebViewStack yet; its pane shows a HomeScreen.
        QVERIFY(!s.screen->secondaryView());
        HomeScreen* home = nullptr;
        // The visible HomeScreen inside the widget named "secondaryPane"; the last match wins.
        QVERIFY(waitUntil([&] {
            for (HomeScreen* candidate : s.screen->findChildren<HomeScreen*>())
                if (candidate->isVisible() &&
                    s.screen->findChild<QWidget*>(u"secondaryPane"_qs)->isAncestorOf(candidate))
                    home = candidate;
            return home != nullptr;
        }));
        clickCard(home->quickLinkCards().at(1));
        QVERIFY(waitUntil([&] { return s.screen->secondaryView() != nullptr; }));
        // The pane's new view belongs to the secondary tab and loads "/three".
        QCOMPARE(s.screen->secondaryView()->tabId(), browser->secondaryTab()->id);
        QVERIFY(waitUntil(
            [&] {
                auto* view = s.screen->secondaryView();
                return view->controller() &&
                       view->controller()->getUrl() == server_.url("/three") && !view->isLoading();
            },
            30000));
        // The primary pane keeps the current tab's page.
        QCOMPARE(browser->currentTab()->title, QStringLiteral("one"));
    }

    // After a sign-in or sign-out every tab is new: the cache is emptied and built anew.
    void newSessionEmptiesTheCache() {
        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        // QPointer, so the deletion of the old home view shows as null.
        QPointer<QWidget> oldHome = s.screen->cachedView(browser->currentTab()->id);
        QVERIFY(oldHome);
        test::StderrCapture capture;
        test::await(browser->clearUserSession());
        QVERIFY(waitUntil([&] { return s.screen->cachedView(browser->currentTab()->id); }));
        capture.restore();
        QVERIFY(capture.contains(
            u"[BrowserScreen] Cleared WebView cache due to user/session change"_qs));
        // After the session change only the current tab has a view, built anew.
        QCOMPARE(s.screen->cachedViewCount(), 1);
        // The old home view is gone, possibly after a deferred deletion.
        QVERIFY(waitUntil([&] { return oldHome.isNull(); }));
    }

    // A file the user asks for reaches the download manager, arrives in the downloads folder
    // and is announced, by every way in. A tab that showed a page keeps it; a tab that showed
    // none (a new tab, or the tab a link with a target opened) is back on its home view.
    void downloadsArriveByEveryWay_data() {
        // start is the page shown before the request, way how the file is asked for ("typed",
        // "link", "target" or "speed dial"), redirected whether the address goes through a 302
        // first.
        QTest::addColumn<QString>("start");  // the page the tab shows first; empty: a new tab
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("redirected");
        QTest::newRow("typed into a new tab") << ""
                                              << "typed" << false;
        QTest::newRow("typed into a page tab") << "/files"
                                               << "typed" << false;
        QTest::newRow("link") << "/files"
                              << "link" << false;
        QTest::newRow("link with a target") << "/files"
                                            << "target" << false;
        QTest::newRow("redirect to a file, typed into a new tab") << ""
                                                                  << "typed" << true;
        QTest::newRow("speed-dial entry of a file") << ""
                                                    << "speed dial" << false;
    }
    void downloadsArriveByEveryWay() {
        QFETCH(QString, start);
        QFETCH(QString, way);
        QFETCH(bool, redirected);
        // A file of its own for each row, in the one downloads folder of this run.
        static int row = 0;
        // The counter lives across rows, so each row has its own file, e.g. the third row serves
        // "report-3.pdf" at "/report-3"; the downloads folder is shared, so a file of an earlier
        // row cannot pass this row's checks.
        const QString name = QStringLiteral("report-%1.pdf").arg(++row);
        const QByteArray filePath = "/report-" + QByteArray::number(row);
        HttpResponse file =
            HttpResponse::text("%PDF-1.4 report " + QByteArray::number(row), "application/pdf");
        // An attachment with a filename makes the response a download under that name.
        file.headers << qMakePair(QByteArray("Content-Disposition"),
                                  "attachment; filename=\"" + name.toUtf8() + "\"");
        server_.route(filePath, file);
        // "/to/report-N" answers 302 to the file; asked picks that address when the row is
        // redirected.
        HttpResponse moved = HttpResponse::withStatus(302);
        moved.headers << qMakePair(QByteArray("Location"), filePath);
        server_.route("/to" + filePath, moved);
        const QString asked =
            server_.url(QString::fromUtf8(redirected ? "/to" + filePath : filePath)).toString();
        // Replaced per row so both links lead to this row's file; the target link covers the whole
        // viewport, so a click at the view's centre hits it.
        server_.route("/files", HttpResponse::text(
                                    "<!doctype html><title>files</title><body style='margin:0'>"
                                    "<a id=link href='" +
                                        filePath +
                                        "'>file</a>"
                                        "<a id=target target=_blank href='" +
                                        filePath +
                                        "' style='display:block;width:100vw;height:100vh'>"
                                        "new tab</a>",
                                    "text/html; charset=utf-8"));

        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        if (!start.isEmpty()) {
            s.submit(server_.url(start).toString());
            QVERIFY(s.waitForCurrentTitle(QStringLiteral("files")));
            // A second on, so the next request is not dropped as a rapid navigation.
            Clock::advance(1000);
        }
        if (way == u"speed dial") {
            // A file that made it into the speed dial: the next new tab offers it.
            test::await(scope_->database.updateSpeedDial(asked, name, std::nullopt,
                                                         browser->_currentUserId()));
            QTest::mouseClick(s.screen->tabBar()->newTabButton(), Qt::LeftButton);
            QVERIFY(waitUntil([&] { return browser->tabs().size() == 2; }));
        }
        // The tab as it was when the file was asked for, and the tab count then.
        const TabModel before = *browser->currentTab();
        const int tabsBefore = int(browser->tabs().size());

        if (way == u"typed") {
            s.submit(asked);
        } else if (way == u"link") {
            // A scripted click of the plain link, which stays in the same tab.
            test::await(s.currentStack()->controller()->evaluateJavascript(
                QStringLiteral("document.getElementById('link').click()")));
        } else if (way == u"target") {
            // The user's click: only a gesture opens a tab.
            WebViewStack* stack = s.currentStack();
            test::await(stack->controller()->takeScreenshot(10));
            auto* view = stack->findChild<QWebEngineView*>();
            // The focus proxy, when there is one, is the widget that takes the view's mouse input.
            QWidget* target = view->focusProxy() ? view->focusProxy() : view;
            QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        } else {
            // Waits for the new tab's home view, its first chip, and that chip's entrance to end
            // before clicking it.
            HomeScreen* home = nullptr;
            QVERIFY(waitUntil([&] {
                home = qobject_cast<HomeScreen*>(s.screen->cachedView(before.id));
                return home && s.screen->visibleTabView() == home;
            }));
            QVERIFY(waitUntil([&] { return !home->speedDialChips().isEmpty(); }));
            QWidget* chip = home->speedDialChips().constFirst();
            QVERIFY(waitUntil([&] { return chip->isVisible() && !chip->graphicsEffect(); }));
            clickCard(chip);
        }

        // The message, the file in the folder, the manager's record done.
        const QString saved =
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + u'/' + name;
        auto* downloads = AppScope::read<DownloadManager>();
        bool announced = false;
        // All three must hold at one poll; announced latches, since the snack bar may be gone by
        // the time the file completes.
        const bool arrived = waitUntil(
            [&] {
                OverlayHost* host = OverlayHost::of(s.screen);
                SnackBarController* bar = host ? host->currentSnackBar() : nullptr;
                if (bar && bar->snackBar().text == u"Downloading: "_qs + name) announced = true;
                bool completed = false;
                for (const DownloadItem& each : downloads->downloads())
                    completed = completed ||
                                (each.filename == name && each.status == DownloadStatus::completed);
                return announced && completed && QFileInfo(saved).size() > 0;
            },
            30000);
        // On failure the message tells whether the announcement was seen and whether the file
        // exists.
        QVERIFY2(arrived, qPrintable(QStringLiteral("announced %1, file %2")
                                         .arg(announced)
                                         .arg(QFileInfo::exists(saved))));
        QFile saving(saved);
        QVERIFY(saving.open(QIODevice::ReadOnly));
        // The saved bytes are exactly this row's body.
        QCOMPARE(saving.readAll(), "%PDF-1.4 report " + QByteArray::number(row));

        // The tab: a page stays as it was; a tab without one is home again.
        QVERIFY(waitUntil(
            [&] {
                const std::optional<TabModel> tab = browser->currentTab();
                return tab && !tab->isLoading && (!before.isBlank() || tab->isBlank()) &&
                       (way != u"target" || tab->isBlank());
            },
            30000));
        const TabModel after = *browser->currentTab();
        // The target row adds one tab; the tab before it, at tabsBefore - 1, still shows the page
        // with the link.
        if (way == u"target") {
            // The tab the link opened holds no page; the page with the link stays.
            QCOMPARE(int(browser->tabs().size()), tabsBefore + 1);
            QCOMPARE(browser->tabs().at(tabsBefore - 1).url, before.url);
        } else {
            QCOMPARE(int(browser->tabs().size()), tabsBefore);
            QCOMPARE(after.id, before.id);
            QCOMPARE(after.isBlank(), before.isBlank());
            if (!before.isBlank()) {
                QCOMPARE(after.url, before.url);
                QCOMPARE(after.title, before.title);
            }
        }
        // A blank tab ends on a HomeScreen, a page tab on a WebViewStack.
        QVERIFY(waitUntil([&] {
            QWidget* shownView = s.screen->visibleTabView();
            return after.isBlank() ? qobject_cast<HomeScreen*>(shownView) != nullptr
                                   : qobject_cast<WebViewStack*>(shownView) != nullptr;
        }));
    }

    // One tab's new title, address, progress or loading flag goes to the parts that show that
    // tab alone: its chip, and the URL bar when it is the current tab. The screen is not built
    // again, and a tab behind leaves the bar as it was.
    void aTabsChangeUpdatesItsPartsAlone_data() {
        // Eight rows: each of four fields, changed on the current tab and on a tab behind.
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("current");
        for (const char* field : {"title", "url", "progress", "loading"}) {
            QTest::newRow(QByteArray(field).append(" of the current tab").constData())
                << QString::fromLatin1(field) << true;
            QTest::newRow(QByteArray(field).append(" of a tab behind").constData())
                << QString::fromLatin1(field) << false;
        }
    }
    void aTabsChangeUpdatesItsPartsAlone() {
        QFETCH(QString, field);
        QFETCH(bool, current);
        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        // Two tabs with pages of their own.
        s.screen->_navigateToUrl(server_.url("/one").toString());
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("one")));
        browser->createNewTab(std::nullopt, true);
        QVERIFY(waitUntil([&] { return qobject_cast<HomeScreen*>(s.screen->visibleTabView()); }));
        Clock::advance(BrowserScreen::navigationIntervalMs);
        s.screen->_navigateToUrl(server_.url("/two").toString());
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("two")));
        // The changed tab is index 1 when current, index 0 when behind; the other is the one left
        // alone.
        const QString changed = browser->tabs().at(current ? 1 : 0).id;
        const QString other = browser->tabs().at(current ? 0 : 1).id;
        TabBarWidget* bar = s.screen->tabBar();
        UrlBar* urlBar = s.screen->urlBar();
        // Settled: no build waiting, the bar showing "/two" and its stop button hidden.
        QVERIFY(waitUntil([&] {
            return !s.screen->isBuildScheduled() && urlBar->field()->text().endsWith("/two") &&
                   !urlBar->stopButton()->isVisibleTo(urlBar);
        }));
        QWidget* chip = bar->findChild<QWidget*>(QStringLiteral("tabChip_") + changed);
        QWidget* otherChip = bar->findChild<QWidget*>(QStringLiteral("tabChip_") + other);
        QVERIFY(chip && otherChip);
        // Baselines: the other chip's title and the build counts of the screen and the tab bar.
        const QString otherTitle = otherChip->toolTip();
        const int builds = s.screen->buildCount();
        const int barBuilds = bar->rebuildCount();
        const QString address = server_.url("/two#moved").toString();

        TabUpdate update;
        if (field == u"title") update.title = QStringLiteral("Renamed");
        // The current tab gets "/two#moved", a tab behind "/one#moved".
        if (field == u"url") update.url = current ? address : server_.url("/one#moved").toString();
        if (field == u"loading") update.isLoading = true;
        // Progress is first set loading, so the ring has progress to show.
        if (field == u"progress") {
            // The ring shows progress while the tab loads.
            browser->updateTab(changed, TabUpdate{.isLoading = true});
            update.progress = 0.6;
        }
        browser->updateTab(changed, update);
        // Checked straight after the update: it scheduled no build.
        QVERIFY(!s.screen->isBuildScheduled());

        auto* spinner =
            chip->findChild<CircularProgressIndicator*>(QStringLiteral("loadingSpinner"));
        QVERIFY(spinner);
        if (field == u"title")
            QVERIFY(waitUntil([&] { return chip->toolTip() == QStringLiteral("Renamed"); }));
        if (field == u"loading") QVERIFY(spinner->isVisibleTo(chip));
        if (field == u"progress")
            QVERIFY(waitUntil([&] { return qFuzzyCompare(spinner->value().value_or(0), 0.6); }));
        // The bar follows the current tab only.
        const bool barShowsIt =
            current && (field == u"url" || field == u"loading" || field == u"progress");
        if (field == u"url") {
            QCOMPARE(urlBar->field()->text().endsWith(QStringLiteral("/two#moved")), current);
            QCOMPARE(urlBar->inputs().url, current ? address : server_.url("/two").toString());
        } else {
            QVERIFY(urlBar->field()->text().endsWith(QStringLiteral("/two")));
        }
        // A url change alone does not set loading, so the stop button shows only for the loading
        // and progress rows of the current tab.
        QCOMPARE(urlBar->stopButton()->isVisibleTo(urlBar), barShowsIt && field != u"url");
        QCOMPARE(urlBar->reloadButton()->isVisibleTo(urlBar), !(barShowsIt && field != u"url"));
        // The star asks about a new address of the current tab; its answer is the bar's too.
        QVERIFY(waitUntil([&] { return !s.screen->isBuildScheduled(); }));
        // The other chip, the screen and the tab bar were not rebuilt.
        QCOMPARE(otherChip->toolTip(), otherTitle);
        QCOMPARE(s.screen->buildCount(), builds);
        QCOMPARE(bar->rebuildCount(), barBuilds);
    }

    // A page that renames itself 30 times a second while its images come in: the screen is not
    // built again for any of it, and the chip and the bar end with what the page shows.
    void aBusyPageBuildsNothing() {
        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        s.screen->_navigateToUrl(server_.url("/one").toString());
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("one")));
        const QString tabId = browser->currentTab()->id;
        // Counts tab changes that carry the title flag, for any tab.
        int titles = 0;
        connect(browser, &BrowserProvider::tabChanged, this,
                [&titles](const QString&, TabChanges changes) {
                    titles += (changes & TabChange::title) ? 1 : 0;
                });
        // One interval on, so this navigation is not dropped.
        Clock::advance(BrowserScreen::navigationIntervalMs);
        // The request itself is the screen's to show, once.
        s.screen->_navigateToUrl(server_.url("/busy").toString());
        // The navigation's own build is let finish before the counts are taken.
        QVERIFY(waitUntil([&] { return !s.screen->isBuildScheduled(); }));
        const int builds = s.screen->buildCount();
        const int barBuilds = s.screen->tabBar()->rebuildCount();
        QVERIFY(waitUntil([&] { return server_.requestCount("/busyImage") == 2; }, 30000));
        // Answers what is held with an empty SVG, so the page can finish loading.
        server_.release(
            HttpResponse::text("<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml"));
        QVERIFY(waitUntil(
            [&] {
                const TabModel tab = *browser->currentTab();
                // At least 20 renames, about two thirds of a second at 33 ms each.
                return titles >= 20 && !tab.isLoading && tab.title.startsWith("busy ");
            },
            30000));
        QCOMPARE(s.screen->buildCount(), builds);
        QCOMPARE(s.screen->tabBar()->rebuildCount(), barBuilds);
        QVERIFY(s.screen->urlBar()->field()->text().endsWith(QStringLiteral("/busy")));
        // The reload button shows again once loading ended.
        QVERIFY(s.screen->urlBar()->reloadButton()->isVisibleTo(s.screen->urlBar()));
        auto* chip = s.screen->tabBar()->findChild<QWidget*>(QStringLiteral("tabChip_") + tabId);
        QVERIFY(chip);
        // The chip takes each title as it comes; the page goes on renaming itself meanwhile.
        QVERIFY(
            waitUntil([&] { return chip->toolTip() == browser->currentTab()->displayTitle(); }));
    }

private:
    // A click at the card's centre.
    static void clickCard(QWidget* card) {
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    }

    // Counts exact target matches, query included, e.g. "/restored?n=2".
    int requestsFor(const QByteArray& target) const {
        int n = 0;
        for (const test::HttpRequest& request : server_.requests()) n += request.target == target;
        return n;
    }

    // The session the next start restores: urls in the workspace "default", current selected.
    void storeSession(const QStringList& urls, int current) {
        // Each tab has id "restored-" plus its index and the title "saved" until its page loads.
        QJsonArray tabs;
        for (int i = 0; i < urls.size(); ++i)
            tabs.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("restored-%1").arg(i)},
                                    {QStringLiteral("url"), urls[i]},
                                    {QStringLiteral("title"), QStringLiteral("saved")}});
        // Stored as {"currentWorkspace": "default", "workspaces": {"default": {"currentIndex":
        // current, "tabs": [...]}}}.
        const QJsonObject session{
            {QStringLiteral("currentWorkspace"), QStringLiteral("default")},
            {QStringLiteral("workspaces"),
             QJsonObject{
                 {QStringLiteral("default"), QJsonObject{{QStringLiteral("currentIndex"), current},
                                                         {QStringLiteral("tabs"), tabs}}}}}};
        // The key is "browser_session_" followed by the device id, holding the compact JSON text.
        const QString id = test::await(scope_->services->deviceId.getDeviceId());
        SharedPreferences* prefs = test::await(SharedPreferences::getInstance());
        QVERIFY(test::await(prefs->setString(
            QStringLiteral("browser_session_") + id,
            QString::fromUtf8(QJsonDocument(session).toJson(QJsonDocument::Compact)))));
    }

    // Replaces shown_, destroying any earlier screen, and waits for the current tab to have a
    // cached view; on timeout it only warns, leaving the test's own checks to fail.
    ShownScreen& show() {
        shown_ = std::make_unique<ShownScreen>();
        BrowserProvider* browser = shown_->browser();
        // The screen starts the browser state itself.
        const bool ready = waitUntil([&] {
            const std::optional<TabModel> tab = browser->currentTab();
            return tab && shown_->screen->cachedView(tab->id);
        });
        if (!ready) qWarning("the browser screen did not start");
        return *shown_;
    }
    // Lives for the whole run: routes, requests and held counts carry over between tests.
    test::LocalHttpServer server_;
    // Owned by the test object through its parent, kept to ask whether a view is prepared.
    plugins::QtWebViewFactory* factory_ = nullptr;
    std::unique_ptr<test::ScopedBrowser> scope_;
    std::unique_ptr<ShownScreen> shown_;
};

ZODA_TEST_MAIN(TstBrowserScreen)
#include "tst_browser_screen.moc"
