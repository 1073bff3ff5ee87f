/*
 * Exercises the Navigator page stack built from the application's route table: named and direct
 * pushes, replacement, clear-and-push, pop, remove-until, back handlers and the error page for a
 * screen that throws. init builds a fresh navigator over a SplashScreen home page and makes it the
 * root, and cleanup destroys it, runs the deferred deletions and disposes the app scopes so no
 * page or hook leaks into the next case. Popped and replaced pages are deleted later, so cases
 * hold them in QPointer and call flushDeletes before checking that they are gone.
 */
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <stdexcept>

#include "app/platform/app_scope.h"
#include "app/platform/error_hooks.h"
#include "app/platform/navigator.h"
#include "app/route_table.h"
#include "app/screens/placeholder_screen.h"
#include "app/zoda_browser_app_state.h"
#include "tests/support/route_rows.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"

using zoda::Navigator;

namespace {

void flushDeletes() {
    // Runs pending deleteLater calls now, so pages removed from the stack are actually destroyed
    // and QPointer to them reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QWidget* namedPage(const QString& name) {
    auto* page = new QWidget();
    page->setObjectName(name);
    return page;
}

// Pushes names (unnamed pages for "") over the home page.
void fill(Navigator& navigator, const QStringList& names) {
    for (const QString& name : names) {
        // An empty name pushes a direct page, which has no route name on the stack.
        if (name.isEmpty()) {
            navigator.push(namedPage(QStringLiteral("unnamed")));
        } else {
            // A failed push aborts this helper only; the calling case still goes on.
            QVERIFY(navigator.pushNamed(name));
        }
    }
}

QStringList labelTexts(QWidget* page) {
    QStringList texts;
    for (auto* label : page->findChildren<QLabel*>()) texts << label->text();
    return texts;
}

}  // namespace

// The navigator's stack: named routes, push, replace, clear-and-push and pop, as the screens use
// them, over the application's route table.
class NavigatorTest : public QObject {
    Q_OBJECT
private:
    // Rebuilt in every init and reset in cleanup, so each case starts with home alone on the
    // stack.
    std::unique_ptr<Navigator> navigator;

private slots:
    void init() {
        // Screens read the shared state holders as they are built.
        zoda::ZODABrowserAppState::registerStateHolders();
        navigator = std::make_unique<Navigator>();
        navigator->setRoutes(zoda::buildRouteTable());
        navigator->setHome([] { return namedPage(QStringLiteral("SplashScreen")); });
        navigator->resize(800, 600);
        navigator->show();
        // The root is what Navigator::of returns for widgets outside any navigator.
        Navigator::setRoot(navigator.get());
    }
    void cleanup() {
        navigator.reset();
        flushDeletes();
        // Disposes the scopes screens created and clears the error hook a case may have installed.
        zoda::AppScope::disposeAll();
        zoda::setFrameworkErrorHook({});
    }

    void theRouteTableHasTheFifteenRoutes() {
        const Navigator::RouteTable table = zoda::buildRouteTable();
        // Both the table and the route entries it is built from must hold fifteen routes.
        QCOMPARE(table.size(), 15);
        QCOMPARE(zoda::routeEntries().size(), 15);
    }

    // Each route builds a new placeholder that names its route and its screen.
    void eachRouteBuildsItsScreen_data() { zoda::test::addRouteRows(); }
    void eachRouteBuildsItsScreen() {
        QFETCH(QString, route);
        QFETCH(QString, screen);
        QWidget* first = navigator->pushNamed(route);
        QVERIFY(first);
        QCOMPARE(navigator->currentRouteName(), route);
        QCOMPARE(navigator->currentWidget(), first);
        QVERIFY(first->isVisible());
        // A route either builds a placeholder naming its route and screen, or a real screen whose
        // class is zoda:: followed by the screen name.
        if (auto* placeholder = qobject_cast<zoda::PlaceholderScreen*>(first)) {
            QCOMPARE(placeholder->routeName(), route);
            QCOMPARE(placeholder->screenName(), screen);
            QVERIFY(labelTexts(first).contains(route));
            QVERIFY(labelTexts(first).contains(screen));
        } else {
            QCOMPARE(QString::fromLatin1(first->metaObject()->className()),
                     QStringLiteral("zoda::") + screen);
        }
        // A new screen object for every push.
        QWidget* second = navigator->pushNamed(route);
        QVERIFY(second && second != first);
    }

