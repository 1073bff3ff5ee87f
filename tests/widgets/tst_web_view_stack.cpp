#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QtTest>
#include <memory>
#include <optional>

#include "app/config/zoda_theme.h"
#include "app/platform/app_scope.h"
#include "app/platform/clock.h"
#include "app/platform/overlay_host.h"
#include "app/platform/shared_preferences.h"
#include "app/widgets/web_view_stack.h"
#include "engine/channel_registry.h"
#include "plugins/permissions/permissions_plugin.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/await.h"
#include "tests/support/fake_web_view_download.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::HttpResponse;
using test::waitUntil;

namespace {

const QString kToken = QStringLiteral("ZX12CV34BN5");

HttpResponse page(const QByteArray& title, const QByteArray& body = "<p>page</p>") {
    return HttpResponse::text("<!doctype html><html><head><meta charset=utf-8><title>" + title +
                                  "</title></head><body style='margin:0'>" + body +
                                  "</body></html>",
                              "text/html; charset=utf-8");
}

std::optional<TabModel> tabById(const BrowserProvider* browser, const QString& id) {
    for (const TabModel& tab : browser->allTabs())
        if (tab.id == id) return tab;
    return std::nullopt;
}

// The last request the server had for path (the page's own, not its icon's).
test::HttpRequest lastRequest(const test::LocalHttpServer& server, const QByteArray& path) {
    test::HttpRequest found;
    for (const test::HttpRequest& request : server.requests())
        if (request.path == path) found = request;
    return found;
}

// One stack in its own shown window, counting its finished load-stop sequences.
struct ShownStack {
    std::unique_ptr<QWidget> window;
    QPointer<WebViewStack> stack;
    int loadStops = 0;
    QStringList created;

    plugins::WebViewController* controller() const { return stack->controller(); }
    bool waitForLoadStops(int n) {
        return waitUntil([&] { return loadStops >= n; }, 30000);
    }
};

std::unique_ptr<ShownStack> showStack(WebViewStack::Options options) {
    auto shown = std::make_unique<ShownStack>();
    shown->window = std::make_unique<QWidget>();
    OverlayHost::markAsOverlayHost(shown->window.get());
    auto* layout = new QVBoxLayout(shown->window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    ShownStack* raw = shown.get();
    auto created = options.onCreated;
    options.onCreated = [raw, created](plugins::WebViewController* controller) {
        raw->created << QStringLiteral("created");
        if (created) created(controller);
    };
    auto stopped = options.onLoadStop;
    options.onLoadStop = [raw, stopped](const QString& url, const QString& title) {
        ++raw->loadStops;
        if (stopped) stopped(url, title);
    };
    shown->stack = new WebViewStack(std::move(options), shown->window.get());
    layout->addWidget(shown->stack);
    shown->window->resize(400, 300);
    shown->window->show();
    return shown;
}

WebViewStack::Options forTab(const TabModel& tab) {
    WebViewStack::Options options;
    options.url = tab.url;
    options.tabId = tab.id;
    options.isPrimary = true;
    options.keepAlive = tab.keepAlive;
    return options;
}

// Calls a page script that reports through window.__result, and gives what it reported.
QString callInPage(plugins::WebViewController* controller, const QString& call) {
    test::await(controller->evaluateJavascript(
        QStringLiteral("window.__result = undefined; (") + call +
        QStringLiteral(").then(function (v) { window.__result = 'resolved ' + JSON.stringify(v); },"
                       " function (e) { window.__result = 'rejected ' + e.message; }); 0")));
    QString result;
    waitUntil([&] {
        const QVariant value =
            test::await(controller->evaluateJavascript(QStringLiteral("window.__result")));
        result = value.toString();
        return value.isValid() && !value.isNull();
    });
    return result;
}

}  // namespace

class TstWebViewStack : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(server_.listen());
        // A plain-http exam site on this machine, as the setting allows for tests.
        qputenv("ZODA_EXAM_HOST",
                QStringLiteral("http://127.0.0.1:%1").arg(server_.port()).toUtf8());
        qputenv("ZODA_EXAM_TOKEN", kToken.toUtf8());
        server_.route("/one", page("One"));
        // Reloads itself, four times a second, with no one's click.
        server_.route("/reloading", page("Reloading",
                                         "<script>setTimeout(function () {"
                                         " location.replace('/reloading?' + Date.now()); }, 250);"
                                         "</script>"));
        server_.route("/two", page("Two"));
        // Sends itself on by script at once, without a click: where it lands is a visit.
        server_.route("/onward", page("Onward",
                                      "<script>onload = function () { setTimeout("
                                      "function () { location.replace('/two'); }, 200);"
                                      " };</script>"));
        // Frames added one after another without a click: four plain ones, a blocklisted
        // embed and the exam page.
        server_.route(
            "/frames",
            page("Frames",
                 "<script>var n = 0; var t = setInterval(function () {"
                 " var f = document.createElement('iframe');"
                 " f.src = n < 4 ? '/inner?' + n : (n == 4 ? '/embed/x' : '/exammode/exam/1');"
                 " document.body.appendChild(f);"
                 " if (++n == 6) { clearInterval(t); window.framesDone = true; } }, 30);"
                 "</script>"));
        server_.route("/click-frame",
                      page("Click",
                           "<div style='width:100vw;height:100vh' onclick=\""
                           "var f = document.createElement('iframe');"
                           " f.src = '/exammode/exam/1'; document.body.appendChild(f)\">"
                           "click anywhere</div>"));
        server_.route("/inner", page("Inner"));
        server_.route("/popup-link", page("Links",
                                          "<a href='/popup' target='_blank' style='display:block;"
                                          "width:100vw;height:100vh'>open</a>"));
        server_.route("/popup", page("Popup"));
        server_.route("/exammode/exam/1", page("Exam"));
        server_.route("/exammode/exam/2", page("Exam two"));
        HttpResponse file = HttpResponse::text("%PDF-1.4 report", "application/pdf");
        file.headers << qMakePair(QByteArray("Content-Disposition"),
                                  QByteArray("attachment; filename=\"report.pdf\""));
        server_.route("/file", file);
        // No page the engine can show: it becomes a download without being named one.
        server_.route("/archive", HttpResponse::text("PK\x05\x06 archive", "application/zip"));
        HttpResponse moved = HttpResponse::withStatus(302);
        moved.headers << qMakePair(QByteArray("Location"), QByteArray("/file"));
        server_.route("/get-file", moved);
        server_.route("/files", page("Files",
                                     "<a id='file' href='/file'>file</a>"
                                     "<a id='archive' href='/archive'>archive</a>"
                                     "<a id='get-file' href='/get-file'>redirected</a>"));
        HttpResponse account = page("Account");
        account.headers << qMakePair(QByteArray("Set-Cookie"),
                                     QByteArray("session=s3cret; Path=/; HttpOnly"));
        server_.route("/account", account);

