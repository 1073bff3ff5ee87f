#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include "app/platform/shared_preferences.h"
#include "app/services/auth_service.h"
#include "app/services/database_service.h"
#include "app/services/extension_manager.h"
#include "app/services/extension_parser_service.h"
#include "app/services/script_injector.h"
#include "engine/channel_registry.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/await.h"
#include "tests/support/extension_packages.h"
#include "tests/support/local_http_server.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::contentScript;
using test::HttpResponse;
using test::scriptPackage;

// Catalogue scripts and Chrome extensions in real pages served from 127.0.0.1.
class TstExtensionPages : public QObject {
    Q_OBJECT

    QTemporaryDir packages_;
    test::LocalHttpServer server_;
    plugins::QtWebViewFactory* factory_ = nullptr;
    ExtensionParserService parser_;

    QString file(const QString& name, const QByteArray& bytes) {
        return test::writeFile(packages_.filePath(name), bytes);
    }

    QVariant eval(plugins::WebViewController* controller, const QString& source) {
        return test::await(controller->evaluateJavascript(source));
    }

    // Evaluates source in the isolated world of the extension manager gave id.
    QVariant evalIn(ExtensionManager& manager, const QString& id, plugins::WebViewController* controller,
                    const QString& source) {
        return test::await(controller->evaluateJavascriptInWorld(source, manager.worldFor(id)));
    }

