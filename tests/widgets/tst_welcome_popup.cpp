#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "app/l10n/localizations_scope.h"
#include "app/platform/async.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/platform/overlay_route.h"
#include "app/platform/shared_preferences.h"
#include "app/screens/browser_screen.h"
#include "app/widgets/welcome_popup.h"
#include "tests/support/await.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_page.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::waitUntil;

namespace {

SharedPreferences* prefs() {
    return test::await(SharedPreferences::getInstance());
}

Navigator::RouteTable feedbackRoute() {
    Navigator::RouteTable routes;
    routes.insert(QStringLiteral("/feedback"), [] { return new QWidget(); });
    return routes;
}

// A shown window whose top page (given, or a plain one) asks for the dialog.
struct Window : test::ShownPage {
    QPointer<QWidget> page;

    explicit Window(QSize size = QSize(800, 700), QWidget* top = nullptr)
        : ShownPage(size, feedbackRoute()), page(push(top ? top : new QWidget())) {}
    ~Window() { Navigator::setRoot(nullptr); }

    OverlayRoute* route() const { return topRoute(); }
    WelcomeDialog* dialog() const {
        OverlayRoute* top = route();
        return top && !top->isClosing() ? qobject_cast<WelcomeDialog*>(top->content()) : nullptr;
    }
    bool waitForDialog() const {
        return waitUntil([&] { return dialog() && route()->isOpen(); });
    }
};

std::optional<bool> storedSeen(const QString& userId) {
    test::await(prefs()->reload());
    return prefs()->getBool(WelcomePopup::seenKeyPrefix + userId);
}

}  // namespace

class TstWelcomePopup : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(test::await(prefs()->clear())); }
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // A guest sees it once: a tap outside does not close it, "Let's Explore!" does and marks
    // "anonymous" as seen on disk; the next start shows nothing.
    void shownOnceForGuests() {
        QCOMPARE(WelcomePopup::currentUserId(), QStringLiteral("anonymous"));
        {
            Window w;
            startWithoutWaiting(WelcomePopup::showIfNeeded(w.page));
            QVERIFY(w.waitForDialog());
            QCOMPARE(w.route()->barrierColor(), QColor(0, 0, 0, 222));
            QVERIFY(!w.route()->isDismissible());
            QTest::mouseClick(w.route(), Qt::LeftButton, {}, QPoint(3, 3));
            QTest::keyClick(w.route(), Qt::Key_Escape);
            QVERIFY(w.dialog());
            QCOMPARE(storedSeen(QStringLiteral("anonymous")), std::nullopt);

            QCOMPARE(w.dialog()->exploreButton()->text(), QStringLiteral("Let's Explore!"));
            QTest::mouseClick(w.dialog()->exploreButton(), Qt::LeftButton);
            QVERIFY(waitUntil([&] { return storedSeen(QStringLiteral("anonymous")) == true; }));
            QVERIFY(!w.dialog());
        }
        // As after a restart: read from the file, and nothing shown.
        test::await(prefs()->reload());
        Window w;
        test::await(WelcomePopup::showIfNeeded(w.page));
        QVERIFY(!w.route());
        // Another account has not seen it.
        QCOMPARE(test::await(WelcomePopup::hasSeenPopup(QStringLiteral("uid-1"))), false);
    }

    // Ending while it is open (the window goes) leaves the key unset.
    void endingWhileOpenLeavesItUnseen() {
        auto w = std::make_unique<Window>();
        bool finished = false;
        auto watch = [](QPointer<QWidget> page, bool& done) -> QCoro::Task<> {
            co_await WelcomePopup::show(page);
            done = true;
        };
        startWithoutWaiting(watch(w->page, finished));
        QVERIFY(w->waitForDialog());
        w.reset();
        QVERIFY(waitUntil([&] { return finished; }));
        QCOMPARE(storedSeen(QStringLiteral("anonymous")), std::nullopt);
    }

    // The tip leads to the feedback screen, and closing the dialog that way also marks it.
    void tipOpensFeedback() {
        Window w;
        startWithoutWaiting(WelcomePopup::showIfNeeded(w.page));
        QVERIFY(w.waitForDialog());
        QTest::mouseClick(w.dialog()->feedbackLink(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return w.navigator->currentRouteName() == u"/feedback"; }));
        QCOMPARE(storedSeen(QStringLiteral("anonymous")), std::optional<bool>(true));
    }

    // A window 500 pixels high holds the dialog to 425, with its content scrolling; the
    // width stays within 400.
    void smallWindowScrolls() {
        Window w(QSize(800, 500));
        startWithoutWaiting(WelcomePopup::show(w.page));
        QVERIFY(w.waitForDialog());
        WelcomeDialog* dialog = w.dialog();
        QVERIFY(waitUntil([&] { return dialog->height() <= 425 && dialog->height() > 300; }));
        QVERIFY(dialog->width() <= 400);
        QVERIFY(dialog->scrollArea()->verticalScrollBar()->maximum() > 0);
        QTest::mouseClick(dialog->exploreButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return storedSeen(QStringLiteral("anonymous")) == true; }));
    }

    // The browser screen shows it once its browser state is initialised.
    void browserScreenShowsItAfterInitialising() {
        test::ScopedBrowser scope;
        auto* screen = new BrowserScreen();
        Window w(QSize(900, 700), screen);
        Navigator::setRoot(w.navigator);
        QVERIFY(w.waitForDialog());
        QVERIFY(!scope.browser()->tabs().isEmpty());
        QTest::mouseClick(w.dialog()->exploreButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return storedSeen(QStringLiteral("anonymous")) == true; }));
    }
};

ZODA_TEST_MAIN(TstWelcomePopup)
#include "tst_welcome_popup.moc"
