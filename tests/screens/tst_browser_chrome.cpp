#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "app/platform/clock.h"
#include "app/platform/entrance_effect.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/screens/browser_screen.h"
#include "app/widgets/bottom_bar.h"
#include "app/widgets/home_screen.h"
#include "app/widgets/tab_bar_widget.h"
#include "app/widgets/url_bar.h"
#include "app/widgets/web_view_stack.h"
#include "app/widgets/workspace_drawer.h"
#include "app/widgets/zoda_icon_button.h"
#include "engine/channel_registry.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/await.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_browser_screen.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::HttpResponse;
using test::waitUntil;

namespace {

constexpr int kPageWait = 30000;
// Longer than a chip holds.
constexpr char kLongTitle[] = "A page whose title is long";

HttpResponse page(const QByteArray& title) {
    return HttpResponse::text("<!doctype html><html><head><meta charset=utf-8><title>" + title +
                                  "</title></head><body><p>" + title + "</p></body></html>",
                              "text/html; charset=utf-8");
}

// A click where the user puts it: on the widget, away from a chip's close button at its right.
void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {},
                      QPoint(widget->width() / 3, widget->height() / 2));
}

QStringList ids(const QList<TabModel>& tabs) {
    QStringList list;
    for (const TabModel& tab : tabs) list << tab.id;
    return list;
}

QStringList chipIds(const TabBarWidget& bar) {
    QStringList list;
    for (QWidget* chip : bar.chips())
        list << chip->objectName().mid(QStringLiteral("tabChip_").size());
    return list;
}

QToolButton* closeButtonOf(QWidget* chip) {
    return chip->findChild<QToolButton*>(QStringLiteral("closeButton"));
}

QWidget* workspaceRow(const WorkspaceDrawer& drawer, const QString& workspaceId) {
    for (QWidget* row : drawer.workspaceRows())
        if (row->objectName() == QStringLiteral("workspace_") + workspaceId) return row;
    return nullptr;
}

// How many different colours the area holds; one means nothing is drawn there.
int colourCount(const QImage& image, const QRect& area) {
    QSet<QRgb> seen;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 2)
        for (int x = inside.left(); x <= inside.right(); x += 2) seen.insert(image.pixel(x, y));
    return int(seen.size());
}

bool differsSomewhere(const QImage& image, const QRect& area, QRgb colour) {
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixel(x, y) != colour) return true;
    return false;
}

// Whether any part of widget is still in its entrance.
bool entering(QWidget* widget) {
    for (QWidget* part : widget->findChildren<QWidget*>())
        if (dynamic_cast<EntranceEffect*>(part->graphicsEffect())) return true;
    return dynamic_cast<EntranceEffect*>(widget->graphicsEffect()) != nullptr;
}