    void homeIsTheBottomPageAndIsBuiltOnce() {
        QCOMPARE(navigator->routeNames(), QStringList{Navigator::homeRouteName});
        QWidget* home = navigator->currentWidget();
        QCOMPARE(home->objectName(), QStringLiteral("SplashScreen"));
        bool built = false;
        // Setting a new home builder does not rebuild the home page already at the bottom: the
        // builder is not called and the same widget stays.
        navigator->setHome([&built] {
            built = true;
            return namedPage(QStringLiteral("Other"));
        });
        QVERIFY(!built);
        QCOMPARE(navigator->currentWidget(), home);
        QCOMPARE(navigator->stackDepth(), 1);
    }

    void pushAndPopFollowTheStack() {
        QSignalSpy changes(navigator.get(), &Navigator::stackChanged);
        QWidget* settings = navigator->pushNamed(QStringLiteral("/settings"));
        QPointer<QWidget> bookmarks = navigator->pushNamed(QStringLiteral("/bookmarks"));
        QCOMPARE(navigator->routeNames(), (QStringList{"/", "/settings", "/bookmarks"}));
        QCOMPARE(navigator->stackDepth(), 3);
        QCOMPARE(navigator->currentWidget(), bookmarks.data());
        QVERIFY(navigator->canPop());

        QVERIFY(navigator->pop());
        QCOMPARE(navigator->routeNames(), (QStringList{"/", "/settings"}));
        QCOMPARE(navigator->currentWidget(), settings);
        QVERIFY(settings->isVisible());
        flushDeletes();
        QVERIFY(bookmarks.isNull());
        // Three stack changes: two pushes and one pop.
        QCOMPARE(changes.count(), 3);
    }

    void theLastPageIsNeverPopped() {
        QVERIFY(!navigator->canPop());
        QSignalSpy changes(navigator.get(), &Navigator::stackChanged);
        QVERIFY(!navigator->pop());
        QCOMPARE(navigator->stackDepth(), 1);
        QCOMPARE(changes.count(), 0);
        // popUntil whose predicate never matches still stops at the bottom page.
        navigator->popUntil([](const QString&) { return false; });
        QCOMPARE(navigator->stackDepth(), 1);
    }

    void replacementTakesTheTopPlace() {
        QPointer<QWidget> auth = navigator->pushNamed(QStringLiteral("/auth"));
        QWidget* setup = navigator->pushReplacementNamed(QStringLiteral("/setup-profile"));
        QCOMPARE(navigator->routeNames(), (QStringList{"/", "/setup-profile"}));
        QCOMPARE(navigator->currentWidget(), setup);
        flushDeletes();
        // The replaced page is deleted later, not at once, hence flushDeletes before the check.
        QVERIFY(auth.isNull());
    }

    // The splash is left by replacing it with a page that has no route name.
    void homeIsReplacedByADirectPage() {
        QWidget* browser = namedPage(QStringLiteral("BrowserScreen"));
        navigator->pushReplacement(browser);
        // A directly pushed page has an empty route name, and with home gone it is the only page.
        QCOMPARE(navigator->routeNames(), QStringList{QString()});
        QCOMPARE(navigator->currentWidget(), browser);
        QVERIFY(!navigator->canPop());
    }

