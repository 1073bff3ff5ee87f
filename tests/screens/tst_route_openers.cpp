/*
 * Drives a shown browser screen through real clicks to check the routes of the route table. rows
 * lists one opener per route, each with the route it must reach and whether to sign in first. Its
 * lambda clicks through the drawer, the bars, settings tiles, a dialog or the sign-in screen. It
 * also names the route expected on top after going back. Each data row builds a fresh browser with
 * showBrowser and runs the opener. It waits for the route's screen class on top of the navigator,
 * then clicks the back control and expects the stack one page shorter. everyRouteHasAnOpener keeps
 * rows in step with the route table; the routes in kWithoutOpener are only pushed by name.
 */
#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/config/zoda_icons.h"
#include "app/platform/alert_dialog.h"
#include "app/platform/app_scope.h"
#include "app/platform/navigator.h"
#include "app/providers/exam_provider.h"
#include "app/providers/locale_provider.h"
#include "app/route_table.h"
#include "app/screens/ai_agent_screen.h"
#include "app/screens/auth_screen.h"
#include "app/screens/browser_screen.h"
#include "app/screens/error_page.h"
#include "app/screens/placeholder_screen.h"
#include "app/screens/settings_screen.h"
#include "app/screens/setup_profile_screen.h"
#include "app/services/feedback_service.h"
#include "app/widgets/bottom_bar.h"
#include "app/widgets/tab_bar_widget.h"
#include "app/widgets/workspace_drawer.h"
#include "app/widgets/zoda_icon_button.h"
#include "engine/channel_registry.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/firebase_emulators.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_browser_screen.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::waitUntil;

namespace {

// What one step may take on a loaded machine; a step ends as soon as what it waits for holds.
constexpr int kStepMs = 60000;

// Routes that nothing in the interface opens by name: the splash shows the language screen
// itself at the first launch, and the exam screen stands unreached on purpose.
const QStringList kWithoutOpener{QStringLiteral("/language"), QStringLiteral("/exam")};

// Finds the route in routeEntries and returns the namespaced class name its screen should have. An
// unknown route gives an empty string, which no page's class name matches.
QString screenClassOf(const QString& route) {
    for (const RouteEntry& entry : routeEntries())
        if (entry.route == route) return QStringLiteral("zoda::") + entry.screen;
    return {};
}

QString classOf(const QWidget* page) {
    return page ? QString::fromLatin1(page->metaObject()->className()) : QStringLiteral("<none>");
}

// A control takes a click once it is shown and enabled; a click before that is lost.
bool clickWhenShown(QWidget* target) {
    // Waits up to kStepMs for the control to be visible, enabled and of non-empty size. A null
    // control or a timeout returns false without clicking.
    if (!target || !waitUntil(
                       [target] {
                           return target->isVisible() && target->isEnabled() &&
                                  !target->size().isEmpty();
                       },
                       kStepMs))
        return false;
    // The click lands at the control's centre, in its own coordinates.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    return true;
}

// The visible control of page that goes back: its bar's arrow, or the sign-in screen's
// "continue without an account".
QAbstractButton* backControl(QWidget* page) {
    // The sign-in screen has no arrow; its continue-without-account button takes the place of a
    // back control.
    if (auto* auth = qobject_cast<AuthScreen*>(page)) return auth->continueWithoutAccountButton();
    // The back arrow is a glyph of the icon font, so a button showing exactly that text counts as
    // a back control.
    const QString arrow = icons::iconText(icons::codePoint(u"arrow_back"));
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        // isVisibleTo(page) skips buttons hidden inside the page, even before the page itself is
        // shown.
        if (!button->isVisibleTo(page)) continue;
        // The first button in findChildren order that matches by object name, tooltip or arrow
        // text is returned.
        if (button->objectName() == u"back" || button->objectName() == u"aiBack" ||
            button->toolTip() == u"Back" || button->text() == arrow)
            return button;
    }
    return nullptr;
}

}  // namespace

