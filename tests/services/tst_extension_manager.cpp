/*
 * Tests for ExtensionManager and MatchPattern. The tests cover the URL pattern table, installing,
 * toggling and uninstalling with the list kept in SharedPreferences under kPreferenceKey,
 * reloading by a second manager, recovery from a stored list that is not JSON, escaping in the
 * injected wrappers, and the pieces injectionFor returns. init clears the extensions folder and
 * the stored key before every slot, so each test starts empty. Packages are written into packages_
 * through file(), and every manager is built on the shared parser_.
 */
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
#include "tests/support/await.h"
#include "tests/support/extension_packages.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"

using namespace zoda;

using test::contentScript;
using test::scriptPackage;

// The temporary directory lives as long as this object, so package paths written by one slot stay
// valid for the whole run.
class TstExtensionManager : public QObject {
    Q_OBJECT

    QTemporaryDir packages_;
    // Shared by every ExtensionManager built here, and also used on its own to unpack a package
    // straight into the extensions folder without a manager knowing.
    ExtensionParserService parser_;

    // Writes bytes under packages_ and returns what test::writeFile gives back, which the tests
    // pass on as the file to install.
    QString file(const QString& name, const QByteArray& bytes) {
        return test::writeFile(packages_.filePath(name), bytes);
    }

private slots:
    // QtTest calls this before each slot; removing both the folder and the stored key is needed,
    // since a restart reads both and leftovers would change every count.
    void init() {
        QDir(ExtensionParserService::_extensionsDir()).removeRecursively();
        SharedPreferences* preferences = test::await(SharedPreferences::getInstance());
        test::await(preferences->remove(ExtensionManager::kPreferenceKey));
    }