        factory_ = new plugins::QtWebViewFactory(this);
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, factory_);
        permissions_ = new plugins::PermissionsPlugin(this);
        engine::ChannelRegistry::instance().publish(plugins::kPermissionsChannel, permissions_);
    }

    void init() { scope_ = std::make_unique<test::ScopedBrowser>(); }
    void cleanup() {
        scope_.reset();
        Clock::reset();
    }

    // The initial request carries the header once; the page's events reach the tab.
    void reportsTheEventsToItsTab() {
        BrowserProvider* browser = scope_->initialized();
        const TabModel tab = *browser->createNewTab(server_.url("/one").toString(), true);
        QSignalSpy changed(browser, &ChangeNotifier::changed);
        auto shown = showStack(forTab(tab));
        // Created first, and loading with the bar over the page until progress comes.
        QCOMPARE(shown->created, QStringList{QStringLiteral("created")});
        QVERIFY(shown->stack->isLoading());
        QVERIFY(shown->stack->isProgressBarShown());
        QCOMPARE(tabById(browser, tab.id)->controller.data(), shown->controller());

        QVERIFY(shown->waitForLoadStops(1));
        std::optional<TabModel> now = tabById(browser, tab.id);
        QCOMPARE(now->url, server_.url("/one").toString());
        QCOMPARE(now->title, QStringLiteral("One"));
        QVERIFY(!now->isLoading);
        QCOMPARE(now->progress, 1.0);
        QVERIFY(!now->canGoBack);
        QVERIFY(!shown->stack->isProgressBarShown());
        QCOMPARE(server_.requestCount("/one"), 1);
        QCOMPARE(lastRequest(server_, "/one").header("X-ZODA-Browser"), QByteArray("true"));

        shown->controller()->loadUrl(server_.url("/two"));
        QVERIFY(shown->waitForLoadStops(2));
        now = tabById(browser, tab.id);
        QCOMPARE(now->url, server_.url("/two").toString());
        QCOMPARE(now->title, QStringLiteral("Two"));
        QVERIFY(now->canGoBack);
        QVERIFY(!now->canGoForward);
        QCOMPARE(server_.requestCount("/two"), 1);
        QVERIFY(lastRequest(server_, "/two").header("X-ZODA-Browser").isEmpty());
        QVERIFY(!changed.isEmpty());
        QVERIFY(waitForVisits(2));
    }

    // Without a tab id a primary view reports to the current tab, a secondary one to nobody.
    void reportsWithoutATabId_data() {
        QTest::addColumn<bool>("primary");
        QTest::newRow("primary") << true;
        QTest::newRow("secondary") << false;
    }
    void reportsWithoutATabId() {
        QFETCH(bool, primary);
        BrowserProvider* browser = scope_->initialized();
        WebViewStack::Options options;
        options.url = server_.url("/one").toString();
        options.isPrimary = primary;
        auto shown = showStack(std::move(options));
        QVERIFY(shown->waitForLoadStops(1));
        const TabModel current = *browser->currentTab();
        QCOMPARE(current.title, primary ? QStringLiteral("One") : QStringLiteral("New Tab"));
        QCOMPARE(current.url,
                 primary ? server_.url("/one").toString() : QStringLiteral("about:blank"));
        if (primary) QVERIFY(waitForVisits(1));
    }

    // A finished load records a visit, with its JPEG, only in the view of the current tab.
    // A page that finishes loading behind another tab is a visit too; its screenshot comes
    // once its view is shown.
    void loadStopInABackgroundTabIsAVisit() {
        BrowserProvider* browser = scope_->initialized();
        const TabModel background = *browser->createNewTab(server_.url("/one").toString(), true);
        const TabModel current = *browser->createNewTab(server_.url("/two").toString(), true);
        auto back = showStack(forTab(background));
        back->window->hide();
        auto front = showStack(forTab(current));
        QVERIFY(back->waitForLoadStops(1));
        QVERIFY(front->waitForLoadStops(1));
        const QString userId = browser->_currentUserId();
        auto visitOf = [&](const QString& path) -> std::optional<HistoryModel> {
            for (const HistoryModel& visit :
                 test::await(scope_->database.getAllHistory(10, userId)))
                if (visit.url == server_.url(path.toUtf8()).toString()) return visit;
            return std::nullopt;
        };
        QVERIFY(waitUntil([&] { return visitOf("/one") && visitOf("/two"); }));
        QCOMPARE(visitOf("/two")->title, QStringLiteral("Two"));
        QCOMPARE(visitOf("/one")->title, QStringLiteral("One"));
        QCOMPARE(visitOf("/one")->workspaceId, browser->currentWorkspace().id);
        QVERIFY(visitOf("/two")->screenshotPath);
        QVERIFY(!visitOf("/one")->screenshotPath);
        QVERIFY(visitOf("/two")->screenshotPath->endsWith(u".jpg"));
        QImage shot;
        QVERIFY(shot.load(*visitOf("/two")->screenshotPath, "JPG"));
        const QList<QVariantMap> dial = speedDialUrls(userId);
        QCOMPARE(dial.size(), 2);

        // Shown again: the background visit gets its picture.
        back->window->show();
        QVERIFY(waitUntil([&] { return visitOf("/one")->screenshotPath.has_value(); }, 20000));
        QVERIFY(shot.load(*visitOf("/one")->screenshotPath, "JPG"));
    }

    // A page that reloads itself without a click within seconds of its last load is the same
    // visit: no new row, speed-dial count or screenshot. The user's reload is a load of its own.
    void pageReloadingItselfIsOneVisit() {
        BrowserProvider* browser = scope_->initialized();
        const TabModel tab = *browser->createNewTab(server_.url("/reloading").toString(), true);
        auto shown = showStack(forTab(tab));
        QVERIFY(shown->waitForLoadStops(4));
        QVERIFY(server_.requestCount("/reloading") >= 4);
        const QString userId = browser->_currentUserId();
        QVERIFY(waitForVisits(1));
        // The folder is the process's: other tests' pictures are there too.
        const QDir shots(scope_->history.screenshotsDirectory());
        std::optional<QString> shot;
        QVERIFY(waitUntil([&] {
            shot = test::await(scope_->database.getAllHistory(100, userId)).value(0).screenshotPath;
            return shot.has_value();
        }));
        const qsizetype pictures = shots.entryList(QDir::Files).size();
        // Each load has an address of its own: the history's 30-s memory does not hold it back.
        QVERIFY(shown->waitForLoadStops(6));
        QCOMPARE(test::await(scope_->database.getAllHistory(100, userId)).size(), 1);
        QCOMPARE(speedDialUrls(userId).value(0).value(u"visit_count"_qs).toInt(), 1);
        QCOMPARE(shots.entryList(QDir::Files).size(), pictures);
    }

    // A page that sends itself to another page by script right after its load: both are visits.
    void pageSendingItselfOnIsTwoVisits() {
        BrowserProvider* browser = scope_->initialized();
        const TabModel tab = *browser->createNewTab(server_.url("/onward").toString(), true);
        auto shown = showStack(forTab(tab));
        QVERIFY(shown->waitForLoadStops(2));
        QVERIFY(waitForVisits(2));
        const QString userId = browser->_currentUserId();
        const QList<HistoryModel> rows = test::await(scope_->database.getAllHistory(100, userId));
        QStringList urls;
        for (const HistoryModel& row : rows) urls << QUrl(row.url).path();
        urls.sort();
        QCOMPARE(urls, (QStringList{u"/onward"_qs, u"/two"_qs}));
    }

    // An exam page is reloaded once with the browser token and without the header; the token
    // stays out of the tab. Finishing in the current tab it locks the window once.
    void examPageLocksFromTheCurrentTab() {
        BrowserProvider* browser = scope_->initialized();
        const QString exam = server_.url("/exammode/exam/1").toString();
        const TabModel tab = *browser->createNewTab(exam, true);
        test::StderrCapture capture;
        auto shown = showStack(forTab(tab));
        QVERIFY(shown->waitForLoadStops(1));
        QVERIFY(waitUntil([&] { return browser->isExamMode(); }));

        QCOMPARE(server_.requestCount("/exammode/exam/1"), 1);
        const test::HttpRequest request = lastRequest(server_, "/exammode/exam/1");
        QCOMPARE(request.target, ("/exammode/exam/1?zoda_token=" + kToken).toUtf8());
        QVERIFY(request.header("X-ZODA-Browser").isEmpty());
        QCOMPARE(tabById(browser, tab.id)->url, exam);
        QCOMPARE(shown->controller()->getUrl().query(), QStringLiteral("zoda_token=") + kToken);

        shown->controller()->loadUrl(server_.url("/exammode/exam/2"));
        QVERIFY(shown->waitForLoadStops(2));
        capture.restore();
        QCOMPARE(capture.text().count(u"EXAM MODE ENABLED"_qs), 1);
        QVERIFY(!capture.text().contains(kToken));
        QVERIFY(browser->isExamMode());

        // Another page finishing in the current tab unlocks it.
        shown->controller()->loadUrl(server_.url("/one"));
        QVERIFY(shown->waitForLoadStops(3));
        QVERIFY(waitUntil([&] { return !browser->isExamMode(); }));
        QVERIFY(waitForVisits(3));
        // The visit of the exam page is kept without the token.
        const QList<HistoryModel> visits =
            test::await(scope_->database.getAllHistory(10, browser->_currentUserId()));
        for (const HistoryModel& visit : visits) QVERIFY(!visit.url.contains(kToken));
    }

    // The exam rules hold for the exam site only: the site's host as text elsewhere in a URL
    // gets no token and locks nothing, and the token never leaves the site in a Referer.
    void examTokenStaysOnTheExamSite() {
        test::LocalHttpServer other;
        QVERIFY(other.listen());
        other.route("/pixel", HttpResponse::text("x", "image/gif"));
        const QByteArray host = QStringLiteral("127.0.0.1:%1").arg(server_.port()).toUtf8();
        other.route("/x/" + host + "/exammode/exam/1", page("Look-alike"));
        server_.route("/exammode/exam/refer",
                      page("Exam", "<img src='" + other.url("/pixel").toEncoded() + "'>"));

        BrowserProvider* browser = scope_->initialized();
        const TabModel lookAlike = *browser->createNewTab(
            other.url(QStringLiteral("/x/") + QString::fromUtf8(host) + "/exammode/exam/1")
                .toString(),
            true);
        auto shown = showStack(forTab(lookAlike));
        QVERIFY(shown->waitForLoadStops(1));
        QVERIFY(!browser->isExamMode());
        for (const test::HttpRequest& request : other.requests())
            QVERIFY2(!request.target.contains("zoda_token"), request.target.constData());

        shown->controller()->loadUrl(server_.url("/exammode/exam/refer"));
        QVERIFY(shown->waitForLoadStops(2));
        QVERIFY(waitUntil([&] { return other.requestCount("/pixel") > 0; }));
        QVERIFY(browser->isExamMode());
        const test::HttpRequest pixel = lastRequest(other, "/pixel");
        QVERIFY2(!pixel.header("Referer").contains("zoda_token"),
                 pixel.header("Referer").constData());
        QVERIFY(!pixel.header("Referer").contains(kToken.toUtf8()));
        test::await(browser->exitExamMode());
    }

    void examPageInABackgroundTabLocksNothing() {
        BrowserProvider* browser = scope_->initialized();
        const TabModel exam =
            *browser->createNewTab(server_.url("/exammode/exam/1").toString(), true);
        browser->createNewTab(std::nullopt, true);
        auto shown = showStack(forTab(exam));
        QVERIFY(shown->waitForLoadStops(1));
        QVERIFY(!browser->isExamMode());

        // Locked by other means, a finished load in a background tab does not unlock.
        test::await(browser->enterExamMode(QStringLiteral("S")));
        shown->controller()->loadUrl(server_.url("/one"));
        QVERIFY(shown->waitForLoadStops(2));
        QVERIFY(browser->isExamMode());
    }

    void examEventHandler_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("lockedBefore");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("lockedAfter");
        QTest::addColumn<QString>("log");

        const QString exam = QStringLiteral("/exammode/exam/1");
        QTest::newRow("exam_started locks")
            << exam << false
            << "zoda.callHandler('examEvent', {event: 'exam_started', data: {sessionToken: 'S1'}})"
            << "resolved null" << true << "[WebView] Received exam event: exam_started";
        QTest::newRow("exam_starting without data locks")
            << exam << false << "zoda.callHandler('examEvent', {event: 'exam_starting'})"
            << "resolved null" << true << "[WebView] Received exam event: exam_starting";
        QTest::newRow("exam_completed unlocks")
            << exam << true << "zoda.callHandler('examEvent', {event: 'exam_completed'})"
            << "resolved null" << false << "[WebView] Received exam event: exam_completed";
        QTest::newRow("exam_terminated unlocks")
            << exam << true << "zoda.callHandler('examEvent', {event: 'exam_terminated'})"
            << "resolved null" << false << "[WebView] Received exam event: exam_terminated";
        QTest::newRow("other event")
            << exam << false << "zoda.callHandler('examEvent', {event: 'question_answered'})"
            << "resolved null" << false << "[WebView] Received exam event: question_answered";
        QTest::newRow("no event") << exam << true << "zoda.callHandler('examEvent', {})"
                                  << "resolved null" << true
                                  << "[WebView] Received exam event: null";
        QTest::newRow("outside the exam pages")
            << "/one" << false << "zoda.callHandler('examEvent', {event: 'exam_started'})"
            << "resolved null" << false << "[WebView] Received exam event: exam_started";
        QTest::newRow("no arguments") << exam << false << "zoda.callHandler('examEvent')"
                                      << "resolved null" << false << "";
        QTest::newRow("not an object")
            << exam << false << "zoda.callHandler('examEvent', 'exam_started')"
            << "rejected examEvent: the argument is not an object" << false << "";
        QTest::newRow("event not a text")
            << exam << false << "zoda.callHandler('examEvent', {event: 3})"
            << "rejected examEvent: \"event\" is not a text" << false << "";
        QTest::newRow("data not an object")
            << exam << false << "zoda.callHandler('examEvent', {event: 'exam_started', data: 1})"
            << "rejected examEvent: \"data\" is not an object" << false << "";
        QTest::newRow("session not a text")
            << exam << false
            << "zoda.callHandler('examEvent', {event: 'exam_started', data: {sessionToken: 1}})"
            << "rejected examEvent: \"sessionToken\" is not a text" << false << "";
    }

    // The exam page contract's handler, called by pages in a tab that is not the current one
    // (where finished loads lock nothing): it locks and unlocks the window all the same.
    void examEventHandler() {
        QFETCH(QString, path);
        QFETCH(bool, lockedBefore);
        QFETCH(QString, call);
        QFETCH(QString, answer);
        QFETCH(bool, lockedAfter);
        QFETCH(QString, log);
        BrowserProvider* browser = scope_->initialized();
        const TabModel tab = *browser->createNewTab(server_.url(path).toString(), true);
        browser->createNewTab(std::nullopt, true);
        auto shown = showStack(forTab(tab));
        QVERIFY(shown->waitForLoadStops(1));
        if (lockedBefore) test::await(browser->enterExamMode(QStringLiteral("S")));
        QCOMPARE(browser->isExamMode(), lockedBefore);

        test::StderrCapture capture;
        QCOMPARE(callInPage(shown->controller(), call), answer);
        QVERIFY(waitUntil([&] { return browser->isExamMode() == lockedAfter; }));
        capture.restore();
        const QStringList received =
            capture.lines().filter(QStringLiteral("[WebView] Received exam event"));
        QCOMPARE(received, log.isEmpty() ? QStringList() : QStringList{log});
        if (QString(QTest::currentDataTag()) == u"exam_started locks")
            QVERIFY(capture.contains(u"Session: S1"_qs));
        if (QString(QTest::currentDataTag()) == u"exam_starting without data locks")
            QVERIFY(capture.contains(u"Session: UNKNOWN"_qs));
    }

    // Frames a page adds by itself load in place, one after another, with no tab and no lock;
    // the blocklisted one is dropped. A user's popup becomes a tab.
    void framesLoadInPlaceAndPopupsBecomeTabs() {
        BrowserProvider* browser = scope_->initialized();
        const TabModel tab = *browser->createNewTab(server_.url("/frames").toString(), true);
        Clock::setNow(QDateTime::currentDateTime().addSecs(10));
        const qsizetype tabsBefore = browser->tabs().size();
        const int examBefore = server_.requestCount("/exammode/exam/1");
        auto shown = showStack(forTab(tab));
        QVERIFY(shown->waitForLoadStops(1));
        QVERIFY(waitUntil(
            [&] {
                return test::await(shown->controller()->evaluateJavascript(
                                       QStringLiteral("window.framesDone === true")))
                    .toBool();
            },
            20000));
        QVERIFY(waitUntil(
            [&] {
                return server_.requestCount("/inner") >= 4 &&
                       server_.requestCount("/exammode/exam/1") > examBefore;
            },
            20000));
        QCOMPARE(browser->tabs().size(), tabsBefore);
        QCOMPARE(browser->currentTab()->id, tab.id);
        QCOMPARE(server_.requestCount("/embed/x"), 0);
        QVERIFY(!lastRequest(server_, "/exammode/exam/1").target.contains("zoda_token"));
        QVERIFY(!browser->isExamMode());

        // A click on a link with a target, 2 s later (past both guards).
        Clock::advance(2000);
        shown->controller()->loadUrl(server_.url("/popup-link"));
        QVERIFY(shown->waitForLoadStops(2));
        clickPage(shown.get());
        const QString popup = server_.url("/popup").toString();
        QVERIFY(waitUntil([&] { return browser->currentTab()->url == popup; }, 20000));
        QCOMPARE(shown->controller()->getUrl(), server_.url("/popup-link"));
    }

    // A navigation the page starts shows the page's committed address until the new one
    // commits: toward a server that never answers, the old page stays on screen, and so does
    // its address. An address the user typed shows at once.
    void pageStartedNavigationKeepsTheCommittedAddress() {
        test::LocalHttpServer silent;
        QVERIFY(silent.listen());
        silent.route("/never", HttpResponse::held());
        silent.route("/typed", HttpResponse::held());
        BrowserProvider* browser = scope_->initialized();
        const TabModel tab = *browser->createNewTab(server_.url("/one").toString(), true);
        auto shown = showStack(forTab(tab));
        QVERIFY(shown->waitForLoadStops(1));
        const QString committed = server_.url("/one").toString();

        test::await(shown->controller()->evaluateJavascript(
            QStringLiteral("location.href = '%1'; 0").arg(silent.url("/never").toString())));
        QVERIFY(waitUntil([&] { return silent.heldCount() == 1; }, 20000));
        QVERIFY(waitUntil([&] { return tabById(browser, tab.id)->isLoading; }));
        QCOMPARE(tabById(browser, tab.id)->url, committed);
        QCOMPARE(shown->controller()->getUrl().toString(), committed);

        shown->controller()->loadUrl(silent.url("/typed"));
        QVERIFY(waitUntil([&] { return silent.heldCount() == 2; }, 20000));
        QCOMPARE(tabById(browser, tab.id)->url, silent.url("/typed").toString());
        QVERIFY(!tabById(browser, tab.id)->isSecure);
        silent.close();
    }

    // A frame of the exam page that a click made a tab is the page's: showing it as the current
    // tab does not lock the window. The user's own exam page does.
    void examPageAPageOpenedLocksNothing() {
        BrowserProvider* browser = scope_->initialized();
        const TabModel tab = *browser->createNewTab(server_.url("/one").toString(), true);
        Clock::setNow(QDateTime::currentDateTime().addSecs(10));
        auto shown = showStack(forTab(tab));
        QVERIFY(shown->waitForLoadStops(1));
        shown->controller()->loadUrl(server_.url("/click-frame"));
        QVERIFY(shown->waitForLoadStops(2));
        clickPage(shown.get());
        const QString exam = server_.url("/exammode/exam/1").toString();
        QVERIFY(waitUntil([&] { return browser->currentTab()->url == exam; }, 20000));
        const TabModel opened = *browser->currentTab();
        QVERIFY(opened.openedByPage);
        auto examShown = showStack(forTab(opened));
        QVERIFY(examShown->waitForLoadStops(1));
        QVERIFY(lastRequest(server_, "/exammode/exam/1").target.contains("zoda_token"));
        QVERIFY(!browser->isExamMode());
        QVERIFY(tabById(browser, opened.id)->openedByPage);

        // The user types the exam address into that tab: now it locks.
        test::await(browser->navigateTo(server_.url("/exammode/exam/2").toString()));
        QVERIFY(examShown->waitForLoadStops(2));
        QVERIFY(waitUntil([&] { return browser->isExamMode(); }));
        QVERIFY(!tabById(browser, opened.id)->openedByPage);
        test::await(browser->exitExamMode());
        QVERIFY(waitForVisits(2));
    }

    void downloadHandOff_data() {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<bool>("managerReady");
        QTest::addColumn<QString>("message");
        QTest::newRow("suggested name") << "notes.txt" << true << "Downloading: notes.txt";
        QTest::newRow("no suggested name") << "" << true << "Downloading: download_1741780800000";
        QTest::newRow("no download manager") << "notes.txt" << false << "Download failed: ";
    }
    void downloadHandOff() {
        QFETCH(QString, suggested);
        QFETCH(bool, managerReady);
        QFETCH(QString, message);
        if (!managerReady) AppScope::registerFactory<DownloadManager>([] { return nullptr; });
        BrowserProvider* browser = scope_->initialized();
        const TabModel tab = *browser->createNewTab(server_.url("/one").toString(), true);
        auto shown = showStack(forTab(tab));
        QVERIFY(shown->waitForLoadStops(1));
        QVERIFY(waitForVisits(1));
        Clock::setNow(QDateTime::fromMSecsSinceEpoch(1741780800000));
        test::FakeWebViewDownload download(server_.url("/nothing-here"), suggested);
        emit shown->controller()->downloadStarted(&download);
        QCOMPARE(!download.acceptedPath.isEmpty(), managerReady);
        OverlayHost* overlays = OverlayHost::of(shown->window.get());
        QVERIFY(waitUntil([&] { return overlays->currentSnackBar() != nullptr; }));
        const SnackBar bar = overlays->currentSnackBar()->snackBar();
        QVERIFY2(bar.text.startsWith(message), qPrintable(bar.text));
        QCOMPARE(bar.actionLabel, managerReady ? QStringLiteral("VIEW") : QString());
        QCOMPARE(bar.backgroundColor == ZODATheme::errorRed, !managerReady);
        if (managerReady) {
            const QList<DownloadItem> items = AppScope::read<DownloadManager>()->downloads();
            QCOMPARE(items.constLast().url, server_.url("/nothing-here").toString());
            QCOMPARE(items.constLast().userId, AuthService::kAnonymousUserId);
        }
    }

    // A file the page offers is fetched once, by the engine into the downloads folder, with
    // the page's cookies, Referer and user agent (a file behind a sign-in is the file).
    void downloadLandsInTheDownloadsFolder() {
        BrowserProvider* browser = scope_->initialized();
        const TabModel tab = *browser->createNewTab(server_.url("/account").toString(), true);
        auto shown = showStack(forTab(tab));
        QVERIFY(shown->waitForLoadStops(1));
        auto* downloads = AppScope::read<DownloadManager>();
        QCoro::waitFor(downloads->whenReady());
        // The records of earlier cases (the store keeps them) are not this one.
        QSet<QString> earlier;
        for (const DownloadItem& each : downloads->downloads()) earlier.insert(each.id);
        // A link of the page: a typed address would carry no Referer.
        test::await(
            shown->controller()->evaluateJavascript(QStringLiteral("location.href = '/file'")));
        // Found by its address: an earlier case's download may carry the same start time.
        const QString fileUrl = server_.url("/file").toString();
        auto fileItem = [&]() -> std::optional<DownloadItem> {
            const QList<DownloadItem> items = downloads->downloads();
            for (const DownloadItem& each : items) {
                if (each.url == fileUrl && !earlier.contains(each.id)) return each;
            }
            return std::nullopt;
        };
        QVERIFY(waitUntil(
            [&] {
                const std::optional<DownloadItem> found = fileItem();
                return found && found->status == DownloadStatus::completed;
            },
            30000));
        const DownloadItem item = *fileItem();
        // Under its own name, or beside an earlier case's file of that name.
        QVERIFY2(item.filename == u"report.pdf"_qs || (item.filename.startsWith(u"report ("_qs) &&
                                                       item.filename.endsWith(u").pdf"_qs)),
                 qPrintable(item.filename));
        QFile file(item.savePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("%PDF-1.4 report"));
        const test::HttpRequest fetched = lastRequest(server_, "/file");
        QVERIFY2(fetched.header("Cookie").contains("session=s3cret"),
                 fetched.header("Cookie").constData());
        QCOMPARE(fetched.header("Referer"), server_.url("/account").toEncoded());
        QCOMPARE(fetched.header("User-Agent"),
                 lastRequest(server_, "/account").header("User-Agent"));
        // The page stays where it was.
        QCOMPARE(tabById(browser, tab.id)->url, server_.url("/account").toString());
        QVERIFY(waitForVisits(1));
    }

    // A navigation that ends as a download (typed or by a link, to a file named an attachment,
    // one of a type no page has, or one reached by a redirect) leaves the tab as it was: its
    // URL, title and history, the speed dial and the saved session; the manager fetches the file.
    void navigationToAFileLeavesTheTab_data() {
        QTest::addColumn<QString>("start");  // the page the tab shows first; empty: a blank tab
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("byLink");
        QTest::newRow("blank tab, typed attachment") << ""
                                                     << "/file" << false;
        QTest::newRow("blank tab, typed archive") << ""
                                                  << "/archive" << false;
        QTest::newRow("blank tab, typed redirect") << ""
                                                   << "/get-file" << false;
        QTest::newRow("page, typed attachment") << "/files"
                                                << "/file" << false;
        QTest::newRow("page, typed archive") << "/files"
                                             << "/archive" << false;
        QTest::newRow("page, linked attachment") << "/files"
                                                 << "/file" << true;
        QTest::newRow("page, linked archive") << "/files"
                                              << "/archive" << true;
        QTest::newRow("page, linked redirect") << "/files"
                                               << "/get-file" << true;
    }
    void navigationToAFileLeavesTheTab() {
        QFETCH(QString, start);
        QFETCH(QString, file);
        QFETCH(bool, byLink);
        BrowserProvider* browser = scope_->initialized();
        const QString userId = browser->_currentUserId();
        const QString tabId = browser->currentTab()->id;
        std::unique_ptr<ShownStack> shown;
        // A blank tab gets its view from the screen once it has an address.
        auto showTheTab = [&] { shown = showStack(forTab(*tabById(browser, tabId))); };
        QStringList visited;
        if (!start.isEmpty()) {
            test::await(browser->navigateTo(server_.url(start).toString()));
            showTheTab();
            QVERIFY(shown->waitForLoadStops(1));
            visited << server_.url(start).toString();
            QVERIFY(waitForVisits(1));
        }
        const TabModel before = *tabById(browser, tabId);
        const QList<HistoryModel> visitsBefore =
            test::await(scope_->database.getAllHistory(100, userId));
        const sql::Rows dialBefore = test::await(scope_->database.getSpeedDial(userId));
        // Long enough later that the page shown would count as a new visit.
        Clock::setNow(QDateTime::currentDateTime().addSecs(600));

        // Handed to the download manager, which keeps the record of the engine's one fetch
        // (where the redirect leads); its list also holds the files of earlier cases.
        auto* downloads = AppScope::read<DownloadManager>();
        const QString fetchedPath = file == u"/get-file" ? u"/file"_qs : file;
        const QString fetched = server_.url(fetchedPath).toString();
        const int requestsBefore = server_.requestCount(fetchedPath.toUtf8());
        QCoro::waitFor(downloads->whenReady());
        const qsizetype listedBefore = downloads->downloads().size();
        auto fetchedAndDone = [&] {
            if (server_.requestCount(fetchedPath.toUtf8()) < requestsBefore + 1) return false;
            const QList<DownloadItem> all = downloads->downloads();
            if (all.size() <= listedBefore) return false;  // not handed over yet
            bool completed = false;
            for (const DownloadItem& each : all) {
                if (each.url != fetched) continue;
                if (each.status == DownloadStatus::pending ||
                    each.status == DownloadStatus::downloading)
                    return false;
                completed = completed || each.status == DownloadStatus::completed;
            }
            return completed;
        };
        if (byLink) {
            test::await(shown->controller()->evaluateJavascript(
                QStringLiteral("document.getElementById('%1').click()").arg(file.mid(1))));
        } else {
            test::await(browser->navigateTo(server_.url(file).toString()));
            if (!shown) showTheTab();
        }
        QVERIFY(waitUntil(fetchedAndDone, 30000));
        QVERIFY(waitUntil([&] { return !tabById(browser, tabId)->isLoading; }, 30000));
        const TabModel after = *tabById(browser, tabId);
        QCOMPARE(after.isBlank(), before.isBlank());
        if (!before.isBlank()) QCOMPARE(after.url, before.url);
        QCOMPARE(after.title, before.title);
        QCOMPARE(after.canGoBack, before.canGoBack);
        // A blank tab is back on its home view: its next address gets a view of its own.
        QCOMPARE(bool(after.controller), !before.isBlank());
        // The next start restores no download.
        test::await(browser->saveSession());
        SharedPreferences* prefs = test::await(SharedPreferences::getInstance());
        QString session;
        for (const QString& key : prefs->getKeys())
            if (key.startsWith(u"browser_session_"))
                session += prefs->getString(key).value_or(QString());
        QVERIFY(session.contains(u"\"tabs\""_qs));
        for (const QString& address : {server_.url(file).toString(), fetched})
            QVERIFY2(!session.contains(u'"' + address + u'"'), qPrintable(session));

        // A page visited next is recorded after anything the download could have left.
        test::await(browser->navigateTo(server_.url("/two").toString()));
        if (!tabById(browser, tabId)->controller) showTheTab();
        visited << server_.url("/two").toString();
        QVERIFY(waitForVisits(visitsBefore.size() + 1));
        QStringList urls;
        for (const HistoryModel& visit : test::await(scope_->database.getAllHistory(100, userId)))
            urls.prepend(visit.url);
        QCOMPARE(urls, visited);
        const sql::Rows dial = test::await(scope_->database.getSpeedDial(userId));
        QCOMPARE(dial.size(), dialBefore.size() + 1);
        for (const QVariantMap& row : dial) {
            const QString url = row.value(QStringLiteral("url")).toString();
            QVERIFY2(visited.contains(url), qPrintable(url));
            QCOMPARE(row.value(QStringLiteral("visit_count")).toInt(), 1);
        }
    }

    // A load that ends in the engine's error page is no visit: neither the history nor the
    // speed dial gets it. The page loaded next in the same view is recorded.
    void failedLoadIsNoVisit_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("secure scheme to a plain server") << "tls";
        QTest::newRow("closed port") << "closed";
    }
    void failedLoadIsNoVisit() {
        QFETCH(QString, failure);
        // A plain web server that answers anything, the hello of a secure connection too, with
        // a plain refusal; or nothing listening at all.
        QTcpServer plain;
        QVERIFY(plain.listen(QHostAddress::LocalHost));
        connect(&plain, &QTcpServer::newConnection, &plain, [&plain] {
            while (QTcpSocket* socket = plain.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write(
                        "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n"
                        "Connection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        QString address;
        if (failure == u"tls") {
            // What a bare "127.0.0.1:port/..." typed becomes.
            address = QStringLiteral("https://127.0.0.1:%1/one").arg(plain.serverPort());
        } else {
            address = QStringLiteral("http://127.0.0.1:%1/one").arg(plain.serverPort());
            plain.close();
        }
        BrowserProvider* browser = scope_->initialized();
        const QString userId = browser->_currentUserId();
        const QString tabId = browser->currentTab()->id;
        test::await(browser->navigateTo(address));
        auto shown = showStack(forTab(*tabById(browser, tabId)));
        QVERIFY(shown->waitForLoadStops(1));
        QCOMPARE(tabById(browser, tabId)->url, address);

        Clock::setNow(QDateTime::currentDateTime().addSecs(60));
        const QString good = server_.url("/two").toString();
        test::await(browser->navigateTo(good));
        QVERIFY(waitForVisits(1));
        QVERIFY(shown->waitForLoadStops(2));
        QStringList visits;
        for (const HistoryModel& visit : test::await(scope_->database.getAllHistory(100, userId)))
            visits << visit.url;
        QCOMPARE(visits, QStringList{good});
        QStringList dial;
        for (const QVariantMap& entry : test::await(scope_->database.getSpeedDial(userId)))
            dial << entry.value(QStringLiteral("url")).toString();
        QCOMPARE(dial, QStringList{good});
    }

    // A kept-alive page whose stack is gone: its navigations are cancelled, its new windows
    // and exam events do nothing.
    void pageOfAGoneStackDoesNothing() {
        BrowserProvider* browser = scope_->initialized();
        const TabModel tab =
            *browser->createNewTab(server_.url("/exammode/exam/1").toString(), true);
        browser->createNewTab(std::nullopt, true);
        auto shown = showStack(forTab(tab));
        QVERIFY(shown->waitForLoadStops(1));
        const QPointer<plugins::WebViewController> controller = shown->controller();
        delete shown->stack.data();
        QVERIFY(controller);
        const int before = server_.requestCount("/two");
        QCOMPARE(
            callInPage(controller,
                       QStringLiteral("zoda.callHandler('examEvent', {event: 'exam_started'})")),
            QStringLiteral("resolved null"));
        QVERIFY(!browser->isExamMode());
        controller->loadUrl(server_.url("/two"));
        test::await(controller->evaluateJavascript(QStringLiteral("1")));
        QCOMPARE(server_.requestCount("/two"), before);
        QCOMPARE(controller->getUrl().path(), QStringLiteral("/exammode/exam/1"));
    }

private:
    QList<QVariantMap> speedDialUrls(const QString& userId) {
        QList<QVariantMap> rows;
        for (const sql::Row& row : test::await(scope_->database.getSpeedDial(userId))) rows << row;
        return rows;
    }

    // A click in the middle of the stack's page, once it has drawn.
    static void clickPage(ShownStack* shown) {
        test::await(shown->controller()->takeScreenshot(10));
        auto* view = shown->stack->findChild<QWebEngineView*>();
        // The page takes input through the widget the view makes for it.
        waitUntil([&] { return view->focusProxy() != nullptr; });
        QWidget* target = view->focusProxy() ? view->focusProxy() : view;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }

    // Waits until n visits are recorded, so none is still being written when the test ends.
    bool waitForVisits(int n) {
        const QString userId = scope_->browser()->_currentUserId();
        return waitUntil(
            [&] { return test::await(scope_->database.getAllHistory(100, userId)).size() >= n; },
            30000);
    }

    test::LocalHttpServer server_;
    plugins::QtWebViewFactory* factory_ = nullptr;
    plugins::PermissionsPlugin* permissions_ = nullptr;
    std::unique_ptr<test::ScopedBrowser> scope_;
};

ZODA_TEST_MAIN(TstWebViewStack)
#include "tst_web_view_stack.moc"
