/*
 * Tests the in-window overlay layer: dialogs and bottom sheets that open as OverlayRoute children
 * of the window or of a marked host, and snack bar messages that each host shows one at a time
 * from a queue. init builds a fresh 1000×700 window holding one focused line edit, and every
 * overlay is opened from that field or from a widget inside it. Tests drive overlays with
 * simulated clicks and keys, read awaited answers through capture and Outcome, and check placement
 * by geometry and by colours grabbed from the window. cleanup destroys the window and runs pending
 * deferred deletes, so the next test starts without leftover overlays.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/alert_dialog.h"
#include "app/platform/async.h"
#include "app/platform/overlays.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using zoda::OverlayResult;
using zoda::OverlayRoute;

namespace {

// Known light background for the window, so dimming can be checked by colour: black at 54 % over
// 250 gives 250 × 0.46 = 115 per channel.
constexpr QColor kGround = QColor(250, 250, 250);

// What an awaited dialog or sheet answered, once it has.
struct Outcome {
    // Needed beside value because an empty value is itself an answer (a dismissal); done tells
    // "not answered yet" from "answered with nothing".
    bool done = false;
    OverlayResult value;
};

// Started with startWithoutWaiting, so the test never awaits it; the coroutine's own shared_ptr
// copy keeps the Outcome alive until it writes the answer, and the test polls done.
QCoro::Task<> capture(QCoro::Task<OverlayResult> task, std::shared_ptr<Outcome> outcome) {
    outcome->value = co_await std::move(task);
    outcome->done = true;
}

// Runs pending deleteLater requests now, and only those, instead of waiting for an event loop
// turn.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lets queued work run without waiting for anything in particular.
void settle() {
    // A fixed number of passes, not a condition, because it is used where a test checks that
    // something did not happen and there is nothing to wait for.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Null when the window has no overlay host yet or no route is open, so callers can assert the
// result.
OverlayRoute* topRoute(QWidget* window) {
    auto* host = zoda::OverlayHost::of(window);
    return host ? host->topRoute() : nullptr;
}

// isOpen is checked before the spy is made because the opened signal may already have fired; a
// null route fails the check instead of crashing. Waits at most 3 s.
bool waitOpened(OverlayRoute* route) {
    if (!route) return false;
    if (route->isOpen()) return true;
    QSignalSpy opened(route, &OverlayRoute::opened);
    return opened.wait(3000);
}

// The QPointer is taken before waiting, so a deletion at any moment during the wait shows up as a
// null guard.
bool waitGone(QObject* object) {
    QPointer<QObject> guard(object);
    return zoda::test::waitUntil([&] { return guard.isNull(); }, 3000);
}

// Factory handed to showDialog and openDialog, which call it to build the content; each call makes
// a new dialog. The bool of each action is the value the dialog answers with: Cancel gives false,
// Clear All gives true.
QWidget* confirmDialog() {
    auto* dialog = new zoda::AlertDialog(QStringLiteral("Clear All History?"),
                                         QStringLiteral("This cannot be undone."));
    dialog->addAction(QStringLiteral("Cancel"), false);
    dialog->addAction(QStringLiteral("Clear All"), true, zoda::ZODATheme::errorRed);
    return dialog;
}

// Returns the first descendant button whose text matches exactly, or null, which the tests assert
// before clicking.
QPushButton* actionNamed(QWidget* content, const QString& text) {
    for (auto* button : content->findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

// A sheet's content that asks for a given height.
class TallContent : public QWidget {
public:
    // Only the height varies; the sheet tests compare the panel against this hint to see where it
    // is clamped.
    explicit TallContent(int height) : height_(height) {}
    QSize sizeHint() const override { return QSize(300, height_); }

private:
    int height_;
};

// Compares channel by channel and ignores alpha; the tolerance absorbs small differences from
// blending, for example 117 against 115 passes with tolerance 8.
bool near(QColor a, QColor b, int tolerance = 6) {
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

// Dialogs, bottom sheets and transient messages inside the window: their results, their
// barriers and their place.
class OverlaysTest : public QObject {
    Q_OBJECT
private:
    // Rebuilt in init for every test and owned here so that cleanup, or a test itself, can destroy
    // it along with every overlay parented to it.
    std::unique_ptr<QWidget> window;
    QLineEdit* field = nullptr;

private slots:
    // The theme supplies the surface colours that the pixel checks compare against.
    void initTestCase() { zoda::ZODATheme::applyTo(qApp); }

    // Fills the background with kGround so every grabbed pixel not covered by an overlay has a
    // known colour. The wait for exposure comes before any grab or click, and the field takes
    // focus so tests can check that focus returns to it.
    void init() {
        window = std::make_unique<QWidget>();
        window->setAutoFillBackground(true);
        QPalette p = window->palette();
        p.setColor(QPalette::Window, kGround);
        window->setPalette(p);
        auto* layout = new QVBoxLayout(window.get());
        field = new QLineEdit(window.get());
        field->setObjectName(QStringLiteral("screenField"));
        layout->addWidget(field);
        layout->addStretch();
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        field->setFocus();
    }
    // Destroying the window takes its routes and messages with it; flushing then finishes whatever
    // they had scheduled with deleteLater.
    void cleanup() {
        window.reset();
        flushDeletes();
    }

    // The value of the pressed action comes back to the awaiting caller.
    void dialogAnswersWithItsActionsValue_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("answer");
        QTest::newRow("cancel") << "Cancel" << false;
        QTest::newRow("confirm") << "Clear All" << true;
    }
    // The answer must not arrive while the dialog is open, and a pressed action gives a value,
    // unlike a dismissal, which gives none.
    void dialogAnswersWithItsActionsValue() {
        QFETCH(QString, action);
        QFETCH(bool, answer);
        auto outcome = std::make_shared<Outcome>();
        zoda::startWithoutWaiting(capture(zoda::showDialog(field, confirmDialog), outcome));
        OverlayRoute* route = topRoute(window.get());
        QVERIFY(waitOpened(route));
        QVERIFY(!outcome->done);

        QPushButton* button = actionNamed(route->content(), action);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(zoda::test::waitUntil([&] { return outcome->done; }));
        QVERIFY(outcome->value.has_value());
        QCOMPARE(outcome->value->toBool(), answer);
        QVERIFY(waitGone(route));
    }

    // A tap on the barrier, or Escape, dismisses the dialog unless it is made not to.
    void barrierDismissesOnlyWhenAllowed_data() {
        QTest::addColumn<bool>("dismissible");
        QTest::addColumn<bool>("useEscape");
        QTest::newRow("tap, dismissible") << true << false;
        QTest::newRow("tap, not dismissible") << false << false;
        QTest::newRow("escape, dismissible") << true << true;
        QTest::newRow("escape, not dismissible") << false << true;
    }
    // The click at (10, 10) lands on the barrier's corner, well outside the centred panel. When
    // not dismissible, the route is closed from outside with a string, which must reach the
    // awaiting caller unchanged.
    void barrierDismissesOnlyWhenAllowed() {
        QFETCH(bool, dismissible);
        QFETCH(bool, useEscape);
        auto outcome = std::make_shared<Outcome>();
        zoda::startWithoutWaiting(
            capture(zoda::showDialog(field, confirmDialog, dismissible), outcome));
        QPointer<OverlayRoute> route = topRoute(window.get());
        QVERIFY(waitOpened(route));

        // Escape goes to whatever holds focus, which lies inside the route while a dialog is open.
        if (useEscape) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(10, 10));
        }
        if (dismissible) {
            QVERIFY(zoda::test::waitUntil([&] { return outcome->done; }));
            QVERIFY(!outcome->value.has_value());
            QVERIFY(waitGone(route));
        } else {
            // Gives a wrongly queued dismissal time to run before the route is checked as still
            // open.
            settle();
            QVERIFY(route && route->isOpen());
            QVERIFY(!outcome->done);
            route->pop(QStringLiteral("closed from outside"));
            QVERIFY(zoda::test::waitUntil([&] { return outcome->done; }));
            QCOMPARE(outcome->value->toString(), QStringLiteral("closed from outside"));
        }
    }

    // A press inside the dialog's own area is no barrier tap.
    void tapsOnTheDialogItselfKeepItOpen() {
        // The title is a descendant of the content, so a click on it must count as inside the
        // panel and not as a barrier tap.
        OverlayRoute* route = zoda::openDialog(field, confirmDialog);
        QVERIFY(waitOpened(route));
        auto* title = route->content()->findChild<QLabel*>(QStringLiteral("alertDialogTitle"));
        QVERIFY(title && title->isVisible());
        QTest::mouseClick(title, Qt::LeftButton);
        settle();
        QVERIFY(route->isOpen());
    }

    // Any widget inside the content closes its dialog with a value.
    void contentClosesItsDialogWithAValue() {
        // The content closes itself through closeOverlay on its own button, which finds the
        // enclosing route from any descendant and answers 42.
        auto outcome = std::make_shared<Outcome>();
        zoda::startWithoutWaiting(
            capture(zoda::showDialog(field,
                                     [] {
                                         auto* box = new QWidget;
                                         auto* row = new QVBoxLayout(box);
                                         auto* pick = new QPushButton(QStringLiteral("Pick"), box);
                                         row->addWidget(pick);
                                         QObject::connect(pick, &QPushButton::clicked, pick,
                                                          [pick] { zoda::closeOverlay(pick, 42); });
                                         return box;
                                     }),
                    outcome));
        OverlayRoute* route = topRoute(window.get());
        QVERIFY(waitOpened(route));
        QTest::mouseClick(actionNamed(route->content(), QStringLiteral("Pick")), Qt::LeftButton);
        QVERIFY(zoda::test::waitUntil([&] { return outcome->done; }));
        QCOMPARE(outcome->value->toInt(), 42);
        // A widget in no dialog closes nothing.
        QVERIFY(!zoda::closeOverlay(field, 1));
    }

    // The dialog is drawn inside the window, centred, over a barrier that dims the screen.
    void dialogIsDrawnInsideTheWindowOverABarrier() {
        // The route covers the whole window as the barrier; content() is the panel, centred
        // horizontally with a width between 280 and 560.
        OverlayRoute* route = zoda::openDialog(field, confirmDialog);
        QVERIFY(waitOpened(route));
        QCOMPARE(route->parentWidget(), window.get());
        QCOMPARE(route->geometry(), window->rect());
        const QRect panel = route->content()->geometry();
        QCOMPARE(panel.center().x(), window->rect().center().x());
        QVERIFY(panel.width() >= 280 && panel.width() <= 560);

        const QImage shot = window->grab().toImage();
        // Black at 54 % over the light ground.
        const QColor dimmed = shot.pixelColor(5, window->height() - 5);
        QVERIFY2(near(dimmed, QColor(115, 115, 115), 8), qPrintable(dimmed.name()));
        // Sampled 30 px inside the panel's left edge at its vertical centre, away from rounded
        // corners and from text.
        const QColor surface = shot.pixelColor(panel.left() + 30, panel.center().y());
        QVERIFY2(near(surface, zoda::ZODATheme::secondSurface), qPrintable(surface.name()));

        // While it is open, the screen below keeps no focus.
        QVERIFY(route->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == route);
        // After the route goes, focus returns to the field that had it before the dialog opened.
        route->pop();
        QVERIFY(waitGone(route));
        QCOMPARE(QApplication::focusWidget(), field);
    }

    // A dialog that goes away with its window answers "dismissed" to whoever waits.
    void dialogGoneWithItsWindowAnswersNothing() {
        // Destroying the window destroys the route; the caller must still be answered, with an
        // empty value as for a dismissal.
        auto outcome = std::make_shared<Outcome>();
        zoda::startWithoutWaiting(capture(zoda::showDialog(field, confirmDialog), outcome));
        QVERIFY(waitOpened(topRoute(window.get())));
        window.reset();
        QVERIFY(zoda::test::waitUntil([&] { return outcome->done; }));
        QVERIFY(!outcome->value.has_value());
    }

    // A widget marked as host (the application's root) holds the overlays of what is inside it.
    void markedHostHoldsTheOverlays() {
        // The host is offset to (100, 50) inside the window, so equal geometry shows the route
        // fills the host in the host's own coordinates and not the window's.
        auto* root = new QWidget(window.get());
        root->setGeometry(100, 50, 600, 500);
        zoda::OverlayHost::markAsOverlayHost(root);
        auto* inside = new QPushButton(QStringLiteral("x"), root);
        root->show();
        OverlayRoute* route = zoda::openDialog(inside, confirmDialog);
        QVERIFY(route);
        QCOMPARE(route->parentWidget(), root);
        QCOMPARE(route->geometry(), root->rect());
        route->pop();
    }

    // Closed before its entrance has got anywhere, a dialog or message still goes away.
    void closedRightAfterOpeningIsRemoved() {
        // Immediately after showDialog the route exists but is not yet open; pop(7) at that point
        // must still resolve the caller with 7 and delete the route.
        auto outcome = std::make_shared<Outcome>();
        zoda::startWithoutWaiting(capture(zoda::showDialog(field, confirmDialog), outcome));
        QPointer<OverlayRoute> route = topRoute(window.get());
        QVERIFY(route && !route->isOpen());
        route->pop(7);
        QVERIFY(zoda::test::waitUntil([&] { return outcome->done; }));
        QCOMPARE(outcome->value->toInt(), 7);
        QVERIFY(waitGone(route));

        // closed may already have been emitted inside close(), so its count is checked before
        // waiting for it.
        auto* message = zoda::showSnackBar(field, QStringLiteral("soon gone"));
        QSignalSpy closed(message, &zoda::SnackBarController::closed);
        message->close();
        QVERIFY(closed.count() == 1 || closed.wait(3000));
    }

    // A second dialog opens above the first; each answers for itself.
    void dialogsStack() {
        // The second dialog is opened from inside the first one's content. topRoute is checked
        // straight after each pop, so popping must take the route off the stack at once, leaving
        // none after both.
        OverlayRoute* first = zoda::openDialog(field, confirmDialog);
        OverlayRoute* second = zoda::openDialog(first->content(), confirmDialog);
        QVERIFY(waitOpened(second));
        QCOMPARE(topRoute(window.get()), second);
        second->pop();
        QCOMPARE(topRoute(window.get()), first);
        first->pop();
        QVERIFY(!topRoute(window.get()));
    }

    // The sheet slides up to the window's bottom edge, has rounded top corners, and is
    // dismissed by a tap above it.
    void sheetStandsAtTheBottomAndIsDismissed() {
        // A 24 px top radius makes the cut corner visible to the pixel check below.
        auto outcome = std::make_shared<Outcome>();
        zoda::BottomSheetOptions options;
        options.topCornerRadius = 24;
        zoda::startWithoutWaiting(capture(zoda::showModalBottomSheet(
                                              field, [] { return new TallContent(200); }, options),
                                          outcome));
        OverlayRoute* route = topRoute(window.get());
        QVERIFY(route);
        QCOMPARE(route->kind(), OverlayRoute::Kind::bottomSheet);
        QVERIFY(waitOpened(route));

        // panel() is the sheet's frame: 200 px high from the content's hint, 640 px wide in a 1000
        // px window, and its bottom row is the window's last row.
        const QRect panel = route->panel()->geometry();
        QCOMPARE(panel.bottom(), window->rect().bottom());
        QCOMPARE(panel.height(), 200);
        QCOMPARE(panel.width(), 640);
        QCOMPARE(panel.center().x(), window->rect().center().x());

        const QImage shot = window->grab().toImage();
        const QColor middle = shot.pixelColor(panel.center());
        QVERIFY2(near(middle, zoda::ZODATheme::secondSurface), qPrintable(middle.name()));
        // The corner is cut round: the barrier shows there.
        const QColor corner = shot.pixelColor(panel.topLeft() + QPoint(1, 1));
        QVERIFY2(!near(corner, zoda::ZODATheme::secondSurface), qPrintable(corner.name()));
        const QColor bottomCorner = shot.pixelColor(panel.bottomLeft() + QPoint(1, -1));
        QVERIFY2(near(bottomCorner, zoda::ZODATheme::secondSurface),
                 qPrintable(bottomCorner.name()));

        // y = 20 is far above the 200 px panel, on the barrier.
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(panel.center().x(), 20));
        QVERIFY(zoda::test::waitUntil([&] { return outcome->done; }));
        QVERIFY(!outcome->value.has_value());
        QVERIFY(waitGone(route));
    }

    // A sheet is at most 9/16 of the window high, or the whole height when scroll-controlled.
    void sheetHeightIsLimited_data() {
        QTest::addColumn<bool>("scrollControlled");
        QTest::addColumn<int>("expected");
        // The content asks for 5000 px. Standard sheets clamp to 700 × 9 / 16 = 6300 / 16 = 393
        // (integer division); scroll-controlled ones get the full 700.
        QTest::newRow("standard") << false << 700 * 9 / 16;
        QTest::newRow("scroll-controlled") << true << 700;
    }
    void sheetHeightIsLimited() {
        QFETCH(bool, scrollControlled);
        QFETCH(int, expected);
        zoda::BottomSheetOptions options;
        options.isScrollControlled = scrollControlled;
        OverlayRoute* route = zoda::openBottomSheet(
            field, [] { return new TallContent(5000); }, options);
        QVERIFY(waitOpened(route));
        QCOMPARE(route->panel()->height(), expected);
        // Returns true only when the widget was inside an overlay, so this also closes the sheet
        // before the next test.
        QVERIFY(zoda::closeOverlay(route->content(), true));
    }

    void sheetAnswersWithAValue() {
        auto outcome = std::make_shared<Outcome>();
        zoda::startWithoutWaiting(capture(
            zoda::showModalBottomSheet(field, [] { return new TallContent(100); }), outcome));
        OverlayRoute* route = topRoute(window.get());
        QVERIFY(waitOpened(route));
        // Closing from inside a sheet works as from inside a dialog, and the string comes back
        // unchanged.
        zoda::closeOverlay(route->content(), QStringLiteral("summary"));
        QVERIFY(zoda::test::waitUntil([&] { return outcome->done; }));
        QCOMPARE(outcome->value->toString(), QStringLiteral("summary"));
    }

    // The action runs its callback once and closes the message.
    void snackBarActionRunsAndCloses() {
        // The second click lands while the bar is already closing, so ran must stay at 1; the
        // closed reason then names the action.
        int ran = 0;
        zoda::SnackBar bar;
        bar.text = QStringLiteral("Downloading: file.zip");
        bar.actionLabel = QStringLiteral("VIEW");
        bar.onAction = [&ran] { ++ran; };
        auto* controller = zoda::showSnackBar(field, bar);
        QVERIFY(controller);
        QSignalSpy shown(controller, &zoda::SnackBarController::shown);
        QSignalSpy closed(controller, &zoda::SnackBarController::closed);
        QVERIFY(shown.wait(3000));

        auto* action =
            controller->view()->findChild<QPushButton*>(QStringLiteral("snackBarAction"));
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("VIEW"));
        QTest::mouseClick(action, Qt::LeftButton);
        QTest::mouseClick(action, Qt::LeftButton);
        QCOMPARE(ran, 1);
        QVERIFY(closed.count() == 1 || closed.wait(3000));
        // Reads the first argument of the first closed emission.
        QCOMPARE(closed.first().first().value<zoda::SnackBarClosedReason>(),
                 zoda::SnackBarClosedReason::action);
    }

    // The message floats at the bottom of the window, in the theme's colours or its own.
    void snackBarStandsAtTheBottom_data() {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("expected");
        // An invalid QColor selects the theme's firstSurface; a given colour is used as is.
        QTest::newRow("theme") << QColor() << QColor(zoda::ZODATheme::firstSurface);
        QTest::newRow("error") << QColor(zoda::ZODATheme::errorRed)
                               << QColor(zoda::ZODATheme::errorRed);
    }
    void snackBarStandsAtTheBottom() {
        QFETCH(QColor, background);
        QFETCH(QColor, expected);
        zoda::SnackBar bar;
        bar.text = QStringLiteral("File not found");
        bar.backgroundColor = background;
        bar.icon = zoda::icons::codePoint(u"error");
        auto* controller = zoda::showSnackBar(field, bar);
        QSignalSpy shown(controller, &zoda::SnackBarController::shown);
        QVERIFY(shown.wait(3000));
        QFrame* view = controller->view();
        QCOMPARE(view->parentWidget(), window.get());
        // Left 15 and right 1000 − 16 = 984 leave 15 px on each side (the last column is 999);
        // bottom 700 − 11 = 689 leaves 10 px below (the last row is 699).
        QCOMPARE(view->geometry().left(), 15);
        QCOMPARE(view->geometry().right(), window->width() - 16);
        QCOMPARE(view->geometry().bottom(), window->height() - 11);
        QVERIFY(view->height() >= 48);
        const QImage shot = window->grab().toImage();
        // Sampled 4 px inside the left edge at mid height, away from the icon and text.
        const QColor fill =
            shot.pixelColor(view->geometry().left() + 4, view->geometry().center().y());
        QVERIFY2(near(fill, expected), qPrintable(fill.name()));
        QVERIFY(view->findChild<QLabel*>(QStringLiteral("snackBarIcon")));
        controller->close(zoda::SnackBarClosedReason::remove);
    }

    // Over a screen with a bottom navigation bar the message floats above the bar, as far
    // from it as from the window's edge, and follows the bar when it goes or comes back.
    void snackBarStandsAboveTheBottomBar() {
        // The extra stretch pushes the 64 px bar to the bottom. Layout runs later, so the test
        // first waits for the bar to reach the bottom before the message's position is checked.
        auto* bar = new QWidget(window.get());
        bar->setFixedHeight(64);
        static_cast<QVBoxLayout*>(window->layout())->addStretch(1);
        window->layout()->addWidget(bar);
        zoda::keepSnackBarsAbove(bar);
        QVERIFY(zoda::test::waitUntil([&] {
            return bar->geometry().bottom() ==
                   window->height() - 1 - window->layout()->contentsMargins().bottom();
        }));
        auto* controller = zoda::showSnackBar(field, QStringLiteral("Fossil Mode"));
        QSignalSpy shown(controller, &zoda::SnackBarController::shown);
        QVERIFY(shown.wait(3000));
        QFrame* view = controller->view();
        // The message keeps the same 10 px gap above the bar's top row that it keeps above the
        // window's edge.
        QCOMPARE(view->geometry().bottom(), bar->geometry().top() - 11);
        QCOMPARE(view->geometry().left(), 15);
        QCOMPARE(view->geometry().right(), window->width() - 16);

        // Checked with no wait, so hiding or showing the bar must move the message at once.
        bar->hide();
        QCOMPARE(view->geometry().bottom(), window->height() - 11);
        bar->show();
        QCOMPARE(view->geometry().bottom(), bar->geometry().top() - 11);
        // A larger window moves the bar down, and the message with it.
        window->resize(1000, 800);
        QVERIFY(zoda::test::waitUntil([&] {
            return view->geometry().bottom() == bar->geometry().top() - 11 &&
                   bar->geometry().top() > 700;
        }));
        controller->close(zoda::SnackBarClosedReason::remove);
    }

    // Messages are shown one at a time, in order; each closes when its time runs out.
    void snackBarsQueueAndTimeOut() {
        // The third argument is a short display time, so both messages time out quickly. The
        // second waits in the queue and is not showing until the first closes.
        auto* first = zoda::showSnackBar(field, QStringLiteral("🦴 Fossil removed"), 50);
        auto* second = zoda::showSnackBar(field, QStringLiteral("🦴 Fossil removed"), 50);
        QSignalSpy firstClosed(first, &zoda::SnackBarController::closed);
        QSignalSpy secondShown(second, &zoda::SnackBarController::shown);
        QSignalSpy secondClosed(second, &zoda::SnackBarController::closed);
        QVERIFY(!second->isShowing());
        QCOMPARE(zoda::OverlayHost::of(field)->queuedSnackBarCount(), 1);

        QVERIFY(firstClosed.wait(3000));
        QCOMPARE(firstClosed.first().first().value<zoda::SnackBarClosedReason>(),
                 zoda::SnackBarClosedReason::timeout);
        QVERIFY(secondShown.count() == 1 || secondShown.wait(3000));
        QVERIFY(secondClosed.wait(3000));
    }

    // Clearing drops the waiting messages and closes the shown one.
    void clearSnackBarsDropsTheQueue() {
        // The waiting message closes at once with reason remove; the shown one may close only
        // after its exit, hence the conditional wait.
        auto* shownNow = zoda::showSnackBar(field, QStringLiteral("one"));
        auto* waiting = zoda::showSnackBar(field, QStringLiteral("two"));
        QSignalSpy waitingClosed(waiting, &zoda::SnackBarController::closed);
        QSignalSpy shownClosed(shownNow, &zoda::SnackBarController::closed);
        zoda::clearSnackBars(field);
        QCOMPARE(waitingClosed.count(), 1);
        QCOMPARE(waitingClosed.first().first().value<zoda::SnackBarClosedReason>(),
                 zoda::SnackBarClosedReason::remove);
        QVERIFY(shownClosed.count() == 1 || shownClosed.wait(3000));
        QVERIFY(!zoda::OverlayHost::of(field)->currentSnackBar());
    }

    // A dialog's barrier lies over the messages.
    void dialogsCoverTheMessages() {
        auto* message = zoda::showSnackBar(field, QStringLiteral("Saved"));
        QSignalSpy shown(message, &zoda::SnackBarController::shown);
        QVERIFY(shown.wait(3000));
        OverlayRoute* route = zoda::openDialog(field, confirmDialog);
        QVERIFY(waitOpened(route));
        // Later children of the window stack above earlier siblings, so the route must come after
        // the message's view in the list.
        const QList<QObject*> order = window->children();
        QVERIFY(order.indexOf(route) > order.indexOf(message->view()));
        route->pop();
        message->close(zoda::SnackBarClosedReason::remove);
    }

    // A message told while a sheet is open (the answer to a choice in it) stands above the
    // sheet's barrier, undimmed.
    void messagesToldUnderASheetStandAboveIt() {
        // A message shown while a sheet is open comes after the route among the window's children,
        // so it stands above the barrier.
        OverlayRoute* route = zoda::openBottomSheet(field, [] { return new TallContent(100); });
        QVERIFY(waitOpened(route));
        auto* message = zoda::showSnackBar(field, QStringLiteral("Light Mode coming soon!"));
        QSignalSpy shown(message, &zoda::SnackBarController::shown);
        QVERIFY(shown.wait(3000));
        const QList<QObject*> order = window->children();
        QVERIFY(order.indexOf(message->view()) > order.indexOf(route));
        message->close(zoda::SnackBarClosedReason::remove);
        QVERIFY(zoda::closeOverlay(route->content(), true));
    }
};

ZODA_TEST_MAIN(OverlaysTest)
#include "tst_overlays.moc"
