/*
 * Tests the bottom bar and the overlays it opens: split selection, the merge dialog, the sign-in
 * prompt, the tab overview sheet, the add-to-workspace dialog and snack bar messages. Each test
 * builds a BarOnScreen on its stack, drives it with simulated mouse clicks, and checks the shared
 * BrowserProvider state, the overlay host's top route and snack bar, and the rows written to the
 * fixture's database. initTestCase creates a Qt web view factory with a temporary profile and a
 * local HTTP server serving /a, /b and /article, and all tests share them. Pages shown through
 * them give a tab a live controller, which back, forward and saving act on. The two screenshot
 * tests write PNG files into a screenshots folder.
 */
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <memory>
#include <optional>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/overlay_host.h"
#include "app/platform/overlay_route.h"
#include "app/platform/snack_bar_controller.h"
#include "app/widgets/add_to_workspace_dialog.h"
#include "app/widgets/auth_required_dialog.h"
#include "app/widgets/bottom_bar.h"
#include "app/widgets/choice_tile.h"
#include "app/widgets/merge_dialog.h"
#include "app/widgets/split_selection_dialog.h"
#include "app/widgets/tab_overview_card.h"
#include "app/widgets/tabs_overview_sheet.h"
#include "app/widgets/zoda_icon_button.h"
#include "plugins/webview/qt_webview_factory.h"
#include "settings/build_settings.h"
#include "tests/support/local_http_server.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"
#include "tests/widgets/chrome_fixture.h"

using namespace zoda;
using zoda::test::await;
using zoda::test::BrowserFixture;
using zoda::test::ChromeFixture;

namespace {

// The title appears both as the document title and as the body text; html("a") gives a page titled
// "a".
QString html(const char* title) {
    return QStringLiteral(
               "<!doctype html><html><head><title>%1</title></head><body><p>%1</p>"
               "</body></html>")
        .arg(QLatin1String(title));
}

// A user to pass to BottomBar::setUser. Only the bar sees it, not the authentication service.
AuthUser someone() {
    return AuthUser{.uid = QStringLiteral("user-1"),
                    .email = QStringLiteral("ada@example.com"),
                    .displayName = QStringLiteral("Ada")};
}

// Null when the anchor has no overlay host or the host has nothing open.
OverlayRoute* topRoute(QWidget* anchor) {
    OverlayHost* host = OverlayHost::of(anchor);
    return host ? host->topRoute() : nullptr;
}

// Returns at once for a route that is already open; otherwise waits up to five seconds for its
// opened signal. A null route counts as not opened.
bool waitOpened(OverlayRoute* route) {
    if (!route) return false;
    if (route->isOpen()) return true;
    QSignalSpy opened(route, &OverlayRoute::opened);
    return opened.wait(5000);
}

bool waitGone(QObject* object) {
    // The QPointer becomes null when the object is destroyed, so this succeeds only once the
    // dialog or sheet has been deleted, within five seconds.
    QPointer<QObject> guard(object);
    return test::waitUntil([&] { return guard.isNull(); }, 5000);
}

// The content of the dialog or sheet on top, once it has come in; nullptr when none opened.
template <class Content>
Content* openedContent(QWidget* anchor) {
    // qobject_cast gives null when the top route holds a different kind of content, so a test
    // expecting one dialog fails if another opened.
    OverlayRoute* route = topRoute(anchor);
    if (!waitOpened(route)) return nullptr;
    return qobject_cast<Content*>(route->content());
}

void click(QWidget* widget) {
    // Clicks the centre of the widget, in its own coordinates.
    QTest::mouseClick(widget, Qt::LeftButton, {},
                      QPoint(widget->width() / 2, widget->height() / 2));
}

// A tap on the barrier beside a dialog.
void tapBarrier(OverlayRoute* route) {
    // The point is in the route's own coordinates, three pixels from its top-left corner.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
}

// The message on screen, once one is.
SnackBarController* waitForSnackBar(QWidget* anchor) {
    SnackBarController* shown = nullptr;
    // The host is looked up again on every poll, because the message can appear later than the
    // click that causes it.
    test::waitUntil(
        [&] {
            OverlayHost* host = OverlayHost::of(anchor);
            shown = host ? host->currentSnackBar() : nullptr;
            return shown != nullptr;
        },
        20000);
    return shown;
}

// Lets the event loop run for ms milliseconds.
void pause(int ms) {
    // A local loop, so timers, queued events and asynchronous work keep running while the test
    // waits.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QStringList titlesOf(const QList<ChoiceTile*>& tiles) {
    // Titles in the order the tiles are listed.
    QStringList titles;
    for (const ChoiceTile* tile : tiles) titles << tile->title();
    return titles;
}

QStringList cardTitles(const TabsOverviewSheet& sheet) {
    QStringList titles;
    // Card titles in the order the sheet holds its cards.
    for (const TabOverviewCard* card : sheet.cards()) titles << card->titleText();
    return titles;
}

QString pngFolder() {
    // Uses ZODA_BUILD_DIR when set and the system temporary folder otherwise, with /screenshots
    // appended.
    const QString dir =
        qEnvironmentVariable("ZODA_BUILD_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
    // mkpath also succeeds when the folder already exists.
    QDir().mkpath(dir);
    return dir;
}

// The screen around the bar: a tab area above it, as the browser screen stacks them.
struct BarOnScreen {
    // Constructed first, with the browser state initialised and the home page built, before the
    // constructor below adds to it.
    ChromeFixture f;
    BottomBar* bar = nullptr;

    BarOnScreen() {
        // The AI screen is reached from the bar; a stand-in page names it.
        Navigator::RouteTable routes = f.navigator->routes();
        routes.insert(QStringLiteral("/ai"), [] {
            auto* stand = new QLabel(QStringLiteral("/ai"));
            stand->setObjectName(QStringLiteral("/ai"));
            return stand;
        });
        f.navigator->setRoutes(routes);
        auto* tabArea = new QWidget();
        tabArea->setObjectName(QStringLiteral("tabArea"));
        tabArea->setStyleSheet(QStringLiteral("background-color: #080D1A;"));
        f.page->layout()->addWidget(tabArea);
        // Stretch 1 makes the tab area take all spare height, so the bar below it keeps only its
        // own height at the bottom of the window.
        static_cast<QVBoxLayout*>(f.page->layout())->setStretchFactor(tabArea, 1);
        // A narrow, tall window like a phone screen.
        f.window->resize(420, 720);
        // Added after the tab area so it sits at the bottom of the column. place also shows the
        // window.
        bar = f.place(new BottomBar(f.browser));
        // Clicks and grabs need a mapped window; this waits until the window system reports it
        // exposed.
        test::waitUntil(
            [this] { return f.window->windowHandle() && f.window->windowHandle()->isExposed(); });
    }

    BrowserProvider& browser() { return *f.browser; }

    // Three tabs in the current workspace, the middle one current.
    void openThreeTabs() {
        // Fills the existing first tab before opening the next two, so there are three tabs in
        // all, not four.
        browser().updateCurrentTab({.url = QStringLiteral("https://www.example.com/news"),
                                    .title = QStringLiteral("Example News")});
        browser().createNewTab(std::nullopt, true);
        browser().updateCurrentTab({.url = QStringLiteral("https://docs.qt.io/qt-6/"),
                                    .title = QStringLiteral("Qt Documentation")});
        browser().createNewTab(std::nullopt, true);
        browser().updateCurrentTab({.url = QStringLiteral("https://en.wikipedia.org/wiki/T-Rex"),
                                    .title = QStringLiteral("Tyrannosaurus - Wikipedia")});
        // Index 1 is "Qt Documentation"; the split, merge and overview tests rely on the middle
        // tab being current.
        browser().switchToTab(1);
    }

    WorkspaceModel workspace(const QString& id) {
        for (const WorkspaceModel& w : browser().workspaces())
            if (w.id == id) return w;
        // For an unknown id the result is a default-constructed model with an empty id.
        return {};
    }
};

}  // namespace

class TestBottomBar : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> profile_;
    // Reset in cleanupTestCase while profile_ still exists, so the profile folder outlives the
    // factory that uses it.
    std::unique_ptr<plugins::QtWebViewFactory> factory_;
    std::unique_ptr<test::LocalHttpServer> server_;

