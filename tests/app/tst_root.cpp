#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <stdexcept>

#include "app/config/zoda_theme.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/app_scope.h"
#include "app/platform/error_hooks.h"
#include "app/platform/navigator.h"
#include "app/platform/overlays.h"
#include "app/platform/shared_preferences.h"
#include "app/providers/auth_provider.h"
#include "app/providers/browser_provider.h"
#include "app/providers/exam_provider.h"
#include "app/providers/locale_provider.h"
#include "app/route_table.h"
#include "app/screens/browser_screen.h"
#include "app/screens/error_page.h"
#include "app/screens/language_selection_screen.h"
#include "app/screens/placeholder_screen.h"
#include "app/screens/splash_screen.h"
#include "app/services/download_manager.h"
#include "app/services/feedback_service.h"
#include "app/zoda_browser_app.h"
#include "app/zoda_browser_app_state.h"
#include "engine/lifecycle.h"
#include "tests/support/await.h"
#include "tests/support/route_rows.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using zoda::AppScope;
using zoda::Navigator;
using zoda::engine::AppLifecycleState;

namespace {

void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

zoda::SharedPreferences* prefs() {
    return QCoro::waitFor(zoda::SharedPreferences::getInstance());
}

void deliver(AppLifecycleState state) {
    zoda::engine::Lifecycle::instance()->deliver(state);
}

QWidget* throwingScreen() {
    throw std::runtime_error("the screen failed to build");
}

// Counts the locale changes a screen hears.
class LocaleChangeCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LocaleChange) ++count;
        return false;
    }
};

bool near(QColor a, QColor b, int tolerance = 4) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

// The root object: its holders, its frame with the routes and the error page, its rebuilds on
// language changes and its answer to the lifecycle.
class RootTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<zoda::ZODABrowserApp> app;

    Navigator* navigator() { return app->navigator(); }

    // The frame built, as at the first frame; with the routes that also have one that fails.
    void showApp() {
        app->resize(1024, 768);
        app->show();
        QVERIFY(navigator());
        Navigator::RouteTable routes = navigator()->routes();
        routes.insert(QStringLiteral("/broken"), throwingScreen);
        navigator()->setRoutes(routes);
    }

