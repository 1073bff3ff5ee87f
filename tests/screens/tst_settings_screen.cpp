/*
 * Qt Test cases that drive the settings screen in a shown window and check what it shows and
 * stores: default values and row texts, the privacy switches and theme choice written to the
 * preferences file and read back by a new screen, the DNT header reaching a local HTTP server, row
 * navigation, the about sheet, and a language change in the full application frame. Each test
 * builds a ShownSettings, which pushes "/settings" and waits for the stored values to load. Sheets
 * are reached through the top overlay route by object name. init clears the preferences and builds
 * a fresh ScopedBrowser before each test, and cleanup flushes deferred deletes before dropping it.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "app/l10n/app_localizations.h"
#include "app/l10n/localizations_scope.h"
#include "app/platform/app_scope.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/platform/overlay_route.h"
#include "app/platform/overlays.h"
#include "app/platform/shared_preferences.h"
#include "app/platform/snack_bar_controller.h"
#include "app/providers/locale_provider.h"
#include "app/route_table.h"
#include "app/screens/downloads_screen.h"
#include "app/screens/language_selection_screen.h"
#include "app/screens/settings_screen.h"
#include "app/services/do_not_track_service.h"
#include "app/widgets/toggle_switch.h"
#include "app/zoda_browser_app.h"
#include "engine/channel_registry.h"
#include "plugins/webview/qt_webview_factory.h"
#include "settings/build_settings.h"
#include "tests/support/await.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_page.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::HttpResponse;
using test::waitUntil;

namespace {

// Blocks on the asynchronous getInstance at every call, so callers can clear, reload and read the
// stored values in plain sequential code.
SharedPreferences* prefs() {
    return test::await(SharedPreferences::getInstance());
}

// The screen over a page of a shown window, on the application's routes.
struct ShownSettings : test::ShownPage {
    // Held as a QPointer so a screen deleted by navigation reads as null rather than dangling;
    // tilesOpenTheirScreens compares it with the navigator's current widget after a pop.
    QPointer<SettingsScreen> screen;

    // The screen is opened in the constructor, so every test starts with a loaded settings screen
    // already on top of the application's route table.
    ShownSettings() : ShownPage(QSize(800, 700), buildRouteTable()) { screen = open(); }
    // Delivers pending DeferredDelete events so objects queued with deleteLater during the test
    // are destroyed here, while the page still exists, instead of during a later test.
    ~ShownSettings() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A new settings screen on top, its stored values read.
    SettingsScreen* open() {
        // qobject_cast yields null if the "/settings" route builds anything other than a
        // SettingsScreen.
        auto* page =
            qobject_cast<SettingsScreen*>(navigator->pushNamed(QStringLiteral("/settings")));
        // Waits up to 5 s only when the values are not yet loaded; the wait's result is dropped,
        // so callers check isLoaded themselves.
        if (page && !page->isLoaded()) QSignalSpy(page, &SettingsScreen::settingsLoaded).wait(5000);
        return page;
    }
    // Null when no overlay is open, which the tests use as the sign that a sheet has closed.
    OverlayRoute* top() const { return topRoute(); }
    template <typename T>
    T* inSheet(const QString& name) const {
        // Only the top overlay is searched, recursively by object name; with no overlay or no
        // match the result is null, so it can be polled inside waitUntil.
        OverlayRoute* route = top();
        return route ? route->content()->findChild<T*>(name) : nullptr;
    }
};

}  // namespace

class TstSettingsScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Parented to the test object, so the factory lives for the whole run and is shared by
        // every test, including the web views made in doNotTrackReachesTheServer.
        factory_ = new plugins::QtWebViewFactory(this);
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, factory_);
    }
    void init() {
        // Starting each test with empty preferences is what makes every default checked below
        // hold.
        QVERIFY(test::await(prefs()->clear()));
        scope_ = std::make_unique<test::ScopedBrowser>();
        // Registered after the new scope is built, so each test gets a LocaleProvider created by
        // this factory.
        AppScope::registerFactory<LocaleProvider>([] { return new LocaleProvider(); });
    }
    void cleanup() {
        // Deferred deletions run before the scope is reset, so widgets queued for deletion are
        // destroyed while the scope is still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scope_.reset();
    }

    // With nothing stored every switch is on and the theme is dark; the rows say so.
    void defaultsAndRows() {
        ShownSettings s;
        QVERIFY(s.screen->isLoaded());
        QVERIFY(s.screen->blockPopups());
        QVERIFY(s.screen->doNotTrack());
        QVERIFY(s.screen->saveFormData());
        QCOMPARE(s.screen->theme(), QStringLiteral("dark"));
        QCOMPARE(s.screen->titleLabel()->text(), QStringLiteral("Settings"));
        // The privacy and appearance subtitles follow from the defaults checked above: Do Not
        // Track on and the dark theme.
        const QList<std::pair<const char*, QString>> rows = {
            {"bookmarks", QStringLiteral("View and manage saved pages")},
            {"downloads", QStringLiteral("Manage downloaded files")},
            {"language", QStringLiteral("English")},
            {"privacy", QStringLiteral("Do Not Track enabled")},
            {"appearance", QStringLiteral("Theme: Dark Mode")},
            {"feedback", QStringLiteral("Help us improve ZODA Browser")},
            {"about", QStringLiteral("Version 1.0.0 (Early Access)")},
        };
        for (const auto& [name, subtitle] : rows) {
            // The tile name is passed as the failure message, so a missing row is reported by
            // name.
            QVERIFY2(s.screen->tile(QString::fromLatin1(name)), name);
            QCOMPARE(s.screen->tileSubtitle(QString::fromLatin1(name)), subtitle);
        }
        QCOMPARE(s.screen->tileTitle(QStringLiteral("about")),
                 QStringLiteral("About ZODA Browser"));
        QStringList headings;
        for (QLabel* label : s.screen->findChildren<QLabel*>(QStringLiteral("heading")))
            headings << label->text();
        // The headings are compared in the order findChildren returns them, so the order of the
        // three groups is checked as well.
        QCOMPARE(headings, (QStringList{"GENERAL", "BROWSER", "SUPPORT"}));
    }

    // Each switch of the privacy sheet changes its row at once, reaches the preferences file
    // and shows again on the next visit.
    void switchRoundTrips_data() {
        // Object name of the switch inside the privacy sheet, then the preferences key that switch
        // writes.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("block pop-ups") << "blockPopupsSwitch"
                                       << "block_popups";
        QTest::newRow("do not track") << "doNotTrackSwitch"
                                      << "do_not_track";
        QTest::newRow("save form data") << "saveFormDataSwitch"
                                        << "save_form_data";
    }
    void switchRoundTrips() {
        QFETCH(QString, name);
        QFETCH(QString, key);
        ShownSettings s;
        QTest::mouseClick(s.screen->tile(QStringLiteral("privacy")), Qt::LeftButton);
        ToggleSwitch* toggle = s.inSheet<ToggleSwitch>(name);
        QVERIFY(toggle);
        // On, because init cleared the preferences and every switch defaults to on.
        QVERIFY(toggle->isChecked());
        toggle->click();
        QVERIFY(!toggle->isChecked());
        // Only the Do Not Track switch changes the privacy row: turned off it reads "Standard
        // protection", while turning off either other switch leaves "Do Not Track enabled".
        const bool dnt = key == u"do_not_track";
        QCOMPARE(
            s.screen->tileSubtitle(QStringLiteral("privacy")),
            dnt ? QStringLiteral("Standard protection") : QStringLiteral("Do Not Track enabled"));
        // On disk, as a bool, as the next process reads it.
        QVERIFY(waitUntil([&] {
            // Reloading on each poll makes the check read the file rather than the cached value;
            // comparing with optional<bool>(false) fails on a missing key or a non-bool value.
            test::await(prefs()->reload());
            return prefs()->getBool(key) == std::optional<bool>(false);
        }));

        // Two quick changes are stored in their order.
        toggle->click();
        // On and then off again; the poll waits for false, the value of the later click.
        toggle->click();
        QVERIFY(waitUntil([&] {
            test::await(prefs()->reload());
            return prefs()->getBool(key) == std::optional<bool>(false);
        }));
        closeOverlay(toggle);

        // A second screen pushed on top reads the stored values; only the changed key is false,
        // e.g. for block_popups: blockPopups false, doNotTrack true, saveFormData true.
        SettingsScreen* again = s.open();
        QVERIFY(again && again->isLoaded());
        QCOMPARE(again->blockPopups(), key != u"block_popups");
        QCOMPARE(again->doNotTrack(), !dnt);
        QCOMPARE(again->saveFormData(), key != u"save_form_data");
        // Waits for the old sheet to leave, so the next lookup finds the new screen's sheet and
        // not the closing one.
        QVERIFY(waitUntil([&] { return !s.top(); }));
        QTest::mouseClick(again->tile(QStringLiteral("privacy")), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return s.inSheet<ToggleSwitch>(name); }));
        QVERIFY(!s.inSheet<ToggleSwitch>(name)->isChecked());
    }

    // Light: the message, "light" stored, the row changed, the sheet still open with the light
    // card marked, and so again on the next visit; dark goes back.
    void themeRoundTrips() {
        ShownSettings s;
        QTest::mouseClick(s.screen->tile(QStringLiteral("appearance")), Qt::LeftButton);
        auto* light = s.inSheet<QPushButton>(QStringLiteral("lightCard"));
        QVERIFY(light);
        // Dark is marked at first, since nothing is stored and the theme defaults to dark.
        QVERIFY(s.inSheet<QPushButton>(QStringLiteral("darkCard"))->isChecked());
        light->click();
        QCOMPARE(s.screen->theme(), QStringLiteral("light"));
        QCOMPARE(s.screen->tileSubtitle(QStringLiteral("appearance")),
                 QStringLiteral("Theme: Light Mode"));
        // The card is looked up afresh on each poll rather than through the light pointer held
        // above.
        QVERIFY(waitUntil([&] {
            return s.inSheet<QPushButton>(QStringLiteral("lightCard")) &&
                   s.inSheet<QPushButton>(QStringLiteral("lightCard"))->isChecked();
        }));
        // Choosing a theme keeps the sheet open and not closing.
        QVERIFY(s.top() && !s.top()->isClosing());
        QVERIFY(waitUntil([&] { return OverlayHost::of(s.root.get())->currentSnackBar(); }));
        QCOMPARE(OverlayHost::of(s.root.get())->currentSnackBar()->snackBar().text,
                 QStringLiteral("Light Mode coming soon!"));
        test::await(prefs()->reload());
        QCOMPARE(prefs()->getString(QStringLiteral("theme")),
                 std::optional<QString>(QStringLiteral("light")));

        // Dark, then light again, so the final stored theme is "light", which the next visit must
        // show.
        s.inSheet<QPushButton>(QStringLiteral("darkCard"))->click();
        test::await(prefs()->reload());
        QCOMPARE(prefs()->getString(QStringLiteral("theme")),
                 std::optional<QString>(QStringLiteral("dark")));
        s.inSheet<QPushButton>(QStringLiteral("lightCard"))->click();
        closeOverlay(s.inSheet<QPushButton>(QStringLiteral("lightCard")));

        SettingsScreen* again = s.open();
        QCOMPARE(again->theme(), QStringLiteral("light"));
        QVERIFY(waitUntil([&] { return !s.top(); }));
        QTest::mouseClick(again->tile(QStringLiteral("appearance")), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return s.inSheet<QPushButton>(QStringLiteral("lightCard")); }));
        QVERIFY(s.inSheet<QPushButton>(QStringLiteral("lightCard"))->isChecked());
    }

    // While "do_not_track" is true every request of the tab views (the page and what it
    // loads) carries "DNT: 1"; after the switch goes off none does, and back on again.
    void doNotTrackReachesTheServer() {
        test::LocalHttpServer server;
        QVERIFY(server.listen());
        // The page embeds an image, so every load makes two requests, the page and "/pixel", and
        // the header lists below have two entries.
        server.route(
            "/page",
            HttpResponse::text("<!doctype html><title>p</title><img src='/pixel'>", "text/html"));
        server.route("/pixel", HttpResponse::text("GIF89a", "image/gif"));
        // Counts the requests seen so far, loads the page in a new web view, waits for the pixel
        // and at least two new requests, then returns each new request's DNT value in arrival
        // order; the ignored waitUntil result shows up as a shorter list in the comparisons.
        const auto loadAndHeaders = [&] {
            const int before = int(server.requests().size());
            test::ShownWebView view = test::makeWebView(*factory_, server.url("/page"));
            test::waitForLoadStop(view.controller());
            waitUntil([&] {
                return server.requestCount("/pixel") > 0 && server.requests().size() >= before + 2;
            });
            QList<QByteArray> values;
            for (qsizetype i = before; i < server.requests().size(); ++i)
                values << server.requests()[i].header("DNT");
            return values;
        };

        // Nothing stored: on, as the browser screen applies it before its first tab view.
        test::await(DoNotTrackService::applyStoredPreference());
        QCOMPARE(loadAndHeaders(), (QList<QByteArray>{"1", "1"}));

        ShownSettings s;
        QTest::mouseClick(s.screen->tile(QStringLiteral("privacy")), Qt::LeftButton);
        ToggleSwitch* toggle = s.inSheet<ToggleSwitch>(QStringLiteral("doNotTrackSwitch"));
        // The very next load goes out without the header, so switching off applies at once without
        // a restart.
        toggle->click();
        QCOMPARE(loadAndHeaders(), (QList<QByteArray>{"", ""}));
        // The stored false is what the next start applies.
        test::await(DoNotTrackService::applyStoredPreference());
        QCOMPARE(loadAndHeaders(), (QList<QByteArray>{"", ""}));
        toggle->click();
        // Switching back on brings back "1" on both requests.
        QCOMPARE(loadAndHeaders(), (QList<QByteArray>{"1", "1"}));
    }

    // The rows lead where they say.
    void tilesOpenTheirScreens_data() {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("route");
        QTest::newRow("bookmarks") << "bookmarks"
                                   << "/bookmarks";
        QTest::newRow("feedback") << "feedback"
                                  << "/feedback";
        // An empty route: the downloads row opens a page with no route name, so it is identified
        // by its type instead.
        QTest::newRow("downloads") << "downloads"
                                   << "";
    }
    void tilesOpenTheirScreens() {
        QFETCH(QString, tile);
        QFETCH(QString, route);
        ShownSettings s;
        QTest::mouseClick(s.screen->tile(tile), Qt::LeftButton);
        QCOMPARE(s.navigator->currentRouteName(), route);
        if (route.isEmpty()) QVERIFY(qobject_cast<DownloadsScreen*>(s.navigator->currentWidget()));
        // Popping must bring back the same settings widget, which shows the row pushed exactly one
        // page.
        QVERIFY(s.navigator->pop());
        QCOMPARE(s.navigator->currentWidget(), s.screen.data());
    }

    // About: the name, the version, the legal line of the build, the sentence, the licences.
    void aboutDialog() {
        ShownSettings s;
        QTest::mouseClick(s.screen->tile(QStringLiteral("about")), Qt::LeftButton);
        QVERIFY(s.top());
        QCOMPARE(s.inSheet<QLabel>(QStringLiteral("aboutName"))->text(), QStringLiteral("ZODA"));
        QCOMPARE(s.inSheet<QLabel>(QStringLiteral("aboutVersion"))->text(),
                 QStringLiteral("1.0.0"));
        QCOMPARE(s.inSheet<QLabel>(QStringLiteral("aboutLegal"))->text(),
                 settings::value("ZODA_LEGAL_NOTICE"));
        // Also required to be non-empty, so the label comparison above cannot pass on two empty
        // texts.
        QVERIFY(!settings::value("ZODA_LEGAL_NOTICE").isEmpty());
        QCOMPARE(s.inSheet<QLabel>(QStringLiteral("aboutText"))->text(), SettingsScreen::aboutText);
        QWidget* licences = s.inSheet<QWidget>(QStringLiteral("licences"));
        // The licence list stays hidden until "viewLicenses" is clicked.
        QVERIFY(!licences->isVisible());
        QTest::mouseClick(s.inSheet<QPushButton>(QStringLiteral("viewLicenses")), Qt::LeftButton);
        QVERIFY(licences->isVisible());
        QStringList texts;
        for (QLabel* label : licences->findChildren<QLabel*>()) texts << label->text();
        // The texts of all labels under the licence list are joined before searching, so each name
        // may sit in any label.
        QVERIFY(texts.join(u'\n').contains(QStringLiteral("SQLite")));
        QVERIFY(texts.join(u'\n').contains(QStringLiteral("Qt WebEngine")));
        QTest::mouseClick(s.inSheet<QPushButton>(QStringLiteral("closeAbout")), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !s.top(); }));
    }

    // In the application's frame: choosing a language in the sheet closes the sheet and
    // redraws the frame, this screen and its title included, in that language.
    void languageSheetSwitchesTheFrame() {
        // The shared scope is dropped so the whole application runs on its own; it is rebuilt at
        // the end for cleanup to reset.
        scope_.reset();
        auto app = std::make_unique<ZODABrowserApp>();
        app->resize(900, 700);
        app->show();
        // The first launch leads from the splash to the language screen.
        QVERIFY(waitUntil(
            [&] {
                return app->navigator() &&
                       qobject_cast<LanguageSelectionScreen*>(app->navigator()->currentWidget());
            },
            20000));
        auto* screen =
            qobject_cast<SettingsScreen*>(app->navigator()->pushNamed(QStringLiteral("/settings")));
        QVERIFY(screen);
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("Settings"));
        QTest::mouseClick(screen->tile(QStringLiteral("language")), Qt::LeftButton);
        OverlayRoute* sheet = OverlayHost::of(screen)->topRoute();
        QVERIFY(sheet);
        auto* german = sheet->content()->findChild<QPushButton*>(QStringLiteral("language_de"));
        QVERIFY(german);
        QTest::mouseClick(german, Qt::LeftButton);
        // The expected German strings come from the German localizations, not from fixed text.
        const auto de = lookupAppLocalizations(QStringLiteral("de"));
        // Polled, because the frame is redrawn in the new language after the click has returned.
        QVERIFY(waitUntil([&] { return screen->titleLabel()->text() == de->settings(); }));
        QCOMPARE(screen->tileTitle(QStringLiteral("language")), de->language());
        QCOMPARE(screen->tileSubtitle(QStringLiteral("language")), QStringLiteral("Deutsch"));
        QCOMPARE(AppLocalizations::of(screen)->localeName(), QStringLiteral("de"));
        // Choosing a language also closes the sheet.
        QVERIFY(waitUntil([&] { return !OverlayHost::of(screen)->topRoute(); }));
        // The application is destroyed and its deletions flushed before the test scope is rebuilt
        // for cleanup.
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scope_ = std::make_unique<test::ScopedBrowser>();
    }

private:
    std::unique_ptr<test::ScopedBrowser> scope_;
    // Set once in initTestCase and owned by the test object through its parent.
    plugins::QtWebViewFactory* factory_ = nullptr;
};

ZODA_TEST_MAIN(TstSettingsScreen)
#include "tst_settings_screen.moc"
