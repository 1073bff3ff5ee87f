#include <signal.h>

#include <QLabel>
#include <QPushButton>
#include <QWebEnginePage>
#include <QtTest>
#include <memory>

#include "app/platform/clock.h"
#include "app/screens/browser_screen.h"
#include "app/widgets/page_trouble_view.h"
#include "app/widgets/web_view_stack.h"
#include "engine/channel_registry.h"
#include "plugins/permissions/permissions_plugin.h"
#include "plugins/webview/qt_webview_controller.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/await.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_browser_screen.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/typed_address.h"
#include "tests/support/wait.h"
#include "tests/support/x11_test_main.h"

using namespace zoda;
using test::HttpResponse;
using test::waitUntil;

// Pages that fail the browser, in a real window: a renderer that is killed, a page that spins
// in a loop while the user asks for another address.
class TstPageFailuresX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(server_.listen());
        for (const char* name : {"one", "two"})
            server_.route(QByteArray("/") + name,
                          HttpResponse::text(
                              QByteArray("<!doctype html><title>") + name + "</title><p>" + name,
                              "text/html; charset=utf-8"));
        // Loads, then never gives its renderer back (held in a request of its own first, so
        // the test knows when).
        server_.route("/spin", HttpResponse::text("<!doctype html><title>spin</title><script>"
                                                  "addEventListener('load', function () {"
                                                  " setTimeout(function () {"
                                                  "  var r = new XMLHttpRequest();"
                                                  "  r.open('GET', '/spinning', false);"
                                                  "  r.send(); for (;;) {} }, 50);"
                                                  "});</script>",
                                                  "text/html; charset=utf-8"));
        server_.route("/spinning", HttpResponse::text("", "text/plain"));
        factory_ = new plugins::QtWebViewFactory(this);
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, factory_);
        engine::ChannelRegistry::instance().publish(plugins::kPermissionsChannel,
                                                    new plugins::PermissionsPlugin(this));
    }
    void init() { scope_ = std::make_unique<test::ScopedBrowser>(); }
    void cleanup() {
        shown_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scope_.reset();
        Clock::reset();
    }

    void endedRendererIsExplainedAndReloads_data() {
        QTest::addColumn<bool>("behind");
        QTest::newRow("current tab") << false;
        QTest::newRow("tab behind") << true;
    }
    // The killed page's tab keeps its title and address and says what happened (a tab behind
    // when it is next chosen); Reload brings the page back. The other tab's page runs on and
    // no visit is recorded for the dead view.
    void endedRendererIsExplainedAndReloads() {
        QFETCH(bool, behind);
        test::StderrCapture log;
        QVERIFY(show());
        BrowserScreen* screen = shown_->screen;
        BrowserProvider* browser = shown_->browser();
        QVERIFY(submit(server_.url(QStringLiteral("/one"))));
        const QString victim = browser->currentTab()->id;
        const QString victimUrl = browser->currentTab()->url;
        // Another site, so that the other tab's page has a renderer of its own.
        QUrl other = server_.url(QStringLiteral("/two"));
        other.setHost(QStringLiteral("localhost"));
        const QString survivor = browser->createNewTab(std::nullopt, true)->id;
        QVERIFY(waitUntil([&] { return screen->cachedView(survivor); }));
        Clock::setNow(QDateTime::currentDateTime().addSecs(1));
        QVERIFY(submit(other));
        if (!behind) browser->switchToTab(0);
        QVERIFY(
            waitUntil([&] { return browser->currentTab()->id == (behind ? survivor : victim); }));

        auto* stack = qobject_cast<WebViewStack*>(screen->cachedView(victim));
        auto* otherStack = qobject_cast<WebViewStack*>(screen->cachedView(survivor));
        QVERIFY(stack && otherStack);
        const qint64 pid = pageOf(stack)->renderProcessPid();
        QVERIFY(pid > 0);
        QVERIFY(pid != pageOf(otherStack)->renderProcessPid());
        // Both visits are in; none comes for the dead view.
        QVERIFY(waitUntil([&] { return historyCount() == 2; }, 20000));
        const int visits = historyCount();
        const qsizetype tabs = browser->allTabs().size();

        QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
        QVERIFY(waitUntil(
            [&] {
                return stack->troubleView() &&
                       stack->troubleView()->kind() == PageTroubleView::Kind::ended;
            },
            20000));
        if (behind) {
            QVERIFY(!stack->troubleView()->isVisible());
            browser->switchToTab(0);
            QVERIFY(waitUntil([&] { return screen->visibleTabView() == stack; }));
        }
        QVERIFY(waitUntil([&] { return stack->troubleView()->isVisible(); }));
        QCOMPARE(stack->troubleView()->titleLabel()->text(),
                 QStringLiteral("This page ran out of memory"));
        QVERIFY(stack->troubleView()->reasonLabel()->text().contains(u"SIGKILL"));
        QVERIFY(stack->troubleView()->reloadButton()->isVisible());
        const std::optional<TabModel> dead = browser->currentTab();
        QCOMPARE(dead->id, victim);
        QCOMPARE(dead->title, QStringLiteral("one"));
        QCOMPARE(dead->url, victimUrl);
        QVERIFY(!dead->isLoading);
        QVERIFY(
            waitUntil([&] { return log.contains(QStringLiteral("renderer of tab ") + victim); }));
        QVERIFY(log.contains(QStringLiteral("SIGKILL")));

        QTest::mouseClick(stack->troubleView()->reloadButton(), Qt::LeftButton);
        QVERIFY(waitUntil(
            [&] {
                const std::optional<TabModel> tab = browser->currentTab();
                return !stack->troubleView()->isVisible() && tab->title == QStringLiteral("one") &&
                       !tab->isLoading && pageOf(stack)->renderProcessPid() > 0;
            },
            30000));
        QCOMPARE(titleIn(stack), QStringLiteral("one"));
        QCOMPARE(titleIn(otherStack), QStringLiteral("two"));
        QCOMPARE(historyCount(), visits);
        QCOMPARE(browser->allTabs().size(), tabs);
    }

    void stoppedPageLetsTheAskedPageLoad_data() {
        QTest::addColumn<bool>("back");
        QTest::newRow("typed address") << false;
        QTest::newRow("back") << true;
    }
    // A page that spins keeps a page of its own site from loading; after a few seconds the
    // tab says so, and "Stop page" ends it and loads what the user asked for: an address
    // typed, or the page before it.
    void stoppedPageLetsTheAskedPageLoad() {
        QFETCH(bool, back);
        QVERIFY(show());
        BrowserScreen* screen = shown_->screen;
        BrowserProvider* browser = shown_->browser();
        if (back) {
            QVERIFY(submit(server_.url(QStringLiteral("/one"))));
            Clock::setNow(QDateTime::currentDateTime().addSecs(1));
        }
        QVERIFY(submit(server_.url(QStringLiteral("/spin"))));
        auto* stack = qobject_cast<WebViewStack*>(screen->visibleTabView());
        QVERIFY(stack);
        Clock::setNow(QDateTime::currentDateTime().addSecs(2));
        // The page's script is held from its request on: the renderer no longer answers.
        const int spinning = server_.requestCount("/spinning");
        QVERIFY(waitUntil([&] { return server_.requestCount("/spinning") > spinning; }, 20000));
        if (back) {
            QVERIFY(browser->currentTab()->canGoBack);
            test::await(browser->goBack());
        } else {
            test::typeAddress(*shown_, server_.url(QStringLiteral("/one")));
        }
        QVERIFY(waitUntil(
            [&] {
                return stack->troubleView() && stack->troubleView()->isVisible() &&
                       stack->troubleView()->kind() == PageTroubleView::Kind::notResponding;
            },
            20000));
        QVERIFY(stack->troubleView()->stopButton()->isVisible());
        QVERIFY(stack->troubleView()->waitButton()->isVisible());
        if (!back)
            QCOMPARE(browser->currentTab()->url, server_.url(QStringLiteral("/one")).toString());

        QTest::mouseClick(stack->troubleView()->stopButton(), Qt::LeftButton);
        QVERIFY(waitUntil(
            [&] {
                const std::optional<TabModel> tab = browser->currentTab();
                return tab->title == QStringLiteral("one") && !tab->isLoading;
            },
            30000));
        QVERIFY(!stack->troubleView()->isVisible());
        QCOMPARE(titleIn(stack), QStringLiteral("one"));
    }

