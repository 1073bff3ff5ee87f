/*
 * Tests the browser provider's navigation against a real Qt web view and a local HTTP server: how
 * typed input becomes an address or a search, how navigation, back, forward, reload and stop act
 * on the current tab, split screen with its secondary tab and merge, split ratio clamping,
 * bookmarks and speed dial. initTestCase builds one web view factory on a temporary profile and
 * one server with fixed routes, shared by every test, while each test builds its own
 * BrowserFixture. init pins the Clock before each test and cleanup releases it, so time-based
 * fields compare exactly. The search address variable is set before any fixture exists, so every
 * search expectation is built from kSearch.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/platform/clock.h"
#include "plugins/webview/qt_webview_factory.h"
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

// Fixed time the Clock is pinned to in init; lastAccessedAt checks rely on it not moving on its
// own.
const QDateTime kStart(QDate(2025, 3, 12), QTime(12, 0));
// Search base handed to the browser through ZODA_SEARCH_URL; searches are expected as kSearch +
// "/search?q=" + encoded text, and the temporary secondary tab opens kSearch itself.
const QString kSearch = QStringLiteral("https://search.test");

// Minimal HTML document whose title becomes the page title; the two-argument arg fills %1 and %2
// in one pass, so a "%2" inside the title is not replaced by the body.
QString page(const QString& title, const QString& body = {}) {
    return QStringLiteral(
               "<!doctype html><html><head><title>%1</title></head><body>%2</body></html>")
        .arg(title, body);
}

// Evaluates source until it gives expected, or gives up after a while.
bool pageReaches(plugins::WebViewController* controller, const QString& source,
                 const QVariant& expected) {
    // 200 tries with a 25 ms pause each bound the wait to about five seconds plus evaluation time.
    for (int i = 0; i < 200; ++i) {
        if (run(controller->evaluateJavascript(source)) == expected) return true;
        // A local event loop, not a sleep, so the web view keeps processing while the test waits.
        QEventLoop loop;
        QTimer::singleShot(25, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return false;
}

}  // namespace

// QtTest runs the private slots in declaration order; each _data slot supplies the rows for the
// slot of the same name without the suffix.
class TstBrowserNavigation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void inputRule_data();
    void inputRule();
    void navigateToLoadsInTheCurrentTab();
    void navigateToEmptyOrWithoutATab();
    void navigateToEncodesCharactersNotValidInAUrl();
    void backForwardReloadStop();
    void goBackWithoutHistoryReturnsHome();
    void resetCurrentTabToHome();

    void splitViewWithOneTabUsesATemporaryTab();
    void mergeSplitView_data();
    void mergeSplitView();
    void mergeWhileOffDoesNothing();
    void updateSplitRatio_data();
    void updateSplitRatio();
    void secondaryPane();
    void splitOffSilencesTheSecondaryPage();

    void bookmarks();
    void speedDial();

private:
    // Owns the temporary directory holding the web profile; it is destroyed after factory_, which
    // cleanupTestCase resets first.
    std::unique_ptr<QTemporaryDir> profile_;
    // One factory for all tests, so every view shares the same profile directory.
    std::unique_ptr<plugins::QtWebViewFactory> factory_;
    // Shared server; tests count and inspect its requests per path, so counts are read relative to
    // earlier tests where paths repeat.
    std::unique_ptr<test::LocalHttpServer> server_;
};

void TstBrowserNavigation::initTestCase() {
    // Set before any BrowserFixture is built so the provider picks up kSearch.
    qputenv("ZODA_SEARCH_URL", kSearch.toUtf8());
    profile_ = std::make_unique<QTemporaryDir>();
    factory_ = std::make_unique<plugins::QtWebViewFactory>();
    // The profile lives in a subdirectory of the temporary directory, created for the factory.
    factory_->setProfileDirectory(profile_->filePath(QStringLiteral("profile")));
    server_ = std::make_unique<test::LocalHttpServer>();
    // Without a listening server every view test would fail, so the whole case stops here.
    QVERIFY(server_->listen());
    // Routes /a, /b and /c each serve a page whose title is its own path.
    for (const char* name : {"/a", "/b", "/c"}) {
        server_->route(name, test::HttpResponse::text(page(QString::fromLatin1(name)).toUtf8(),
                                                      "text/html; charset=utf-8"));
    }
    // Page with a muted video, an audio element and an iframe, used to check what split-off
    // silences.
    server_->route("/media",
                   test::HttpResponse::text(page(QStringLiteral("Media"),
                                                 QStringLiteral("<video src=\"/clip.webm\" muted>"
                                                                "</video><audio src=\"/a.ogg\">"
                                                                "</audio><iframe src=\"/a\">"
                                                                "</iframe>"))
                                                .toUtf8(),
                                            "text/html; charset=utf-8"));
}

void TstBrowserNavigation::cleanupTestCase() {
    // The factory goes before the server so no view is still loading from a server that has gone
    // away.
    factory_.reset();
    server_.reset();
}

void TstBrowserNavigation::init() {
    // Every test starts at kStart; Clock::advance moves it only where a test asks.
    Clock::setNow(kStart);
}

void TstBrowserNavigation::cleanup() {
    Clock::reset();
}

void TstBrowserNavigation::inputRule_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("url");
    // Prefix every search row is built on; the search text follows it percent-encoded.
    const QString q = kSearch + QStringLiteral("/search?q=");
    QTest::newRow("blanks around a host") << "  example.com \t"
                                          << "https://example.com";
    QTest::newRow("host with a path") << "docs.example.com/a/b?c=1"
                                      << "https://docs.example.com/a/b?c=1";
    QTest::newRow("two words") << "hello world" << q + "hello%20world";
    QTest::newRow("bare machine name") << "localhost" << q + "localhost";
    QTest::newRow("a full stop and a blank") << "a.b c" << q + "a.b%20c";
    // A lowercase http or https scheme is kept as typed after trimming, even with a blank inside
    // the path.
    QTest::newRow("plain scheme stays as it is") << " http://example.com/a b "
                                                 << "http://example.com/a b";
    QTest::newRow("secure scheme stays as it is") << "https://x.test"
                                                  << "https://x.test";
    // The scheme test is case-sensitive; with a full stop the whole text is taken as a host and
    // prefixed again.
    QTest::newRow("upper-case scheme is not a scheme") << "HTTP://example.com"
                                                       << "https://HTTP://example.com";
    // No full stop and no recognised scheme: a search, with the colon and both slashes encoded
    // (%3A, %2F).
    QTest::newRow("upper-case scheme without a full stop")
        << "HTTPS://intranet" << q + "HTTPS%3A%2F%2Fintranet";
    // Only http and https count as schemes; anything else with a full stop is prefixed like a
    // host.
    QTest::newRow("other scheme with a full stop") << "ftp://files.example.com"
                                                   << "https://ftp://files.example.com";
    // Search text is encoded as UTF-8 bytes, so "é" becomes the two bytes %C3%A9.
    QTest::newRow("non-ASCII query bytes") << "café crème" << q + "caf%C3%A9%20cr%C3%A8me";
    // A character outside the basic plane is one code point but four UTF-8 bytes, hence four
    // escapes.
    QTest::newRow("outside the basic plane") << "😀" << q + "%F0%9F%98%80";
    // Letters, digits and the marks ' ( ) * ! ~ _ - . stay unescaped, the same set JavaScript's
    // encodeURIComponent keeps.
    QTest::newRow("marks that stay") << "it's (a) *test*!~_-." << q + "it's%20(a)%20*test*!~_-.";
    QTest::newRow("reserved characters are encoded")
        << "a/b?c=d&e+f#g" << q + "a%2Fb%3Fc%3Dd%26e%2Bf%23g";
    // Trimming leaves nothing, so the search term is empty and only the prefix remains.
    QTest::newRow("blanks only: a search for the empty text") << "   " << q;
    // The inner tab counts as a blank, so the host rule does not apply and the tab is sent as %09.
    QTest::newRow("a tab inside is a blank") << "tab\tseparated.com" << q + "tab%09separated.com";
    // What gives no loadable address is a search, not a view that drops it.
    QTest::newRow("script address")
        << "javascript:void(document.title)" << q + "javascript%3Avoid(document.title)";
    // A port above 65535 makes no valid address, so even with a full stop the input falls back to
    // a search.
    QTest::newRow("port out of range") << "example.com:99999" << q + "example.com%3A99999";
    // A non-numeric port fails even with a kept scheme, so the whole text becomes a search.
    QTest::newRow("scheme with an invalid port")
        << "https://x.test:port/" << q + "https%3A%2F%2Fx.test%3Aport%2F";
}

void TstBrowserNavigation::inputRule() {
    QFETCH(QString, input);
    QFETCH(QString, url);
    BrowserFixture f;
    // _processInput needs no initialize or tab; it maps text to an address on its own.
    QCOMPARE(f.browser._processInput(input), url);
}

void TstBrowserNavigation::navigateToLoadsInTheCurrentTab() {
    BrowserFixture f;
    // initialize leaves a current tab whose keepAlive the view below is tied to.
    run(f.browser.initialize());
    const TabModel tab = *f.browser.currentTab();
    test::ShownWebView view =
        test::makeWebView(*factory_, server_->url(QStringLiteral("/a")), *tab.keepAlive);
    QVERIFY(test::waitForLoadStop(view.controller()));
    // Only the controller is set; the tab's other fields keep what initialize gave them.
    f.browser.updateCurrentTab({.controller = view.controller()});
    // Moving the clock shows that navigating does not refresh lastAccessedAt.
    Clock::advance(5000);

    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    const QString target = server_->origin() + QStringLiteral("/b");
    run(f.browser.navigateTo(target));
    // One notification for the navigation, before the page has loaded.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.browser.currentTab()->url, target);
    // The title is set to the host at once, ahead of the loaded page's own title.
    QCOMPARE(f.browser.currentTab()->title, QStringLiteral("127.0.0.1"));
    QCOMPARE(f.browser.currentTab()->lastAccessedAt, tab.lastAccessedAt);
    QVERIFY(test::waitForLoadStop(view.controller()));
    QCOMPARE(view.controller()->getUrl(), QUrl(target));
    // Exactly one request for /b: the provider loads through the view's controller once.
    QCOMPARE(server_->requestCount("/b"), 1);

    // A tab without a view only takes the URL; the screen gives it a view that loads it.
    f.browser.createNewTab(std::nullopt, true);
    run(f.browser.navigateTo(QStringLiteral("  www.Example.org ")));
    QCOMPARE(f.browser.currentTab()->url, QStringLiteral("https://www.Example.org"));
    QCOMPARE(f.browser.currentTab()->title, QStringLiteral("example.org"));
    // Three in all: the earlier navigation, creating the tab and this navigation each notify once.
    QCOMPARE(changed.count(), 3);
}

void TstBrowserNavigation::navigateToEmptyOrWithoutATab() {
    BrowserFixture f;
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    // An empty string is ignored outright: no notification and no tab is created.
    run(f.browser.navigateTo(QString()));
    QCOMPARE(changed.count(), 0);
    QVERIFY(f.browser.tabs().isEmpty());

    // No current tab: a new tab is asked for, under the throttles of tab creation.
    run(f.browser.navigateTo(QStringLiteral("   ")));
    // Blanks are not empty input: they become an empty search, which needs a tab, so one is
    // created.
    QCOMPARE(f.browser.tabs().size(), 1);
    QCOMPARE(f.browser.currentTab()->url, kSearch + QStringLiteral("/search?q="));
    QCOMPARE(changed.count(), 1);

    BrowserFixture h;
    h.browser.createNewTab(std::nullopt, true);
    // The last tab is reset, not removed: it is still the current tab and takes the URL.
    run(h.browser.closeTab(0));
    QCOMPARE(h.browser.tabs().size(), 1);
    run(h.browser.navigateTo(QStringLiteral("example.com")));
    // The existing reset tab is reused, so navigating does not add a second one.
    QCOMPARE(h.browser.tabs().size(), 1);
    QCOMPARE(h.browser.currentTab()->url, QStringLiteral("https://example.com"));
}

void TstBrowserNavigation::navigateToEncodesCharactersNotValidInAUrl() {
    BrowserFixture f;
    run(f.browser.initialize());
    const TabModel tab = *f.browser.currentTab();
    test::ShownWebView view =
        test::makeWebView(*factory_, server_->url(QStringLiteral("/a")), *tab.keepAlive);
    QVERIFY(test::waitForLoadStop(view.controller()));
    f.browser.updateCurrentTab({.controller = view.controller()});

    // Path with characters not allowed raw in a URL plus a non-ASCII letter, to check the encoding
    // on the wire.
    const QString path = QStringLiteral("/odd|path^{x}<y>\"z\"/ü");
    const QString target = server_->origin() + path;
    run(f.browser.navigateTo(target));
    // The tab keeps the address exactly as given, unencoded.
    QCOMPARE(f.browser.currentTab()->url, target);
    QVERIFY(test::waitForLoadStop(view.controller()));
    QList<QByteArray> sent;
    // Only requests for this path are gathered, so requests left on the shared server by other
    // tests do not count.
    for (const test::HttpRequest& request : server_->requests())
        if (request.target.startsWith("/odd")) sent << request.target;
    QCOMPARE(sent.size(), 1);
    // Sent percent-encoded, and the server reads back what was typed.
    for (char c : QByteArray("|^{}<>\" ")) QVERIFY(!sent.at(0).contains(c));
    // Decoding the sent target gives back the typed path, so the non-ASCII letter went out as
    // UTF-8 escapes.
    QCOMPARE(QUrl::fromPercentEncoding(sent.at(0)), path);
}

void TstBrowserNavigation::backForwardReloadStop() {
    BrowserFixture f;
    run(f.browser.initialize());
    const TabModel tab = *f.browser.currentTab();
    test::ShownWebView view =
        test::makeWebView(*factory_, server_->url(QStringLiteral("/a")), *tab.keepAlive);
    plugins::WebViewController* controller = view.controller();
    QVERIFY(test::waitForLoadStop(controller));
    f.browser.updateCurrentTab({.controller = controller});
    run(f.browser.navigateTo(server_->origin() + QStringLiteral("/b")));
    QVERIFY(test::waitForLoadStop(controller));

    // The spy starts after setup, so it counts only what back, forward, reload and stop notify.
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    run(f.browser.goBack());
    QVERIFY(test::waitForLoadStop(controller));
    QCOMPARE(controller->getUrl(), server_->url(QStringLiteral("/a")));
    // Going back keeps the tab's controller attached.
    QVERIFY(f.browser.currentTab()->controller);

    run(f.browser.goForward());
    QVERIFY(test::waitForLoadStop(controller));
    QCOMPARE(controller->getUrl(), server_->url(QStringLiteral("/b")));
    // Nothing to go forward to: nothing happens.
    run(f.browser.goForward());

    // Read before reloading, since /b was already requested by this and earlier tests.
    const int before = server_->requestCount("/b");
    run(f.browser.reload());
    QVERIFY(test::waitForLoadStop(controller));
    // A reload sends exactly one new request for the current page.
    QCOMPARE(server_->requestCount("/b"), before + 1);

    // A load that never answers, stopped.
    server_->route("/held", test::HttpResponse::held());
    controller->loadUrl(server_->url(QStringLiteral("/held")));
    // Waiting until the server holds the request makes sure the load is really under way before it
    // is stopped.
    QVERIFY(test::waitUntil([&] { return server_->heldCount() == 1; }));
    QSignalSpy stopped(controller, &plugins::WebViewController::loadStopped);
    run(f.browser.stopLoading());
    // stopLoading acts through the controller, which reports loadStopped.
    QVERIFY(stopped.wait());
    // The held request is answered so the server keeps nothing pending after the test.
    server_->release(test::HttpResponse::text("late"));
    // None of back, forward, reload or stop notified, and neither did loading through the
    // controller directly.
    QCOMPARE(changed.count(), 0);

    // Without a current tab none of them does anything.
    BrowserFixture empty;
    QSignalSpy emptyChanged(&empty.browser, &ChangeNotifier::changed);
    run(empty.browser.goBack());
    run(empty.browser.goForward());
    run(empty.browser.reload());
    run(empty.browser.stopLoading());
    // resetCurrentTabToHome without a current tab is also a no-op.
    empty.browser.resetCurrentTabToHome();
    QCOMPARE(emptyChanged.count(), 0);
}

void TstBrowserNavigation::goBackWithoutHistoryReturnsHome() {
    BrowserFixture f;
    run(f.browser.initialize());
    // Optional so the view can be made inside the block below and still outlive it.
    std::optional<test::ShownWebView> view;
    // QPointer turns null if the controller is destroyed, so later checks do not touch a dangling
    // pointer.
    QPointer<plugins::WebViewController> controller;
    QObject* token = nullptr;
    const QString id = f.browser.currentTab()->id;
    {
        // The test keeps no copy of the tab past this block.
        const TabModel tab = *f.browser.currentTab();
        view = test::makeWebView(*factory_, server_->url(QStringLiteral("/c")), *tab.keepAlive);
        controller = view->controller();
        // The shared object behind keepAlive; its destroyed signal shows when the last holder lets
        // the view go.
        token = tab.keepAlive->sharedId();
    }
    QVERIFY(test::waitForLoadStop(controller));
    // canGoBack is left unset, so goBack finds no history even though going forward is possible.
    f.browser.updateCurrentTab({.url = server_->origin() + QStringLiteral("/c"),
                                .title = QStringLiteral("C"),
                                .isLoading = false,
                                .progress = 1.0,
                                .canGoForward = true,
                                .controller = controller});
    QSignalSpy released(token, &QObject::destroyed);
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    // Standard error is captured around the call and restored before asserting, so failures still
    // print normally.
    test::StderrCapture log;
    run(f.browser.goBack());
    log.restore();
    QVERIFY(log.contains(QStringLiteral("[BrowserProvider] No history, returning to home screen")));
    QCOMPARE(changed.count(), 1);
    const TabModel tab = *f.browser.currentTab();
    // Going home keeps the same tab, only its fields are reset.
    QCOMPARE(tab.id, id);
    QCOMPARE(tab.url, QString());
    QCOMPARE(tab.title, QStringLiteral("New Tab"));
    QVERIFY(!tab.isLoading && !tab.canGoBack && !tab.canGoForward);
    // A home tab reports a finished load, with progress 1.0.
    QCOMPARE(tab.progress, 1.0);
    QVERIFY(tab.controller.isNull());
    QVERIFY(!tab.keepAlive);
    // The view is let go.
    QCOMPARE(released.count(), 1);

    // A tab without a view goes home the same way.
    f.browser.createNewTab(std::nullopt, true);
    run(f.browser.goBack());
    QCOMPARE(f.browser.currentTab()->url, QString());
    // Three in all: the first goBack, creating the tab and this goBack each notify once.
    QCOMPARE(changed.count(), 3);
}

void TstBrowserNavigation::resetCurrentTabToHome() {
    BrowserFixture f;
    run(f.browser.initialize());
    // Gives the current tab a page and back history so the reset has something to clear.
    f.browser.updateCurrentTab({.url = u"https://x.test/"_qs, .title = u"X"_qs, .canGoBack = true});
    // The first tab of the "study" workspace, used to show the reset touches only the current tab.
    const QString otherWorkspaceTab = f.browser.tabsByWorkspace().value(u"study"_qs).at(0).id;
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    test::StderrCapture log;
    f.browser.resetCurrentTabToHome();
    log.restore();
    QVERIFY(log.contains(QStringLiteral("[BrowserProvider] Tab reset to home screen")));
    QCOMPARE(changed.count(), 1);
    // After the reset the tab reports itself as blank, with an empty URL and no back history.
    QVERIFY(f.browser.currentTab()->isBlank());
    QCOMPARE(f.browser.currentTab()->url, QString());
    QVERIFY(!f.browser.currentTab()->canGoBack);
    QVERIFY(!f.browser.currentTab()->keepAlive);
    QCOMPARE(f.browser.tabsByWorkspace().value(u"study"_qs).at(0).id, otherWorkspaceTab);
    // The tab in the other workspace keeps its id and its about:blank address.
    QCOMPARE(f.browser.tabsByWorkspace().value(u"study"_qs).at(0).url, u"about:blank"_qs);
}

void TstBrowserNavigation::splitViewWithOneTabUsesATemporaryTab() {
    BrowserFixture f;
    f.browser.createNewTab(std::nullopt, true);
    test::StderrCapture log;
    // With one tab there is nothing to pair with, so a temporary secondary tab is made.
    f.browser.toggleSplitScreen();
    log.restore();
    QVERIFY(f.browser.isSplitScreen());
    const TabModel secondary = *f.browser.secondaryTab();
    QCOMPARE(secondary.title, QStringLiteral("Google"));
    QCOMPARE(secondary.url, kSearch);
    // The temporary tab's id is a random (version 4) UUID.
    QCOMPARE(QUuid::fromString(secondary.id).version(), QUuid::Random);
    QCOMPARE(f.browser.tabs().size(), 1);
    // The temporary tab appears in neither the current tab list nor allTabs.
    QCOMPARE(f.browser.allTabs().size(), 1);
    QVERIFY(log.contains(
        QStringLiteral("[BrowserProvider] Created temporary secondary tab (not in tabs bar)")));
    QVERIFY(log.contains(QStringLiteral("[BrowserProvider] Split screen ON with: ") + kSearch));
    // No tab anywhere shares the temporary tab's id.
    for (const TabModel& tab : f.browser.allTabs()) QVERIFY(tab.id != secondary.id);
}

void TstBrowserNavigation::mergeSplitView_data() {
    QTest::addColumn<QString>("secondary");  // "temporary", "blank temporary", "second tab"
    QTest::addColumn<bool>("keepPrimaryOnly");
    QTest::addColumn<int>("tabCount");
    QTest::addColumn<QString>("selected");  // title of the selected tab
    // Merging without the flag puts the temporary tab into the bar and selects it.
    QTest::newRow("temporary tab joins the tab bar") << "temporary" << false << 2 << "Google";
    // With keepPrimaryOnly the temporary tab is dropped and the primary tab "0" stays selected.
    QTest::newRow("flag set: the temporary tab is dropped") << "temporary" << true << 1 << "0";
    // A blank temporary tab is dropped even without the flag.
    QTest::newRow("blank temporary tab is dropped") << "blank temporary" << false << 1 << "0";
    // When the secondary is a listed tab, merging selects it; with the flag the primary stays
    // selected.
    QTest::newRow("a tab of the list is selected") << "second tab" << false << 2 << "1";
    QTest::newRow("flag set: the tabs stay as they are") << "second tab" << true << 2 << "0";
}

void TstBrowserNavigation::mergeSplitView() {
    QFETCH(QString, secondary);
    QFETCH(bool, keepPrimaryOnly);
    QFETCH(int, tabCount);
    QFETCH(QString, selected);
    BrowserFixture f;
    f.browser.createNewTab(std::nullopt, true);
    f.browser.updateCurrentTab({.title = u"0"_qs});
    if (secondary == u"second tab") {
        f.browser.createNewTab(std::nullopt, true);
        f.browser.updateCurrentTab({.title = u"1"_qs});
        // Back to tab 0 so split screen pairs it with tab "1" as the secondary.
        f.browser.switchToTab(0);
        f.browser.toggleSplitScreen();
    } else if (secondary == u"temporary") {
        f.browser.toggleSplitScreen();
    } else {
        // Passing a blank tab explicitly makes the secondary a blank temporary one.
        f.browser.toggleSplitScreen(TabModel(u"t"_qs, u"New Tab"_qs, u"about:blank"_qs));
    }
    QVERIFY(f.browser.isSplitScreen());
    const QString secondaryId = f.browser.secondaryTab()->id;

    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    f.browser.mergeSplitView(keepPrimaryOnly);
    // Every merge case notifies exactly once.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!f.browser.isSplitScreen());
    QVERIFY(!f.browser.secondaryTab());
    QCOMPARE(f.browser.tabs().size(), tabCount);
    QCOMPARE(f.browser.currentTab()->title, selected);
    // The temporary tab joins the bar behind the primary tab, at index 1, and keeps its id.
    if (secondary == u"temporary" && !keepPrimaryOnly) {
        QCOMPARE(f.browser.currentTab()->id, secondaryId);
        QVERIFY(!f.browser.currentTab()->isBlank());
        QCOMPARE(f.browser.currentTabIndex(), 1);
    }
}

void TstBrowserNavigation::mergeWhileOffDoesNothing() {
    BrowserFixture f;
    f.browser.createNewTab(std::nullopt, true);
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    // Merging while split screen is off changes nothing and notifies nothing, with or without the
    // flag.
    f.browser.mergeSplitView(false);
    f.browser.mergeSplitView(true);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(f.browser.tabs().size(), 1);
}

void TstBrowserNavigation::updateSplitRatio_data() {
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("stored");
    // The ratio is clamped into [0.2, 0.8], bounds included.
    QTest::newRow("above the range") << 0.95 << 0.8;
    QTest::newRow("below the range") << 0.1 << 0.2;
    QTest::newRow("inside") << 0.55 << 0.55;
    QTest::newRow("lower bound") << 0.2 << 0.2;
    QTest::newRow("upper bound") << 0.8 << 0.8;
    QTest::newRow("negative") << -3.0 << 0.2;
    // Positive infinity clamps to the upper bound like any large value.
    QTest::newRow("infinite") << qInf() << 0.8;
    // NaN is ignored, leaving the fixture's starting ratio of 0.7.
    QTest::newRow("not a number keeps the ratio") << qQNaN() << 0.7;
}

void TstBrowserNavigation::updateSplitRatio() {
    QFETCH(double, ratio);
    QFETCH(double, stored);
    BrowserFixture f;
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    f.browser.updateSplitRatio(ratio);
    QCOMPARE(f.browser.splitRatio(), stored);
    // The change is notified in every row, including the clamped and NaN ones.
    QCOMPARE(changed.count(), 1);
}

void TstBrowserNavigation::secondaryPane() {
    BrowserFixture f;
    f.browser.createNewTab(std::nullopt, true);
    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    // A view not tied to any tab's keepAlive, to serve as the secondary pane.
    test::ShownWebView view = test::makeWebView(*factory_, server_->url(QStringLiteral("/a")));
    QVERIFY(test::waitForLoadStop(view.controller()));

    // Without a secondary tab neither does anything.
    f.browser.setSecondaryController(view.controller());
    run(f.browser.navigateSecondary(server_->origin() + QStringLiteral("/b")));
    QCOMPARE(changed.count(), 0);

    const int before = server_->requestCount("/b");
    // Turns split screen on with a temporary secondary tab that has no view yet.
    f.browser.toggleSplitScreen();
    // Without a view yet the secondary pane ignores navigation.
    run(f.browser.navigateSecondary(server_->origin() + QStringLiteral("/b")));
    QCOMPARE(server_->requestCount("/b"), before);
    f.browser.setSecondaryController(view.controller());
    // Two notifications: turning split screen on and attaching the secondary controller.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(f.browser.secondaryTab()->controller.data(), view.controller());

    run(f.browser.navigateSecondary(server_->origin() + QStringLiteral("/b")));
    QVERIFY(test::waitForLoadStop(view.controller()));
    // Navigation goes through the secondary controller only.
    QCOMPARE(view.controller()->getUrl(), server_->url(QStringLiteral("/b")));
    // The secondary tab's fields are not changed, and nothing is notified.
    QCOMPARE(f.browser.secondaryTab()->url, kSearch);
    QCOMPARE(f.browser.secondaryTab()->title, QStringLiteral("Google"));
    QCOMPARE(changed.count(), 2);
    // The primary tab is untouched by secondary navigation.
    QCOMPARE(f.browser.currentTab()->url, QStringLiteral("about:blank"));
}

void TstBrowserNavigation::splitOffSilencesTheSecondaryPage() {
    BrowserFixture f;
    f.browser.createNewTab(std::nullopt, true);
    // The media page, so there is something to silence when split screen ends.
    test::ShownWebView view = test::makeWebView(*factory_, server_->url(QStringLiteral("/media")));
    plugins::WebViewController* controller = view.controller();
    QVERIFY(test::waitForLoadStop(controller));
    f.browser.toggleSplitScreen();
    f.browser.setSecondaryController(controller);

    test::StderrCapture log;
    // The second toggle turns split screen off and drops the secondary tab.
    f.browser.toggleSplitScreen();
    log.restore();
    QVERIFY(!f.browser.isSplitScreen());
    QVERIFY(!f.browser.secondaryTab());
    QVERIFY(log.contains(QStringLiteral("[BrowserProvider] Split screen OFF")));
    // Media and frames stop; the page itself stays where it is.
    QVERIFY(pageReaches(controller,
                        QStringLiteral("document.querySelector('iframe').getAttribute('src')"),
                        QStringLiteral("about:blank")));
    // Both media sources are emptied and the video is paused.
    QCOMPARE(run(controller->evaluateJavascript(
                 QStringLiteral("document.querySelector('video').getAttribute('src') + '|' + "
                                "document.querySelector('audio').getAttribute('src') + '|' + "
                                "document.querySelector('video').paused"))),
             QVariant(QStringLiteral("||true")));
    // The page address itself is unchanged.
    QCOMPARE(controller->getUrl(), server_->url(QStringLiteral("/media")));
}

void TstBrowserNavigation::bookmarks() {
    BrowserFixture f;
    run(f.browser.initialize());
    // Bookmarks are stored per user; the rows are checked against this id.
    const QString user = f.browser._currentUserId();

    // A blank tab, then one back at the home view: nothing to keep.
    QVERIFY(!run(f.browser.addBookmark()));
    f.browser.resetCurrentTabToHome();
    QVERIFY(!run(f.browser.addBookmark()));
    // Neither refused add wrote a row for the user in the default workspace.
    QVERIFY(run(f.database.getBookmarks(user, u"default"_qs)).isEmpty());
    QVERIFY(!run(f.browser.isCurrentPageBookmarked()));

    QSignalSpy changed(&f.browser, &ChangeNotifier::changed);
    f.browser.updateCurrentTab({.url = u"https://a.test/"_qs, .title = u"A"_qs});
    QVERIFY(!run(f.browser.isCurrentPageBookmarked()));
    QVERIFY(run(f.browser.addBookmark()));
    // The same page again keeps the one bookmark.
    QVERIFY(run(f.browser.addBookmark()));
    // One notification across the update and both adds, so the second add did not create another
    // bookmark.
    QCOMPARE(changed.count(), 1);
    QVERIFY(run(f.browser.isCurrentPageBookmarked()));
    sql::Rows rows = run(f.browser.getBookmarks());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).value(u"title"_qs).toString(), u"A"_qs);
    QCOMPARE(rows.at(0).value(u"url"_qs).toString(), u"https://a.test/"_qs);
    QCOMPARE(rows.at(0).value(u"user_id"_qs).toString(), user);
    QCOMPARE(rows.at(0).value(u"workspace_id"_qs).toString(), u"default"_qs);
    // No favicon was given, so the column stays null.
    QVERIFY(rows.at(0).value(u"favicon_url"_qs).isNull());

    // Bookmarks belong to their workspace.
    run(f.browser.switchWorkspace(f.browser.workspaces().at(1)));
    QVERIFY(run(f.browser.getBookmarks()).isEmpty());
    f.browser.updateCurrentTab({.url = u"https://a.test/"_qs, .title = u"A"_qs});
    QVERIFY(!run(f.browser.isCurrentPageBookmarked()));
    run(f.browser.switchWorkspace(f.browser.workspaces().at(0)));

    // Deleting takes the row id and the URL.
    run(f.browser.deleteBookmark(rows.at(0).value(u"id"_qs).toLongLong(), u"https://a.test/"_qs));
    QVERIFY(!run(f.browser.isCurrentPageBookmarked()));
    QVERIFY(run(f.browser.getBookmarks()).isEmpty());

    // Without a current tab.
    BrowserFixture empty;
    // Without a current tab both calls return false.
    QVERIFY(!run(empty.browser.addBookmark()));
    QVERIFY(!run(empty.browser.isCurrentPageBookmarked()));
}

void TstBrowserNavigation::speedDial() {
    BrowserFixture f;
    run(f.browser.initialize());
    const QString user = f.browser._currentUserId();
    // Fourteen sites, site i visited i + 1 times, so s13 has the most visits and s0 the fewest.
    for (int i = 0; i < 14; ++i) {
        for (int visit = 0; visit <= i; ++visit) {
            run(f.database.updateSpeedDial(QStringLiteral("https://s%1.test/").arg(i),
                                           QStringLiteral("S%1").arg(i), std::nullopt, user));
        }
    }
    // Another user's entry, which must not show up in this user's speed dial.
    run(f.database.updateSpeedDial(u"https://other.test/"_qs, u"O"_qs, std::nullopt, u"else"_qs));
    const sql::Rows rows = run(f.browser.getSpeedDial());
    // The list is capped at twelve, ordered by visits, so s13 comes first and s2 last, with s0, s1
    // and the other user's entry left out.
    QCOMPARE(rows.size(), 12);
    QCOMPARE(rows.at(0).value(u"url"_qs).toString(), u"https://s13.test/"_qs);
    QCOMPARE(rows.at(11).value(u"url"_qs).toString(), u"https://s2.test/"_qs);
}

ZODA_TEST_MAIN(TstBrowserNavigation)
#include "tst_browser_navigation.moc"
