/*
 * Tests the Qt WebEngine web view plugin against a local HTTP server, covering navigation
 * decisions, new-window requests, downloads, window holds, load events, user gestures, permission
 * requests and the file picker. initTestCase registers every page the tests load and creates one
 * factory that all tests share, so they all use the same engine profile. Each test makes a shown
 * view with makeWebView and waits for its first load to stop. It then installs deciders or
 * handlers, drives loads, clicks or key events, and polls with waitUntil or QSignalSpy. The
 * helpers in the anonymous namespace build the HTML and send input to the widget that takes the
 * page's events.
 */
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>
#include <memory>

#include "plugins/webview/qt_webview_controller.h"
#include "plugins/webview/qt_webview_factory.h"
#include "plugins/webview/webview_channel.h"
#include "tests/support/local_http_server.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda::plugins;
using zoda::test::HttpResponse;
using zoda::test::waitUntil;

namespace {

// Wraps a body fragment in a complete UTF-8 page with a zero body margin, so that an element sized
// to the viewport covers the whole view with no border that a click could land on.
HttpResponse html(const QByteArray& body) {
    return HttpResponse::text(
        "<!doctype html><html><head><meta charset=utf-8></head><body "
        "style='margin:0'>" +
            body + "</body></html>",
        "text/html; charset=utf-8");
}

// A link that fills the whole view, so a click anywhere follows it.
QByteArray fullLink(const QByteArray& href, const QByteArray& target = "") {
    // href and target are pasted as they are into single-quoted attributes. An empty target leaves
    // out the attribute, so the link opens in the same frame; fullLink("/popup", "_blank") adds
    // target='_blank' and asks for a new window instead.
    return "<a id=l href='" + href + "'" + (target.isEmpty() ? "" : " target='" + target + "'") +
           " style='display:block;width:100vw;height:100vh'>link</a>";
}

// Blocks by running the event loop until the coroutine finishes, so a script round trip also lets
// queued page work, such as a load-time window.open, be processed first.
QVariant evaluate(WebViewController* controller, const QString& source) {
    return QCoro::waitFor(controller->evaluateJavascript(source));
}

// A click in the middle of the page, as the user makes it.
void clickPage(const zoda::test::ShownWebView& view) {
    // The view's focus proxy, when it has one, is the widget that takes input for the page; the
    // view itself is only the fallback.
    auto* engineView = view.created.widget->findChild<QWebEngineView*>();
    QWidget* target = engineView->focusProxy() ? engineView->focusProxy() : engineView;
    // The centre of the input widget always lands on a full-viewport element; for a 320x240 widget
    // QRect::center gives (159, 119).
    const QPoint middle = target->rect().center();
    QTest::mouseClick(target, Qt::LeftButton, {}, middle);
}

// The same lookup as clickPage, returned so a test can send raw press, release and key events to
// the page.
QWidget* pageInput(const zoda::test::ShownWebView& view) {
    auto* engineView = view.created.widget->findChild<QWebEngineView*>();
    return engineView->focusProxy() ? engineView->focusProxy() : engineView;
}

}  // namespace