    // Shows path of the local server in a real web view for the current tab, as the web view
    // stack would, and reports the view and the page into the tab.
    test::ShownWebView showPage(BrowserProvider& browser, const char* path) {
        // Requires a current tab; keepAlive is dereferenced as given.
        const TabModel tab = *browser.currentTab();
        const QUrl url = server_->url(QString::fromLatin1(path));
        test::ShownWebView view = test::makeWebView(*factory_, url, *tab.keepAlive);
        // If the load never stops, the tab is left unreported and the view is returned anyway, so
        // the caller's later checks on the tab are what fail.
        if (!test::waitForLoadStop(view.controller())) return view;
        // Passing the controller lets the tab act on the live page, which saving and back and
        // forward need.
        browser.updateCurrentTab({.url = url.toString(),
                                  .title = view.controller()->getTitle(),
                                  .controller = view.controller()});
        return view;
    }

    // Reports the view's history flags into the tab, as the web view stack does on every load.
    static void reportHistory(BrowserProvider& browser, plugins::WebViewController* controller) {
        // The bar reads its back and forward state from the tab, not from the controller, so this
        // has to be called after every navigation the test makes.
        browser.updateCurrentTab({.url = controller->getUrl().toString(),
                                  .canGoBack = controller->canGoBack(),
                                  .canGoForward = controller->canGoForward()});
    }

private slots:
    void initTestCase() {
        // Styles the whole application, so dialogs outside the fixture window get the theme too.
        ZODATheme::applyTo(qApp);
        profile_ = std::make_unique<QTemporaryDir>();
        factory_ = std::make_unique<plugins::QtWebViewFactory>();
        factory_->setProfileDirectory(profile_->filePath(QStringLiteral("profile")));
        server_ = std::make_unique<test::LocalHttpServer>();
        QVERIFY(server_->listen());
        for (const char* page : {"/a", "/b", "/article"}) {
            // page + 1 skips the leading slash, so "/article" serves a page titled "article".
            server_->route(page, test::HttpResponse::text(html(page + 1).toUtf8(),
                                                          "text/html; charset=utf-8"));
        }
    }

    void cleanupTestCase() {
        factory_.reset();
        server_.reset();
    }

    // --- the bar ----------------------------------------------------------------------------

