// The extension store behind its sign-in gate, against the real Auth emulator: a guest meets the
// locked shortcut, a signed-in user reaches the store, and each account keeps its own catalogue
// scripts, which reach only that account's pages.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include "app/config/zoda_theme.h"
#include "app/platform/alert_dialog.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/platform/snack_bar_controller.h"
#include "app/route_table.h"
#include "app/screens/extension_store_screen.h"
#include "app/services/database_service.h"
#include "app/services/script_injector.h"
#include "app/widgets/workspace_drawer.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/firebase_emulators.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::HttpResponse;
using test::waitUntil;

namespace {

constexpr int kStoreRow = 2;  // the drawer's "Extension Store" shortcut

// The application's routes on a shown window, with the drawer beside the navigator, over a
// scoped browser state.
struct Shown {
    test::ScopedBrowser scope;
    QWidget root;
    Navigator* navigator = nullptr;
    WorkspaceDrawer* drawer = nullptr;

    Shown() {
        scope.initialized();
        ZODATheme::applyTo(&root);
        OverlayHost::markAsOverlayHost(&root);
        auto* layout = new QHBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        drawer = new WorkspaceDrawer();
        QObject::connect(drawer, &WorkspaceDrawer::closeRequested, drawer, &QWidget::hide);
        layout->addWidget(drawer);
        navigator = new Navigator(&root);
        navigator->setRoutes(buildRouteTable());
        layout->addWidget(navigator, 1);
        Navigator::setRoot(navigator);
        root.resize(1100, 700);
        root.show();
    }
    ~Shown() { Navigator::setRoot(nullptr); }

    QWidget* storeRow() const { return drawer->actionRows().at(kStoreRow); }
    bool storeRowLocked() const {
        return !storeRow()->findChild<QWidget*>(QStringLiteral("proBadge"))->isHidden();
    }
    void tapStoreRow() {
        QWidget* row = storeRow();
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    }
    ExtensionStoreScreen* store() const {
        return navigator->pages().isEmpty()
                   ? nullptr
                   : qobject_cast<ExtensionStoreScreen*>(navigator->pages().last());
    }
    QString snackText() {
        SnackBarController* bar =
            OverlayHost::of(&root) ? OverlayHost::of(&root)->currentSnackBar() : nullptr;
        return bar ? bar->snackBar().text : QString();
    }
    // Opens the store through the drawer, as a signed-in user does, and waits for its lists.
    ExtensionStoreScreen* openStore() {
        drawer->show();
        tapStoreRow();
        if (!waitUntil([&] { return store() && store()->loadsFinished() >= 1; }, 20000))
            return nullptr;
        return store();
    }
    // Turns a catalogue card's switch and waits for the message it ends with.
    bool flip(qint64 id, bool on, const QString& message) {
        QWidget* card = store()->findInTab(0, QStringLiteral("script-%1").arg(id));
        if (!card) return false;
        card->findChild<QCheckBox*>(QStringLiteral("switch"))->setChecked(on);
        const bool shown = waitUntil([&] { return snackText() == message; }, 20000);
        OverlayHost::of(&root)->clearSnackBars();
        return shown;
    }
};

bool isOn(ExtensionStoreScreen* store, qint64 id) {
    QWidget* card = store->findInTab(0, QStringLiteral("script-%1").arg(id));
    return card && card->findChild<QCheckBox*>(QStringLiteral("switch"))->isChecked();
}

QList<qint64> ids(const QList<ExtensionModel>& scripts) {
    QList<qint64> list;
    for (const ExtensionModel& script : scripts) list << script.id;
    return list;
}

}  // namespace

class TstExtensionStoreGate : public QObject {
    Q_OBJECT