    // Whatever the stack held, clear-and-push leaves exactly one page: "/browser".
    void clearAndPushLeavesOneBrowserPage_data() {
        QTest::addColumn<QStringList>("stack");
        QTest::newRow("home only") << QStringList{};
        QTest::newRow("settings over bookmarks") << QStringList{"/settings", "/bookmarks"};
        QTest::newRow("browser below others") << QStringList{"/browser", "/ai", "/auth"};
        // Even when "/browser" is already on the stack, a new browser page is built and every old
        // page is deleted.
        QTest::newRow("two browsers") << QStringList{"/browser", "/settings", "/browser"};
        QTest::newRow("unnamed page") << QStringList{"/fossils", ""};
    }
    void clearAndPushLeavesOneBrowserPage() {
        QFETCH(QStringList, stack);
        fill(*navigator, stack);
        QList<QPointer<QWidget>> old;
        for (QWidget* page : navigator->pages()) old << page;

        QWidget* browser = navigator->clearAndPushNamed(QStringLiteral("/browser"));
        QVERIFY(browser);
        QCOMPARE(navigator->routeNames(), QStringList{QStringLiteral("/browser")});
        QCOMPARE(navigator->stackDepth(), 1);
        // count() confirms no removed page widget is left behind in the navigator.
        QCOMPARE(navigator->count(), 1);
        QCOMPARE(navigator->currentWidget(), browser);
        QVERIFY(browser->isVisible());
        QVERIFY(!navigator->canPop());
        flushDeletes();
        for (const auto& page : old) QVERIFY(page.isNull());
    }