    void entriesInOrderAndSpreadEvenly() {
        BarOnScreen s;
        BottomBar* bar = s.bar;
        // The order the entries are expected in, left to right.
        const QList<QWidget*> entries{bar->drawerButton(), bar->backButton(), bar->forwardButton(),
                                      bar->splitButton(),  bar->saveButton(), bar->aiButton(),
                                      bar->tabsButton()};
        QCOMPARE(bar->width(), s.f.window->width());
        // Equal room before the first, between each two and after the last (one pixel of
        // rounding either way).
        // Measured inside the bar's padding.
        const QRect inside = bar->layout()->contentsRect();
        // Eight gaps for seven entries: one before the first, one between each pair, and one after
        // the last.
        QList<int> gaps;
        int edge = inside.left();
        for (QWidget* entry : entries) {
            QVERIFY(entry->isVisible());
            const QRect r = entry->geometry();
            gaps << r.left() - edge;
            // QRect::right() is left + width - 1, so the next gap starts one pixel after it. With
            // the first entry at x 20 and 40 wide, and the inside starting at 8, the first gap is
            // 12 and edge becomes 60.
            edge = r.right() + 1;
        }
        gaps << inside.right() + 1 - edge;
        QString all;
        for (int gap : gaps) all += QString::number(gap) + QLatin1Char(' ');
        // Each gap may differ from the first by at most two pixels; the message lists all the
        // gaps.
        for (int gap : gaps) QVERIFY2(qAbs(gap - gaps.first()) <= 2, qPrintable(all));
        // The first entry must not touch the padding edge.
        QVERIFY(gaps.first() > 0);

        QCOMPARE(bar->drawerButton()->icon(), icons::codePoint(u"menu"));
        QCOMPARE(bar->backButton()->icon(), icons::codePoint(u"arrow_back"));
        QCOMPARE(bar->forwardButton()->icon(), icons::codePoint(u"arrow_forward"));
        QCOMPARE(bar->saveButton()->icon(), icons::codePoint(u"downloading"));
        QCOMPARE(bar->tabsButton()->icon(), icons::codePoint(u"layers"));
        // The AI entry has a fixed size and, unlike the other entries, no tooltip.
        QCOMPARE(bar->aiButton()->size(), QSize(40, 40));
        QCOMPARE(bar->aiButton()->toolTip(), QString());
        // Every entry but back and forward can always be used.
        QVERIFY(bar->drawerButton()->hasOnTap() && bar->splitButton()->hasOnTap() &&
                bar->saveButton()->hasOnTap() && bar->tabsButton()->hasOnTap());
    }

    void tooltipsFollowTheStateAndTheUser() {
        BarOnScreen s;
        BottomBar* bar = s.bar;
        QCOMPARE(bar->drawerButton()->toolTip(), QStringLiteral("Workspaces"));
        QCOMPARE(bar->backButton()->toolTip(), QStringLiteral("Back"));
        QCOMPARE(bar->forwardButton()->toolTip(), QStringLiteral("Forward"));
        QCOMPARE(bar->splitButton()->toolTip(), QStringLiteral("T-Rex Vision"));
        QCOMPARE(bar->saveButton()->toolTip(), QStringLiteral("Sign in to save pages"));
        // The count is printed as it stands, with no singular form.
        QCOMPARE(bar->tabsButton()->toolTip(), QStringLiteral("1 tabs"));

        bar->setUser(someone());
        // With a user set, the save entry offers Fossil Mode instead of the sign-in hint.
        QCOMPARE(bar->saveButton()->toolTip(), QStringLiteral("Fossil Mode"));
        // A change of the signed-in user is read again from the authentication service, where
        // nobody is signed in here.
        AppScope::read<AuthProvider>()->notifyListeners();
        QCOMPARE(bar->saveButton()->toolTip(), QStringLiteral("Sign in to save pages"));
        QVERIFY(!bar->isSignedIn());

        // The count is the current workspace's, as soon as the state changes.
        s.openThreeTabs();
        // Three tabs after openThreeTabs; the "study" workspace holds one tab, so the count falls
        // back to 1 after switching.
        QCOMPARE(bar->tabsButton()->toolTip(), QStringLiteral("3 tabs"));
        await(s.browser().switchWorkspace(s.workspace(QStringLiteral("study"))));
        QCOMPARE(bar->tabsButton()->toolTip(), QStringLiteral("1 tabs"));
    }

    void backAndForwardFollowTheTabsFlags_data() {
        QTest::addColumn<bool>("canGoBack");
        QTest::addColumn<bool>("canGoForward");
        QTest::newRow("neither") << false << false;
        QTest::newRow("back only") << true << false;
        QTest::newRow("forward only") << false << true;
        QTest::newRow("both") << true << true;
    }
    void backAndForwardFollowTheTabsFlags() {
        QFETCH(bool, canGoBack);
        QFETCH(bool, canGoForward);
        BarOnScreen s;
        BottomBar* bar = s.bar;
        const QString url = QStringLiteral("https://example.com/page");
        // Only address and title are given, so both history flags stay false.
        s.browser().updateCurrentTab({.url = url, .title = QStringLiteral("Page")});
        QVERIFY(!bar->backButton()->hasOnTap() && !bar->backButton()->isActive());
        QVERIFY(!bar->forwardButton()->hasOnTap() && !bar->forwardButton()->isActive());

        // Usable (and lit) as soon as the state reports the flags.
        s.browser().updateCurrentTab({.canGoBack = canGoBack, .canGoForward = canGoForward});
        QCOMPARE(bar->backButton()->hasOnTap(), canGoBack);
        QCOMPARE(bar->backButton()->isActive(), canGoBack);
        QCOMPARE(bar->forwardButton()->hasOnTap(), canGoForward);
        QCOMPARE(bar->forwardButton()->isActive(), canGoForward);

        // An inert back does nothing; a usable one goes back, which for a tab without a view
        // is its home view.
        click(bar->forwardButton());
        // Holds for every row, whether forward is usable or not: on a tab without a view, forward
        // leaves the address unchanged.
        QCOMPARE(s.browser().currentTab()->url, url);
        click(bar->backButton());
        // When back is usable the tab returns to its home view and its address becomes empty;
        // otherwise the address is already equal and the wait ends at once.
        QVERIFY(test::waitUntil(
            [&] { return s.browser().currentTab()->url == (canGoBack ? QString() : url); }));
        QCOMPARE(s.browser().currentTab()->url, canGoBack ? QString() : url);
    }

