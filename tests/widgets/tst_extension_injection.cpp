#include <QDir>
#include <QVBoxLayout>
#include <QtTest>

#include "app/platform/overlay_host.h"
#include "app/services/database_service.h"
#include "app/services/extension_manager.h"
#include "app/services/extension_parser_service.h"
#include "app/widgets/web_view_stack.h"
#include "engine/channel_registry.h"
#include "plugins/permissions/permissions_plugin.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/await.h"
#include "tests/support/extension_packages.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::HttpResponse;

// The load-stop sequence of a tab's view: catalogue scripts on every page, exam pages too;
// Chrome-extension scripts on every other page only, prepared as the load starts.
class TstExtensionInjection : public QObject {
    Q_OBJECT

    test::LocalHttpServer server_;

    static ExtensionModel counterScript() {
        ExtensionModel script;
        script.id = 9;
        script.name = "Counter's";
        script.jsCode = "window.__catalogue = (window.__catalogue || 0) + 1;";
        script.isEnabled = true;
        return script;
    }

private slots:
    void initTestCase() {
        QVERIFY(server_.listen());
        const HttpResponse page =
            HttpResponse::text("<!doctype html><title>P</title><body>p</body>", "text/html");
        server_.route("/page", page);
        server_.route("/exammode/exam/1", page);
        server_.route("/held", HttpResponse::held());
        // A plain-http exam site on this machine, as the setting allows for tests.
        qputenv("ZODA_EXAM_HOST",
                QStringLiteral("http://127.0.0.1:%1").arg(server_.port()).toUtf8());
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel,
                                                    new plugins::QtWebViewFactory(this));
        engine::ChannelRegistry::instance().publish(plugins::kPermissionsChannel,
                                                    new plugins::PermissionsPlugin(this));

        // The process's own store holds a script too: a tab of a browser state over its own
        // store runs that store's scripts, not these.
        ExtensionModel other = counterScript();
        other.jsCode = "window.__process = 1;";
        test::await(
            DatabaseService::instance().cacheExtension(other, AuthService::kAnonymousUserId));

        QTemporaryDir dir;
        const QString file = test::writeFile(
            dir.filePath("x.zip"),
            test::zipArchive(
                {{"manifest.json", R"({"name": "Chrome One", "manifest_version": 3,
                "content_scripts": [{"matches": ["<all_urls>"], "js": ["c.js"]}]})"},
                 // In its own world: the page sees what it does to the document only.
                 {"c.js",
                  "document.body.dataset.chrome = Number(document.body.dataset.chrome || 0) + 1;"
                  "document.body.dataset.state = document.readyState;"}}));
        QVERIFY(test::await(ExtensionManager::instance().installFromFile(file)).success);
    }

    void injectsInTheLoadStopSequence_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("chrome");
        QTest::newRow("ordinary page") << "/page" << 1;
        QTest::newRow("exam page") << "/exammode/exam/1" << 0;
    }
    void injectsInTheLoadStopSequence() {
        QFETCH(QString, path);
        QFETCH(int, chrome);
        test::ScopedBrowser scope;
        test::await(scope.database.cacheExtension(counterScript(), AuthService::kAnonymousUserId));
        BrowserProvider* browser = scope.initialized();
        const TabModel tab = *browser->createNewTab(server_.url(path).toString(), true);
        QWidget window;
        OverlayHost::markAsOverlayHost(&window);
        auto* layout = new QVBoxLayout(&window);
        int stops = 0;
        WebViewStack::Options options;
        options.url = tab.url;
        options.tabId = tab.id;
        options.isPrimary = true;
        options.keepAlive = tab.keepAlive;
        options.onLoadStop = [&stops](const QString&, const QString&) { ++stops; };
        auto* stack = new WebViewStack(std::move(options), &window);
        layout->addWidget(stack);
        window.resize(300, 200);
        window.show();
        QVERIFY(test::waitUntil([&] { return stops >= 1; }, 30000));
        auto* controller = stack->controller();
        QCOMPARE(test::await(controller->evaluateJavascript("window.__catalogue || 0")).toInt(), 1);
        QCOMPARE(test::await(controller->evaluateJavascript("window.__process || 0")).toInt(), 0);
        QCOMPARE(
            test::await(controller->evaluateJavascript("Number(document.body.dataset.chrome || 0)"))
                .toInt(),
            chrome);
        // The tab prepared the load as it started: the engine ran the script as the DOM was
        // ready, and the load stop ran it no second time.
        QCOMPARE(test::await(controller->evaluateJavascript("document.body.dataset.state || ''"))
                     .toString(),
                 chrome ? QStringLiteral("interactive") : QString());
        if (browser->isExamMode()) test::await(browser->exitExamMode());
    }

    // A tab closed while its catalogue script still runs in the page, held in a synchronous
    // request the server does not answer: the load-stop sequence waiting on the script ends
    // with the tab and touches nothing of it (the sanitizer build reports a read of it).
    void closedWhileItsCatalogueScriptRuns() {
        test::ScopedBrowser scope;
        ExtensionModel script = counterScript();
        script.jsCode = "var r = new XMLHttpRequest(); r.open('GET', '/held', false); r.send();";
        test::await(scope.database.cacheExtension(script, AuthService::kAnonymousUserId));
        BrowserProvider* browser = scope.initialized();
        QWidget window;
        OverlayHost::markAsOverlayHost(&window);
        auto* layout = new QVBoxLayout(&window);
        int stops = 0;
        WebViewStack::Options options;
        {
            const TabModel tab = *browser->createNewTab(server_.url("/page").toString(), true);
            options.url = tab.url;
            options.tabId = tab.id;
            options.keepAlive = tab.keepAlive;
        }
        options.isPrimary = true;
        options.onLoadStop = [&stops](const QString&, const QString&) { ++stops; };
        auto* stack = new WebViewStack(std::move(options), &window);
        layout->addWidget(stack);
        window.resize(300, 200);
        window.show();
        QVERIFY(test::waitUntil([&] { return server_.requestCount("/held") >= 1; }, 30000));

        // Closed as the browser screen closes a tab: the tab goes, then its stack.
        const QPointer<QObject> controller(stack->controller());
        test::await(browser->closeTab(browser->currentTabIndex()));
        delete stack;
        // The script's pending call ends once its page went, from the event loop.
        QVERIFY(test::waitUntil([&] { return controller.isNull(); }, 30000));
        bool settled = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&settled] { settled = true; }, Qt::QueuedConnection);
        QVERIFY(test::waitUntil([&] { return settled; }, 30000));
        QCOMPARE(stops, 0);
        server_.release(HttpResponse::text("", "text/plain"));
    }
};

ZODA_TEST_MAIN(TstExtensionInjection)
#include "tst_extension_injection.moc"