// The shown browser screen, with what these tests read of it.
struct ShownScreen : test::ShownBrowserScreen {
    ShownScreen() : ShownBrowserScreen(QSize(900, 640)) {}
    TabBarWidget* tabBar() const { return screen->tabBar(); }
    BottomBar* bottomBar() const { return screen->bottomBar(); }
    QString currentId() const {
        const std::optional<TabModel> tab = browser()->currentTab();
        return tab ? tab->id : QString();
    }
    HomeScreen* currentHome() const {
        return qobject_cast<HomeScreen*>(screen->cachedView(currentId()));
    }
    // The chip of the tab, once its entrance is over and it can take a click.
    QWidget* chipOf(const QString& tabId) const {
        QWidget* found = nullptr;
        waitUntil([&] {
            found = nullptr;
            for (QWidget* chip : tabBar()->chips())
                if (chip->objectName() == QStringLiteral("tabChip_") + tabId) found = chip;
            return found && found->isVisible() && found->width() >= 100 && !found->graphicsEffect();
        });
        return found;
    }
    void submit(const QString& text) {
        QLineEdit* field = screen->urlBar()->field();
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    bool waitForCurrentTitle(const QString& title) const {
        return waitUntil(
            [&] {
                const std::optional<TabModel> tab = browser()->currentTab();
                return tab && tab->title == title && !tab->isLoading;
            },
            kPageWait);
    }
    // The quick link that leads to the local server's first page, clicked.
    bool clickQuickLink() const {
        HomeScreen* home = currentHome();
        if (!home || home->quickLinkCards().size() < 2) return false;
        QWidget* card = home->quickLinkCards().at(1);
        if (!waitUntil([card] { return card->isVisible() && !card->size().isEmpty(); }))
            return false;
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        return true;
    }
    // The drawer opened by the bottom bar's entry, its rows settled.
    WorkspaceDrawer* openDrawerByClick() const {
        QTest::mouseClick(bottomBar()->drawerButton(), Qt::LeftButton);
        WorkspaceDrawer* drawer = screen->drawer();
        if (!drawer) return nullptr;
        waitUntil([drawer] {
            const QList<QWidget*> rows = drawer->workspaceRows();
            return !rows.isEmpty() && !rows.last()->graphicsEffect();
        });
        return drawer;
    }
};

}  // namespace

