/*
 * Drives ExtensionStoreScreen on a shown window against a local HTTP server that answers the
 * catalogue API, which the screen finds through ZODA_CATALOGUE_URL. The desktop file dialog is
 * replaced by ChosenFile, published on the channel registry, so a test sets the package path it
 * should answer before clicking Install. Each test builds its own screen with showScreen, and
 * cleanup deletes it. State does carry across tests through the server's request counts, the
 * database singleton and the extensions folder, so counts are taken as a baseline before each
 * check. The tests cover the name and description helpers, switching catalogue scripts, installing
 * and uninstalling Chrome packages, the popup search, the back button and the cache fallback.
 */
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

#include "app/config/zoda_theme.h"
#include "app/platform/alert_dialog.h"
#include "app/platform/overlay_host.h"
#include "app/platform/overlay_route.h"
#include "app/platform/shared_preferences.h"
#include "app/platform/snack_bar_controller.h"
#include "app/screens/extension_store_screen.h"
#include "app/services/database_service.h"
#include "app/services/extension_manager.h"
#include "app/services/extension_parser_service.h"
#include "engine/channel_registry.h"
#include "plugins/file_selector/file_selector_channel.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/await.h"
#include "tests/support/extension_packages.h"
#include "tests/support/local_http_server.h"
#include "tests/support/shown_navigator.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::HttpResponse;
using test::waitUntil;

namespace {

// The desktop's open dialog cannot be driven offscreen: this answers with a chosen file.
class ChosenFile : public plugins::FileSelectorChannel {
public:
    // Returned unchanged on every call until a test assigns a new path.
    std::optional<QString> answer;
    // Ignores the type groups and both strings; only answer decides the result.
    QCoro::Task<std::optional<QString>> openFile(QList<plugins::TypeGroup>, QString,
                                                 QString) override {
        co_return answer;
    }
};

// Reports while it loads that chrome.* is there for its own scripts, and once the polyfill,
// evaluated after each load, is there.
const QByteArray kPopupPage =
    "<html><head><script>console.log('popup parsed ' + typeof "
    "chrome.storage.local.get);</script></head>"
    "<body><script>(function check() {"
    " if (window.__zodaChromePolyfill) console.log('popup ran ' + typeof chrome.storage.local.get);"
    " else setTimeout(check, 20); })();</script></body></html>";

// Empty when there is no overlay host or no snack bar, so a comparison with an expected message
// fails rather than crashes.
QString snackText(QWidget* screen) {
    OverlayHost* host = OverlayHost::of(screen);
    SnackBarController* bar = host ? host->currentSnackBar() : nullptr;
    return bar ? bar->snackBar().text : QString();
}

// Waits until the message shown is text (an earlier one may still be closing).
bool waitForSnack(QWidget* screen, const QString& text, int timeoutMs = 20000) {
    // Polls rather than reads once, because a message that is still closing would otherwise be
    // read in place of the new one.
    return waitUntil([&] { return snackText(screen) == text; }, timeoutMs);
}

// Tests call this after each awaited message, because the same text recurs (activated, then
// activated again) and a stale bar would satisfy the next wait at once.
void clearSnacks(QWidget* screen) {
    if (OverlayHost* host = OverlayHost::of(screen)) host->clearSnackBars();
}

// Accepts a null widget, so a missing card gives a null button.
QPushButton* button(QWidget* in, const QString& name) {
    return in ? in->findChild<QPushButton*>(name) : nullptr;
}

}  // namespace

class TstExtensionStoreScreen : public QObject {
    Q_OBJECT

    test::LocalHttpServer server_;
    // Owned by the test object through setParent in initTestCase.
    ChosenFile* chooser_ = nullptr;
    // Holds the .txt, .crx and .zip files the tests write; it lasts for the whole run.
    QTemporaryDir packages_;
    // Replaced by every showScreen call; deleting it also deletes the screen, which is its child.
    std::unique_ptr<QWidget> window_;