    void backAndForwardDriveThePage() {
        BarOnScreen s;
        BottomBar* bar = s.bar;
        test::ShownWebView view = showPage(s.browser(), "/a");
        plugins::WebViewController* controller = view.controller();
        QVERIFY(controller);
        // Loaded straight through the controller, so the tab learns about it only through
        // reportHistory.
        controller->loadUrl(server_->url(QStringLiteral("/b")));
        QVERIFY(test::waitForLoadStop(controller));
        // After /a and then /b, only back is possible.
        reportHistory(s.browser(), controller);
        QVERIFY(bar->backButton()->hasOnTap());
        QVERIFY(!bar->forwardButton()->hasOnTap());

        click(bar->backButton());
        QVERIFY(test::waitForLoadStop(controller));
        QCOMPARE(controller->getUrl(), server_->url(QStringLiteral("/a")));
        // After going back to /a, the flags are reversed: forward usable, back not.
        reportHistory(s.browser(), controller);
        QVERIFY(!bar->backButton()->hasOnTap());
        QVERIFY(bar->forwardButton()->hasOnTap());

        click(bar->forwardButton());
        QVERIFY(test::waitForLoadStop(controller));
        // No report is needed here, since only the page's own address is checked.
        QCOMPARE(controller->getUrl(), server_->url(QStringLiteral("/b")));
    }

    void drawerEntryAsksForTheDrawer() {
        BarOnScreen s;
        QSignalSpy requested(s.bar, &BottomBar::drawerRequested);
        click(s.bar->drawerButton());
        // The entry only emits the request; it opens no overlay of its own.
        QCOMPARE(requested.count(), 1);
        QVERIFY(!topRoute(s.bar));
    }

    void aiTileOpensTheAiRoute() {
        BarOnScreen s;
        click(s.bar->aiButton());
        // The navigation happens on the click, with no wait, and lands on the /ai route added by
        // BarOnScreen.
        QCOMPARE(s.f.navigator->currentRouteName(), QStringLiteral("/ai"));
    }

    // --- the split view ---------------------------------------------------------------------

    void splitWithOneTabStartsAtOnce() {
        BarOnScreen s;
        ZODAIconButton* split = s.bar->splitButton();
        // A fresh fixture holds one tab, so there is no other tab to choose from.
        QCOMPARE(s.browser().tabs().size(), 1);
        QVERIFY(!split->isActive());
        QCOMPARE(split->icon(), icons::codePoint(u"horizontal_split"));

        click(split);
        // With a single tab the split opens straight away, with no selection dialog.
        QVERIFY(s.browser().isSplitScreen());
        QVERIFY(!topRoute(s.bar));
        QCOMPARE(s.browser().secondaryTab()->title, QStringLiteral("Google"));
        // The new search tab is the secondary pane only and is not added to the tab list.
        QCOMPARE(s.browser().tabs().size(), 1);
        // Lit in the split view's blue, with the filled symbol.
        QVERIFY(split->isActive());
        QCOMPARE(split->accent(), argbColor(0xFF1A3A8F));
        QCOMPARE(split->targetLook().icon, argbColor(0xFF1A3A8F));
        QCOMPARE(split->icon(), icons::codePoint(u"splitscreen"));
    }

    void splitSelectionChoosesATab() {
        BarOnScreen s;
        s.openThreeTabs();
        const QList<TabModel> tabs = s.browser().tabs();
        click(s.bar->splitButton());
        auto* dialog = openedContent<SplitSelectionDialog>(s.bar);
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Select Tab for Split View"));
        QVERIFY(!s.browser().isSplitScreen());

        // Every tab but the current one, in tab order, with its domain below.
        const QList<ChoiceTile*> entries = dialog->entries();
        // With the middle tab current, the list holds tabs 0 and 2, in that order.
        QCOMPARE(titlesOf(entries), QStringList({tabs[0].displayTitle(), tabs[2].displayTitle()}));
        QCOMPARE(entries[0]->subtitle(), QStringLiteral("example.com"));
        QCOMPARE(entries[1]->subtitle(), QStringLiteral("en.wikipedia.org"));
        QCOMPARE(dialog->newSearchTabButton()->text(), QStringLiteral("New Google Tab"));

        // A title that changed while the dialog was open goes with the tab.
        s.browser().updateTab(tabs[2].id, {.title = QStringLiteral("T. rex")});
        click(entries[1]);
        QVERIFY(waitGone(dialog));
        QVERIFY(s.browser().isSplitScreen());
        QCOMPARE(s.browser().secondaryTab()->id, tabs[2].id);
        QCOMPARE(s.browser().secondaryTab()->title, QStringLiteral("T. rex"));
        QCOMPARE(s.browser().currentTab()->id, tabs[1].id);
        // The chosen tab stays in the tab list while also shown in the split.
        QCOMPARE(s.browser().tabs().size(), 3);
    }

    void newGoogleTabStartsWithANewSearchTab() {
        BarOnScreen s;
        s.openThreeTabs();
        const QList<TabModel> before = s.browser().tabs();
        click(s.bar->splitButton());
        auto* dialog = openedContent<SplitSelectionDialog>(s.bar);
        QVERIFY(dialog);
        click(dialog->newSearchTabButton());
        QVERIFY(waitGone(dialog));

        // Not one of the workspace's tabs: a new search tab beside the current one.
        QVERIFY(s.browser().isSplitScreen());
        const TabModel secondary = *s.browser().secondaryTab();
        QCOMPARE(secondary.title, QStringLiteral("Google"));
        // The address comes from the configured search URL setting.
        QCOMPARE(secondary.url, settings::value("ZODA_SEARCH_URL"));
        // allTabs covers every workspace, so the secondary tab belongs to none of them.
        for (const TabModel& tab : s.browser().allTabs()) QVERIFY(tab.id != secondary.id);
        QCOMPARE(s.browser().tabs().size(), before.size());

        // Kept on merging, it joins the tab bar as the current tab.
        click(s.bar->splitButton());
        auto* merge = openedContent<MergeDialog>(s.bar);
        QVERIFY(merge && merge->keepSecondaryEntry());
        click(merge->keepSecondaryEntry());
        QVERIFY(waitGone(merge));
        QVERIFY(!s.browser().isSplitScreen());
        // Keeping the secondary tab adds it to the tab list and makes it current.
        QCOMPARE(s.browser().tabs().size(), before.size() + 1);
        QCOMPARE(s.browser().currentTab()->id, secondary.id);
    }