    void removeUntilKeepsThePagesBelowTheMatch() {
        fill(*navigator, {"/browser", "/settings", "/bookmarks"});
        // Pages above the nearest "/browser" from the top are removed, so home and that browser
        // page stay below "/downloads".
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/downloads"),
                                           [](const QString& name) { return name == u"/browser"; });
        QCOMPARE(navigator->routeNames(), (QStringList{"/", "/browser", "/downloads"}));
    }

    // An unknown name is logged and changes nothing, whatever the operation.
    void unknownRouteChangesNothing_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("push") << "push";
        QTest::newRow("replace") << "replace";
        QTest::newRow("clear and push") << "clear";
    }
    void unknownRouteChangesNothing() {
        QFETCH(QString, operation);
        fill(*navigator, {"/settings"});
        const QList<QWidget*> before = navigator->pages();
        QSignalSpy changes(navigator.get(), &Navigator::stackChanged);

        // Standard error is captured from here to restore, so the log line for the unknown route
        // can be checked.
        zoda::test::StderrCapture log;
        QWidget* page = operation == u"push" ? navigator->pushNamed(QStringLiteral("/nope"))
                        : operation == u"replace"
                            ? navigator->pushReplacementNamed(QStringLiteral("/nope"))
                            : navigator->clearAndPushNamed(QStringLiteral("/nope"));
        log.restore();

        QVERIFY(!page);
        // The route name is part of the message.
        QVERIFY(log.contains(QStringLiteral("[Navigator] Unknown route: /nope")));
        QCOMPARE(navigator->pages(), before);
        QCOMPARE(navigator->routeNames(), (QStringList{"/", "/settings"}));
        QCOMPARE(changes.count(), 0);
    }

    // A screen that throws while it is built is reported, and the error page stands in its
    // place within the same operation.
    void failingScreenIsReplacedByTheErrorPage() {
        int reported = 0;
        zoda::setFrameworkErrorHook([&reported](std::exception_ptr) { ++reported; });
        Navigator::RouteTable routes = zoda::buildRouteTable();
        routes.insert(QStringLiteral("/broken"),
                      []() -> QWidget* { throw std::runtime_error("boom"); });
        navigator->setRoutes(routes);
        fill(*navigator, {"/settings"});

        // Without an error page builder the failed push returns null, reports once and leaves the
        // stack at its two pages.
        QWidget* nothing = navigator->pushNamed(QStringLiteral("/broken"));
        QVERIFY(!nothing);
        QCOMPARE(reported, 1);
        QCOMPARE(navigator->stackDepth(), 2);

        navigator->setErrorPageBuilder([] { return namedPage(QStringLiteral("ErrorPage")); });
        // With a builder, the error page takes the failed route's place under the route name
        // "/broken".
        QWidget* errorPage = navigator->clearAndPushNamed(QStringLiteral("/broken"));
        QVERIFY(errorPage);
        QCOMPARE(reported, 2);
        QCOMPARE(errorPage->objectName(), QStringLiteral("ErrorPage"));
        QCOMPARE(navigator->routeNames(), QStringList{QStringLiteral("/broken")});
    }

    // A page reaches its navigator from any of its widgets; a widget outside gets the root.
    void pagesFindTheirNavigator() {
        QWidget* page = navigator->pushNamed(QStringLiteral("/settings"));
        auto* inner = new QWidget(new QWidget(page));
        // Nested widgets find the navigator that holds their page.
        QCOMPARE(Navigator::of(inner), navigator.get());

        Navigator nested;
        nested.push(namedPage(QStringLiteral("inside")));
        // A widget inside a nested navigator finds that one, not the root.
        QCOMPARE(Navigator::of(nested.currentWidget()), &nested);

        QWidget outside;
        QCOMPARE(Navigator::of(&outside), navigator.get());
        QCOMPARE(Navigator::root(), navigator.get());
        Navigator::setRoot(nullptr);
        // Once the root is unset, a widget outside every navigator finds none.
        QCOMPARE(Navigator::of(&outside), nullptr);
    }

    // A page may pop itself from its own button: it is deleted only after the click returns.
    void pageCanPopItself() {
        QPointer<QWidget> page = navigator->pushNamed(QStringLiteral("/downloads"));
        // The downloads screen is expected to have a button named "back" that pops its own page.
        auto* back = page->findChild<QPushButton*>(QStringLiteral("back"));
        QVERIFY(back);
        // The page is popped while its own click is still running, and is only destroyed when
        // deferred deletions run.
        back->click();
        QCOMPARE(navigator->routeNames(), QStringList{Navigator::homeRouteName});
        flushDeletes();
        QVERIFY(page.isNull());
    }

    void backRequestAsksAPageThatRefusesToBePopped() {
        QWidget* browser = navigator->pushNamed(QStringLiteral("/browser"));
        int asked = 0;
        navigator->setBackHandler(browser, [&asked] { ++asked; });
        // A page with a back handler is not popped; the handler runs instead and the stack keeps
        // its depth.
        navigator->maybePop();
        QCOMPARE(asked, 1);
        QCOMPARE(navigator->stackDepth(), 2);

        navigator->pushNamed(QStringLiteral("/settings"));
        // The top page now has no handler, so maybePop pops it and the browser's handler is not
        // called.
        navigator->maybePop();
        QCOMPARE(navigator->routeNames(), (QStringList{"/", "/browser"}));
        QCOMPARE(asked, 1);
    }

    void pageDeletedElsewhereLeavesTheStack() {
        fill(*navigator, {"/settings", "/bookmarks"});
        QSignalSpy changes(navigator.get(), &Navigator::stackChanged);
        // A page deleted from outside leaves the stack with one stackChanged signal.
        delete navigator->pages().at(1);
        QCOMPARE(navigator->routeNames(), (QStringList{"/", "/bookmarks"}));
        QCOMPARE(changes.count(), 1);
        // Deleting the current page makes the page below it current.
        delete navigator->currentWidget();
        QCOMPARE(navigator->routeNames(), QStringList{Navigator::homeRouteName});
        QCOMPARE(navigator->currentWidget(), navigator->pages().at(0));
    }

    // A new route table (as on a language change) keeps the pages and their state.
    void newRouteTableKeepsTheStack() {
        fill(*navigator, {"/browser", "/settings"});
        const QList<QWidget*> before = navigator->pages();
        // Replacing the route table and the home builder keeps the very same page widgets on the
        // stack.
        navigator->setRoutes(zoda::buildRouteTable());
        navigator->setHome([] { return namedPage(QStringLiteral("SplashScreen")); });
        QCOMPARE(navigator->pages(), before);
    }
};

ZODA_TEST_MAIN(NavigatorTest)
#include "tst_navigator.moc"