// Every route of the route table, reached the way a user reaches it (the drawer, the tab bar,
// the bottom bar, the settings screen, the sign-in screen, the error page), lands on its
// real screen; its back control returns to the screen that opened it.
class TstRouteOpeners : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        ZODA_REQUIRE_EMULATORS();
        auto* factory = new plugins::QtWebViewFactory(this);
        // The factory is parented to the test object, so it lasts for every row of the run.
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, factory);
    }
    void cleanup() {
        // Tears down in order: the shown screen first, then the deleteLater'd widgets it left,
        // then the browser scope, and last the user is signed out, so each row starts as a guest.
        shown_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scope_.reset();
        test::signOutUser();
    }

    void everyRouteHasAnOpener();
    void openerLeadsToTheScreenAndBackReturns_data();
    void openerLeadsToTheScreenAndBackReturns();
    void routesWithoutAnOpenerBuildTheirScreens();

private:
    using Opener = std::function<bool(TstRouteOpeners&)>;
    // One route's opener; name doubles as the data tag.
    struct Row {
        const char* name;
        const char* route;
        bool signedIn;
        Opener open;
        // The route of the screen on top after going back: the opener's. "" where the screen
        // has no way back: it cleared the stack, or took the place of the screen it came from.
        const char* backTo;
    };
    static QList<Row> rows();

    void showBrowser(bool signedIn) {
        // Signing in before the browser scope is made lets the browser start with that user.
        if (signedIn) test::signInNewUser();
        scope_ = std::make_unique<test::ScopedBrowser>();
        // The other holders the screens read, made as the application makes them.
        AppScope::registerFactory<LocaleProvider>([] { return new LocaleProvider(); });
        AppScope::registerFactory<FeedbackService>([] { return new FeedbackService(); });
        AppScope::registerFactory<ExamProvider>([] { return new ExamProvider(); });
        // Called after all factories are registered, since the screens read those holders.
        scope_->initialized();
        shown_ = std::make_unique<test::ShownBrowserScreen>(QSize(1100, 760));
        // Installs the real route table, so named pushes build real screens instead of
        // placeholders.
        navigator()->setRoutes(buildRouteTable());
    }
    Navigator* navigator() const { return shown_->navigator; }
    BrowserScreen* screen() const {
        // Page 0, the bottom of the stack, is the browser screen; anything else gives null.
        return qobject_cast<BrowserScreen*>(navigator()->pages().value(0));
    }
    QWidget* top() const { return navigator()->currentWidget(); }

    WorkspaceDrawer* openDrawer() {
        QTest::mouseClick(screen()->bottomBar()->drawerButton(), Qt::LeftButton);
        WorkspaceDrawer* drawer = nullptr;
        const bool settled = waitUntil(
            [&] {
                drawer = screen()->drawer();
                if (!drawer || !drawer->isVisible() || drawer->actionRows().isEmpty()) return false;
                for (QWidget* row : drawer->actionRows())
                    if (row->graphicsEffect()) return false;
                return true;
            },
            kStepMs);
        return settled ? drawer : nullptr;
    }
    bool drawerRow(int index) {
        WorkspaceDrawer* drawer = openDrawer();
        // value(index) gives null for an index out of range, and clickWhenShown turns that into
        // false.
        return drawer && clickWhenShown(drawer->actionRows().value(index));
    }
    bool settingsTile(const QString& tile) {
        // Drawer row 4 is Settings; the tile is clicked only once the navigator's current route is
        // /settings.
        if (!drawerRow(4) ||
            !waitUntil([&] { return navigator()->currentRouteName() == u"/settings"; }, kStepMs))
            return false;
        auto* settings = qobject_cast<SettingsScreen*>(top());
        return settings && clickWhenShown(settings->tile(tile));
    }
    // For a guest, a locked drawer row opens the lockedFeatureDialog; this opener then clicks its
    // Create Account button.
    bool lockedRowCreateAccount(int index) {
        if (!drawerRow(index)) return false;
        AlertDialog* dialog = nullptr;
        if (!waitUntil(
                [&] {
                    dialog =
                        shown_->root.findChild<AlertDialog*>(QStringLiteral("lockedFeatureDialog"));
                    return dialog != nullptr;
                },
                kStepMs))
            return false;
        for (QPushButton* button : dialog->actions())
            if (button->text() == u"Create Account") return clickWhenShown(button);
        return false;
    }
    bool aiSignIn() {
        if (!clickWhenShown(screen()->bottomBar()->aiButton()) ||
            !waitUntil([&] { return qobject_cast<AiAgentScreen*>(top()) != nullptr; }, kStepMs))
            return false;
        // The AI screen must be on top before its sign-in button is looked up.
        return clickWhenShown(qobject_cast<AiAgentScreen*>(top())->signInButton());
    }
    // A sign-in from the drawer's prompt with an account that has no name yet.
    bool signInWithoutName() {
        // Signs up a fresh account and signs out again, so the account exists without a name and
        // the app is back to a guest.
        const QString email = test::uniqueEmail();
        test::signInNewUser(email);
        test::signOutUser();
        WorkspaceDrawer* drawer = openDrawer();
        if (!drawer || !clickWhenShown(drawer->signInPrompt())) return false;
        AuthScreen* auth = nullptr;
        if (!waitUntil([&] { return (auth = qobject_cast<AuthScreen*>(top())) != nullptr; },
                       kStepMs))
            return false;
        // Fills the form with the same email and password as the sign-up, then submits it.
        auth->emailField()->setText(email);
        auth->passwordField()->setText(QStringLiteral("secret-123"));
        if (!clickWhenShown(auth->submitButton())) return false;
        SetupProfileScreen* setup = nullptr;
        if (!waitUntil(
                [&] { return (setup = qobject_cast<SetupProfileScreen*>(top())) != nullptr; },
                kStepMs))
            return false;
        // Its start-up load ends before the test does.
        QSignalSpy loaded(setup, &SetupProfileScreen::loaded);
        // If loading has already ended, nothing is waited for; otherwise the wait lasts up to 30 s
        // for loaded.
        return !setup->isLoading() || loaded.wait(30000);
    }

    std::unique_ptr<test::ScopedBrowser> scope_;
    std::unique_ptr<test::ShownBrowserScreen> shown_;
};

