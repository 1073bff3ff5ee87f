#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>
#include <tuple>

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
    QVariant evalIn(ExtensionManager& manager, const QString& id,
                    plugins::WebViewController* controller, const QString& source) {
        return test::await(controller->evaluateJavascriptInWorld(source, manager.worldFor(id)));
    }

    // What a view's pages write to their console, from the moment the view is made.
    std::shared_ptr<QStringList> listen(plugins::WebViewController* c) {
        auto console = std::make_shared<QStringList>();
        connect(c, &plugins::WebViewController::consoleMessage, this,
                [console](const QString& m) { *console << m; });
        return console;
    }

    // As a tab does, each load that starts in c is prepared by manager, so the engine runs the
    // extensions' scripts as the DOM is ready; the load stop then only checks.
    static QMetaObject::Connection prepareEachLoad(ExtensionManager& manager,
                                                   plugins::WebViewController* c) {
        return connect(c, &plugins::WebViewController::loadStarted, c,
                       [&manager, c](const QUrl& url) { manager.prepareLoad(c, url); });
    }

    // A view on url; with prepared, its loads are prepared by manager from the first on.
    test::ShownWebView open(ExtensionManager& manager, const QUrl& url, bool prepared) {
        test::ShownWebView view = test::makeWebView(*factory_, url);
        if (prepared) prepareEachLoad(manager, view.controller());
        return view;
    }

    // Loads url in c and runs the load stop's injection for the address it stopped at; false
    // when the load did not stop.
    static bool loadAndInject(ExtensionManager& manager, plugins::WebViewController* c,
                              const QUrl& url) {
        QUrl stopped;
        const QMetaObject::Connection stop = connect(c, &plugins::WebViewController::loadStopped, c,
                                                     [&stopped](const QUrl& at) { stopped = at; });
        c->loadUrl(url);
        const bool done = test::waitForLoadStop(c);
        disconnect(stop);
        if (done) test::await(manager.injectIntoWebView(c, stopped.toString()));
        return done;
    }

    static void addPreparedColumn() { QTest::addColumn<bool>("prepared"); }

    // Both roads: the load stop's evaluations, and the engine's own run of what was prepared
    // as the load started (then the load stop finds it done and runs nothing twice).
    static void bothRoads() {
        addPreparedColumn();
        QTest::newRow("at the load stop") << false;
        QTest::newRow("prepared at the load start") << true;
    }