// The server and the factory are created once in initTestCase and shared by every test function,
// so the routes and the engine profile carry over between tests.
class TstWebViewRequests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The server must be listening before any server_.url is built; every route below is
        // relative to it.
        QVERIFY(server_.listen());
        server_.route("/plain", html("<p>plain</p>"));
        server_.route("/next", html("<p>next</p>"));
        // Gives one main-frame navigation followed by one subframe navigation to /inner for the
        // decider to see.
        server_.route("/framed", html("<iframe src='/inner'></iframe>"));
        server_.route("/inner", html("<p>inner</p>"));
        server_.route("/link", html(fullLink("/next")));
        server_.route("/popup-link", html(fullLink("/popup", "_blank")));
        server_.route("/popup", html("<p>popup</p>"));
        // Calls window.open during load with no user action, which JavascriptCanOpenWindows being
        // off should block.
        server_.route("/script-popup", html("<script>window.open('/popup');</script>"));
        // The zero timeout moves the navigation out of the load-time script, so it is purely
        // script-initiated and carries no gesture.
        server_.route("/script-nav",
                      html("<script>setTimeout(function(){location.href='/next'},0)</script>"));
        // The attachment disposition turns this response into a download instead of a page, with
        // report.pdf as the suggested name.
        HttpResponse file = HttpResponse::text("%PDF-1.4 body", "application/pdf");
        file.headers << qMakePair(QByteArray("Content-Disposition"),
                                  QByteArray("attachment; filename=\"report.pdf\""));
        server_.route("/file", file);
        server_.route("/download-link", html(fullLink("/file")));
        // Frames the page makes in its first second, by itself.
        server_.route("/frames",
                      html("<script>[0, 300, 800].forEach(function (ms, i) {"
                           " setTimeout(function () { var f = document.createElement('iframe');"
                           " f.src = '/inner?' + i; document.body.appendChild(f); }, ms); });"
                           "</script>"));
        // Reaches /frames by a click, so the gesture test can start from a real link press.
        server_.route("/to-frames", html(fullLink("/frames")));
        // Notifications, geolocation and media are requested as soon as the page loads, while
        // pointer lock is requested only from the link's click handler. The href '#' keeps that
        // click on the same document. Each answer rewrites the title as the JSON of all the
        // answers so far, so the test can poll the title for four keys.
        server_.route(
            "/asks",
            html(fullLink("#") +
                 "<script>"
                 "var answers = {};"
                 "function answer(name, value) { answers[name] = value;"
                 " document.title = JSON.stringify(answers); }"
                 "Notification.requestPermission().then(function (p) {"
                 " answer('notifications', p); });"
                 "navigator.geolocation.getCurrentPosition("
                 " function () { answer('geolocation', 'granted'); },"
                 " function (e) { answer('geolocation', 'refused'); });"
                 "navigator.mediaDevices.getUserMedia({audio: true, video: true}).then("
                 " function () { answer('media', 'granted'); },"
                 " function () { answer('media', 'refused'); });"
                 "document.addEventListener('pointerlockchange', function () {"
                 " answer('pointer', document.pointerLockElement ? 'granted' : 'none'); });"
                 "document.addEventListener('pointerlockerror', function () {"
                 " answer('pointer', 'refused'); });"
                 "document.getElementById('l').onclick = function () {"
                 " document.getElementById('l').requestPointerLock(); };"
                 "</script>"));
        // The file input is stretched to fill the view, so a click in the middle opens its picker.
        server_.route("/file-input",
                      html("<input type=file style='width:100vw;height:100vh;display:block'>"));
        // Made after the routes are registered; all views in every test come from this one
        // factory.
        factory_ = std::make_unique<QtWebViewFactory>();
    }
    // Releases the factory explicitly when the test case ends, not when the test object is
    // destroyed.
    void cleanupTestCase() { factory_.reset(); }

    // The view settings as the engine holds them, and the persistent profile.
    void settingsAndProfile() {
        auto view = zoda::test::makeWebView(*factory_, server_.url("/plain"));
        QVERIFY(zoda::test::waitForLoadStop(view.controller()));
        // The cast is needed to reach the underlying QWebEnginePage and its settings and profile.
        auto* controller = static_cast<QtWebViewController*>(view.controller());
        QWebEnginePage* page = controller->view()->page();
        QWebEngineSettings* s = page->settings();
        // Popups opened by scripts alone are refused by the engine itself, which newWindowRequests
        // relies on.
        QVERIFY(!s->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows));
        QVERIFY(!s->testAttribute(QWebEngineSettings::PlaybackRequiresUserGesture));
        QVERIFY(s->testAttribute(QWebEngineSettings::AllowRunningInsecureContent));
        QWebEngineProfile* profile = page->profile();
        QVERIFY(!profile->isOffTheRecord());
        QVERIFY(factory_->isProfilePersistent());
        // A disk cache is expected only together with a persistent, non-off-the-record profile,
        // checked just above.
        QCOMPARE(profile->httpCacheType(), QWebEngineProfile::DiskHttpCache);
        // Under the application-data folder of this (isolated) home.
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY2(factory_->profileDirectory().startsWith(appData),
                 qPrintable(factory_->profileDirectory()));
        // The cache and the storage must both live inside the factory's profile directory, not in
        // the engine's default locations.
        QVERIFY(profile->cachePath().startsWith(factory_->profileDirectory()));
        QVERIFY(profile->persistentStoragePath().startsWith(factory_->profileDirectory()));
        QVERIFY(QFile::exists(factory_->profileDirectory() + QStringLiteral("/profile.lock")));
    }

    // Every navigation of the page and of its frames is put to the decider, which may cancel.
    void navigationsAreDecided() {
        // Records every action put to the decider, in the order it was asked.
        QList<WebViewNavigationAction> seen;
        auto view = zoda::test::makeWebView(*factory_, QUrl(QStringLiteral("about:blank")));
        QVERIFY(zoda::test::waitForLoadStop(view.controller()));
        // Installed only after the about:blank load has stopped, so that load is never recorded
        // and seen[0] is the /framed load.
        view.controller()->setNavigationDecider([&](const WebViewNavigationAction& action) {
            seen << action;
            return action.url.path() == u"/inner" ? WebViewNavigationPolicy::cancel
                                                  : WebViewNavigationPolicy::allow;
        });
        view.controller()->loadUrl(server_.url("/framed"));
        QVERIFY(zoda::test::waitForLoadStop(view.controller()));
        // The subframe may be decided after the main load reports stop, so the test waits for the
        // second entry.
        QVERIFY(waitUntil([&] { return seen.size() >= 2; }));
        QCOMPARE(seen[0].url, server_.url("/framed"));
        QVERIFY(seen[0].isForMainFrame);
        QVERIFY(!seen[0].hasGesture);
        QCOMPARE(seen[1].url, server_.url("/inner"));
        QVERIFY(!seen[1].isForMainFrame);
        // The cancelled frame was never fetched.
        QCOMPARE(server_.requestCount("/inner"), 0);

        // A cancelled main-frame navigation leaves the page where it is.
        seen.clear();
        // Replacing the decider drops the earlier one; this one cancels everything, the main frame
        // included.
        view.controller()->setNavigationDecider([&](const WebViewNavigationAction& action) {
            seen << action;
            return WebViewNavigationPolicy::cancel;
        });
        view.controller()->loadUrl(server_.url("/next"));
        // Only the decider call shows that the load was tried, since a cancelled load may emit
        // nothing else.
        QVERIFY(waitUntil([&] { return !seen.isEmpty(); }));
        QCOMPARE(seen[0].url, server_.url("/next"));
        QCOMPARE(server_.requestCount("/next"), 0);
        // The URL still shown is the last page that loaded, not the cancelled target.
        QCOMPARE(view.controller()->getUrl(), server_.url("/framed"));
    }

    // Each row gives the page to open, whether to click it, and the hasGesture value expected on
    // its /next navigation.
    void navigationGesture_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("click");
        QTest::addColumn<bool>("gesture");
        QTest::newRow("link clicked by the user") << "/link" << true << true;
        QTest::newRow("page script") << "/script-nav" << false << false;
    }
    void navigationGesture() {
        QFETCH(QString, page);
        QFETCH(bool, click);
        QFETCH(bool, gesture);
        auto view = zoda::test::makeWebView(*factory_, server_.url(page));
        // Keeps only the /next action. The decider is installed before waiting for load stop
        // because /script-nav navigates almost as soon as it loads and could otherwise be missed.
        std::optional<WebViewNavigationAction> next;
        view.controller()->setNavigationDecider([&](const WebViewNavigationAction& action) {
            if (action.url.path() == u"/next") next = action;
            return WebViewNavigationPolicy::allow;
        });
        QVERIFY(zoda::test::waitForLoadStop(view.controller()));
        if (click) {
            // Clicks reach the page once it has drawn.
            QCoro::waitFor(view.controller()->takeScreenshot(10));
            clickPage(view);
        }
        // Twenty seconds, since a click-driven navigation depends on the first frame and on input
        // delivery.
        QVERIFY(waitUntil([&] { return next.has_value(); }, 20000));
        QVERIFY(next->isForMainFrame);
        QCOMPARE(next->hasGesture, gesture);
    }

    void newWindowRequests() {
        QList<WebViewNewWindowRequest> requests;
        auto view = zoda::test::makeWebView(*factory_, server_.url("/popup-link"));
        // Installed before the first load stops so the handler is in place before any click.
        view.controller()->setNewWindowHandler([&](const WebViewNewWindowRequest& request) {
            requests << request;
            return true;
        });
        QVERIFY(zoda::test::waitForLoadStop(view.controller()));
        QCoro::waitFor(view.controller()->takeScreenshot(10));
        clickPage(view);
        QVERIFY(waitUntil([&] { return !requests.isEmpty(); }, 20000));
        QCOMPARE(requests[0].url, server_.url("/popup"));
        // A popup from a real click carries the gesture, and the opener view does not navigate.
        QVERIFY(requests[0].hasGesture);
        // The view stays where it was.
        QCOMPARE(view.controller()->getUrl(), server_.url("/popup-link"));

        // A script may not open a window by itself: the engine refuses it before asking.
        requests.clear();
        view.controller()->loadUrl(server_.url("/script-popup"));
        QVERIFY(zoda::test::waitForLoadStop(view.controller()));
        // JavaScript numbers come back as doubles. The round trip also gives the load-time
        // window.open time to reach the handler if the engine were going to pass it on.
        QCOMPARE(evaluate(view.controller(), QStringLiteral("1")), QVariant(1.0));
        // Passes when the list stays empty, since the engine refuses before asking; any request
        // that did arrive must have no gesture.
        for (const WebViewNewWindowRequest& request : requests) QVERIFY(!request.hasGesture);
    }

    // Without multiple windows the page of a new-window request loads in the view itself.
    void singleWindowViewLoadsPopupsInPlace() {
        // The window owns the view widget and is later moved into the ShownWebView, so it lives as
        // long as the view.
        auto window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        WebViewSettings settings;
        // Turns off multiple windows, so a target='_blank' link should navigate this view instead
        // of calling the handler.
        settings.supportMultipleWindows = false;
        const CreatedWebView created =
            factory_->createView(window.get(), {}, {server_.url("/popup-link"), {}}, settings);
        layout->addWidget(created.widget);
        window->resize(320, 240);
        window->show();
        bool asked = false;
        created.controller->setNewWindowHandler([&](const WebViewNewWindowRequest&) {
            asked = true;
            return true;
        });
        QVERIFY(zoda::test::waitForLoadStop(created.controller));
        QCoro::waitFor(created.controller->takeScreenshot(10));
        // Built only so clickPage can find the engine view; it takes over ownership of the window.
        zoda::test::ShownWebView view{std::move(window), created};
        clickPage(view);
        QVERIFY(waitUntil([&] { return created.controller->getUrl() == server_.url("/popup"); },
                          20000));
        // In single-window mode the new-window handler is never consulted.
        QVERIFY(!asked);
    }

    // A download goes to the application with its suggested name; one it does not accept
    // leaves nothing in the downloads folder.
    void downloadsAreHandedOver() {
        auto view = zoda::test::makeWebView(*factory_, server_.url("/download-link"));
        QVERIFY(zoda::test::waitForLoadStop(view.controller()));
        // The spy is connected before the lambda, so started.wait returns only after the lambda
        // has also run.
        QSignalSpy started(view.controller(), &WebViewController::downloadStarted);
        QUrl url;
        QString name;
        // Read while it is handed over: one nobody accepts is dropped after that.
        connect(view.controller(), &WebViewController::downloadStarted, this,
                [&](zoda::plugins::WebViewDownload* download) {
                    url = download->url();
                    name = download->suggestedFileName();
                });
        // Loads the file URL directly instead of clicking the link, so no input is involved.
        view.controller()->loadUrl(server_.url("/file"));
        QVERIFY(started.wait(20000));
        QCOMPARE(url, server_.url("/file"));
        QCOMPARE(name, QStringLiteral("report.pdf"));
        const QString downloads =
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        // With no accept, nothing is written to the downloads folder under the suggested name.
        QVERIFY(!QFile::exists(downloads + QStringLiteral("/report.pdf")));
    }

    // A navigation the decider cancels never starts for the application; a load that ends as
    // a download stops on the page still shown.
    // A hold keeps the window from drawing until a page's own request has been handed to the
    // network (not for its bound, which is far off here), or for its bound when none comes;
    // a window someone else keeps from drawing is left as it is.
    void windowHeldUntilPageRequest() {
        auto view = zoda::test::makeWebView(*factory_, server_.url("/plain"));
        QVERIFY(zoda::test::waitForLoadStop(view.controller()));
        QWidget* window = view.window.get();

        // A bound of 600000 ms (ten minutes) is far beyond waitUntil's wait, so only the page's
        // own request can lift this hold.
        factory_->holdWindowUntilNextRequest(window, 600000);
        // The hold disables updates at once, before any load is started.
        QVERIFY(!window->updatesEnabled());
        view.controller()->loadUrl(server_.url("/next"));
        QVERIFY(waitUntil([&] { return window->updatesEnabled(); }));
        QVERIFY(zoda::test::waitForLoadStop(view.controller()));
        QCOMPARE(view.controller()->getUrl(), server_.url("/next"));

        // With no load started, only the 50 ms bound can lift this hold.
        factory_->holdWindowUntilNextRequest(window, 50);
        QVERIFY(!window->updatesEnabled());
        QVERIFY(waitUntil([&] { return window->updatesEnabled(); }));

        // Updates are disabled by the test itself before the hold, so the hold must not turn them
        // back on when the /plain request goes out.
        window->setUpdatesEnabled(false);
        factory_->holdWindowUntilNextRequest(window, 50);
        view.controller()->loadUrl(server_.url("/plain"));
        QVERIFY(zoda::test::waitForLoadStop(view.controller()));
        QVERIFY(!window->updatesEnabled());
        // Restores updates so the window is left as it was found.
        window->setUpdatesEnabled(true);
    }

    void loadEventsOfLoadsThatShowNothing() {
        auto view = zoda::test::makeWebView(*factory_, server_.url("/plain"));
        WebViewController* controller = view.controller();
        QVERIFY(zoda::test::waitForLoadStop(controller));
        // The spies are made after the first load, so they count only the loads below.
        QSignalSpy started(controller, &WebViewController::loadStarted);
        QSignalSpy stopped(controller, &WebViewController::loadStopped);
        controller->setNavigationDecider([](const WebViewNavigationAction& action) {
            return action.url.path() == u"/next" ? WebViewNavigationPolicy::cancel
                                                 : WebViewNavigationPolicy::allow;
        });
        // /next is cancelled by the decider, and /file is requested right after it. The cancelled
        // load emits neither started nor stopped, while the download emits a start with /file and
        // a stop with /plain, the page still shown.
        controller->loadUrl(server_.url("/next"));
        controller->loadUrl(server_.url("/file"));
        QVERIFY(stopped.wait(20000));
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0][0].toUrl(), server_.url("/file"));
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(stopped[0][0].toUrl(), server_.url("/plain"));

        // The same URL later, allowed, starts and stops as any load.
        controller->setNavigationDecider({});
        controller->loadUrl(server_.url("/next"));
        QVERIFY(stopped.wait(20000));
        // constLast because the spies already hold the signals from the /file load.
        QCOMPARE(started.constLast()[0].toUrl(), server_.url("/next"));
        QCOMPARE(stopped.constLast()[0].toUrl(), server_.url("/next"));
    }

    // Only a press in the page after it committed is the user's: not the release of the click
    // or of the Return that brought the page, nor a held key's repeats, so the frames the page
    // makes in its first second do not become the user's tabs.
    void pressesBeforeThePageAreNotItsGesture_data() {
        // false opens /frames as the address bar would, and true reaches it by clicking the link
        // on /to-frames.
        QTest::addColumn<bool>("byLink");
        QTest::newRow("Return in the address bar") << false;
        QTest::newRow("click on a link") << true;
    }
    void pressesBeforeThePageAreNotItsGesture() {
        QFETCH(bool, byLink);
        auto view =
            zoda::test::makeWebView(*factory_, server_.url(byLink ? "/to-frames" : "/plain"));
        QVERIFY(zoda::test::waitForLoadStop(view.controller()));
        // Waits for a drawn frame before any click is sent.
        QCoro::waitFor(view.controller()->takeScreenshot(10));
        QList<WebViewNavigationAction> frames;
        view.controller()->setNavigationDecider([&](const WebViewNavigationAction& action) {
            // Only subframe loads of /inner count; QUrl::path leaves out the ?0, ?1 and ?2
            // queries, so all three iframes match.
            if (!action.isForMainFrame && action.url.path() == u"/inner") frames << action;
            return WebViewNavigationPolicy::allow;
        });
        // What ends the press lands on the next page once it shows.
        bool released = false;
        // Once the URL becomes /frames, sends a mouse release, a Return release and three
        // auto-repeated Return presses (the last constructor argument) into the new page. The
        // released flag keeps this to one run, and the window as context object ends the
        // connection with the window.
        QObject::connect(view.controller(), &WebViewController::urlChanged, view.window.get(),
                         [&](const QUrl& url) {
                             if (released || url.path() != u"/frames") return;
                             released = true;
                             QWidget* input = pageInput(view);
                             QTest::mouseRelease(input, Qt::LeftButton, {}, input->rect().center());
                             QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, {});
                             QCoreApplication::sendEvent(input, &release);
                             for (int i = 0; i < 3; ++i) {
                                 QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, {}, QString(),
                                                  true);
                                 QCoreApplication::sendEvent(input, &repeat);
                             }
                         });
        if (byLink) {
            clickPage(view);
        } else {
            view.controller()->loadUrl(server_.url("/frames"));
        }
        // The page adds its three iframes at 0, 300 and 800 ms.
        QVERIFY(waitUntil([&] { return frames.size() >= 3; }, 20000));
        QVERIFY(released);
        // None of the iframes may carry a gesture, because none of those events counts as a new
        // press on the page.
        for (const WebViewNavigationAction& frame : std::as_const(frames))
            QVERIFY2(!frame.hasGesture, qPrintable(frame.url.toString()));
    }

    // Notifications, the location, camera and microphone and the pointer lock are refused at
    // once: the page goes on.
    void pageRequestsAreRefused() {
        auto view = zoda::test::makeWebView(*factory_, server_.url("/asks"));
        QVERIFY(zoda::test::waitForLoadStop(view.controller()));
        // The click has to reach the page so the link handler can ask for pointer lock, which
        // needs a user action.
        QCoro::waitFor(view.controller()->takeScreenshot(10));
        clickPage(view);
        // Parses the title on each poll and is done when all four keys are present; an unparsable
        // title gives an empty object, which counts as not yet.
        const bool answered = waitUntil(
            [&] {
                return QJsonDocument::fromJson(view.controller()->getTitle().toUtf8())
                           .object()
                           .size() == 4;
            },
            20000);
        QVERIFY2(answered, qPrintable(view.controller()->getTitle()));
        const QJsonObject answers =
            QJsonDocument::fromJson(view.controller()->getTitle().toUtf8()).object();
        // denied is the browser's own answer from Notification.requestPermission, while the other
        // three values are the page's own labels for its error callbacks.
        QCOMPARE(answers.value(u"notifications").toString(), QStringLiteral("denied"));
        QCOMPARE(answers.value(u"geolocation").toString(), QStringLiteral("refused"));
        QCOMPARE(answers.value(u"media").toString(), QStringLiteral("refused"));
        QCOMPARE(answers.value(u"pointer").toString(), QStringLiteral("refused"));
    }

    // A page's file picker opens in the user's downloads folder.
    void filePickerOpensInDownloads() {
        QTemporaryDir downloads;
        // Set before the view is made, and the scope guard clears it on every exit from the test,
        // including a failed QVERIFY.
        qputenv("XDG_DOWNLOAD_DIR", downloads.path().toUtf8());
        auto restore = qScopeGuard([] { qunsetenv("XDG_DOWNLOAD_DIR"); });
        auto view = zoda::test::makeWebView(*factory_, server_.url("/file-input"));
        QVERIFY(zoda::test::waitForLoadStop(view.controller()));
        QCoro::waitFor(view.controller()->takeScreenshot(10));
        QString folder;
        // The picker blocks in its own wait, so a repeating timer is the only way to inspect it.
        QTimer watch;
        // Inside the picker's own wait.
        QObject::connect(&watch, &QTimer::timeout, view.window.get(), [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* picker = qobject_cast<QFileDialog*>(widget);
                if (!picker || !picker->isVisible()) continue;
                folder = picker->directory().absolutePath();
                picker->reject();
            }
        });
        watch.start(20);
        clickPage(view);
        QVERIFY(waitUntil([&] { return !folder.isEmpty(); }, 20000));
        // Canonical paths are compared so that a symbolic link in the temporary path does not fail
        // the match.
        QCOMPARE(QFileInfo(folder).canonicalFilePath(),
                 QFileInfo(downloads.path()).canonicalFilePath());
    }

private:
    // Serves every route registered in initTestCase and counts the requests each path receives.
    zoda::test::LocalHttpServer server_;
    // Owned here so that cleanupTestCase can release it before the test object goes away.
    std::unique_ptr<QtWebViewFactory> factory_;
};

ZODA_TEST_MAIN(TstWebViewRequests)
#include "tst_webview_requests.moc"
