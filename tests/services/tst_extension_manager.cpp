#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "app/platform/shared_preferences.h"
#include "app/services/extension_manager.h"
#include "app/services/extension_parser_service.h"
#include "app/services/match_pattern.h"
#include "engine/channel_registry.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/await.h"
#include "tests/support/extension_packages.h"
#include "tests/support/local_http_server.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::HttpResponse;

namespace {

QByteArray json(const QJsonValue& value) {
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// A package whose content scripts record their order in window.__order.
QByteArray package(const QString& name, const QJsonArray& scripts, const QList<test::PackageEntry>& files) {
    QList<test::PackageEntry> entries{
        {"manifest.json", json(QJsonObject{{"name", name}, {"manifest_version", 3}, {"content_scripts", scripts}})}};
    entries << files;
    return test::zipArchive(entries);
}

QJsonObject script(const QJsonArray& matches, const QJsonArray& js, const QJsonArray& css = {},
                   const QJsonArray& exclude = {}) {
    return QJsonObject{{"matches", matches}, {"js", js}, {"css", css}, {"exclude_matches", exclude}};
}

}  // namespace

class TstExtensionManager : public QObject {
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

private slots:
    void initTestCase() {
        QVERIFY(server_.listen());
        const HttpResponse page = HttpResponse::text(
            "<!doctype html><html><head><title>P</title></head><body><p id=p>page</p></body></html>",
            "text/html; charset=utf-8");
        server_.route("/docs/page", page);
        server_.route("/other", page);
        factory_ = new plugins::QtWebViewFactory(this);
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, factory_);
    }

    void init() {
        QDir(ExtensionParserService::_extensionsDir()).removeRecursively();
        SharedPreferences* preferences = test::await(SharedPreferences::getInstance());
        test::await(preferences->remove(ExtensionManager::kPreferenceKey));
    }