private:
    // The browser screen in a window, its first tab's view made.
    bool show() {
        shown_ = std::make_unique<test::ShownBrowserScreen>(QSize(900, 700));
        return waitUntil([&] {
            const std::optional<TabModel> tab = shown_->browser()->currentTab();
            return tab && shown_->screen->cachedView(tab->id);
        });
    }
    static QWebEnginePage* pageOf(WebViewStack* stack) {
        auto* controller = qobject_cast<plugins::QtWebViewController*>(stack->controller());
        return controller ? controller->view()->page() : nullptr;
    }
    // The title the page's renderer reports now: it answers scripts.
    static QString titleIn(WebViewStack* stack) {
        const QVariant title =
            test::await(stack->controller()->evaluateJavascript(QStringLiteral("document.title")));
        return title.toString();
    }
    int historyCount() {
        return int(
            test::await(scope_->database.getAllHistory(1000, shown_->browser()->_currentUserId()))
                .size());
    }
    bool submit(const QUrl& url) { return test::submitAddress(*shown_, url); }

    test::LocalHttpServer server_;
    plugins::QtWebViewFactory* factory_ = nullptr;
    std::unique_ptr<test::ScopedBrowser> scope_;
    std::unique_ptr<test::ShownBrowserScreen> shown_;
};

ZODA_X11_TEST_MAIN(TstPageFailuresX11,
                   "<?xml version=\"1.0\"?>\n"
                   "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n")

#include "tst_page_failures_x11.moc"