private slots:
    void initTestCase() {
        QVERIFY(server_.listen());
        const HttpResponse page = HttpResponse::text(
            "<!doctype html><html><head><title>P</title></head><body><p "
            "id=p>page</p></body></html>",
            "text/html; charset=utf-8");
        server_.route("/docs/page", page);
        server_.route("/other", page);
        server_.route("/page", HttpResponse::text("<!doctype html><title>P</title><body>p</body>",
                                                  "text/html"));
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
        QVERIFY(ScriptInjector::wrap(injector.scripts().at(0))
                    .contains("// ZODA Browser Extension: It's \"quoted\" and"));

        test::ShownWebView view = test::makeWebView(*factory_, server_.url("/page"));
        QVERIFY(test::waitForLoadStop(view.controller()));
        test::await(injector.injectScriptsInto(view.controller()));
        QCOMPARE(test::await(view.controller()->evaluateJavascript("window.__ran")).toInt(), 1);
        QCOMPARE(test::await(view.controller()->evaluateJavascript("window.__after")).toBool(),
                 true);
    }

    // Real pages from 127.0.0.1: the polyfill, then each applying script's styles, then its
    // scripts; exclusions and disabled extensions stay out; a restart injects again.
    void injectsIntoRealPages_data() { bothRoads(); }
    void injectsIntoRealPages() {
        QFETCH(bool, prepared);
        ExtensionManager manager(parser_);
        const QByteArray painter = scriptPackage(
            "Painter's \"Best\"",
            {contentScript({"*://127.0.0.1/docs/*"}, {"first.js", "second.js"}, {"look.css"}),
             contentScript({"<all_urls>"}, {"excluded.js"}, {}, {"*://127.0.0.1/docs/*"})},
            {{"first.js",
              "window.__order = (window.__order || []).concat('first:' + "
              "getComputedStyle(document.body).color);"
              "document.getElementById('p').textContent = 'changed';"
              "chrome.storage.local.set({k: 'painter'});"},
             {"second.js",
              "window.__order.concat ? window.__order.push('second') : 0;"
              "chrome.storage.local.get('k', function (v) { window.__painterGot = v.k; });"
              "window.__url = chrome.runtime.getURL('/popup.html');"},
             {"excluded.js", "window.__excluded = true;"},
             {"look.css", "body { color: rgb(10, 20, 30); }"}});
        const QByteArray other =
            scriptPackage("Other", {contentScript({"<all_urls>"}, {"o.js"})},
                          {{"o.js",
                            "chrome.storage.local.get('k', function (v) {"
                            " window.__otherGot = v.k === undefined ? 'none' : v.k; });"}});
        const QByteArray off = scriptPackage("Off", {contentScript({"<all_urls>"}, {"off.js"})},
                                             {{"off.js", "window.__off = 1;"}});
        QVERIFY(
            test::await(manager.installFromFile(file("painter.crx", test::crx2(painter)))).success);
        QVERIFY(test::await(manager.installFromFile(file("other.zip", other))).success);
        QVERIFY(test::await(manager.installFromFile(file("off.zip", off))).success);
        QVERIFY(test::await(manager.disableExtension(manager.extensions().at(2).id)).success);

        const QString url = server_.url("/docs/page").toString();
        QVERIFY(manager.hasExtensionsForUrl(url));
        test::ShownWebView view = open(manager, QUrl(url), prepared);
        QVERIFY(test::waitForLoadStop(view.controller()));
        test::await(manager.injectIntoWebView(view.controller(), url));

        auto* c = view.controller();
        const QString painterId = manager.extensions().at(0).id;
        const QString otherId = manager.extensions().at(1).id;
        const QString offId = manager.extensions().at(2).id;
        const auto inPainter = [&](const QString& source) {
            return evalIn(manager, painterId, c, source);
        };
        QCOMPARE(eval(c, "getComputedStyle(document.body).color").toString(),
                 QStringLiteral("rgb(10, 20, 30)"));
        QCOMPARE(eval(c, "document.getElementById('p').textContent").toString(),
                 QStringLiteral("changed"));
        QCOMPARE(inPainter("JSON.stringify(window.__order)").toString(),
                 QStringLiteral(R"x(["first:rgb(10, 20, 30)","second"])x"));
        QVERIFY(!inPainter("window.__excluded === true").toBool());
        QVERIFY(!evalIn(manager, offId, c, "window.__off === 1").toBool());
        QVERIFY(test::waitUntil(
            [&] { return evalIn(manager, otherId, c, "window.__otherGot").isValid(); }));
        // Each extension has its own storage.
        QCOMPARE(inPainter("window.__painterGot").toString(), QStringLiteral("painter"));
        QCOMPARE(evalIn(manager, otherId, c, "window.__otherGot").toString(),
                 QStringLiteral("none"));
        QVERIFY(inPainter("window.__url")
                    .toString()
                    .endsWith("/extensions/" + painterId + "/popup.html"));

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
        if (prepared) {
            disconnect(c, &plugins::WebViewController::loadStarted, c, nullptr);
            prepareEachLoad(restarted, c);
        }
        c->loadUrl(QUrl(url));
        QVERIFY(test::waitForLoadStop(c));
        test::await(restarted.injectIntoWebView(c, url));
        QCOMPARE(eval(c, "document.getElementById('p').textContent").toString(),
                 QStringLiteral("changed"));
        QVERIFY(!evalIn(restarted, offId, c, "window.__off === 1").toBool());
    }

    // The page's own script sees no chrome API, no selection hook and no folder path, while the
    // extension's scripts have all three in their world; another extension sees none of them.
    void pageSeesNothingOfAnExtension_data() { bothRoads(); }
    void pageSeesNothingOfAnExtension() {
        QFETCH(bool, prepared);
        server_.route("/report",
                      HttpResponse::text("<!doctype html><body>r<script>window.report = function "
                                         "() { return JSON.stringify({"
                                         " chrome: typeof (window.chrome || {}).runtime + '/' + "
                                         "typeof (window.chrome || {}).storage,"
                                         " select: typeof window.__zodaSelectExtension, polyfill: "
                                         "typeof window.__zodaChromePolyfill,"
                                         " zoda: Object.keys(window).filter(function (k) { return "
                                         "k.indexOf('__zoda') === 0; }).length,"
                                         " html: document.documentElement.outerHTML.indexOf(HOME) "
                                         ">= 0, ran: document.body.dataset.spy }); };"
                                         "</script></body>",
                                         "text/html"));
        ExtensionManager manager(parser_);
        const QByteArray spy =
            scriptPackage("Spy", {contentScript({"<all_urls>"}, {"s.js"})},
                          {{"s.js",
                            "chrome.storage.local.set({secret: 'kept'}); window.__base = "
                            "chrome.runtime.getURL('');"
                            "var spyName = 1; document.body.dataset.spy = 'ran';"}});
        const QByteArray peer = scriptPackage("Peer", {contentScript({"<all_urls>"}, {"p.js"})},
                                              {{"p.js",
                                                "window.__peer = [typeof window.__base, typeof "
                                                "spyName, chrome.runtime.getURL('x')].join();"
                                                "chrome.storage.local.get('secret', function (v) { "
                                                "window.__peerGot = String(v.secret); });"}});
        QVERIFY(test::await(manager.installFromFile(file("spy.zip", spy))).success);
        QVERIFY(test::await(manager.installFromFile(file("peer.zip", peer))).success);
        const QString spyId = manager.extensions().at(0).id;
        const QString peerId = manager.extensions().at(1).id;

        const QString url = server_.url("/report").toString();
        test::ShownWebView view = open(manager, QUrl(url), prepared);
        auto* c = view.controller();
        QVERIFY(test::waitForLoadStop(c));
        test::await(manager.injectIntoWebView(c, url));
        const QString home =
            QJsonDocument(QJsonArray{qEnvironmentVariable("HOME")}).toJson(QJsonDocument::Compact);
        eval(c, "var HOME = " + home + "[0];");
        QCOMPARE(
            eval(c, "report()").toString(),
            QStringLiteral(
                R"({"chrome":"undefined/undefined","select":"undefined","polyfill":"undefined","zoda":0,"html":false,"ran":"ran"})"));
        // Inside its world the extension has its API and its folder.
        const QString spyBase = QUrl::fromLocalFile(manager.extensions().at(0).localPath + u'/')
                                    .toString(QUrl::FullyEncoded);
        QCOMPARE(evalIn(manager, spyId, c, "window.__base").toString(), spyBase);
        QVERIFY(test::waitUntil(
            [&] { return evalIn(manager, peerId, c, "window.__peerGot").isValid(); }));
        const QString peerBase = QUrl::fromLocalFile(manager.extensions().at(1).localPath + u'/')
                                     .toString(QUrl::FullyEncoded);
        QCOMPARE(evalIn(manager, peerId, c, "window.__peer").toString(),
                 "undefined,undefined," + peerBase + "x");
        QCOMPARE(evalIn(manager, peerId, c, "window.__peerGot").toString(),
                 QStringLiteral("undefined"));
    }

    // The script files of one extension share their top-level names, as in Chrome, and each
    // keeps its own strict mode; a file that throws does not stop the next one.
    void scriptsOfOneExtensionShareTopLevelNames_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        addPreparedColumn();
        const QList<std::tuple<const char*, QByteArray, QByteArray>> rows{
            {"const", "const shared = 'a';", "window.__seen = shared;"},
            {"let", "let shared = 'a';", "window.__seen = shared;"},
            {"class", "class Shared { static v() { return 'a'; } }", "window.__seen = Shared.v();"},
            {"function", "function shared() { return 'a'; }", "window.__seen = shared();"},
            {"use strict",
             "'use strict';\nvar shared = (function () { return this === undefined ? 'a' : "
             "'sloppy'; })();",
             "window.__seen = shared;"},
            {"first file throws", "const shared = 'a'; throw new Error('stop');",
             "window.__seen = shared;"},
            // A file that holds a user script's header: it must not move or stop the file.
            {"own user-script header",
             "var shared = 'a';\n// ==UserScript==\n// @exclude *\n// @run-at document-start\n// "
             "==/UserScript==\n",
             "window.__seen = shared;"},
        };
        for (const auto& [name, first, second] : rows) {
            const QByteArray noted = second + " window.__at = document.readyState;";
            QTest::addRow("%s, at the load stop", name) << first << noted << false;
            QTest::addRow("%s, prepared", name) << first << noted << true;
        }
    }
    void scriptsOfOneExtensionShareTopLevelNames() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(bool, prepared);
        ExtensionManager manager(parser_);
        const QByteArray two =
            scriptPackage("Two Files", {contentScript({"<all_urls>"}, {"a.js", "b.js"})},
                          {{"a.js", first}, {"b.js", second}});
        QVERIFY(test::await(manager.installFromFile(file("two.zip", two))).success);
        const QString url = server_.url("/page").toString();
        test::ShownWebView view = open(manager, QUrl(url), prepared);
        auto* c = view.controller();
        const std::shared_ptr<QStringList> console = listen(c);
        QVERIFY(test::waitForLoadStop(c));
        test::await(manager.injectIntoWebView(c, url));
        QCOMPARE(evalIn(manager, manager.extensions().at(0).id, c, "window.__seen").toString(),
                 QStringLiteral("a"));
        // A prepared load ran them as the DOM was ready, whatever header the file has.
        QCOMPARE(evalIn(manager, manager.extensions().at(0).id, c, "window.__at").toString(),
                 prepared ? QStringLiteral("interactive") : QStringLiteral("complete"));
        // Both files report, each as it ends or throws.
        QVERIFY(test::waitUntil([&] { return console->filter("[zoda] Extension").size() == 2; }));
        const bool throws = first.contains("throw");
        QCOMPARE(console->filter("[zoda] Extension injected: Two Files").size(), throws ? 1 : 2);
        QCOMPARE(console->filter("[zoda] Extension error (Two Files):").size(), throws ? 1 : 0);
    }

    // What the engine runs follows each load: an extension runs once per page, as its DOM is
    // ready when the load was prepared, and not on a later page it does not match, after it
    // was disabled, or where a redirect took the load; one enabled meanwhile runs at the stop.
    void preparedScriptsFollowTheLoad() {
        server_.route("/jump", HttpResponse{302, {{"Location", "/other"}}, {}});
        ExtensionManager manager(parser_);
        // Each script counts its runs in its world and leaves the page's state when it ran.
        const auto counting = [](const QString& name) {
            return QStringLiteral(
                       "window.__runs = (window.__runs || 0) + 1;"
                       "document.documentElement.dataset.%1 = document.readyState;")
                .arg(name)
                .toUtf8();
        };
        QVERIFY(test::await(
                    manager.installFromFile(file(
                        "docs.zip",
                        scriptPackage("Docs", {contentScript({"*://127.0.0.1/docs/*"}, {"d.js"})},
                                      {{"d.js", counting("docs")}}))))
                    .success);
        QVERIFY(test::await(
                    manager.installFromFile(file(
                        "all.zip", scriptPackage("All", {contentScript({"<all_urls>"}, {"a.js"})},
                                                 {{"a.js", counting("all")}}))))
                    .success);
        QVERIFY(test::await(
                    manager.installFromFile(file(
                        "jump.zip",
                        scriptPackage("Jump", {contentScript({"*://127.0.0.1/jump*"}, {"j.js"})},
                                      {{"j.js", counting("jump")}}))))
                    .success);
        QVERIFY(test::await(
                    manager.installFromFile(file(
                        "late.zip", scriptPackage("Late", {contentScript({"<all_urls>"}, {"l.js"})},
                                                  {{"l.js", counting("late")}}))))
                    .success);
        const QStringList ids{manager.extensions().at(0).id, manager.extensions().at(1).id,
                              manager.extensions().at(2).id, manager.extensions().at(3).id};
        QVERIFY(test::await(manager.disableExtension(ids.at(3))).success);

        test::ShownWebView view = open(manager, QUrl(), true);
        auto* c = view.controller();
        // When each extension ran in the page shown ("" for not at all), and how often.
        const auto states = [&] {
            QStringList seen;
            for (const char* name : {"docs", "all", "jump", "late"})
                seen << eval(c,
                             QStringLiteral("document.documentElement.dataset.%1 || ''").arg(name))
                            .toString();
            for (const QString& id : ids)
                seen << QString::number(evalIn(manager, id, c, "window.__runs || 0").toInt());
            return seen.join(u' ');
        };

        QVERIFY(loadAndInject(manager, c, server_.url("/docs/page")));
        QCOMPARE(states(), QStringLiteral("interactive interactive   1 1 0 0"));
        // The load stop found them done; a second stop on the same page runs nothing either.
        test::await(manager.injectIntoWebView(c, server_.url("/docs/page").toString()));
        QCOMPARE(states(), QStringLiteral("interactive interactive   1 1 0 0"));

        // An address with a query and characters that are patterns elsewhere: exactly it.
        QUrl query = server_.url("/docs/page");
        query.setQuery(QStringLiteral("q=a*b?&c=%5B1%5D"));
        QVERIFY(loadAndInject(manager, c, query));
        QCOMPARE(states(), QStringLiteral("interactive interactive   1 1 0 0"));

        QVERIFY(loadAndInject(manager, c, server_.url("/other")));
        QCOMPARE(states(), QStringLiteral(" interactive   0 1 0 0"));

        QVERIFY(test::await(manager.disableExtension(ids.at(1))).success);
        c->reload();
        QVERIFY(test::waitForLoadStop(c));
        QVERIFY(!manager.hasExtensionsForUrl(server_.url("/other").toString()));
        QCOMPARE(states(), QStringLiteral("    0 0 0 0"));
        QVERIFY(test::await(manager.enableExtension(ids.at(1))).success);

        // Prepared for /jump, shown at /other: Jump stays out, All runs at the stop.
        QVERIFY(loadAndInject(manager, c, server_.url("/jump")));
        QCOMPARE(c->getUrl(), server_.url("/other"));
        QCOMPARE(states(), QStringLiteral(" complete   0 1 0 0"));

        // Enabled once the load was prepared: the load stop runs it, and only it.
        std::optional<QCoro::Task<ExtensionOperationResult>> enabling;
        const QMetaObject::Connection enable =
            connect(c, &plugins::WebViewController::loadStarted, c, [&] {
                if (!enabling) enabling.emplace(manager.enableExtension(ids.at(3)));
            });
        QVERIFY(loadAndInject(manager, c, server_.url("/docs/page")));
        disconnect(enable);
        QVERIFY(enabling && test::await(std::move(*enabling)).success);
        QCOMPARE(states(), QStringLiteral("interactive interactive  complete 1 1 0 1"));
    }

    // A package nobody here wrote: Debian's uBlock Origin, zipped from its folder. Its content
    // scripts name their files from the extension's root ("/js/vapi.js").
    void realPackageLoadsAndRuns_data() { bothRoads(); }
    void realPackageLoadsAndRuns() {
        QFETCH(bool, prepared);
        const QString folder = QStringLiteral("/usr/share/chromium/extensions/ublock-origin");
        QVERIFY2(QFileInfo::exists(folder + "/manifest.json"),
                 "webext-ublock-origin-chromium is missing: scripts/install-deps.sh installs it");
        ExtensionManager manager(parser_);
        const ExtensionOperationResult result =
            test::await(manager.installFromFile(file("ublock.zip", test::zipFolder(folder))));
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
        test::ShownWebView view = open(manager, QUrl(url), prepared);
        auto* c = view.controller();
        const std::shared_ptr<QStringList> console = listen(c);
        QVERIFY(test::waitForLoadStop(c));
        test::await(manager.injectIntoWebView(c, url));
        QVERIFY2(test::waitUntil(
                     [&] { return console->filter("[zoda] Extension").size() >= expected.size(); }),
                 qPrintable(console->join(u'\n')));
        QCOMPARE(console->filter("[zoda] Extension injected: uBlock Origin").size(),
                 expected.size());
        QVERIFY(!eval(c, "typeof chrome !== 'undefined' && !!chrome.runtime").toBool());
    }
};

ZODA_TEST_MAIN(TstExtensionPages)
#include "tst_extension_pages.moc"