class TstBrowserChrome : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(server_.listen());
        for (const char* name : {"one", "two", "search"})
            server_.route(QByteArray("/") + name, page(name));
        server_.route("/long", page(kLongTitle));
        server_.route("/tall", HttpResponse::text("<!doctype html><title>tall</title>"
                                                  "<body><div style='height:6000px'>tall</div>",
                                                  "text/html; charset=utf-8"));
        // The home page's links lead to this server, never out.
        qputenv("ZODA_SEARCH_URL", server_.url("/search").toString().toUtf8());
        qputenv("ZODA_QUICKLINK_YOUTUBE", server_.url("/one").toString().toUtf8());
        factory_ = new plugins::QtWebViewFactory(this);
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, factory_);
    }
    void init() { scope_ = std::make_unique<test::ScopedBrowser>(); }
    void cleanup() {
        shown_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scope_.reset();
        Clock::reset();
    }

    // New tab, quick link, switching chips without a reload and closing by the chip's button.
    void tabsByTheirChips() {
        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        const QString first = s.currentId();
        QCOMPARE(browser->tabs().size(), 1);
        const int asked = server_.requestCount("/one");

        // The new-tab button adds a blank tab that shows the home page.
        QTest::mouseClick(s.tabBar()->newTabButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return browser->tabs().size() == 2; }));
        QCOMPARE(browser->currentTabIndex(), 1);
        const QString second = s.currentId();
        QVERIFY(second != first);
        QVERIFY(browser->currentTab()->isBlank());
        QVERIFY(waitUntil(
            [&] { return s.currentHome() && s.screen->visibleTabView() == s.currentHome(); }));
        QCOMPARE(chipIds(*s.tabBar()), ids(browser->tabs()));

        // A quick link loads in that tab.
        QVERIFY(s.clickQuickLink());
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("one")));
        QCOMPARE(s.currentId(), second);
        QCOMPARE(browser->tabs().size(), 2);
        auto* stack = qobject_cast<WebViewStack*>(s.screen->cachedView(second));
        QVERIFY(stack);
        QCOMPARE(s.screen->visibleTabView(), stack);
        QCOMPARE(server_.requestCount("/one"), asked + 1);

        // Another chip switches; coming back shows the same page without asking for it again.
        QWidget* firstChip = s.chipOf(first);
        QVERIFY(firstChip);
        click(firstChip);
        QVERIFY(waitUntil([&] { return s.currentId() == first; }));
        QVERIFY(waitUntil([&] { return s.screen->visibleTabView() == s.currentHome(); }));
        QWidget* secondChip = s.chipOf(second);
        QVERIFY(secondChip);
        click(secondChip);
        QVERIFY(waitUntil([&] { return s.currentId() == second; }));
        QVERIFY(waitUntil([&] { return s.screen->visibleTabView() == stack; }));
        QCOMPARE(browser->currentTab()->title, QStringLiteral("one"));
        QCOMPARE(server_.requestCount("/one"), asked + 1);

        // The current chip's close button closes its tab; the other one stays.
        secondChip = s.chipOf(second);
        QToolButton* close = closeButtonOf(secondChip);
        QVERIFY(close && close->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return browser->tabs().size() == 1; }, kPageWait));
        QCOMPARE(s.currentId(), first);
        QVERIFY(waitUntil([&] { return chipIds(*s.tabBar()) == QStringList{first}; }));
        QVERIFY(waitUntil([&] { return s.screen->visibleTabView() == s.currentHome(); }));
        QCOMPARE(server_.requestCount("/one"), asked + 1);
    }

    // The drawer of the bottom bar switches to Study and back, each workspace keeping its tabs.
    void drawerSwitchesWorkspaces() {
        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        QTest::mouseClick(s.tabBar()->newTabButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return browser->tabs().size() == 2; }));
        QVERIFY(waitUntil([&] { return s.currentHome() != nullptr; }));
        QVERIFY(s.clickQuickLink());
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("one")));
        const int asked = server_.requestCount("/one");
        const QStringList general = ids(browser->tabs());
        const QString generalCurrent = s.currentId();

        WorkspaceDrawer* drawer = s.openDrawerByClick();
        QVERIFY(drawer);
        QVERIFY(drawer->isVisible());
        QWidget* study = workspaceRow(*drawer, QStringLiteral("study"));
        QVERIFY(study);
        QCOMPARE(study->accessibleName(), QStringLiteral("Study"));
        click(study);
        QVERIFY(waitUntil([&] { return browser->currentWorkspace().id == u"study"_qs; }));
        QVERIFY(waitUntil([&] { return s.screen->drawer() == nullptr; }));
        QVERIFY(waitUntil([&] { return chipIds(*s.tabBar()) == ids(browser->tabs()); }));
        QCOMPARE(browser->tabs().size(), 1);
        QVERIFY(waitUntil(
            [&] { return s.currentHome() && s.screen->visibleTabView() == s.currentHome(); }));

        // A second tab in Study, by the new-tab button.
        QTest::mouseClick(s.tabBar()->newTabButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return browser->tabs().size() == 2; }));
        const QStringList studyTabs = ids(browser->tabs());
        QVERIFY(waitUntil([&] { return chipIds(*s.tabBar()) == studyTabs; }));

        // Back to General: its tabs and its current page as they were, the page not reloaded.
        drawer = s.openDrawerByClick();
        QVERIFY(drawer);
        QWidget* generalRow = workspaceRow(*drawer, QStringLiteral("default"));
        QVERIFY(generalRow);
        click(generalRow);
        QVERIFY(waitUntil([&] { return browser->currentWorkspace().id == u"default"_qs; }));
        QVERIFY(waitUntil([&] { return s.screen->drawer() == nullptr; }));
        QCOMPARE(ids(browser->tabs()), general);
        QCOMPARE(s.currentId(), generalCurrent);
        QVERIFY(waitUntil([&] { return chipIds(*s.tabBar()) == general; }));
        QVERIFY(waitUntil(
            [&] { return s.screen->visibleTabView() == s.screen->cachedView(generalCurrent); }));
        QCOMPARE(browser->currentTab()->title, QStringLiteral("one"));
        QCOMPARE(server_.requestCount("/one"), asked);
        QCOMPARE(ids(browser->tabsByWorkspace().value(QStringLiteral("study"))), studyTabs);
    }

    // The bottom bar's back and forward follow the page's history.
    void backAndForwardFollowHistory() {
        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        BottomBar* bar = s.bottomBar();
        QVERIFY(!bar->backButton()->isActive());
        QVERIFY(!bar->forwardButton()->isActive());

        QVERIFY(s.clickQuickLink());
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("one")));
        Clock::setNow(QDateTime::currentDateTime().addSecs(1));
        s.submit(server_.url("/two").toString());
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("two")));
        QVERIFY(waitUntil([&] { return bar->backButton()->isActive(); }));
        QVERIFY(!bar->forwardButton()->isActive());

        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("one")));
        QCOMPARE(browser->currentTab()->url, server_.url("/one").toString());
        QVERIFY(waitUntil([&] { return bar->forwardButton()->isActive(); }));
        QVERIFY(waitUntil([&] { return !bar->backButton()->isActive(); }));

        QTest::mouseClick(bar->forwardButton(), Qt::LeftButton);
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("two")));
        QCOMPARE(browser->currentTab()->url, server_.url("/two").toString());
        QVERIFY(waitUntil([&] { return bar->backButton()->isActive(); }));
        QVERIFY(waitUntil([&] { return !bar->forwardButton()->isActive(); }));
    }

    // A picture of the screen with three tabs; the bars must be drawn where they belong.
    void screenshotWithThreeTabs() {
        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        QVERIFY(s.clickQuickLink());
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("one")));
        for (int n = 2; n <= 3; ++n) {
            QTest::mouseClick(s.tabBar()->newTabButton(), Qt::LeftButton);
            QVERIFY(waitUntil([&] { return browser->tabs().size() == n; }));
        }
        for (const TabModel& tab : browser->tabs()) QVERIFY(s.chipOf(tab.id));
        QVERIFY(waitUntil([&] { return s.currentHome() != nullptr; }));
        QVERIFY(waitUntil([&] { return s.screen->visibleTabView() == s.currentHome(); }));
        // The picture shows the settled screen, not a frame of the home page's entrance.
        QVERIFY(waitUntil([&] { return !entering(s.currentHome()); }));

        const QImage shot = s.screen->grab().toImage();
        const QString dir = qEnvironmentVariable("ZODA_BUILD_DIR", QDir::tempPath()) +
                            QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(shot.save(dir + QStringLiteral("/browser_screen_three_tabs.png")));

        // The tab bar on top, then the URL bar, the page, and the bottom bar at the foot.
        const QRect tabBar(s.tabBar()->mapTo(s.screen, QPoint(0, 0)), s.tabBar()->size());
        const QRect urlBar(s.screen->urlBar()->mapTo(s.screen, QPoint(0, 0)),
                           s.screen->urlBar()->size());
        const QRect bottomBar(s.bottomBar()->mapTo(s.screen, QPoint(0, 0)), s.bottomBar()->size());
        QVERIFY(s.tabBar()->isVisible() && s.bottomBar()->isVisible());
        QVERIFY(!tabBar.isEmpty() && !urlBar.isEmpty() && !bottomBar.isEmpty());
        QVERIFY(tabBar.bottom() <= urlBar.top());
        QVERIFY(urlBar.bottom() < bottomBar.top());
        QVERIFY(bottomBar.bottom() >= s.screen->height() - 2);
        QVERIFY(tabBar.width() > s.screen->width() / 2);

        // Chips and icons are drawn there: neither bar is one flat colour.
        QVERIFY(colourCount(shot, tabBar) > 2);
        QVERIFY(colourCount(shot, bottomBar) > 2);
        // Nor is either just the page's background showing through.
        const QRgb pageColour =
            shot.pixel(s.screen->width() / 2, (urlBar.bottom() + bottomBar.top()) / 2);
        QVERIFY(differsSomewhere(shot, tabBar, pageColour));
        QVERIFY(differsSomewhere(shot, bottomBar, pageColour));
        // Each chip sits on the strip and shows its title.
        for (QWidget* chip : s.tabBar()->chips()) {
            const QRect area(chip->mapTo(s.screen, QPoint(0, 0)), chip->size());
            QVERIFY(tabBar.contains(area.center()));
            QVERIFY(colourCount(shot, area) > 2);
        }
    }

    // The URL bar's star shows the bookmark state of the page shown now: after a tab switch, a
    // workspace switch, Back and Forward, not the state of the page before.
    void starFollowsTheShownPage() {
        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        UrlBar* bar = s.screen->urlBar();
        auto starIs = [&](const QString& path, bool filled) {
            const bool shown = waitUntil([&] {
                const std::optional<TabModel> tab = browser->currentTab();
                return tab && tab->url == server_.url(path).toString() && !tab->isLoading &&
                       bar->inputs().isBookmarked == filled && bar->bookmarkButton()->isVisible();
            });
            if (!shown) {
                const std::optional<TabModel> tab = browser->currentTab();
                qWarning() << "the tab shows" << (tab ? tab->url : QString())
                           << (tab && tab->isLoading) << "with the star"
                           << bar->inputs().isBookmarked << bar->bookmarkButton()->isVisible();
            }
            return shown;
        };
        s.submit(server_.url("/one").toString());
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("one")));
        const QString first = s.currentId();
        QVERIFY(starIs("/one", false));
        QTest::mouseClick(bar->bookmarkButton(), Qt::LeftButton);
        QVERIFY(starIs("/one", true));

        QTest::mouseClick(s.tabBar()->newTabButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return browser->tabs().size() == 2; }));
        Clock::advance(1000);
        s.submit(server_.url("/two").toString());
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("two")));
        const QString second = s.currentId();
        QVERIFY(starIs("/two", false));

        // Tab switches.
        click(s.chipOf(first));
        QVERIFY(starIs("/one", true));
        click(s.chipOf(second));
        QVERIFY(starIs("/two", false));

        // Back and Forward within the second tab.
        Clock::advance(1000);
        s.submit(server_.url("/one").toString());
        // The page itself, not only the address the submit gave the tab.
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("one")));
        QVERIFY(starIs("/one", true));
        QVERIFY(waitUntil([&] { return s.bottomBar()->backButton()->isActive(); }));
        QTest::mouseClick(s.bottomBar()->backButton(), Qt::LeftButton);
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("two")));
        QVERIFY(starIs("/two", false));
        QVERIFY(waitUntil([&] { return s.bottomBar()->forwardButton()->isActive(); }));
        QTest::mouseClick(s.bottomBar()->forwardButton(), Qt::LeftButton);
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("one")));
        QVERIFY(starIs("/one", true));

        // Bookmarks belong to their workspace: the same page in Study has none, and General's
        // page has its star again on the way back.
        WorkspaceDrawer* drawer = s.openDrawerByClick();
        QVERIFY(drawer);
        click(workspaceRow(*drawer, QStringLiteral("study")));
        QVERIFY(waitUntil([&] { return browser->currentWorkspace().id == u"study"_qs; }));
        QVERIFY(waitUntil([&] { return s.screen->drawer() == nullptr; }));
        Clock::advance(1000);
        s.submit(server_.url("/one").toString());
        QVERIFY(starIs("/one", false));
        drawer = s.openDrawerByClick();
        QVERIFY(drawer);
        click(workspaceRow(*drawer, QStringLiteral("default")));
        QVERIFY(waitUntil([&] { return browser->currentWorkspace().id == u"default"_qs; }));
        QVERIFY(starIs("/one", true));
    }

    // After Return in the URL bar the page has the keyboard: PageDown scrolls it, in a new tab
    // (whose web view the address makes) and in a tab that shows a page.
    void returnHandsTheKeyboardToThePage_data() {
        QTest::addColumn<bool>("fromPage");
        QTest::newRow("new tab") << false;
        QTest::newRow("page tab") << true;
    }
    void returnHandsTheKeyboardToThePage() {
        QFETCH(bool, fromPage);
        ShownScreen& s = show();
        // The blank tab has a view made ahead in a window of its own, which this platform
        // (unlike a desktop's window manager) makes active: the browser's window comes first.
        QVERIFY(waitUntil([&] { return factory_->hasPreparedView(); }, kPageWait));
        s.root.activateWindow();
        QVERIFY(waitUntil([&] { return QApplication::activeWindow() == &s.root; }));
        if (fromPage) {
            s.submit(server_.url("/one").toString());
            QVERIFY(s.waitForCurrentTitle(QStringLiteral("one")));
            Clock::advance(1000);
        }
        s.submit(server_.url("/tall").toString());
        QVERIFY(s.waitForCurrentTitle(QStringLiteral("tall")));
        auto* stack = qobject_cast<WebViewStack*>(s.screen->cachedView(s.currentId()));
        QVERIFY(stack);
        QVERIFY(waitUntil([&] { return stack->isAncestorOf(QApplication::focusWidget()); }));
        QVERIFY(!s.screen->urlBar()->isEditing());
        test::await(stack->controller()->takeScreenshot(10));
        QTest::keyClick(s.root.windowHandle(), Qt::Key_PageDown);
        QVERIFY(waitUntil([&] {
            return test::await(
                       stack->controller()->evaluateJavascript(QStringLiteral("window.scrollY")))
                       .toDouble() > 0;
        }));
    }

    // The current tab's chip stays wholly in sight, close button and all, when a new tab's
    // title arrives at the end of a full row, when a chip at the start is chosen, and when
    // the window narrows.
    void currentChipStaysInSight() {
        ShownScreen& s = show();
        BrowserProvider* browser = s.browser();
        for (int n = 1; n <= 6; ++n) browser->createNewTab(server_.url("/long").toString(), true);
        QVERIFY(waitUntil([&] { return browser->tabs().size() == 7; }));
        QTest::mouseClick(s.tabBar()->newTabButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return browser->tabs().size() == 8; }));
        s.submit(server_.url("/long").toString());
        QVERIFY(s.waitForCurrentTitle(QString::fromLatin1(kLongTitle)));

        auto inSight = [&] {
            QWidget* chip = nullptr;
            for (QWidget* each : s.tabBar()->chips())
                if (each->objectName() == QStringLiteral("tabChip_") + s.currentId()) chip = each;
            QToolButton* close = chip ? closeButtonOf(chip) : nullptr;
            if (!close || !close->isVisible()) return false;
            QWidget* viewport = chip->parentWidget()->parentWidget();
            const QRect area(chip->mapTo(viewport, QPoint(0, 0)), chip->size());
            return viewport->rect().contains(area);
        };
        // The long title made the chip as wide as a chip gets.
        QVERIFY(waitUntil([&] { return s.chipOf(s.currentId())->width() == 180; }));
        QVERIFY(waitUntil(inSight));
        click(s.chipOf(browser->tabs().at(0).id));
        QVERIFY(waitUntil([&] { return browser->currentTabIndex() == 0; }));
        QVERIFY(waitUntil(inSight));
        browser->switchToTab(7);
        QVERIFY(waitUntil(inSight));
        s.root.resize(520, s.root.height());
        QVERIFY(waitUntil(inSight));
    }

private:
    ShownScreen& show() {
        shown_ = std::make_unique<ShownScreen>();
        BrowserProvider* browser = shown_->browser();
        // The screen starts the browser state itself.
        const bool ready = waitUntil([&] {
            const std::optional<TabModel> tab = browser->currentTab();
            return tab && shown_->screen->cachedView(tab->id);
        });
        if (!ready) qWarning("the browser screen did not start");
        return *shown_;
    }

    test::LocalHttpServer server_;
    plugins::QtWebViewFactory* factory_ = nullptr;
    std::unique_ptr<test::ScopedBrowser> scope_;
    std::unique_ptr<ShownScreen> shown_;
};

ZODA_TEST_MAIN(TstBrowserChrome)
#include "tst_browser_chrome.moc"