// The list is rebuilt on every call, and the data function and the test find a row by its index,
// so its order must stay fixed.
QList<TstRouteOpeners::Row> TstRouteOpeners::rows() {
    const char* browser = "/browser";
    const char* settings = "/settings";
    return {
        {"error page: Go Home", browser, false,
         [](TstRouteOpeners& t) {
             auto* page = new ErrorPage();
             // The error page is pushed straight onto the browser's stack. Its Go Home must leave
             // only the browser, hence backTo "".
             t.navigator()->push(page);
             return clickWhenShown(page->goHomeButton());
         },
         ""},
        {"drawer: History", "/history", false, [](TstRouteOpeners& t) { return t.drawerRow(0); },
         browser},
        {"drawer: Fossil Pages", "/fossils", true,
         [](TstRouteOpeners& t) { return t.drawerRow(1); }, browser},
        {"drawer: Extension Store", "/extensions", true,
         [](TstRouteOpeners& t) { return t.drawerRow(2); }, browser},
        {"drawer: Speed Dial", "/dashboard", false,
         [](TstRouteOpeners& t) { return t.drawerRow(3); }, browser},
        {"drawer: Settings", settings, false, [](TstRouteOpeners& t) { return t.drawerRow(4); },
         browser},
        {"drawer: sign-in prompt", "/auth", false,
         [](TstRouteOpeners& t) {
             WorkspaceDrawer* drawer = t.openDrawer();
             return drawer && clickWhenShown(drawer->signInPrompt());
         },
         browser},
        {"drawer: a guest's locked Fossil Pages, Create Account", "/auth", false,
         [](TstRouteOpeners& t) { return t.lockedRowCreateAccount(1); }, browser},
        {"drawer: a guest's locked Extension Store, Create Account", "/auth", false,
         [](TstRouteOpeners& t) { return t.lockedRowCreateAccount(2); }, browser},
        {"tab bar: privacy shield", "/privacy", false,
         [](TstRouteOpeners& t) { return clickWhenShown(t.screen()->tabBar()->privacyButton()); },
         browser},
        {"bottom bar: AI tile", "/ai", false,
         [](TstRouteOpeners& t) { return clickWhenShown(t.screen()->bottomBar()->aiButton()); },
         browser},
        {"AI screen: Sign In", "/auth", false, [](TstRouteOpeners& t) { return t.aiSignIn(); },
         "/ai"},
        {"settings: Bookmarks", "/bookmarks", false,
         [](TstRouteOpeners& t) { return t.settingsTile(QStringLiteral("bookmarks")); }, settings},
        {"settings: Downloads", "/downloads", false,
         [](TstRouteOpeners& t) { return t.settingsTile(QStringLiteral("downloads")); }, settings},
        {"settings: Send Feedback", "/feedback", false,
         [](TstRouteOpeners& t) { return t.settingsTile(QStringLiteral("feedback")); }, settings},
        {"sign-in of an account without a name", "/setup-profile", false,
         [](TstRouteOpeners& t) { return t.signInWithoutName(); }, ""},
    };
}

