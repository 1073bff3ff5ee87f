/*
 * Tests the workspace drawer by placing it in a ChromeFixture window, clicking its rows and
 * shortcuts, and checking the fixture's navigator route names, its browser's workspace and tab
 * state, and the locked-feature AlertDialog. Each test builds its own fixture, so no state carries
 * over between tests. The anonymous-namespace helpers find rows by object name, read accessible
 * names, test pro-badge visibility and poll for the dialog. placeDrawer wires closeRequested to
 * hide, so a test can tell a close request from the drawer's own visibility.
 */
#include <QAbstractAnimation>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/l10n/localizations_scope.h"
#include "app/platform/alert_dialog.h"
#include "app/widgets/workspace_drawer.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"
#include "tests/widgets/chrome_fixture.h"

using namespace zoda;
using zoda::test::await;
using zoda::test::ChromeFixture;

namespace {

// Clicks at the middle of the widget's current size; a 200×40 row is clicked at (100, 20).
void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {},
                      QPoint(widget->width() / 2, widget->height() / 2));
}

// Keeps row order, so one comparison checks both the texts and their order.
QStringList labels(const QList<QWidget*>& rows) {
    QStringList list;
    for (QWidget* row : rows) list << row->accessibleName();
    return list;
}

QStringList ids(const QList<TabModel>& tabs) {
    QStringList list;
    for (const TabModel& tab : tabs) list << tab.id;
    return list;
}

// Matches on the object name "workspace_" plus the id, returns the first hit, and returns nullptr
// when no row has that id.
QWidget* row(const WorkspaceDrawer& drawer, const QString& workspaceId) {
    for (QWidget* r : drawer.workspaceRows())
        if (r->objectName() == QStringLiteral("workspace_") + workspaceId) return r;
    return nullptr;
}

// A row counts as locked when its "proBadge" child is visible; the child must exist, since the
// result of findChild is dereferenced.
bool locked(QWidget* action) {
    return action->findChild<QWidget*>(QStringLiteral("proBadge"))->isVisible();
}

// The drawer as the browser screen holds it: shown, and hidden when it asks to close.
WorkspaceDrawer* placeDrawer(ChromeFixture& f) {
    auto* drawer = f.place(new WorkspaceDrawer());
    // Hiding on closeRequested lets tests check drawer->isVisible() after a click.
    QObject::connect(drawer, &WorkspaceDrawer::closeRequested, drawer, &QWidget::hide);
    return drawer;
}

AlertDialog* openDialog(ChromeFixture& f) {
    AlertDialog* dialog = nullptr;
    // Polls until an AlertDialog named "lockedFeatureDialog" appears anywhere under the window; if
    // the wait ends first, nullptr is returned and callers check it with QVERIFY.
    test::waitUntil([&] {
        dialog = f.window->findChild<AlertDialog*>(QStringLiteral("lockedFeatureDialog"));
        return dialog != nullptr;
    });
    return dialog;
}

QPushButton* button(AlertDialog* dialog, const QString& text) {
    // Picks the first action whose text matches exactly, or returns nullptr.
    for (QPushButton* b : dialog->actions())
        if (b->text() == text) return b;
    return nullptr;
}

}  // namespace

class TestWorkspaceDrawer : public QObject {
    Q_OBJECT
private slots:
    void guestSeesTheSignInPromptAndLockedRows() {
        ChromeFixture f;
        WorkspaceDrawer* drawer = placeDrawer(f);
        QVERIFY(drawer->signInPrompt());
        QVERIFY(!drawer->profileCard());
        QCOMPARE(drawer->findChild<QLabel*>(QStringLiteral("workspacesHeading"))->text(),
                 QStringLiteral("WORKSPACES"));

        const QList<QWidget*> actions = drawer->actionRows();
        QCOMPARE(labels(actions), (QStringList{"History", "Fossil Pages", "Extension Store",
                                               "Speed Dial", "Settings"}));
        QList<bool> lockedRows;
        for (QWidget* action : actions) lockedRows << locked(action);
        // For a guest, only the second and third shortcuts (Fossil Pages and Extension Store)
        // carry the badge.
        QCOMPARE(lockedRows, (QList<bool>{false, true, true, false, false}));

        QSignalSpy closed(drawer, &WorkspaceDrawer::closeRequested);
        click(drawer->signInPrompt());
        // The prompt asks to close exactly once before navigating to the sign-in route.
        QCOMPARE(closed.count(), 1);
        QCOMPARE(f.navigator->currentRouteName(), QStringLiteral("/auth"));
    }