    void matchPatterns_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("expected");
        // <all_urls> matches before any parsing, which is why the row with a string that is not a
        // URL still expects true.
        QTest::newRow("all_urls, any page") << "<all_urls>"
                                            << "https://a.test/x" << true;
        QTest::newRow("all_urls, not a URL") << "<all_urls>"
                                             << "::not a url" << true;
        QTest::newRow("any scheme wildcard, file") << "*://*/*"
                                                   << "file:///home/a.html" << true;
        QTest::newRow("https only, http page") << "https://*/*"
                                               << "http://a.test/" << false;
        QTest::newRow("https only, https page") << "https://*/*"
                                                << "https://a.test/" << true;
        QTest::newRow("http only, http page") << "http://*/*"
                                              << "http://a.test/" << true;
        QTest::newRow("star scheme, ftp") << "*://a.test/*"
                                          << "ftp://a.test/" << false;
        QTest::newRow("star scheme, http") << "*://a.test/*"
                                           << "http://a.test/x" << true;
        QTest::newRow("scheme must equal") << "https://a.test/*"
                                           << "http://a.test/" << false;
        QTest::newRow("sub-domain pattern, domain") << "*://*.a.test/*"
                                                    << "https://a.test/" << true;
        QTest::newRow("sub-domain pattern, sub-domain") << "*://*.a.test/*"
                                                        << "https://www.a.test/x" << true;
        QTest::newRow("sub-domain pattern, longer host") << "*://*.a.test/*"
                                                         << "https://xa.test/" << false;
        QTest::newRow("exact host") << "*://a.test/*"
                                    << "https://b.test/" << false;
        QTest::newRow("host upper case in URL") << "*://a.test/*"
                                                << "https://A.TEST/" << true;
        // A pattern that names a port fails even against the same host and port.
        QTest::newRow("host with port never matches") << "*://a.test:8080/*"
                                                      << "http://a.test:8080/" << false;
        QTest::newRow("path below") << "*://a.test/docs/*"
                                    << "https://a.test/docs/x/y" << true;
        QTest::newRow("path itself with slash") << "*://a.test/docs/*"
                                                << "https://a.test/docs/" << true;
        QTest::newRow("path without slash") << "*://a.test/docs/*"
                                            << "https://a.test/docs" << false;
        QTest::newRow("path case") << "*://a.test/docs/*"
                                   << "https://a.test/Docs/a" << false;
        QTest::newRow("no path part") << "*://a.test"
                                      << "https://a.test/any/thing" << true;
        // A URL with no path is compared as "/", and a pattern with no path part accepts any path.
        QTest::newRow("empty URL path is /") << "*://a.test/"
                                             << "https://a.test" << true;
        QTest::newRow("query takes no part") << "*://a.test/p"
                                             << "https://a.test/p?q=1#f" << true;
        // The dot stands for itself, so "aXhtml" does not pass for "a.html".
        QTest::newRow("dot is literal") << "*://a.test/a.html"
                                        << "https://a.test/aXhtml" << false;
        QTest::newRow("no scheme separator") << "a.test/*"
                                             << "https://a.test/" << false;
        QTest::newRow("URL that does not parse") << "*://a.test/*"
                                                 << "http://a b/" << false;
        // An unbalanced parenthesis yields false rather than an error; badExpressionIsLogged
        // checks the message it leaves.
        QTest::newRow("bad expression") << "*://a.test/("
                                        << "https://a.test/(" << false;
    }
    // Runs once per row of matchPatterns_data.
    void matchPatterns() {
        QFETCH(QString, pattern);
        QFETCH(QString, url);
        QFETCH(bool, expected);
        QCOMPARE(MatchPattern::matches(pattern, url), expected);
    }

    // The capture is restored before checking, and the logged line quotes both the pattern and the
    // URL, followed by the error text.
    void badExpressionIsLogged() {
        test::StderrCapture capture;
        QVERIFY(!MatchPattern::matches("*://a.test/(", "https://a.test/("));
        capture.restore();
        QVERIFY(capture.contains(
            "[MatchPattern] Error matching \"*://a.test/(\" against \"https://a.test/(\": "));
    }

    // First is installed wrapped in CRX3 and Second as a plain ZIP; extensions() keeps install
    // order, so index 0 is First. With First off, Second still matches every page, so
    // hasExtensionsForUrl stays true.
    void installToggleUninstallAndRestart() {
        ExtensionManager manager(parser_);
        const auto missing = test::await(manager.installFromFile(file("bad.zip", "nope")));
        QVERIFY(!missing.success);
        QVERIFY(missing.message.startsWith("Failed to parse ZIP: "));

        const QByteArray first =
            scriptPackage("First", {contentScript({"<all_urls>"}, {"a.js"})}, {{"a.js", "1"}});
        const QByteArray second =
            scriptPackage("Second", {contentScript({"<all_urls>"}, {"b.js"})}, {{"b.js", "2"}});
        QCOMPARE(test::await(manager.installFromFile(file("first.crx", test::crx3(first)))).message,
                 QStringLiteral("First installed successfully"));
        QVERIFY(test::await(manager.installFromFile(file("second.zip", second))).success);
        const QString firstId = manager.extensions().at(0).id;
        QCOMPARE(test::await(manager.toggleExtension(firstId)).message,
                 QStringLiteral("First disabled"));
        QCOMPARE(manager.enabledExtensions().size(), 1);
        QVERIFY(manager.hasExtensionsForUrl("https://x.test/"));

        // Reinstalling keeps the user's switch and the place in the list.
        QVERIFY(test::await(manager.installFromFile(file("first.zip", first))).success);
        // Reinstalling First from a plain ZIP rather than the CRX3 gives the same id, and the
        // entry keeps index 0 and its disabled flag.
        QCOMPARE(manager.extensions().at(0).id, firstId);
        QVERIFY(!manager.extensions().at(0).isEnabled);

        // The stored list holds every model in order, with its flag.
        SharedPreferences* preferences = test::await(SharedPreferences::getInstance());
        const QJsonArray stored =
            QJsonDocument::fromJson(
                preferences->getString(ExtensionManager::kPreferenceKey)->toUtf8())
                .array();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(0).toObject().value("id").toString(), firstId);
        QCOMPARE(stored.at(0).toObject().value("is_enabled").toBool(), false);
        // Each stored object carries exactly 13 keys; adding or dropping a saved field breaks this
        // count.
        QCOMPARE(stored.at(0).toObject().keys().size(), 13);

        // A new process: folders plus stored flags, texts read again.
        test::await(preferences->reload());
        ExtensionManager restarted(parser_);
        test::await(restarted.initialize());
        QCOMPARE(restarted.extensions().size(), 2);
        QCOMPARE(restarted.enabledExtensions().size(), 1);
        // The only enabled extension is Second, and its b.js text "2" was read from its folder
        // again rather than from the stored list.
        QCOMPARE(restarted.enabledExtensions().at(0).jsContents.value("b.js"), QStringLiteral("2"));
        QVERIFY(!restarted.polyfill()->isEmpty());

        QCOMPARE(test::await(restarted.uninstallExtension(firstId)).message,
                 QStringLiteral("First uninstalled"));
        // Uninstalling removes the folder named by the id under the extensions directory.
        QVERIFY(!QFileInfo::exists(ExtensionParserService::_extensionsDir() + "/" + firstId));
        // A repeated uninstall, and a toggle or enable of an unknown id, all fail with "Extension
        // not found".
        QCOMPARE(test::await(restarted.uninstallExtension(firstId)).message,
                 QStringLiteral("Extension not found"));
        QCOMPARE(test::await(restarted.toggleExtension("none")).message,
                 QStringLiteral("Extension not found"));
        QCOMPARE(test::await(restarted.enableExtension("none")).success, false);
    }

    // The package is unpacked by the parser alone, so only its folder exists. With "{not json"
    // stored, initialize logs an error and loads nothing, yet still reports itself initialized.
    // With "[]" stored, the folder scan finds Kept, so the count is 1, and it logs the folder
    // without a manifest while leaving it on disk.
    void storedListThatIsNotJsonLoadsNothing() {
        QVERIFY(test::await(
                    parser_.parseExtensionFile(file(
                        "a.zip", scriptPackage("Kept", {contentScript({"<all_urls>"}, {"a.js"})},
                                               {{"a.js", "1"}}))))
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
        QVERIFY(
            second.contains("[ExtensionManager] Failed to reload: broken - Manifest not found"));
        QVERIFY(QFileInfo::exists(ExtensionParserService::_extensionsDir() + "/broken"));
    }

    // In the header comment the newlines in the name and path become spaces. Inside the quoted
    // JavaScript strings, quotes and newlines are escaped instead.
    void wrappersEscapeNamesAndPaths() {
        const QString wrapped =
            ExtensionManager::scriptWrapper("O'Neil\nTool", "a\n.js", "window.__x = 1;");
        QVERIFY(wrapped.contains("// zoda Extension: O'Neil Tool - a .js"));
        QVERIFY(wrapped.contains("console.log('[zoda] Extension injected: O\\'Neil\\nTool');"));
        // The file stays at the top level: nothing opens before it that would scope its names.
        QCOMPARE(wrapped.split(u'\n').at(1).trimmed(), QStringLiteral("window.__x = 1;"));
        // Exactly three line breaks, so the file's text gets no extra lines of its own around it.
        QCOMPARE(wrapped.count(u'\n'), 3);
        QVERIFY(ExtensionManager::errorGuard("O'Neil\nTool")
                    .contains("console.error('[zoda] Extension error (O\\'Neil\\nTool):'"));
        // The style text is escaped as a double-quoted string, and it sits on the third line
        // behind 16 spaces.
        QCOMPARE(ExtensionManager::styleWrapper("a\"b").split(u'\n').at(2),
                 QString(16, u' ') + "style.textContent = \"a\\\"b\";");
        // The built-in stub is seven lines.
        QCOMPARE(ExtensionManager::builtInStub().split(u'\n').size(), 7);
    }

    // What one extension sends into its world: the polyfill, its selection and the error guard
    // with the styles up to the first script, then each script file alone, in manifest order.
    void injectionOrder_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("expected");
        // a.css joins the setup because it comes before the first script. missing.js and
        // missing.css have no contents and are left out. c.js only matches b.test. d.js comes from
        // the catch-all.
        QTest::newRow("every content script applies")
            << "https://a.test/docs/x"
            << QStringList{"setup+a.css", "a1.js", "a2.js", "b.css", "d.js"};
        QTest::newRow("only the catch-all applies")
            << "https://a.test/other" << QStringList{"setup", "d.js"};
        // With nothing matching, not even the setup piece is returned.
        QTest::newRow("nothing applies") << "about:blank" << QStringList{};
    }
    void injectionOrder() {
        QFETCH(QString, url);
        QFETCH(QStringList, expected);
        const QJsonArray scripts{
            contentScript({"*://a.test/docs/*"}, {"a1.js", "missing.js", "a2.js"}, {"a.css"}),
            contentScript({"*://a.test/docs/*"}, {}, {"b.css", "missing.css"}),
            contentScript({"*://b.test/*"}, {"c.js"}), contentScript({"*://a.test/*"}, {"d.js"})};
        // The model is built from a manifest in memory; nothing is installed, so its contents are
        // filled in by hand below.
        ChromeExtensionModel model = ChromeExtensionModel::fromManifest(
            QJsonObject{{"name", "Order"}, {"manifest_version", 3}, {"content_scripts", scripts}},
            "/x/order", "order");
        for (const char* js : {"a1.js", "a2.js", "c.js", "d.js"})
            model.jsContents.insert(js, QStringLiteral("// ") + js);
        for (const char* css : {"a.css", "b.css"})
            model.cssContents.insert(css, QStringLiteral("/* ") + css + " */");
        ExtensionManager manager(parser_);
        // initialize loads the polyfill, which the expected setup piece starts with.
        test::await(manager.initialize());
        // The setup is the polyfill, the extension's selection script and the error guard, joined
        // by newlines.
        const QString setup = *manager.polyfill() + u'\n' +
                              ExtensionManager::selectExtensionScript(model) + u'\n' +
                              ExtensionManager::errorGuard("Order");
        QStringList wanted;
        for (const QString& piece : expected) {
            if (piece == "setup")
                wanted << setup;
            else if (piece == "setup+a.css")
                wanted << setup + u'\n' + ExtensionManager::styleWrapper("/* a.css */");
            else if (piece.endsWith(".css"))
                wanted << ExtensionManager::styleWrapper("/* " + piece + " */");
            else
                wanted << ExtensionManager::scriptWrapper("Order", piece, "// " + piece);
        }
        QCOMPARE(manager.injectionFor(model, url), wanted);
    }
};

// Supplies main() for this test object.
ZODA_TEST_MAIN(TstExtensionManager)
#include "tst_extension_manager.moc"