void TstRouteOpeners::everyRouteHasAnOpener() {
    // Routes in kWithoutOpener count as covered, since a test below pushes them by name.
    QStringList opened = kWithoutOpener;
    for (const Row& row : rows()) opened << QString::fromLatin1(row.route);
    QStringList missing;
    for (const RouteEntry& entry : routeEntries())
        if (!opened.contains(entry.route)) missing << entry.route;
    QVERIFY2(missing.isEmpty(), qPrintable("routes without an opener here: " + missing.join(", ")));
}

void TstRouteOpeners::openerLeadsToTheScreenAndBackReturns_data() {
    QTest::addColumn<int>("index");
    const QList<Row> all = rows();
    // Only the index goes into the data, because Row holds a std::function; the row's name serves
    // as the tag.
    for (int i = 0; i < all.size(); ++i) QTest::newRow(all[i].name) << i;
}

void TstRouteOpeners::openerLeadsToTheScreenAndBackReturns() {
    QFETCH(int, index);
    const Row row = rows().at(index);
    const QString route = QString::fromLatin1(row.route);
    const QString backTo = QString::fromLatin1(row.backTo);
    showBrowser(row.signedIn);
    QVERIFY(waitUntil([&] { return screen() && screen()->isVisible(); }, kStepMs));
    // The page on top before opening, kept to tell the opened page apart from it.
    QWidget* opener = top();

    QVERIFY2(row.open(*this), "the opener was not there to tap");
    const QString expected = screenClassOf(route);
    // Needs both a different page on top and the route's class. For /browser the opener is the
    // error page, so going home still changes the top.
    QVERIFY2(waitUntil([&] { return top() != opener && classOf(top()) == expected; }, kStepMs),
             qPrintable("on top: " + classOf(top()) + ", expected " + expected));
    QWidget* landed = top();
    // A PlaceholderScreen on top would mean the route built no real screen.
    QVERIFY(!qobject_cast<PlaceholderScreen*>(landed));
    // The downloads tile opens its screen as a page of its own, the others by the route's name.
    if (route != u"/downloads") QCOMPARE(navigator()->currentRouteName(), route);
    QVERIFY(waitUntil([&] { return landed->isVisible(); }, kStepMs));

    if (backTo.isEmpty()) {
        if (route == u"/browser") {
            // Going home must leave the browser screen alone on the stack.
            QCOMPARE(navigator()->stackDepth(), 1);
        } else {
            // The sign-in screen made way for it: nothing leads back there.
            QVERIFY2(!navigator()->routeNames().contains(QStringLiteral("/auth")),
                     qPrintable(navigator()->routeNames().join(" > ")));
            QVERIFY(!backControl(landed));
        }
        return;
    }
    // The QPointer turns null once the landed page is deleted, which shows going back really
    // removed it.
    const QPointer<QWidget> gone(landed);
    const int depth = navigator()->stackDepth();
    QAbstractButton* back = backControl(landed);
    QVERIFY2(back, qPrintable("no back control on " + classOf(landed)));
    QVERIFY(clickWhenShown(back));
    // Going back must pop exactly one page.
    QVERIFY2(waitUntil([&] { return navigator()->stackDepth() == depth - 1; }, kStepMs),
             qPrintable(navigator()->routeNames().join(" > ")));
    QCOMPARE(classOf(top()), screenClassOf(backTo));
    QVERIFY(waitUntil([&] { return !gone; }, kStepMs));
    // When the page that opened the route is not the browser, the stack must hold the browser and
    // it: for example, Bookmarks back leaves /browser > /settings, depth 2.
    if (top() != opener) QCOMPARE(navigator()->stackDepth(), 2);
    QVERIFY(waitUntil([&] { return top()->isVisible(); }, kStepMs));
}

void TstRouteOpeners::routesWithoutAnOpenerBuildTheirScreens() {
    showBrowser(false);
    for (const QString& route : kWithoutOpener) {
        // pushNamed returns the page it built; the pop must succeed, so the next route starts from
        // the browser again.
        QWidget* page = navigator()->pushNamed(route);
        QCOMPARE(classOf(page), screenClassOf(route));
        QVERIFY(navigator()->pop());
    }
}

ZODA_TEST_MAIN(TstRouteOpeners)
#include "tst_route_openers.moc"