    test::LocalHttpServer server_;
    plugins::QtWebViewFactory* factory_ = nullptr;

private slots:
    void initTestCase() {
        ZODA_REQUIRE_EMULATORS();
        QVERIFY(server_.listen());
        qputenv("ZODA_CATALOGUE_URL", server_.origin().toUtf8());
        server_.route("/api/get_extensions.php",
                      HttpResponse::text(R"json({"success": true, "extensions": [
                          {"id": 7, "name": "Marker", "category": "productivity"},
                          {"id": 8, "name": "Hush", "category": "privacy"}]})json",
                                         "application/json"));
        server_.route(
            "/api/get_script.php?id=7",
            HttpResponse::text(R"json({"success": true, "extension": {"id": 7, "name": "Marker",
                          "category": "productivity", "js_code": "document.body.dataset.marker = 'on';"}})json",
                               "application/json"));
        server_.route("/page", HttpResponse::text("<!doctype html><body>page</body>", "text/html"));
        factory_ = new plugins::QtWebViewFactory(this);
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, factory_);
    }
    void init() { test::signOutUser(); }
    void cleanupTestCase() { test::signOutUser(); }

    // A guest's tap shows the premium dialog and opens nothing; a signed-in user's tap opens
    // the store itself.
    void drawerShortcut_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("guest") << false;
        QTest::newRow("signed in") << true;
    }
    void drawerShortcut() {
        QFETCH(bool, signedIn);
        if (signedIn) test::signInNewUser();
        Shown shown;
        QCOMPARE(shown.storeRowLocked(), !signedIn);
        shown.tapStoreRow();
        QVERIFY(!shown.drawer->isVisible());
        if (!signedIn) {
            AlertDialog* dialog = nullptr;
            QVERIFY(waitUntil([&] {
                dialog = shown.root.findChild<AlertDialog*>(QStringLiteral("lockedFeatureDialog"));
                return dialog != nullptr;
            }));
            QCOMPARE(
                dialog->textLabel()->text(),
                QStringLiteral(
                    "Create an account to access Extension Store and other premium features."));
            QVERIFY(!shown.navigator->routeNames().contains(QStringLiteral("/extensions")));
            return;
        }
        QCOMPARE(shown.navigator->currentRouteName(), QStringLiteral("/extensions"));
        QVERIFY(shown.store());
        QVERIFY(waitUntil([&] { return shown.store()->loadsFinished() >= 1; }, 20000));
        QCOMPARE(shown.store()->catalogue().size(), 2);
    }

    // The drawer a guest has open unlocks as soon as a sign-in completes, and locks again
    // after the sign-out, without being reopened.
    void drawerFollowsTheSignIn() {
        Shown shown;
        QVERIFY(shown.storeRowLocked());
        test::signInNewUser();
        QVERIFY(waitUntil([&] { return !shown.storeRowLocked(); }));
        QVERIFY(shown.openStore());
        test::signOutUser();
        QVERIFY(waitUntil([&] { return shown.storeRowLocked(); }));
        shown.drawer->show();
        shown.tapStoreRow();
        QVERIFY(waitUntil([&] {
            return shown.root.findChild<AlertDialog*>(QStringLiteral("lockedFeatureDialog"));
        }));
        QCOMPARE(shown.navigator->routeNames().count(QStringLiteral("/extensions")), 1);
    }

    // Scripts switched on are the account's own: filed under its uid, not the guest's, shown on
    // again after a new sign-in without a second fetch, and run only in its pages. The cache
    // holds one row per script: another account's first switch-on fetches it again and moves
    // the row to itself.
    void eachAccountKeepsItsOwnScripts() {
        DatabaseService& database = DatabaseService::instance();
        const QString email = test::uniqueEmail();
        const AuthUser first = test::signInNewUser(email);
        const int fetches = server_.requestCount("/api/get_script.php");
        {
            Shown shown;
            ExtensionStoreScreen* store = shown.openStore();
            QVERIFY(store);
            QVERIFY(!isOn(store, 7));
            QVERIFY(shown.flip(7, true, QStringLiteral("🦖 Marker activated!")));
            QCOMPARE(server_.requestCount("/api/get_script.php"), fetches + 1);
        }
        QCOMPARE(ids(test::await(database.getEnabledExtensions(first.uid))), QList<qint64>{7});
        QVERIFY(test::await(database.getCachedExtensions(QStringLiteral("anonymous"))).isEmpty());

        // The account's pages run it; the guest's do not.
        const QUrl page = server_.url("/page");
        auto markerInPage = [&] {
            ScriptInjector injector(database, AuthService::instance());
            test::await(injector.initialize());
            test::ShownWebView view = test::makeWebView(*factory_, page);
            if (!test::waitForLoadStop(view.controller())) return QStringLiteral("no load");
            test::await(injector.injectScriptsInto(view.controller()));
            return test::await(view.controller()->evaluateJavascript(
                                   QStringLiteral("String(document.body.dataset.marker)")))
                .toString();
        };
        QCOMPARE(markerInPage(), QStringLiteral("on"));
        test::signOutUser();
        QCOMPARE(markerInPage(), QStringLiteral("undefined"));

        // Back as the same account: the switch is on, in the Installed tab too, and nothing is
        // fetched again.
        test::await(AuthService::instance().signIn(email, QStringLiteral("secret-123")));
        {
            Shown shown;
            ExtensionStoreScreen* store = shown.openStore();
            QVERIFY(store);
            QVERIFY(isOn(store, 7));
            QVERIFY(store->findInTab(2, QStringLiteral("script-7")));
            QVERIFY(shown.flip(7, false, QStringLiteral("Marker disabled")));
            QVERIFY(shown.flip(7, true, QStringLiteral("🦖 Marker activated!")));
            QCOMPARE(server_.requestCount("/api/get_script.php"), fetches + 1);
        }
        QCOMPARE(markerInPage(), QStringLiteral("on"));
        test::signOutUser();

        // Another account starts with the switch off and the script out of its pages.
        const AuthUser second = test::signInNewUser();
        QCOMPARE(markerInPage(), QStringLiteral("undefined"));
        Shown shown;
        ExtensionStoreScreen* store = shown.openStore();
        QVERIFY(store);
        QVERIFY(!isOn(store, 7));
        QVERIFY(!store->findInTab(2, QStringLiteral("script-7")));
        QVERIFY(shown.flip(7, true, QStringLiteral("🦖 Marker activated!")));
        QCOMPARE(server_.requestCount("/api/get_script.php"), fetches + 2);
        QCOMPARE(ids(test::await(database.getEnabledExtensions(second.uid))), QList<qint64>{7});
        QVERIFY(test::await(database.getCachedExtensions(first.uid)).isEmpty());
        QCOMPARE(markerInPage(), QStringLiteral("on"));
    }
};

ZODA_TEST_MAIN(TstExtensionStoreGate)
#include "tst_extension_store_gate.moc"