private slots:
    void init() {
        QVERIFY(QCoro::waitFor(prefs()->clear()));
        deliver(AppLifecycleState::resumed);
        app = std::make_unique<zoda::ZODABrowserApp>();
    }
    void cleanup() {
        app.reset();
        flushDeletes();
        zoda::setFrameworkErrorHook({});
        deliver(AppLifecycleState::resumed);
    }

    // Every named route builds its own screen.
    void eachRouteBuildsItsScreen_data() { zoda::test::addRouteRows(); }
    void eachRouteBuildsItsScreen() {
        QFETCH(QString, route);
        QFETCH(QString, screen);
        showApp();
        QWidget* page = navigator()->pushNamed(route);
        QVERIFY(page);
        QVERIFY(!qobject_cast<zoda::ErrorPage*>(page));
        QCOMPARE(navigator()->currentRouteName(), route);
        if (auto* placeholder = qobject_cast<zoda::PlaceholderScreen*>(page)) {
            QCOMPARE(placeholder->screenName(), screen);
        } else {
            QCOMPARE(QString::fromLatin1(page->metaObject()->className()),
                     QStringLiteral("zoda::") + screen);
        }
        QCOMPARE(buildRouteNames().size(), 15);
    }

    // The frame: the splash at home, the application's navigator, the English texts.
    void firstFrameHoldsTheSplashAndTheRoutes() {
        QVERIFY(!navigator());
        showApp();
        QCOMPARE(Navigator::root(), navigator());
        QCOMPARE(navigator()->stackDepth(), 1);
        QVERIFY(qobject_cast<zoda::SplashScreen*>(navigator()->currentWidget()));
        QCOMPARE(navigator()->currentRouteName(), Navigator::homeRouteName);
        const auto* texts = zoda::AppLocalizations::of(navigator()->currentWidget());
        QVERIFY(texts);
        QCOMPARE(texts->localeName(), QStringLiteral("en"));
        QCOMPARE(zoda::ZODABrowserApp::title, QStringLiteral("ZODA"));
        // The dark theme is in force.
        QCOMPARE(qApp->palette().color(QPalette::Window), QColor(zoda::ZODATheme::pageBackground));
    }

    // A screen that throws while built shows the error page, and the error reaches the hook.
    void failingScreenShowsTheErrorPage() {
        QStringList reported;
        zoda::setFrameworkErrorHook([&](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                reported << QString::fromUtf8(ex.what());
            }
        });
        showApp();
        navigator()->pushNamed(QStringLiteral("/settings"));
        QWidget* page = navigator()->pushNamed(QStringLiteral("/broken"));
        auto* error = qobject_cast<zoda::ErrorPage*>(page);
        QVERIFY(error);
        QCOMPARE(reported, QStringList{QStringLiteral("the screen failed to build")});
        QCOMPARE(navigator()->stackDepth(), 3);

        QStringList texts;
        for (auto* label : error->findChildren<QLabel*>()) texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Something went wrong")));
        QVERIFY(texts.contains(QStringLiteral("The app encountered an error.\nPlease try again.")));
        QCOMPARE(error->goHomeButton()->text(), QStringLiteral("Go Home"));
        QVERIFY(!error->goHomeButton()->icon().isNull());

        // As drawn: the page background, the gold button.
        QCoreApplication::processEvents();
        const QImage shot = error->grab().toImage();
        QVERIFY(near(shot.pixelColor(3, 3), zoda::ZODATheme::pageBackground));
        const QRect button = error->goHomeButton()->geometry();
        const QColor fill = shot.pixelColor(button.left() + 6, button.center().y());
        QVERIFY2(near(fill, zoda::ZODATheme::gold, 12), qPrintable(fill.name()));
    }

    // "Go Home" clears the application's whole stack and leaves one browser screen, also
    // from an error page that stands inside a part of a screen.
    void goHomeLeavesOneBrowserScreen_data() {
        QTest::addColumn<QStringList>("below");
        QTest::addColumn<bool>("asPart");
        QTest::newRow("over the splash") << QStringList() << false;
        QTest::newRow("over two screens") << QStringList{"/settings", "/downloads"} << false;
        QTest::newRow("over the browser") << QStringList{"/browser", "/bookmarks"} << false;
        QTest::newRow("part of a screen") << QStringList{"/settings"} << true;
    }
    void goHomeLeavesOneBrowserScreen() {
        QFETCH(QStringList, below);
        QFETCH(bool, asPart);
        zoda::setFrameworkErrorHook([](std::exception_ptr) {});
        showApp();
        for (const QString& route : below) QVERIFY(navigator()->pushNamed(route));
        zoda::ErrorPage* error = nullptr;
        if (asPart) {
            auto* screen = new QWidget();
            auto* part = zoda::ErrorPage::buildOr(throwingScreen);
            part->setParent(screen);
            navigator()->push(screen);
            error = qobject_cast<zoda::ErrorPage*>(part);
        } else {
            error =
                qobject_cast<zoda::ErrorPage*>(navigator()->pushNamed(QStringLiteral("/broken")));
        }
        QVERIFY(error);
        QTest::mouseClick(error->goHomeButton(), Qt::LeftButton);
        QCOMPARE(navigator()->routeNames(), QStringList{QStringLiteral("/browser")});
        flushDeletes();
        QCOMPARE(navigator()->pages().size(), 1);
        auto* browser = qobject_cast<zoda::BrowserScreen*>(navigator()->currentWidget());
        QVERIFY(browser);
    }

    // Holders are created when first read, in one instance each; the first frame reads the
    // language and browser states; all go with the root.
    void holdersAreCreatedWhenFirstRead() {
        QVERIFY(!AppScope::isCreated<zoda::LocaleProvider>());
        QVERIFY(!AppScope::isCreated<zoda::BrowserProvider>());
        showApp();
        QVERIFY(AppScope::isCreated<zoda::LocaleProvider>());
        QVERIFY(AppScope::read<zoda::LocaleProvider>()->isInitialized());
        QVERIFY(AppScope::isCreated<zoda::BrowserProvider>());
        QCOMPARE(app->state()->browserProvider(), AppScope::read<zoda::BrowserProvider>());
        QVERIFY(!AppScope::isCreated<zoda::AuthProvider>());
        QVERIFY(!AppScope::isCreated<zoda::DownloadManager>());
        QVERIFY(!AppScope::isCreated<zoda::FeedbackService>());
        QVERIFY(!AppScope::isCreated<zoda::ExamProvider>());

        auto* downloads = AppScope::read<zoda::DownloadManager>();
        QCOMPARE(AppScope::read<zoda::DownloadManager>(), downloads);
        QVERIFY(AppScope::read<zoda::AuthProvider>());
        QVERIFY(AppScope::read<zoda::FeedbackService>());
        QVERIFY(AppScope::read<zoda::ExamProvider>());

        QPointer<zoda::DownloadManager> watched(downloads);
        app.reset();
        QVERIFY(watched.isNull());
        QVERIFY(!AppScope::isCreated<zoda::LocaleProvider>());
    }

    // Before the first frame there is no browser state: paused and detached do nothing.
    void lifecycleBeforeTheFirstFrameDoesNothing_data() {
        QTest::addColumn<AppLifecycleState>("state");
        QTest::newRow("paused") << AppLifecycleState::paused;
        QTest::newRow("detached") << AppLifecycleState::detached;
    }
    void lifecycleBeforeTheFirstFrameDoesNothing() {
        QFETCH(AppLifecycleState, state);
        zoda::test::StderrCapture log;
        deliver(state);
        QVERIFY(!navigator());
        QVERIFY(!app->state()->browserProvider());
        QVERIFY(!AppScope::isCreated<zoda::BrowserProvider>());
        QVERIFY2(!log.contains(QStringLiteral("🔴")), qPrintable(log.text()));
    }

    // After the first frame the handler answers every state against the browser state the
    // frame holds (paused and detached start its session save), and nothing escapes it. What the
    // save writes is the session store's to check.
    void lifecycleHandlerRunsAfterTheFirstFrame_data() {
        QTest::addColumn<AppLifecycleState>("state");
        QTest::addColumn<bool>("saves");
        QTest::newRow("paused") << AppLifecycleState::paused << true;
        QTest::newRow("detached") << AppLifecycleState::detached << true;
        QTest::newRow("inactive") << AppLifecycleState::inactive << false;
        QTest::newRow("hidden") << AppLifecycleState::hidden << false;
    }
    void lifecycleHandlerRunsAfterTheFirstFrame() {
        QFETCH(AppLifecycleState, state);
        QFETCH(bool, saves);
        showApp();
        zoda::BrowserProvider* browser = app->state()->browserProvider();
        QVERIFY(browser);
        // Only a state whose session was loaded saves one; saved now, so no timed save of
        // the start's changes is pending.
        zoda::test::await(browser->initialize());
        zoda::test::await(browser->saveSession());
        auto* prefs = QCoro::waitFor(zoda::SharedPreferences::getInstance());
        const QString key = QStringLiteral("browser_session_") + browser->_currentUserId();
        QCoro::waitFor(prefs->remove(key));
        zoda::test::StderrCapture log;
        QSignalSpy delivered(zoda::engine::Lifecycle::instance(),
                             &zoda::engine::Lifecycle::stateChanged);
        deliver(state);
        QCOMPARE(delivered.count(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(app->state()->browserProvider(), browser);
        QCOMPARE(AppScope::read<zoda::BrowserProvider>(), browser);
        QVERIFY2(!log.contains(QStringLiteral("🔴")), qPrintable(log.text()));
        // The save is on disk by the time the handler returns: nothing waits at exit.
        QCOMPARE(prefs->containsKey(key), saves);
    }

    // A language change rebuilds the frame: the stack and the screens stay, the screens hear the
    // change and read the new texts, and the direction follows the language.
    void languageChangeKeepsTheStackAndTheScreens() {
        showApp();
        navigator()->pushNamed(QStringLiteral("/settings"));
        QWidget* top = navigator()->pushNamed(QStringLiteral("/downloads"));
        const QList<QWidget*> pages = navigator()->pages();
        const QStringList names = navigator()->routeNames();
        LocaleChangeCounter counter;
        top->installEventFilter(&counter);

        auto* locale = AppScope::read<zoda::LocaleProvider>();
        QCoro::waitFor(locale->setLocale(QLocale(QStringLiteral("ar"))));
        QCOMPARE(navigator()->pages(), pages);
        QCOMPARE(navigator()->routeNames(), names);
        QCOMPARE(app->state()->frameLocale(), QLocale(QStringLiteral("ar")));
        QCOMPARE(zoda::AppLocalizations::of(top)->localeName(), QStringLiteral("ar"));
        QCOMPARE(zoda::AppLocalizations::of(top)->settings(), QStringLiteral("الإعدادات"));
        QCOMPARE(top->layoutDirection(), Qt::RightToLeft);
        QVERIFY(counter.count >= 1);

        QCoro::waitFor(locale->setLocale(QLocale(QStringLiteral("de"))));
        QCOMPARE(zoda::AppLocalizations::of(top)->settings(), QStringLiteral("Einstellungen"));
        QCOMPARE(top->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(navigator()->pages(), pages);
        top->removeEventFilter(&counter);
    }

    // Dialogs are drawn inside the root, where the frame's texts are in force.
    void overlaysStandInsideTheRoot() {
        showApp();
        QWidget* screen = navigator()->pushNamed(QStringLiteral("/settings"));
        zoda::OverlayRoute* route =
            zoda::openDialog(screen, [] { return new QLabel(QStringLiteral("x")); });
        QVERIFY(route);
        QCOMPARE(route->parentWidget(), app.get());
        QVERIFY(zoda::AppLocalizations::of(route->content()));
        route->pop();
    }

private:
    static QStringList buildRouteNames() { return zoda::buildRouteTable().keys(); }
};

ZODA_TEST_MAIN(RootTest)
#include "tst_root.moc"