    void listsTheWorkspacesInOrder() {
        ChromeFixture f;
        WorkspaceDrawer* drawer = placeDrawer(f);
        const QList<QWidget*> rows = drawer->workspaceRows();
        // There is one row per workspace in the browser, with nothing added or dropped.
        QCOMPARE(rows.size(), f.browser->workspaces().size());
        QStringList expected;
        for (const WorkspaceModel& w : f.browser->workspaces())
            expected << QStringLiteral("workspace_") + w.id;
        QStringList names;
        for (QWidget* r : rows) names << r->objectName();
        QCOMPARE(names, expected);
        QCOMPARE(row(*drawer, QStringLiteral("default"))->accessibleName(),
                 QStringLiteral("General"));
        QCOMPARE(row(*drawer, QStringLiteral("study"))->accessibleName(), QStringLiteral("Study"));
        QCOMPARE(row(*drawer, QStringLiteral("work"))->accessibleName(), QStringLiteral("Work"));

        // Lower rows come in later: 200 ms and 50 ms more per row.
        for (int n = 0; n < rows.size(); ++n) {
            auto* entrance = rows[n]->findChild<QAbstractAnimation*>(QStringLiteral("entrance"));
            QVERIFY(entrance);
            // The third row (n = 2), for instance, has a total of 300 ms.
            QCOMPARE(entrance->totalDuration(), 200 + 50 * n);
        }
    }

    void switchesToStudyAndBackKeepingEachWorkspacesTabs() {
        ChromeFixture f;
        WorkspaceDrawer* drawer = placeDrawer(f);
        f.browser->createNewTab(std::nullopt, true);
        f.browser->createNewTab(std::nullopt, true);
        const QStringList general = ids(f.browser->tabs());
        // Two new tabs give three, so the default workspace starts with one tab.
        QCOMPARE(general.size(), 3);

        QSignalSpy closed(drawer, &WorkspaceDrawer::closeRequested);
        click(row(*drawer, QStringLiteral("study")));
        // The close request may come after an asynchronous switch, so the spy either has it
        // already or waits up to five seconds.
        QVERIFY(!closed.isEmpty() || closed.wait(5000));
        QCOMPARE(f.browser->currentWorkspace().id, QStringLiteral("study"));
        QVERIFY(!drawer->isVisible());
        f.browser->createNewTab(std::nullopt, true);
        const QStringList study = ids(f.browser->tabs());
        // One new tab makes two, so Study already held one tab when it was entered.
        QCOMPARE(study.size(), 2);

        // Opened again, the drawer marks Study as current; back to General.
        drawer->show();
        closed.clear();
        click(row(*drawer, QStringLiteral("default")));
        QVERIFY(!closed.isEmpty() || closed.wait(5000));
        QCOMPARE(f.browser->currentWorkspace().id, QStringLiteral("default"));
        QCOMPARE(ids(f.browser->tabs()), general);
        // The last tab created in General, at index 2, is selected again after coming back.
        QCOMPARE(f.browser->currentTabIndex(), 2);
        QCOMPARE(ids(f.browser->tabsByWorkspace().value(QStringLiteral("study"))), study);

        // The current workspace only closes the drawer.
        drawer->show();
        closed.clear();
        // The spy is made only now, so earlier switches don't count; a count of zero shows that
        // choosing the current workspace leaves the browser untouched.
        QSignalSpy changed(f.browser, &ChangeNotifier::changed);
        click(row(*drawer, QStringLiteral("default")));
        QVERIFY(!closed.isEmpty() || closed.wait(5000));
        QCOMPARE(changed.count(), 0);
    }