    // The window is marked as an overlay host so the screen's snack bars and dialogs have
    // somewhere to appear.
    ExtensionStoreScreen* showScreen() {
        window_ = std::make_unique<QWidget>();
        OverlayHost::markAsOverlayHost(window_.get());
        window_->resize(700, 600);
        auto* screen = new ExtensionStoreScreen(window_.get());
        screen->resize(700, 600);
        window_->show();
        // The wait's result is not checked, so each test asserts on the lists itself after a slow
        // or failed load.
        waitUntil([&] { return screen->loadsFinished() >= 1; }, 20000);
        return screen;
    }

    // Puts manifest.json first in the archive, ahead of any extra files, and returns the written
    // path for chooser_->answer.
    QString package(const QString& fileName, const QByteArray& manifest,
                    QList<test::PackageEntry> files = {}) {
        files.prepend({"manifest.json", manifest});
        return test::writeFile(packages_.filePath(fileName), test::zipArchive(files));
    }

private slots:
    void initTestCase() {
        ZODATheme::applyTo(qApp);
        QVERIFY(server_.listen());
        // Screens built later read this; the cache test changes it around a single construction to
        // prove it.
        qputenv("ZODA_CATALOGUE_URL", server_.origin().toUtf8());
        // Three entries: ids 1 and 2 differ only in the case of their category, and 3 is the only
        // one in privacy.
        server_.route("/api/get_extensions.php",
                      HttpResponse::text(R"json({"success": true, "extensions": [
                          {"id": 1, "name": "Focus", "category": "productivity", "description": "Stay on task"},
                          {"id": 2, "name": "Shade", "category": "Productivity"},
                          {"id": 3, "name": "Guard", "category": "privacy"}]})json",
                                         "application/json"));
        // Only id 1 has a script route, so switching on id 3 has to fail.
        server_.route("/api/get_script.php?id=1",
                      HttpResponse::text(R"json({"success": true, "extension":
                          {"id": 1, "name": "Focus", "category": "productivity", "js_code": "focus()"}})json",
                                         "application/json"));
        // Published before any screen exists, so the Install button always meets this chooser.
        chooser_ = new ChosenFile;
        chooser_->setParent(this);
        engine::ChannelRegistry::instance().publish(plugins::kFileSelectorChannel, chooser_);
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel,
                                                    new plugins::QtWebViewFactory(this));
    }

    void cleanup() { window_.reset(); }

    // Each row pairs a manifest-style name with what the store shows: a plain name is unchanged,
    // placeholder keys become readable words, and text after a lone key is dropped.
    void displayTexts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Tool"
                               << "Tool";
        QTest::newRow("appName") << "__MSG_appName__"
                                 << "Name";
        QTest::newRow("my_tool") << "__MSG_my_tool__"
                                 << "My tool";
        QTest::newRow("extName") << "__MSG_extName__"
                                 << "Name";
        QTest::newRow("key alone") << "__MSG_app__ x"
                                   << "App";
        QTest::newRow("nothing left") << "__MSG_ext_app___ tool"
                                      << "Extension tool";
    }
    void displayTexts() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(ExtensionStoreScreen::_getDisplayName(name), shown);
    }

    // A missing and an empty description read the same; a placeholder is removed along with the
    // surrounding spaces.
    void displayDescriptions() {
        QCOMPARE(ExtensionStoreScreen::_getDisplayDescription(std::nullopt),
                 QStringLiteral("No description"));
        QCOMPARE(ExtensionStoreScreen::_getDisplayDescription(QString()),
                 QStringLiteral("No description"));
        QCOMPARE(ExtensionStoreScreen::_getDisplayDescription(QStringLiteral(" __MSG_d__ tool")),
                 QStringLiteral("tool"));
        QCOMPARE(ExtensionStoreScreen::_getDisplayDescription(QStringLiteral("Tool")),
                 QStringLiteral("Tool"));
    }

    // Chips filter by exact category; the first switch-on fetches once, later switches only
    // flip the cached row.
    void catalogueTabSwitchesScripts() {
        ExtensionStoreScreen* screen = showScreen();
        QCOMPARE(screen->catalogue().size(), 3);
        QVERIFY(screen->findInTab(0, "script-2"));
        // Chip 1 is the productivity chip; with it selected, Shade's capitalised category no
        // longer matches.
        screen->categoryChips().at(1)->click();
        QCOMPARE(screen->selectedCategory(), QStringLiteral("productivity"));
        QVERIFY(screen->findInTab(0, "script-1"));
        // "Productivity" with a capital is listed under "All" only.
        QVERIFY(!screen->findInTab(0, "script-2"));
        // Clicking the selected chip again leaves it selected rather than clearing the filter.
        screen->categoryChips().at(1)->click();
        QVERIFY(screen->categoryChips().at(1)->isChecked());

        // Taken as a baseline because other tests reuse the same server.
        const int fetches = server_.requestCount("/api/get_script.php");
        auto flip = [&](bool on, const QString& message) {
            auto* toggle = screen->findInTab(0, "script-1")->findChild<QCheckBox*>("switch");
            toggle->setChecked(on);
            const bool shown = waitForSnack(screen, message);
            clearSnacks(screen);
            return shown;
        };
        QVERIFY(flip(true, QStringLiteral("🦖 Focus activated!")));
        QCOMPARE(server_.requestCount("/api/get_script.php"), fetches + 1);
        // With nobody signed in, the script is filed under the "anonymous" uid, carrying the code
        // the server sent.
        QCOMPARE(
            test::await(DatabaseService::instance().getEnabledExtensions("anonymous")).at(0).jsCode,
            QStringLiteral("focus()"));
        // Tab 2 lists only the scripts that are switched on.
        QVERIFY(screen->findInTab(2, "script-1"));
        QVERIFY(flip(false, QStringLiteral("Focus disabled")));
        QVERIFY(!screen->findInTab(2, "script-1"));
        QVERIFY(flip(true, QStringLiteral("🦖 Focus activated!")));
        // Still one fetch: turning it on again reuses the stored row.
        QCOMPARE(server_.requestCount("/api/get_script.php"), fetches + 1);

        // A script the catalogue cannot deliver stays off with the error.
        screen->categoryChips().at(2)->click();
        // The server has no route for id 3, so the fetch fails and the message names the
        // exception.
        screen->findInTab(0, "script-3")->findChild<QCheckBox*>("switch")->setChecked(true);
        QVERIFY2(waitForSnack(screen, QStringLiteral("Failed: ApiException: Extension not found")),
                 qPrintable(snackText(screen)));
        clearSnacks(screen);
        QVERIFY(!screen->findInTab(0, "script-3")->findChild<QCheckBox*>("switch")->isChecked());
    }

    // Install from disk (capitals accepted, other types refused), the popup, uninstall.
    void chromeTabInstallsOpensAndUninstalls() {
        // Cleared so that no package from an earlier run is listed.
        QDir(ExtensionParserService::_extensionsDir()).removeRecursively();
        ExtensionStoreScreen* screen = showScreen();
        // The Chrome tab shows a count in brackets only when at least one package is installed.
        QCOMPARE(screen->tabBar()->tabText(1),
                 QStringLiteral("Chrome") +
                     (screen->chromeExtensions().isEmpty()
                          ? QString()
                          : QStringLiteral(" (%1)").arg(screen->chromeExtensions().size())));
        const int before = screen->chromeExtensions().size();

        // A file that is neither .crx nor .zip is refused before anything is read.
        chooser_->answer = test::writeFile(packages_.filePath("notes.txt"), "x");
        screen->installButton()->click();
        QVERIFY2(
            waitForSnack(screen, QStringLiteral("Please select a .crx or .zip extension file")),
            qPrintable(snackText(screen)));
        clearSnacks(screen);

        // The popup path starts with "/", and the content script matches every URL.
        const QByteArray manifest = R"({"name": "Popper", "manifest_version": 3, "version": "1.2",
            "action": {"default_popup": "/popup.html"},
            "content_scripts": [{"matches": ["<all_urls>"], "js": ["c.js"]}]})";
        // The upper-case name checks that the extension test ignores case; crx3 wraps the zip in a
        // CRX header.
        const QString crx = test::writeFile(
            packages_.filePath("POPPER.CRX"),
            test::crx3(test::zipArchive(
                {{"manifest.json", manifest}, {"c.js", "1"}, {"popup.html", kPopupPage}})));
        chooser_->answer = crx;
        screen->installButton()->click();
        QVERIFY2(waitForSnack(screen, QStringLiteral("✅ Popper installed successfully")),
                 qPrintable(snackText(screen)));
        clearSnacks(screen);
        // A successful install switches to the Chrome tab.
        QCOMPARE(screen->tabBar()->currentIndex(), 1);
        QCOMPARE(screen->chromeExtensions().size(), before + 1);
        QCOMPARE(screen->tabBar()->tabText(1), QStringLiteral("Chrome (%1)").arg(before + 1));
        // The id comes from the name alone, so the test can work out the card's object name.
        const QString id = ChromeExtensionModel::generateExtensionId("Popper");
        QWidget* card = screen->findInTab(1, "chrome-" + id);
        QVERIFY(card);

        // A popup path with a leading "/" opens the same file; its console reaches the log.
        test::StderrCapture capture;
        QSignalSpy opened(screen, &ExtensionStoreScreen::popupOpened);
        button(card, "open")->click();
        // The signal may already have fired during the click, so a spy that has it skips the wait.
        QVERIFY(opened.count() == 1 || opened.wait(5000));
        // The leading "/" is dropped, so the popup opened is popup.html inside the package's
        // folder.
        QCOMPARE(opened.at(0).at(0).toString(),
                 QFileInfo(ExtensionParserService::_extensionsDir() + "/" + id + "/popup.html")
                     .canonicalFilePath());
        // "ran" appears once the polyfill is evaluated; "parsed" shows chrome.storage was already
        // there for the page's own head script.
        QVERIFY(waitUntil([&] { return capture.contains("[Extension Popup] popup ran function"); },
                          20000));
        QVERIFY(capture.contains("[Extension Popup] popup parsed function"));
        capture.restore();
        // Closes the popup route; the next step waits until no route is left.
        OverlayHost::of(screen)->topRoute()->pop();
        QVERIFY(waitUntil([&] { return !OverlayHost::of(screen)->topRoute(); }));

        // Uninstall asks first; Cancel keeps it.
        auto answer = [&](const QString& label) {
            // The confirmation dialog appears as the top overlay route.
            QVERIFY(waitUntil([&] { return OverlayHost::of(screen)->topRoute() != nullptr; }));
            auto* dialog =
                qobject_cast<AlertDialog*>(OverlayHost::of(screen)->topRoute()->content());
            QVERIFY(dialog);
            QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Uninstall Popper?"));
            // Clicks every action whose text matches the label.
            for (QPushButton* action : dialog->actions())
                if (action->text() == label) action->click();
        };
        button(screen->findInTab(1, "chrome-" + id), "uninstall")->click();
        answer("Cancel");
        QVERIFY(waitUntil([&] { return !OverlayHost::of(screen)->topRoute(); }));
        // Cancel leaves the count unchanged.
        QCOMPARE(screen->chromeExtensions().size(), before + 1);
        button(screen->findInTab(1, "chrome-" + id), "uninstall")->click();
        answer("Uninstall");
        QVERIFY2(waitForSnack(screen, QStringLiteral("Popper uninstalled")),
                 qPrintable(snackText(screen)));
        clearSnacks(screen);
        QCOMPARE(screen->chromeExtensions().size(), before);
    }

    // A popup file that is missing is found by the "popup.html" search; without any, the
    // message names the file.
    void popupSearch() {
        ExtensionStoreScreen* screen = showScreen();
        // The manifest names gone.html, which the archive lacks; the only HTML file is
        // ui/my-popup.html.
        chooser_->answer = package("found.zip", R"({"name": "Finder", "manifest_version": 3,
                                                    "action": {"default_popup": "gone.html"}})",
                                   {{"ui/my-popup.html", "<p>found</p>"}});
        screen->installButton()->click();
        QVERIFY(waitForSnack(screen, QStringLiteral("✅ Finder installed successfully")));
        clearSnacks(screen);
        const QString id = ChromeExtensionModel::generateExtensionId("Finder");
        QSignalSpy opened(screen, &ExtensionStoreScreen::popupOpened);
        button(screen->findInTab(1, "chrome-" + id), "open")->click();
        QVERIFY(opened.count() == 1 || opened.wait(5000));
        // The search finds the nested file whose name ends in popup.html.
        QVERIFY(opened.at(0).at(0).toString().endsWith("/ui/my-popup.html"));
        OverlayHost::of(screen)->topRoute()->pop();
        QVERIFY(waitUntil([&] { return !OverlayHost::of(screen)->topRoute(); }));

        // This archive holds no HTML at all, so the search finds nothing.
        chooser_->answer = package("none.zip", R"({"name": "Nothing", "manifest_version": 3,
                                                   "action": {"default_popup": "gone.html"}})",
                                   {{"x.txt", "x"}});
        screen->installButton()->click();
        QVERIFY(waitForSnack(screen, QStringLiteral("✅ Nothing installed successfully")));
        clearSnacks(screen);
        const QString other = ChromeExtensionModel::generateExtensionId("Nothing");
        button(screen->findInTab(1, "chrome-" + other), "open")->click();
        // The message gives the full path the manifest named, inside the package's folder.
        QVERIFY2(waitForSnack(screen, QStringLiteral("Popup file not found: ") +
                                          ExtensionParserService::_extensionsDir() + "/" + other +
                                          "/gone.html"),
                 qPrintable(snackText(screen)));
        clearSnacks(screen);
    }

    // Pushed over another page, the store has a way back to it; shown alone, it has none.
    void backLeavesTheStore() {
        // Pushes the store above a base page, so the navigator has somewhere to go back to.
        test::ShownNavigator shown;
        QPointer<ExtensionStoreScreen> screen =
            shown.push<ExtensionStoreScreen>(QStringLiteral("/extensions"));
        QVERIFY(screen);
        QVERIFY(waitUntil([&] { return screen->loadsFinished() >= 1; }, 20000));
        QVERIFY(screen->backButton()->isVisible());
        QTest::mouseClick(screen->backButton(), Qt::LeftButton);
        // Back pops the store, leaving the base page on top.
        QVERIFY(waitUntil([&] { return shown.navigator->pages().last() == shown.base.data(); }));
        QVERIFY(!shown.navigator->routeNames().contains(QStringLiteral("/extensions")));

        // A screen built directly, with no navigator below it, hides the back button.
        QVERIFY(!showScreen()->backButton()->isVisible());
    }

    // With the catalogue unreachable the cached scripts stand in for it.
    void unreachableCatalogueFallsBackToTheCache() {
        // Nothing answers at this address, so the catalogue request fails.
        qputenv("ZODA_CATALOGUE_URL", "http://127.0.0.1:9");
        ExtensionStoreScreen* screen = showScreen();
        // Restored as soon as the screen has loaded, so that later tests reach the server again.
        qputenv("ZODA_CATALOGUE_URL", server_.origin().toUtf8());
        QVERIFY(!screen->isLoading());
        // The cache is only non-empty because an earlier test left rows in the database.
        QVERIFY(!screen->cached().isEmpty());
        QCOMPARE(screen->catalogue().size(), screen->cached().size());
    }
};

ZODA_TEST_MAIN(TstExtensionStoreScreen)
#include "tst_extension_store_screen.moc"