    void matchPatterns_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("expected");
        QTest::newRow("all_urls, any page") << "<all_urls>" << "https://a.test/x" << true;
        QTest::newRow("all_urls, not a URL") << "<all_urls>" << "::not a url" << true;
        QTest::newRow("any scheme wildcard, file") << "*://*/*" << "file:///home/a.html" << true;
        QTest::newRow("https only, http page") << "https://*/*" << "http://a.test/" << false;
        QTest::newRow("https only, https page") << "https://*/*" << "https://a.test/" << true;
        QTest::newRow("http only, http page") << "http://*/*" << "http://a.test/" << true;
        QTest::newRow("star scheme, ftp") << "*://a.test/*" << "ftp://a.test/" << false;
        QTest::newRow("star scheme, http") << "*://a.test/*" << "http://a.test/x" << true;
        QTest::newRow("scheme must equal") << "https://a.test/*" << "http://a.test/" << false;
        QTest::newRow("sub-domain pattern, domain") << "*://*.a.test/*" << "https://a.test/" << true;
        QTest::newRow("sub-domain pattern, sub-domain") << "*://*.a.test/*" << "https://www.a.test/x" << true;
        QTest::newRow("sub-domain pattern, longer host") << "*://*.a.test/*" << "https://xa.test/" << false;
        QTest::newRow("exact host") << "*://a.test/*" << "https://b.test/" << false;
        QTest::newRow("host upper case in URL") << "*://a.test/*" << "https://A.TEST/" << true;
        QTest::newRow("host with port never matches") << "*://a.test:8080/*" << "http://a.test:8080/" << false;
        QTest::newRow("path below") << "*://a.test/docs/*" << "https://a.test/docs/x/y" << true;
        QTest::newRow("path itself with slash") << "*://a.test/docs/*" << "https://a.test/docs/" << true;
        QTest::newRow("path without slash") << "*://a.test/docs/*" << "https://a.test/docs" << false;
        QTest::newRow("path case") << "*://a.test/docs/*" << "https://a.test/Docs/a" << false;
        QTest::newRow("no path part") << "*://a.test" << "https://a.test/any/thing" << true;
        QTest::newRow("empty URL path is /") << "*://a.test/" << "https://a.test" << true;
        QTest::newRow("query takes no part") << "*://a.test/p" << "https://a.test/p?q=1#f" << true;
        QTest::newRow("dot is literal") << "*://a.test/a.html" << "https://a.test/aXhtml" << false;
        QTest::newRow("no scheme separator") << "a.test/*" << "https://a.test/" << false;
        QTest::newRow("URL that does not parse") << "*://a.test/*" << "http://a b/" << false;
        QTest::newRow("bad expression") << "*://a.test/(" << "https://a.test/(" << false;
    }
    void matchPatterns() {
        QFETCH(QString, pattern);
        QFETCH(QString, url);
        QFETCH(bool, expected);
        QCOMPARE(MatchPattern::matches(pattern, url), expected);
    }

    void badExpressionIsLogged() {
        test::StderrCapture capture;
        QVERIFY(!MatchPattern::matches("*://a.test/(", "https://a.test/("));
        capture.restore();
        QVERIFY(capture.contains("[MatchPattern] Error matching \"*://a.test/(\" against \"https://a.test/(\": "));
    }

    void installToggleUninstallAndRestart() {
        ExtensionManager manager(parser_);
        const auto missing = test::await(manager.installFromFile(file("bad.zip", "nope")));
        QVERIFY(!missing.success);
        QVERIFY(missing.message.startsWith("Failed to parse ZIP: "));

        const QByteArray first = package("First", {script({"<all_urls>"}, {"a.js"})}, {{"a.js", "1"}});
        const QByteArray second = package("Second", {script({"<all_urls>"}, {"b.js"})}, {{"b.js", "2"}});
        QCOMPARE(test::await(manager.installFromFile(file("first.crx", test::crx3(first)))).message,
                 QStringLiteral("First installed successfully"));
        QVERIFY(test::await(manager.installFromFile(file("second.zip", second))).success);
        const QString firstId = manager.extensions().at(0).id;
        QCOMPARE(test::await(manager.toggleExtension(firstId)).message, QStringLiteral("First disabled"));
        QCOMPARE(manager.enabledExtensions().size(), 1);
        QVERIFY(manager.hasExtensionsForUrl("https://x.test/"));

        // Reinstalling keeps the user's switch and the place in the list.
        QVERIFY(test::await(manager.installFromFile(file("first.zip", first))).success);
        QCOMPARE(manager.extensions().at(0).id, firstId);
        QVERIFY(!manager.extensions().at(0).isEnabled);

        // The stored list holds every model in order, with its flag.
        SharedPreferences* preferences = test::await(SharedPreferences::getInstance());
        const QJsonArray stored =
            QJsonDocument::fromJson(preferences->getString(ExtensionManager::kPreferenceKey)->toUtf8()).array();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(0).toObject().value("id").toString(), firstId);
        QCOMPARE(stored.at(0).toObject().value("is_enabled").toBool(), false);
        QCOMPARE(stored.at(0).toObject().keys().size(), 13);

        // A new process: folders plus stored flags, texts read again.
        test::await(preferences->reload());
        ExtensionManager restarted(parser_);
        test::await(restarted.initialize());
        QCOMPARE(restarted.extensions().size(), 2);
        QCOMPARE(restarted.enabledExtensions().size(), 1);
        QCOMPARE(restarted.enabledExtensions().at(0).jsContents.value("b.js"), QStringLiteral("2"));
        QVERIFY(!restarted.polyfill()->isEmpty());

        QCOMPARE(test::await(restarted.uninstallExtension(firstId)).message, QStringLiteral("First uninstalled"));
        QVERIFY(!QFileInfo::exists(ExtensionParserService::_extensionsDir() + "/" + firstId));
        QCOMPARE(test::await(restarted.uninstallExtension(firstId)).message, QStringLiteral("Extension not found"));
        QCOMPARE(test::await(restarted.toggleExtension("none")).message, QStringLiteral("Extension not found"));
        QCOMPARE(test::await(restarted.enableExtension("none")).success, false);
    }

    void storedListThatIsNotJsonLoadsNothing() {
        QVERIFY(test::await(parser_.parseExtensionFile(
                                file("a.zip", package("Kept", {script({"<all_urls>"}, {"a.js"})}, {{"a.js", "1"}}))))
                    .success);
        // A folder without a manifest stays on disk and out of the list.
        QDir().mkpath(ExtensionParserService::_extensionsDir() + "/broken");
        SharedPreferences* preferences = test::await(SharedPreferences::getInstance());
        test::await(preferences->setString(ExtensionManager::kPreferenceKey, "{not json"));
        test::StderrCapture capture;
        ExtensionManager manager(parser_);
        test::await(manager.initialize());
        capture.restore();
        QVERIFY(manager.extensions().isEmpty());
        QVERIFY(manager.isInitialized());
        QVERIFY(capture.contains("[ExtensionManager] Error loading extensions: "));

        test::await(preferences->setString(ExtensionManager::kPreferenceKey, "[]"));
        test::StderrCapture second;
        ExtensionManager again(parser_);
        test::await(again.initialize());
        second.restore();
        QCOMPARE(again.extensions().size(), 1);
        QVERIFY(second.contains("[ExtensionManager] Failed to reload: broken - Manifest not found"));
        QVERIFY(QFileInfo::exists(ExtensionParserService::_extensionsDir() + "/broken"));
    }

    void wrappersEscapeNamesAndPaths() {
        const QString wrapped = ExtensionManager::scriptWrapper("O'Neil\nTool", "a\n.js", "window.__x = 1;");
        QVERIFY(wrapped.contains("// zoda Extension: O'Neil Tool - a .js"));
        QVERIFY(wrapped.contains("console.log('[zoda] Extension injected: O\\'Neil\\nTool');"));
        QCOMPARE(wrapped.count(u'\n'), 9);
        QCOMPARE(ExtensionManager::styleWrapper("a\"b").split(u'\n').at(2),
                 QString(16, u' ') + "style.textContent = \"a\\\"b\";");
        QCOMPARE(ExtensionManager::builtInStub().split(u'\n').size(), 7);
    }

    // Real pages from 127.0.0.1: the polyfill, then each applying script's styles, then its
    // scripts; exclusions and disabled extensions stay out; a restart injects again.
    void injectsIntoRealPages() {
        ExtensionManager manager(parser_);
        const QByteArray painter = package(
            "Painter's \"Best\"",
            {script({"*://127.0.0.1/docs/*"}, {"first.js", "second.js"}, {"look.css"}),
             script({"<all_urls>"}, {"excluded.js"}, {}, {"*://127.0.0.1/docs/*"})},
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
        const QByteArray other = package("Other", {script({"<all_urls>"}, {"o.js"})},
                                         {{"o.js", "chrome.storage.local.get('k', function (v) {"
                                                   " window.__otherGot = v.k === undefined ? 'none' : v.k; });"}});
        const QByteArray off = package("Off", {script({"<all_urls>"}, {"off.js"})}, {{"off.js", "window.__off = 1;"}});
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
        QCOMPARE(eval(c, "getComputedStyle(document.body).color").toString(), QStringLiteral("rgb(10, 20, 30)"));
        QCOMPARE(eval(c, "document.getElementById('p').textContent").toString(), QStringLiteral("changed"));
        QCOMPARE(eval(c, "JSON.stringify(window.__order)").toString(),
                 QStringLiteral(R"x(["first:rgb(10, 20, 30)","second"])x"));
        QVERIFY(!eval(c, "window.__excluded === true").toBool());
        QVERIFY(!eval(c, "window.__off === 1").toBool());
        QVERIFY(test::waitUntil([&] { return eval(c, "window.__otherGot").isValid(); }));
        // Each extension has its own storage.
        QCOMPARE(eval(c, "window.__painterGot").toString(), QStringLiteral("painter"));
        QCOMPARE(eval(c, "window.__otherGot").toString(), QStringLiteral("none"));
        QVERIFY(eval(c, "window.__url").toString().endsWith("/extensions/" + manager.extensions().at(0).id +
                                                            "/popup.html"));

        // Outside the docs path only the catch-all script applies.
        const QString otherUrl = server_.url("/other").toString();
        c->loadUrl(QUrl(otherUrl));
        QVERIFY(test::waitForLoadStop(c));
        test::await(manager.injectIntoWebView(c, otherUrl));
        QVERIFY(eval(c, "window.__excluded === true").toBool());
        QVERIFY(eval(c, "window.__order === undefined").toBool());

        // After a restart of the manager the enabled extensions are injected again.
        test::await(test::await(SharedPreferences::getInstance())->reload());
        ExtensionManager restarted(parser_);
        test::await(restarted.initialize());
        c->loadUrl(QUrl(url));
        QVERIFY(test::waitForLoadStop(c));
        test::await(restarted.injectIntoWebView(c, url));
        QCOMPARE(eval(c, "document.getElementById('p').textContent").toString(), QStringLiteral("changed"));
        QVERIFY(!eval(c, "window.__off === 1").toBool());
    }
};

ZODA_TEST_MAIN(TstExtensionManager)
#include "tst_extension_manager.moc"