    void mergeDialog_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("splitAfter");
        // After toggleSplitScreen(tabs[0]) with the middle tab current, the primary pane is
        // tabs[1] and the secondary is tabs[0]. So keeping the primary leaves index 1 current,
        // keeping the secondary makes index 0 current, and dismissing keeps the split with index 1
        // current.
        QTest::addColumn<int>("currentAfter");  // index of the tab current afterwards
        QTest::newRow("keep top/left") << "keepPrimary" << false << 1;
        QTest::newRow("keep bottom/right") << "keepSecondary" << false << 0;
        // An empty choice means the barrier is tapped instead of a tile.
        QTest::newRow("dismissed") << "" << true << 1;
    }
    void mergeDialog() {
        QFETCH(QString, choice);
        QFETCH(bool, splitAfter);
        QFETCH(int, currentAfter);
        BarOnScreen s;
        s.openThreeTabs();
        const QList<TabModel> tabs = s.browser().tabs();
        // Shows tabs[0] as the secondary pane beside the current tab.
        s.browser().toggleSplitScreen(tabs[0]);

        click(s.bar->splitButton());
        auto* dialog = openedContent<MergeDialog>(s.bar);
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Keep which tab?"));
        QCOMPARE(dialog->keepPrimaryEntry()->title(), tabs[1].displayTitle());
        QCOMPARE(dialog->keepPrimaryEntry()->subtitle(), QStringLiteral("Keep top/left tab"));
        QCOMPARE(dialog->keepSecondaryEntry()->title(), tabs[0].displayTitle());
        QCOMPARE(dialog->keepSecondaryEntry()->subtitle(), QStringLiteral("Keep bottom/right tab"));
        // The dialog has no buttons; it is answered only through its tiles or by dismissing it.
        QVERIFY(dialog->actions().isEmpty());

        OverlayRoute* route = OverlayRoute::of(dialog);
        if (choice.isEmpty())
            tapBarrier(route);
        else
            click(dialog->findChild<ChoiceTile*>(choice));
        QVERIFY(waitGone(dialog));
        QCOMPARE(s.browser().isSplitScreen(), splitAfter);
        QCOMPARE(s.browser().currentTab()->id, tabs[currentAfter].id);
        // Every outcome keeps all three tabs; merging removes a tab only from the split.
        QCOMPARE(s.browser().tabs().size(), 3);
        QCOMPARE(s.bar->splitButton()->isActive(), splitAfter);
    }

    void mergeDialogWithoutASecondaryTab() {
        BrowserFixture f;
        // Before any tab exists the primary entry has no title of its own.
        MergeDialog dialog(&f.browser);
        QCOMPARE(dialog.keepPrimaryEntry()->title(), QStringLiteral("Primary"));
        // With no secondary tab the dialog has no entry to keep one.
        QVERIFY(!dialog.keepSecondaryEntry());
    }

    // --- saving the page --------------------------------------------------------------------

    void guestSaveAsksToSignIn() {
        BarOnScreen s;
        // The save is refused even with a live page, because the bar has no user.
        test::ShownWebView view = showPage(s.browser(), "/article");
        click(s.bar->saveButton());
        auto* dialog = openedContent<AuthRequiredDialog>(s.bar);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
                 QStringLiteral("Premium Feature"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("dialogTitleIcon"))->text(),
                 icons::iconText(icons::codePoint(u"lock")));
        QCOMPARE(
            dialog->findChild<QLabel*>(QStringLiteral("authRequiredText"))->text(),
            QStringLiteral("Create an account to use Fossil Mode and other premium features."));
        QCOMPARE(dialog->maybeLaterButton()->text(), QStringLiteral("Maybe Later"));
        QCOMPARE(dialog->createAccountButton()->text(), QStringLiteral("Create Account"));

        click(dialog->maybeLaterButton());
        QVERIFY(waitGone(dialog));
        // Maybe Later only closes the dialog; the navigator still holds just its home page.
        QCOMPARE(s.f.navigator->stackDepth(), 1);

        click(s.bar->saveButton());
        dialog = openedContent<AuthRequiredDialog>(s.bar);
        QVERIFY(dialog);
        click(dialog->createAccountButton());
        QVERIFY(waitGone(dialog));
        QCOMPARE(s.f.navigator->currentRouteName(), QStringLiteral("/auth"));
        // Create Account pushes the /auth route on top of the home page.
        QCOMPARE(s.f.navigator->stackDepth(), 2);

        // Nothing was saved, and no message claims otherwise.
        const sql::Rows rows =
            await(s.f.services.database.getSavedPages(s.browser()._currentUserId()));
        QVERIFY(rows.isEmpty());
        QVERIFY(!OverlayHost::of(s.bar)->currentSnackBar());
    }

    void signedInSaveWithoutAPageFails() {
        BarOnScreen s;
        s.bar->setUser(someone());
        // A tab with an address but no view to copy the page from.
        s.browser().updateCurrentTab({.url = QStringLiteral("https://example.com/gone")});
        click(s.bar->saveButton());
        // A failed save opens no dialog; the failure is reported only through the message.
        QVERIFY(!topRoute(s.bar));
        SnackBarController* message = waitForSnackBar(s.bar);
        QVERIFY(message);
        QCOMPARE(message->snackBar().text, QStringLiteral("Failed to save page"));
        QCOMPARE(message->snackBar().backgroundColor, ZODATheme::errorRed);
        // It floats above the bar: the seven entries stay in reach while it shows.
        QFrame* view = message->view();
        QVERIFY(view);
        // The message's bottom row sits 11 pixels above the bar's top, in the message's parent
        // coordinates. With the bar's top at y 650, the message ends at row 639, leaving rows 640
        // to 649 free.
        QCOMPARE(view->geometry().bottom(),
                 s.bar->mapTo(view->parentWidget(), QPoint(0, 0)).y() - 11);
        // Cleared so no message is still showing or queued when the fixture is torn down.
        OverlayHost::of(s.bar)->clearSnackBars();
    }

    void signedInSaveStoresThePage() {
        BarOnScreen s;
        s.bar->setUser(someone());
        test::ShownWebView view = showPage(s.browser(), "/article");
        QVERIFY(s.browser().currentTab()->controller);
        click(s.bar->saveButton());
        SnackBarController* message = waitForSnackBar(s.bar);
        QVERIFY(message);
        QCOMPARE(message->snackBar().text,
                 QStringLiteral("🦴 Page fossilized for offline reading!"));
        // The success message has no background colour of its own, unlike the red of the failure.
        QVERIFY(!message->snackBar().backgroundColor.isValid());
        const sql::Rows rows =
            await(s.f.services.database.getSavedPages(s.browser()._currentUserId()));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).value(QStringLiteral("url")).toString(),
                 server_->url(QStringLiteral("/article")).toString());
        OverlayHost::of(s.bar)->clearSnackBars();
    }

    void noMessageAfterTheBarHasGone() {
        BarOnScreen s;
        s.bar->setUser(someone());
        test::ShownWebView view = showPage(s.browser(), "/article");
        // Kept because s.bar is dangling once the bar is deleted, while the window keeps its
        // overlay host.
        QWidget* window = s.f.window.get();
        click(s.bar->saveButton());
        delete s.bar;
        // The save goes on to its end (its row is written), but nothing is shown for it.
        sql::Rows rows;
        // Polls for up to 200 rounds of 100 ms, about twenty seconds, for the saved row.
        for (int i = 0; i < 200 && rows.isEmpty(); ++i) {
            pause(100);
            rows = await(s.f.services.database.getSavedPages(s.browser()._currentUserId()));
        }
        QCOMPARE(rows.size(), 1);
        // Gives any message the finished save might still post time to arrive before checking that
        // none did.
        pause(200);
        QVERIFY(!OverlayHost::of(window)->currentSnackBar());
        QCOMPARE(OverlayHost::of(window)->queuedSnackBarCount(), 0);
    }

    // --- the tab overview -------------------------------------------------------------------

    void overviewListsTheTabs() {
        BarOnScreen s;
        s.openThreeTabs();
        click(s.bar->tabsButton());
        auto* sheet = openedContent<TabsOverviewSheet>(s.bar);
        QVERIFY(sheet);
        // The overview opens as a bottom sheet, not as a dialog.
        QCOMPARE(OverlayRoute::of(sheet)->kind(), OverlayRoute::Kind::bottomSheet);
        QCOMPARE(sheet->countLabel()->text(), QStringLiteral("3 Tabs"));
        QCOMPARE(sheet->newTabButton()->toolTip(), QStringLiteral("New Tab"));
        // Hidden for a guest in the starting workspace; addToWorkspaceOffered lists the
        // conditions.
        QVERIFY(!sheet->addToWorkspaceButton()->isVisible());

        const QList<TabOverviewCard*> cards = sheet->cards();
        QCOMPARE(cardTitles(*sheet),
                 QStringList({QStringLiteral("Example News"), QStringLiteral("Qt Documentation"),
                              QStringLiteral("Tyrannosaurus - Wikipedia")}));
        QCOMPARE(cards[0]->domainText(), QStringLiteral("example.com"));
        // Only a www prefix is dropped; other subdomains such as docs stay.
        QCOMPARE(cards[1]->domainText(), QStringLiteral("docs.qt.io"));
        QCOMPARE(cards[2]->domainText(), QStringLiteral("en.wikipedia.org"));
        QCOMPARE(QList<bool>({cards[0]->isCurrent(), cards[1]->isCurrent(), cards[2]->isCurrent()}),
                 QList<bool>({false, true, false}));

        // Two columns 8 pixels apart, each card 1.5 times as wide as high, in 200 pixels.
        QCOMPARE(sheet->gridArea()->height(), 200);
        const QRect a = cards[0]->geometry();
        const QRect b = cards[1]->geometry();
        const QRect c = cards[2]->geometry();
        QCOMPARE(a.top(), b.top());
        // QRect::right() is inclusive, so subtracting it and one more gives the empty columns
        // between the cards.
        QCOMPARE(b.left() - a.right() - 1, 8);
        QCOMPARE(c.left(), a.left());
        QCOMPARE(c.top() - a.bottom() - 1, 8);
        QCOMPARE(a.width(), b.width());
        // Width is 1.5 times height, within 1.5 pixels of rounding.
        QVERIFY(qAbs(a.width() - 1.5 * a.height()) <= 1.5);
        // The two columns fill the width.
        const int room = sheet->gridArea()->viewport()->width();
        // The right column ends within the last two pixels of the viewport without running past
        // it.
        QVERIFY(b.right() < room && b.right() >= room - 2);
    }

    void overviewCardSelectsItsTab() {
        BarOnScreen s;
        s.openThreeTabs();
        const QList<TabModel> tabs = s.browser().tabs();
        click(s.bar->tabsButton());
        auto* sheet = openedContent<TabsOverviewSheet>(s.bar);
        QVERIFY(sheet);
        TabOverviewCard* third = sheet->cards()[2];
        // Clicked near the card's lower left corner rather than its centre.
        QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(20, third->height() - 10));
        QVERIFY(waitGone(sheet));
        // Choosing a card makes its tab current and closes the sheet.
        QCOMPARE(s.browser().currentTabIndex(), 2);
        QCOMPARE(s.browser().currentTab()->id, tabs[2].id);
    }

    void overviewFollowsPageChangesInPlace() {
        BarOnScreen s;
        s.openThreeTabs();
        const QList<TabModel> tabs = s.browser().tabs();
        click(s.bar->tabsButton());
        auto* sheet = openedContent<TabsOverviewSheet>(s.bar);
        QVERIFY(sheet);
        const QPointer<TabOverviewCard> first = sheet->cards()[0];
        const QPointer<TabOverviewCard> third = sheet->cards()[2];

        // Another tab's page moves on while a card is being pressed: the press still counts.
        QTest::mousePress(third, Qt::LeftButton, {}, QPoint(20, 20));
        // Changes the first tab while the press on the third is still held.
        s.browser().updateTab(tabs[0].id, {.url = QStringLiteral("https://example.org/next"),
                                           .title = QStringLiteral("Next page"),
                                           .progress = 0.5});
        // Both pointers must still be set: the cards are updated in place, not rebuilt. A rebuilt
        // card would leave the release on a new widget, and the press would be lost.
        QVERIFY(first && third);
        QCOMPARE(first->titleText(), QStringLiteral("Next page"));
        QCOMPARE(first->domainText(), QStringLiteral("example.org"));
        QTest::mouseRelease(third, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(waitGone(sheet));
        QCOMPARE(s.browser().currentTab()->id, tabs[2].id);
    }

    void overviewCrossClosesAndTheSheetFollows() {
        BarOnScreen s;
        s.openThreeTabs();
        const QList<TabModel> tabs = s.browser().tabs();
        click(s.bar->tabsButton());
        auto* sheet = openedContent<TabsOverviewSheet>(s.bar);
        QVERIFY(sheet);

        // Closing the first card removes tabs[0], so tabs[1] moves to the front.
        click(sheet->cards()[0]->closeButton());
        QVERIFY(test::waitUntil([&] { return sheet->cards().size() == 2; }));
        QCOMPARE(s.browser().tabs().size(), 2);
        QCOMPARE(s.browser().tabs()[0].id, tabs[1].id);
        // The sheet stays open and shows the state as it is now.
        QVERIFY(OverlayRoute::of(sheet)->isOpen());
        QCOMPARE(sheet->countLabel()->text(), QStringLiteral("2 Tabs"));
        QCOMPARE(cardTitles(*sheet), QStringList({QStringLiteral("Qt Documentation"),
                                                  QStringLiteral("Tyrannosaurus - Wikipedia")}));
        QCOMPARE(s.bar->tabsButton()->toolTip(), QStringLiteral("2 tabs"));

        // The crosses act on their own tabs after the list has moved.
        click(sheet->cards()[1]->closeButton());
        QVERIFY(test::waitUntil([&] { return sheet->cards().size() == 1; }));
        QCOMPARE(s.browser().tabs()[0].id, tabs[1].id);

        // The last tab goes back to its home view in place.
        click(sheet->cards()[0]->closeButton());
        // Closing the only tab does not remove it; it becomes blank.
        QVERIFY(test::waitUntil([&] { return s.browser().currentTab()->isBlank(); }));
        QCOMPARE(sheet->cards().size(), 1);
        // The sheet keeps one card, now showing the blank tab.
        QCOMPARE(sheet->cards()[0]->titleText(), QStringLiteral("New Tab"));
        QCOMPARE(sheet->countLabel()->text(), QStringLiteral("1 Tabs"));
    }

    void overviewNewTab() {
        BarOnScreen s;
        s.openThreeTabs();
        click(s.bar->tabsButton());
        auto* sheet = openedContent<TabsOverviewSheet>(s.bar);
        QVERIFY(sheet);
        click(sheet->newTabButton());
        QVERIFY(waitGone(sheet));
        // The new tab goes after the last one and becomes current, and the sheet closes.
        QCOMPARE(s.browser().tabs().size(), 4);
        QCOMPARE(s.browser().currentTabIndex(), 3);
        QVERIFY(s.browser().currentTab()->isBlank());
    }

    void addToWorkspaceOffered_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("offered");
        // Offered only when signed in, in a workspace other than "default", on a real page.
        // about:blank and an empty address both count as no page.
        const QString page = QStringLiteral("https://example.com/notes");
        QTest::newRow("signed in, Study, a page") << true << "study" << page << true;
        QTest::newRow("guest") << false << "study" << page << false;
        QTest::newRow("General") << true << "default" << page << false;
        QTest::newRow("blank tab") << true << "study"
                                   << "about:blank" << false;
        QTest::newRow("tab at its home view") << true << "study"
                                              << "" << false;
    }
    void addToWorkspaceOffered() {
        QFETCH(bool, signedIn);
        QFETCH(QString, workspace);
        QFETCH(QString, url);
        QFETCH(bool, offered);
        BarOnScreen s;
        if (signedIn) s.bar->setUser(someone());
        await(s.browser().switchWorkspace(s.workspace(workspace)));
        // Sets the address on the current tab of the workspace just switched to.
        s.browser().updateCurrentTab({.url = url, .title = QStringLiteral("Notes")});
        // The static check must agree with what the sheet shows.
        QCOMPARE(TabsOverviewSheet::offersAddToWorkspace(s.browser(), signedIn), offered);
        click(s.bar->tabsButton());
        auto* sheet = openedContent<TabsOverviewSheet>(s.bar);
        QVERIFY(sheet);
        QCOMPARE(sheet->addToWorkspaceButton()->isVisible(), offered);
        // The tooltip is set even when the button is hidden.
        QCOMPARE(sheet->addToWorkspaceButton()->toolTip(), QStringLiteral("Add to Workspace"));
    }

    void addToWorkspaceStoresThePage() {
        BarOnScreen s;
        s.bar->setUser(someone());
        await(s.browser().switchWorkspace(s.workspace(QStringLiteral("study"))));
        const QString url = QStringLiteral("https://example.com/notes");
        s.browser().updateCurrentTab({.url = url, .title = QStringLiteral("Lecture notes")});

        click(s.bar->tabsButton());
        auto* sheet = openedContent<TabsOverviewSheet>(s.bar);
        QVERIFY(sheet);
        click(sheet->addToWorkspaceButton());
        // The sheet closes before the dialog opens, so the dialog is then the top route.
        QVERIFY(waitGone(sheet));
        auto* dialog = openedContent<AddToWorkspaceDialog>(s.bar);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
                 QStringLiteral("Add to Workspace"));
        // The prompt quotes the current tab's title.
        QCOMPARE(dialog->promptLabel()->text(), QStringLiteral("Save \"Lecture notes\" to:"));

        // Every workspace, the current one marked.
        QStringList names;
        for (const WorkspaceModel& w : s.browser().workspaces()) names << w.name;
        const QList<ChoiceTile*> entries = dialog->entries();
        // Every workspace is listed, in the provider's order.
        QCOMPARE(titlesOf(entries), names);
        QStringList marked;
        for (ChoiceTile* entry : entries) {
            auto* chip = entry->findChild<QLabel*>(QStringLiteral("currentChip"));
            if (chip) {
                QCOMPARE(chip->text(), QStringLiteral("Current"));
                marked << entry->title();
            }
        }
        // Only the current workspace, Study, carries the chip.
        QCOMPARE(marked, QStringList{QStringLiteral("Study")});

        const WorkspaceModel work = s.workspace(QStringLiteral("work"));
        // The tile is found by the work workspace's name within the listed order.
        click(entries[names.indexOf(work.name)]);
        QVERIFY(waitGone(dialog));
        SnackBarController* message = waitForSnackBar(s.bar);
        QVERIFY(message);
        QCOMPARE(message->snackBar().text, QStringLiteral("✅ Added to Work"));
        // The message takes the chosen workspace's colour.
        QCOMPARE(message->snackBar().backgroundColor, work.color);
        const sql::Rows rows =
            await(s.f.services.database.getWorkspacePages(work.id, s.browser()._currentUserId()));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).value(QStringLiteral("url")).toString(), url);
        QCOMPARE(rows.at(0).value(QStringLiteral("title")).toString(),
                 QStringLiteral("Lecture notes"));
        OverlayHost::of(s.bar)->clearSnackBars();
    }

    void addToWorkspacePromptWithoutATab() {
        BrowserFixture f;
        QVERIFY(!f.browser.currentTab());
        // Without a current tab, the prompt says "this page".
        QCOMPARE(AddToWorkspaceDialog::promptText(f.browser),
                 QStringLiteral("Save \"this page\" to:"));
    }

    // --- pictures ---------------------------------------------------------------------------

    // The bar in a narrow window, with back usable and the split view on.
    void screenshotOfTheBar() {
        BarOnScreen s;
        s.browser().updateCurrentTab({.url = QStringLiteral("https://example.com/"),
                                      .title = QStringLiteral("Example"),
                                      .canGoBack = true});
        // With a single tab, the split starts at once and lights the split entry.
        s.browser().toggleSplitScreen();
        // Waits for the split entry's change of look to finish, so the picture shows its final
        // state.
        QVERIFY(test::waitUntil([&] { return !s.bar->splitButton()->isTransitioning(); }));
        const QImage image = s.bar->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(pngFolder() + QStringLiteral("/bottom_bar.png")));
        // The bar's own surface, not the page behind it.
        QCOMPARE(image.pixelColor(2, image.height() / 2), ZODATheme::firstSurface);
    }

    void screenshotOfTheTabOverview() {
        BarOnScreen s;
        s.bar->setUser(someone());
        // Signed in and in Study, so the add button is shown in the picture.
        await(s.browser().switchWorkspace(s.workspace(QStringLiteral("study"))));
        s.openThreeTabs();
        click(s.bar->tabsButton());
        auto* sheet = openedContent<TabsOverviewSheet>(s.bar);
        QVERIFY(sheet);
        QCOMPARE(sheet->cards().size(), 3);
        QVERIFY(sheet->addToWorkspaceButton()->isVisible());
        const QImage image = s.f.window->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(pngFolder() + QStringLiteral("/tab_overview_three_tabs.png")));
        // The current tab's card is drawn with its accent border, the others without.
        auto topEdge = [&](TabOverviewCard* card) {
            // Samples the row just below each card's top edge, at its horizontal middle, mapped
            // into window coordinates for the grabbed image.
            return image.pixelColor(card->mapTo(s.f.window.get(), QPoint(card->width() / 2, 1)));
        };
        // Card 1 belongs to the current middle tab, so its border is gold.
        QCOMPARE(topEdge(sheet->cards()[1]), ZODATheme::gold);
        QVERIFY(topEdge(sheet->cards()[0]) != ZODATheme::gold);
    }
};

ZODA_TEST_MAIN(TestBottomBar)
#include "tst_bottom_bar.moc"