    // Indexes into actionRows: 0 History, 3 Speed Dial (opening /dashboard) and 4 Settings; the
    // locked rows 1 and 2 are tested separately.
    void shortcutsOpenTheirRoutes_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("route");
        QTest::newRow("history") << 0 << QStringLiteral("/history");
        QTest::newRow("speed dial") << 3 << QStringLiteral("/dashboard");
        QTest::newRow("settings") << 4 << QStringLiteral("/settings");
    }

    void shortcutsOpenTheirRoutes() {
        QFETCH(int, index);
        QFETCH(QString, route);
        ChromeFixture f;
        WorkspaceDrawer* drawer = placeDrawer(f);
        QSignalSpy closed(drawer, &WorkspaceDrawer::closeRequested);
        click(drawer->actionRows()[index]);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(f.navigator->currentRouteName(), route);
    }

    void lockedShortcutsShowThePremiumDialogToGuests_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("createAccount");
        QTest::newRow("fossil pages, maybe later")
            << 1
            << QStringLiteral(
                   "Create an account to access Fossil Pages and other premium features.")
            << false;
        QTest::newRow("extension store, create account")
            << 2
            << QStringLiteral(
                   "Create an account to access Extension Store and other premium features.")
            << true;
    }

    // Covers both dialog choices; the drawer closes first, then the dialog opens over the window.
    void lockedShortcutsShowThePremiumDialogToGuests() {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(bool, createAccount);
        ChromeFixture f;
        WorkspaceDrawer* drawer = placeDrawer(f);
        QSignalSpy closed(drawer, &WorkspaceDrawer::closeRequested);
        click(drawer->actionRows()[index]);
        QCOMPARE(closed.count(), 1);

        AlertDialog* dialog = openDialog(f);
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Premium Feature"));
        QCOMPARE(dialog->textLabel()->text(), text);
        QVERIFY(button(dialog, QStringLiteral("Maybe Later")));
        QPushButton* chosen = button(dialog, createAccount ? QStringLiteral("Create Account")
                                                           : QStringLiteral("Maybe Later"));
        QVERIFY(chosen);
        // The QPointer turns null when the dialog is deleted, which shows that the choice closed
        // and destroyed it.
        QPointer<AlertDialog> open(dialog);
        chosen->click();
        QVERIFY(test::waitUntil([&] { return open.isNull(); }));
        // "Maybe Later" leaves the navigator on the home route, and "Create Account" goes to
        // sign-in.
        QCOMPARE(f.navigator->currentRouteName(),
                 createAccount ? QStringLiteral("/auth") : Navigator::homeRouteName);
        // Nothing behind the lock was opened.
        QVERIFY(!f.navigator->routeNames().contains(QStringLiteral("/fossils")));
        QVERIFY(!f.navigator->routeNames().contains(QStringLiteral("/extensions")));
    }

    void lockedFeatureDialogDismissedByTappingOutside() {
        ChromeFixture f;
        f.window->show();
        const std::unique_ptr<AppLocalizations> texts =
            lookupAppLocalizations(QStringLiteral("en"));
        // Opens the dialog through the static call with English texts, with no drawer involved.
        WorkspaceDrawer::_showLockedFeatureDialog(f.page, texts->fossilPages(), *texts);
        AlertDialog* dialog = openDialog(f);
        QVERIFY(dialog);
        QPointer<AlertDialog> open(dialog);
        QWidget* route = dialog->parentWidget();
        while (route && route->parentWidget() != f.window.get()) route = route->parentWidget();
        QVERIFY(route);
        // A tap outside closes this dialog, unlike a non-dismissible overlay.
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(test::waitUntil([&] { return open.isNull(); }));
        QCOMPARE(f.navigator->currentRouteName(), Navigator::homeRouteName);
    }

    void textsFollowTheLanguage() {
        ChromeFixture f;
        // The locale is set on a scope attached to the window, and the drawer placed under it
        // picks up its texts from there.
        LocalizationsScope* scope = LocalizationsScope::attachTo(f.window.get());
        scope->setLocale(QLocale(QStringLiteral("en")));
        WorkspaceDrawer* drawer = placeDrawer(f);
        QCOMPARE(row(*drawer, QStringLiteral("default"))->accessibleName(),
                 QStringLiteral("General"));

        // Switching the locale relabels the drawer already shown, without placing it again.
        scope->setLocale(QLocale(QStringLiteral("de")));
        QCOMPARE(row(*drawer, QStringLiteral("default"))->accessibleName(),
                 QStringLiteral("Allgemein"));
        QCOMPARE(row(*drawer, QStringLiteral("study"))->accessibleName(), QStringLiteral("Lernen"));
        // "Work" has the same text in German.
        QCOMPARE(row(*drawer, QStringLiteral("work"))->accessibleName(), QStringLiteral("Work"));
        QCOMPARE(drawer->findChild<QLabel*>(QStringLiteral("workspacesHeading"))->text(),
                 QStringLiteral("ARBEITSBEREICHE"));
        QCOMPARE(drawer->actionRows()[1]->accessibleName(), QStringLiteral("Fossile Seiten"));

        click(drawer->actionRows()[1]);
        AlertDialog* dialog = openDialog(f);
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Premium-Funktion"));
        // The dialog built after the switch uses the German title and names the German feature.
        QVERIFY(dialog->textLabel()->text().contains(QStringLiteral("Fossile Seiten")));
    }

    // A picture of the guest's drawer, for a look at its layout.
    void screenshot() {
        ChromeFixture f;
        // The window is sized to the drawer's width, so the picture shows only the drawer.
        f.window->resize(WorkspaceDrawer::drawerWidth, 720);
        WorkspaceDrawer* drawer = placeDrawer(f);
        // Waits until the last row has no graphics effect left, so the grab is not taken while an
        // effect is still attached.
        QVERIFY(test::waitUntil(
            [drawer] { return !drawer->workspaceRows().last()->graphicsEffect(); }));
        // Uses ZODA_BUILD_DIR when it is set, otherwise the temporary directory, and adds a
        // screenshots folder; mkpath creates any missing levels.
        const QString dir = qEnvironmentVariable("ZODA_BUILD_DIR", QDir::tempPath()) +
                            QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(
            f.window->grab().toImage().save(dir + QStringLiteral("/workspace_drawer_guest.png")));
    }
};

ZODA_TEST_MAIN(TestWorkspaceDrawer)
#include "tst_workspace_drawer.moc"