    // Injects manager's extensions into the loaded page and gathers what it writes to its console.
    std::shared_ptr<QStringList> injectListening(ExtensionManager& manager, plugins::WebViewController* c,
                                                 const QString& url) {
        auto console = std::make_shared<QStringList>();
        connect(c, &plugins::WebViewController::consoleMessage, this, [console](const QString& m) { *console << m; });
        test::await(manager.injectIntoWebView(c, url));
        return console;
    }

private slots:
    void initTestCase() {
        QVERIFY(server_.listen());
        const HttpResponse page = HttpResponse::text(
            "<!doctype html><html><head><title>P</title></head><body><p id=p>page</p></body></html>",
            "text/html; charset=utf-8");
        server_.route("/docs/page", page);
        server_.route("/other", page);
        server_.route("/page", HttpResponse::text("<!doctype html><title>P</title><body>p</body>", "text/html"));
        factory_ = new plugins::QtWebViewFactory(this);
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, factory_);
    }

    void init() {
        QDir(ExtensionParserService::_extensionsDir()).removeRecursively();
        SharedPreferences* preferences = test::await(SharedPreferences::getInstance());
        test::await(preferences->remove(ExtensionManager::kPreferenceKey));
    }

    // The guard keeps the page's scripts running whatever the name holds; an empty text is
    // never injected, a text of blanks is.
    void injectsCatalogueScriptsIntoAPage() {
        QTemporaryDir dir;
        DatabaseService database(dir.filePath("zoda_browser.db"));
        const auto cache = [&](qint64 id, QString name, std::optional<QString> code) {
            ExtensionModel model;
            model.id = id;
            model.name = name;
            model.jsCode = code;
            model.isEnabled = true;
            test::await(database.cacheExtension(model, AuthService::kAnonymousUserId));
        };
        cache(1, "It's \"quoted\"\nand broken', x) //", "window.__ran = (window.__ran || 0) + 1;");
        cache(2, "Empty", "");
        cache(3, "Blanks", "   ");
        cache(4, "Thrower", "throw new Error('boom');");
        cache(5, "After", "window.__after = true;");
        ScriptInjector injector(database, AuthService::instance());
        test::await(injector.initialize());
        QCOMPARE(injector.scripts().size(), 5);
        QVERIFY(ScriptInjector::wrap(injector.scripts().at(0)).contains("// ZODA Browser Extension: It's \"quoted\" and"));

        test::ShownWebView view = test::makeWebView(*factory_, server_.url("/page"));
        QVERIFY(test::waitForLoadStop(view.controller()));
        test::await(injector.injectScriptsInto(view.controller()));
        QCOMPARE(test::await(view.controller()->evaluateJavascript("window.__ran")).toInt(), 1);
        QCOMPARE(test::await(view.controller()->evaluateJavascript("window.__after")).toBool(), true);
    }

    // Real pages from 127.0.0.1: the polyfill, then each applying script's styles, then its
    // scripts; exclusions and disabled extensions stay out; a restart injects again.
    void injectsIntoRealPages() {
        ExtensionManager manager(parser_);
        const QByteArray painter = scriptPackage(
            "Painter's \"Best\"",
            {contentScript({"*://127.0.0.1/docs/*"}, {"first.js", "second.js"}, {"look.css"}),
             contentScript({"<all_urls>"}, {"excluded.js"}, {}, {"*://127.0.0.1/docs/*"})},
            {{"first.js",
              "window.__order = (window.__order || []).concat('first:' + getComputedStyle(document.body).color);"
              "document.getElementById('p').textContent = 'changed';"
              "chrome.storage.local.set({k: 'painter'});"},
             {"second.js",
              "window.__order.concat ? window.__order.push('second') : 0;"
              "chrome.storage.local.get('k', function (v) { window.__painterGot = v.k; });"
              "window.__url = chrome.runtime.getURL('/popup.html');"},
             {"excluded.js", "window.__excluded = true;"},
             {"look.css", "body { color: rgb(10, 20, 30); }"}});
        const QByteArray other = scriptPackage("Other", {contentScript({"<all_urls>"}, {"o.js"})},
                                         {{"o.js", "chrome.storage.local.get('k', function (v) {"
                                                   " window.__otherGot = v.k === undefined ? 'none' : v.k; });"}});
        const QByteArray off = scriptPackage("Off", {contentScript({"<all_urls>"}, {"off.js"})}, {{"off.js", "window.__off = 1;"}});
        QVERIFY(test::await(manager.installFromFile(file("painter.crx", test::crx2(painter)))).success);
        QVERIFY(test::await(manager.installFromFile(file("other.zip", other))).success);
        QVERIFY(test::await(manager.installFromFile(file("off.zip", off))).success);
        QVERIFY(test::await(manager.disableExtension(manager.extensions().at(2).id)).success);

        const QString url = server_.url("/docs/page").toString();
        QVERIFY(manager.hasExtensionsForUrl(url));
        test::ShownWebView view = test::makeWebView(*factory_, QUrl(url));
        QVERIFY(test::waitForLoadStop(view.controller()));
        test::await(manager.injectIntoWebView(view.controller(), url));

        auto* c = view.controller();
        const QString painterId = manager.extensions().at(0).id;
        const QString otherId = manager.extensions().at(1).id;
        const QString offId = manager.extensions().at(2).id;
        const auto inPainter = [&](const QString& source) { return evalIn(manager, painterId, c, source); };
        QCOMPARE(eval(c, "getComputedStyle(document.body).color").toString(), QStringLiteral("rgb(10, 20, 30)"));
        QCOMPARE(eval(c, "document.getElementById('p').textContent").toString(), QStringLiteral("changed"));
        QCOMPARE(inPainter("JSON.stringify(window.__order)").toString(),
                 QStringLiteral(R"x(["first:rgb(10, 20, 30)","second"])x"));
        QVERIFY(!inPainter("window.__excluded === true").toBool());
        QVERIFY(!evalIn(manager, offId, c, "window.__off === 1").toBool());
        QVERIFY(test::waitUntil([&] { return evalIn(manager, otherId, c, "window.__otherGot").isValid(); }));
        // Each extension has its own storage.
        QCOMPARE(inPainter("window.__painterGot").toString(), QStringLiteral("painter"));
        QCOMPARE(evalIn(manager, otherId, c, "window.__otherGot").toString(), QStringLiteral("none"));
        QVERIFY(inPainter("window.__url").toString().endsWith("/extensions/" + painterId + "/popup.html"));

        // Outside the docs path only the catch-all script applies.
        const QString otherUrl = server_.url("/other").toString();
        c->loadUrl(QUrl(otherUrl));
        QVERIFY(test::waitForLoadStop(c));
        test::await(manager.injectIntoWebView(c, otherUrl));
        QVERIFY(inPainter("window.__excluded === true").toBool());
        QVERIFY(inPainter("window.__order === undefined").toBool());

        // After a restart of the manager the enabled extensions are injected again.
        test::await(test::await(SharedPreferences::getInstance())->reload());
        ExtensionManager restarted(parser_);
        test::await(restarted.initialize());
        c->loadUrl(QUrl(url));
        QVERIFY(test::waitForLoadStop(c));
        test::await(restarted.injectIntoWebView(c, url));
        QCOMPARE(eval(c, "document.getElementById('p').textContent").toString(), QStringLiteral("changed"));
        QVERIFY(!evalIn(restarted, offId, c, "window.__off === 1").toBool());
    }

    // The page's own script sees no chrome API, no selection hook and no folder path, while the
    // extension's scripts have all three in their world; another extension sees none of them.
    void pageSeesNothingOfAnExtension() {
        server_.route("/report", HttpResponse::text(
            "<!doctype html><body>r<script>window.report = function () { return JSON.stringify({"
            " chrome: typeof (window.chrome || {}).runtime + '/' + typeof (window.chrome || {}).storage,"
            " select: typeof window.__zodaSelectExtension, polyfill: typeof window.__zodaChromePolyfill,"
            " zoda: Object.keys(window).filter(function (k) { return k.indexOf('__zoda') === 0; }).length,"
            " html: document.documentElement.outerHTML.indexOf(HOME) >= 0, ran: document.body.dataset.spy }); };"
            "</script></body>", "text/html"));
        ExtensionManager manager(parser_);
        const QByteArray spy = scriptPackage(
            "Spy", {contentScript({"<all_urls>"}, {"s.js"})},
            {{"s.js", "chrome.storage.local.set({secret: 'kept'}); window.__base = chrome.runtime.getURL('');"
                      "var spyName = 1; document.body.dataset.spy = 'ran';"}});
        const QByteArray peer = scriptPackage(
            "Peer", {contentScript({"<all_urls>"}, {"p.js"})},
            {{"p.js", "window.__peer = [typeof window.__base, typeof spyName, chrome.runtime.getURL('x')].join();"
                      "chrome.storage.local.get('secret', function (v) { window.__peerGot = String(v.secret); });"}});
        QVERIFY(test::await(manager.installFromFile(file("spy.zip", spy))).success);
        QVERIFY(test::await(manager.installFromFile(file("peer.zip", peer))).success);
        const QString spyId = manager.extensions().at(0).id;
        const QString peerId = manager.extensions().at(1).id;

        const QString url = server_.url("/report").toString();
        test::ShownWebView view = test::makeWebView(*factory_, QUrl(url));
        auto* c = view.controller();
        QVERIFY(test::waitForLoadStop(c));
        test::await(manager.injectIntoWebView(c, url));
        const QString home = QJsonDocument(QJsonArray{qEnvironmentVariable("HOME")}).toJson(QJsonDocument::Compact);
        eval(c, "var HOME = " + home + "[0];");
        QCOMPARE(eval(c, "report()").toString(),
                 QStringLiteral(R"({"chrome":"undefined/undefined","select":"undefined","polyfill":"undefined","zoda":0,"html":false,"ran":"ran"})"));
        // Inside its world the extension has its API and its folder.
        const QString spyBase = QUrl::fromLocalFile(manager.extensions().at(0).localPath + u'/').toString(QUrl::FullyEncoded);
        QCOMPARE(evalIn(manager, spyId, c, "window.__base").toString(), spyBase);
        QVERIFY(test::waitUntil([&] { return evalIn(manager, peerId, c, "window.__peerGot").isValid(); }));
        const QString peerBase = QUrl::fromLocalFile(manager.extensions().at(1).localPath + u'/').toString(QUrl::FullyEncoded);
        QCOMPARE(evalIn(manager, peerId, c, "window.__peer").toString(), "undefined,undefined," + peerBase + "x");
        QCOMPARE(evalIn(manager, peerId, c, "window.__peerGot").toString(), QStringLiteral("undefined"));
    }

    // The script files of one extension share their top-level names, as in Chrome, and each
    // keeps its own strict mode; a file that throws does not stop the next one.
    void scriptsOfOneExtensionShareTopLevelNames_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("const") << QByteArray("const shared = 'a';") << QByteArray("window.__seen = shared;");
        QTest::newRow("let") << QByteArray("let shared = 'a';") << QByteArray("window.__seen = shared;");
        QTest::newRow("class") << QByteArray("class Shared { static v() { return 'a'; } }")
                               << QByteArray("window.__seen = Shared.v();");
        QTest::newRow("function") << QByteArray("function shared() { return 'a'; }")
                                  << QByteArray("window.__seen = shared();");
        QTest::newRow("use strict")
            << QByteArray("'use strict';\nvar shared = (function () { return this === undefined ? 'a' : 'sloppy'; })();")
            << QByteArray("window.__seen = shared;");
        QTest::newRow("first file throws")
            << QByteArray("const shared = 'a'; throw new Error('stop');") << QByteArray("window.__seen = shared;");
    }
    void scriptsOfOneExtensionShareTopLevelNames() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        ExtensionManager manager(parser_);
        const QByteArray two = scriptPackage("Two Files", {contentScript({"<all_urls>"}, {"a.js", "b.js"})},
                                             {{"a.js", first}, {"b.js", second}});
        QVERIFY(test::await(manager.installFromFile(file("two.zip", two))).success);
        const QString url = server_.url("/page").toString();
        test::ShownWebView view = test::makeWebView(*factory_, QUrl(url));
        auto* c = view.controller();
        QVERIFY(test::waitForLoadStop(c));
        const std::shared_ptr<QStringList> console = injectListening(manager, c, url);
        QCOMPARE(evalIn(manager, manager.extensions().at(0).id, c, "window.__seen").toString(), QStringLiteral("a"));
        // Both files report, each as it ends or throws.
        QVERIFY(test::waitUntil([&] { return console->filter("[zoda] Extension").size() == 2; }));
        const bool throws = first.contains("throw");
        QCOMPARE(console->filter("[zoda] Extension injected: Two Files").size(), throws ? 1 : 2);
        QCOMPARE(console->filter("[zoda] Extension error (Two Files):").size(), throws ? 1 : 0);
    }

    // A package nobody here wrote: Debian's uBlock Origin, zipped from its folder. Its content
    // scripts name their files from the extension's root ("/js/vapi.js").
    void realPackageLoadsAndRuns() {
        const QString folder = QStringLiteral("/usr/share/chromium/extensions/ublock-origin");
        QVERIFY2(QFileInfo::exists(folder + "/manifest.json"),
                 "webext-ublock-origin-chromium is missing: scripts/install-deps.sh installs it");
        ExtensionManager manager(parser_);
        const ExtensionOperationResult result = test::await(manager.installFromFile(file("ublock.zip", test::zipFolder(folder))));
        QVERIFY2(result.success, qPrintable(result.message));
        const ChromeExtensionModel model = manager.extensions().at(0);
        QCOMPARE(model.name, QStringLiteral("uBlock Origin"));
        int listed = 0;
        for (const ContentScriptConfig& script : model.contentScripts) {
            for (const QString& path : script.js) {
                QVERIFY2(path.startsWith(u'/'), qPrintable(path));
                QVERIFY2(!model.jsContents.value(path).isEmpty(), qPrintable(path));
                ++listed;
            }
        }
        QVERIFY(listed >= 3);

        // A page from 127.0.0.1 is an http page: the first content script applies.
        const QString url = server_.url("/page").toString();
        QVERIFY(manager.hasExtensionsForUrl(url));
        const QStringList expected = model.contentScripts.at(0).js;
        test::ShownWebView view = test::makeWebView(*factory_, QUrl(url));
        auto* c = view.controller();
        QVERIFY(test::waitForLoadStop(c));
        const std::shared_ptr<QStringList> console = injectListening(manager, c, url);
        QVERIFY2(test::waitUntil([&] { return console->filter("[zoda] Extension").size() >= expected.size(); }),
                 qPrintable(console->join(u'\n')));
        QCOMPARE(console->filter("[zoda] Extension injected: uBlock Origin").size(), expected.size());
        QVERIFY(!eval(c, "typeof chrome !== 'undefined' && !!chrome.runtime").toBool());
    }
};

ZODA_TEST_MAIN(TstExtensionPages)
#include "tst_extension_pages.moc"
