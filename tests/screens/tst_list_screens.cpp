/*
 * Qt Test cases drive the time-travel history, dashboard and bookmarks screens through a shown
 * navigator, against a local HTTP server. The suite setup starts the server, publishes a web view
 * factory on its channel, and loads one shown page whose controller the recorded visits use. Each
 * test gets a fresh ScopedBrowser and ShownNavigator, which are released in reverse order
 * afterwards, with the clock reset. Tests record visits at chosen times through visit(), then open
 * a screen, wait until it stops loading, and check its cards, labels, dialogs and the stored rows.
 */
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "app/platform/alert_dialog.h"
#include "app/platform/clock.h"
#include "app/platform/overlays.h"
#include "app/providers/browser_provider.h"
#include "app/screens/bookmarks_screen.h"
#include "app/screens/dashboard_screen.h"
#include "app/screens/time_travel_history_screen.h"
#include "app/widgets/aspect_grid_layout.h"
#include "app/widgets/empty_state_view.h"
#include "app/widgets/tap_card.h"
#include "app/widgets/thumbnail_image.h"
#include "engine/channel_registry.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/await.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_navigator.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::await;
using test::waitUntil;

namespace {

QString textOf(QWidget* parent, const char* name) {
    // Looks up a direct or nested QLabel by object name, so cards can be read by their "title",
    // "domain" or "visits" labels.
    auto* label = parent->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

QStringList titles(const QList<TapCard*>& cards) {
    // Keeps card order, so comparisons check both which titles appear and their order.
    QStringList list;
    for (TapCard* card : cards) list << textOf(card, "title");
    return list;
}

// The visible button with that text, in any dialog or sheet of the window.
QPushButton* buttonIn(QWidget* root, const QString& text) {
    // The first match in findChildren order wins; hidden buttons, such as those of a closed
    // dialog, are skipped.
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->isVisible() && button->text() == text) return button;
    // Callers poll with waitUntil, since sheets and dialogs appear asynchronously.
    return nullptr;
}

// Laid out and shown, so a click lands on it.
bool ready(QWidget* widget) {
    // A null widget fails at once without waiting.
    return widget && waitUntil([widget] {
               return widget->isVisible() && widget->width() > 0 && widget->height() > 0;
           });
}

template <typename Screen>
bool loaded(Screen* screen) {
    // Gives screen loading a 20000 timeout; a null screen returns false so openHistory can hand
    // back nullptr.
    return screen && waitUntil([screen] { return !screen->isLoading(); }, 20000);
}

}  // namespace

class TstListScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The server must listen before route() and url() are used, since the page URLs come from
        // it.
        QVERIFY(site_.listen());
        site_.route("/shot",
                    test::HttpResponse::text("<!doctype html><title>Shot</title>"
                                             "<body style='background:#2a6'><h1>page</h1></body>",
                                             "text/html; charset=utf-8"));
        // Parented to the test object, so the factory lives for the whole suite.
        factory_ = new plugins::QtWebViewFactory(this);
        // Published on the web view channel so code that looks up that channel finds this factory.
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, factory_);
        // One shown page whose screenshots the recorded visits take.
        view_ = test::makeWebView(*factory_, site_.url("/shot"));
        // Waiting for the load to stop makes the shared page fully rendered before any visit
        // records a screenshot of it.
        QVERIFY(test::waitForLoadStop(view_.controller()));
    }
    // Drops the shared shown web view once all tests have run.
    void cleanupTestCase() { view_ = {}; }

    void init() {
        // browser_ points into scope_, so it is valid only while scope_ is alive.
        scope_ = std::make_unique<test::ScopedBrowser>();
        browser_ = scope_->initialized();
        shown_ = std::make_unique<test::ShownNavigator>();
    }
    void cleanup() {
        // The navigator and its pushed screens go first, then the browser state they were pushed
        // against.
        shown_.reset();
        scope_.reset();
        // Undoes every Clock::setNow a test made, so the next test starts from the real time.
        Clock::reset();
    }

    // --- Time-travel history ---

    void historyGroupsTheLatestVisitOfEachUrlByDay();
    void nineEntriesFillARowOfEightAndOneMore();
    void deletingACardDeletesItsVisitAndShowsTheOlderOneNextTime();
    void clearingAllAsksAndEmptiesTheHistory();
    void tappingACardOpensItInTheCurrentTab();
    void copyUrlPutsTheUrlOnTheClipboard();
    void aMissingScreenshotShowsThePlaceholder();
    void thumbnailsAreDecodedAsTheyComeIntoView();

    // --- Dashboard ---

    void theGuestsDashboardListsTheGuestsVisits();
    void theDashboardShowsTheTwelveMostVisited();

    // --- Bookmarks ---

    void bookmarksAddOpenAndDelete();
    void bookmarksOfOtherWorkspacesDoNotShow();

private:
    // A visit recorded by the browser state, at a given time, with a screenshot of the page.
    void visit(const QString& path, const QString& title, const QDateTime& at) {
        // The clock is set first so the stored visit carries this time; day sections are computed
        // later against a clock moved to "now".
        Clock::setNow(at);
        // The tab claims origin + path, but its controller is the shared view, which stays on the
        // /shot page.
        browser_->updateCurrentTab(
            {.url = site_.origin() + path, .title = title, .controller = view_.controller()});
        // Blocks until recordHistory resolves; an empty optional fails with the path as message.
        const std::optional<HistoryModel> stored = await(browser_->recordHistory());
        QVERIFY2(stored, qPrintable(path));
    }
    QDateTime daysAgo(int days, int hour = 12) const {
        // Built from the real current date, not the Clock: daysAgo(1) is yesterday at 12:00 and
        // daysAgo(0, 9) is today at 09:00.
        return QDateTime(QDate::currentDate().addDays(-days), QTime(hour, 0));
    }
    QList<HistoryModel> storedHistory() {
        // Up to 1000 rows of the current user, in the order the database returns them.
        return await(scope_->database.getAllHistory(1000, browser_->_currentUserId()));
    }
    TimeTravelHistoryScreen* openHistory() {
        // The screen is pushed at the "/history" route; nullptr means it never finished loading.
        auto* screen = shown_->push<TimeTravelHistoryScreen>(QStringLiteral("/history"));
        return loaded(screen) ? screen : nullptr;
    }
    // Long-presses the card and picks an entry of its options sheet.
    bool pickOption(TapCard* card, const QString& entry) {
        // Each step can fail: not laid out, no long press within 5000, or no sheet button
        // appearing; any failure returns false.
        if (!ready(card)) return false;
        QSignalSpy held(card, &TapCard::longPressed);
        QTest::mousePress(card, Qt::LeftButton);
        // The press is held until longPressed fires, and only then released, so the gesture counts
        // as a long press rather than a tap.
        if (!held.wait(5000)) return false;
        QTest::mouseRelease(card, Qt::LeftButton);
        QPushButton* button = nullptr;
        // The options sheet is looked up under the window root, where the visible buttons of
        // sheets and dialogs live.
        if (!waitUntil([&] { return (button = buttonIn(&shown_->root, entry)) != nullptr; }))
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // Serves /shot for the whole suite; paths like /a are only URLs given to the tab.
    test::LocalHttpServer site_;
    plugins::QtWebViewFactory* factory_ = nullptr;
    test::ShownWebView view_;
    std::unique_ptr<test::ScopedBrowser> scope_;
    // Borrowed from scope_ in init; never deleted here.
    BrowserProvider* browser_ = nullptr;
    std::unique_ptr<test::ShownNavigator> shown_;
};

void TstListScreens::historyGroupsTheLatestVisitOfEachUrlByDay() {
    // Four visits at three days, yesterday, 09:00 and 10:00 today; /a shows only once, at its
    // latest visit.
    visit("/a", "A old", daysAgo(3));
    visit("/b", "B", daysAgo(1));
    visit("/a", "A", daysAgo(0, 9));
    visit("/c", "C", daysAgo(0, 10));
    // With now at 11:00 today, 10:00 and 09:00 fall under "Today"; /a's visit three days ago is
    // hidden behind its later one, so that day has no section.
    Clock::setNow(daysAgo(0, 11));

    TimeTravelHistoryScreen* screen = openHistory();
    QVERIFY(screen);
    QCOMPARE(screen->sectionKeys(), (QStringList{"Today", "Yesterday"}));
    // Newest first: C at 10:00, then A at 09:00.
    QCOMPARE(titles(screen->cards("Today")), (QStringList{"C", "A"}));
    QCOMPARE(titles(screen->cards("Yesterday")), QStringList{"B"});
    // Cards, not visits: /a was visited twice.
    QCOMPARE(screen->countLabel("Today")->text(), QStringLiteral("2 visits"));
    QCOMPARE(screen->countLabel("Yesterday")->text(), QStringLiteral("1 visits"));
    QVERIFY(screen->clearButton()->isVisible());
    QCOMPARE(screen->clearButton()->toolTip(), QStringLiteral("Clear History"));
    // The domain label shows the host of the local server's origin.
    QCOMPARE(textOf(screen->cards("Today").first(), "domain"), QStringLiteral("127.0.0.1"));
}

void TstListScreens::nineEntriesFillARowOfEightAndOneMore() {
    // Visits N0 at 01:00 through N8 at 09:00, all today, giving nine cards in one section.
    for (int i = 0; i < 9; ++i)
        visit("/n" + QString::number(i), "N" + QString::number(i), daysAgo(0, 1 + i));
    TimeTravelHistoryScreen* screen = openHistory();
    QVERIFY(screen);
    const QList<TapCard*> cards = screen->cards("Today");
    QCOMPARE(cards.size(), 9);
    // Positions are only meaningful once the grid has laid the cards out.
    QVERIFY(waitUntil([&] { return cards[0]->width() > 0; }));
    for (int i = 1; i < 8; ++i) QCOMPARE(cards[i]->y(), cards[0]->y());
    // The ninth card starts a new row below the first, aligned to its left edge.
    QVERIFY(cards[8]->y() > cards[0]->y() + cards[0]->height());
    QCOMPARE(cards[8]->x(), cards[0]->x());
    // Width to height 0.85, 6 pixels apart.
    QVERIFY(qAbs(cards[0]->width() / qreal(cards[0]->height()) - 0.85) < 0.02);
    // The horizontal gap between neighbours in a row.
    QCOMPARE(cards[1]->x() - (cards[0]->x() + cards[0]->width()), 6);
}

void TstListScreens::deletingACardDeletesItsVisitAndShowsTheOlderOneNextTime() {
    visit("/a", "A old", daysAgo(3));
    visit("/b", "B", daysAgo(1));
    visit("/a", "A", daysAgo(0, 9));
    Clock::setNow(daysAgo(0, 11));
    const QList<HistoryModel> before = storedHistory();
    // Three visits give two rows, one per URL.
    QCOMPARE(before.size(), 2);
    const HistoryModel latestA = before.first();
    // The row must have a screenshot file on disk, so its removal can be checked after deletion.
    QVERIFY(latestA.screenshotPath && QFile::exists(*latestA.screenshotPath));

    TimeTravelHistoryScreen* screen = openHistory();
    QVERIFY(screen);
    // The spy is created before the delete so the signal cannot be missed.
    QSignalSpy changed(screen, &TimeTravelHistoryScreen::historyChanged);
    // Today holds only the 09:00 /a card.
    QVERIFY(pickOption(screen->cards("Today").first(), QStringLiteral("Delete")));
    QVERIFY(changed.wait(10000));
    // The only card of "Today" went, and its section with it.
    QCOMPARE(screen->sectionKeys(), QStringList{"Yesterday"});
    // Deleting the card also removed its screenshot file.
    QVERIFY(!QFile::exists(*latestA.screenshotPath));

    // The older visit of /a is the latest now: it shows under its own day, with its screenshot.
    shown_->navigator->pop();
    screen = openHistory();
    QVERIFY(screen);
    QCOMPARE(screen->sectionKeys().size(), 2);
    // Sections are newest first, so the last key is the day three days ago; its label is not
    // asserted.
    const QString older = screen->sectionKeys().last();
    QCOMPARE(titles(screen->cards(older)), QStringList{"A old"});
    auto* shot = screen->cards(older).first()->findChild<ThumbnailImage*>();
    QVERIFY(shot && !shot->path().isEmpty());

    // Deleting the last cards leaves the empty state without the clear action.
    for (const QString& key : screen->sectionKeys()) {
        QSignalSpy gone(screen, &TimeTravelHistoryScreen::historyChanged);
        QVERIFY(pickOption(screen->cards(key).first(), QStringLiteral("Delete")));
        // Every delete must emit historyChanged before the next one starts.
        QVERIFY(gone.wait(10000));
    }
    QVERIFY(screen->emptyView()->isVisible());
    QVERIFY(!screen->clearButton()->isVisible());
    QVERIFY(storedHistory().isEmpty());
}

void TstListScreens::clearingAllAsksAndEmptiesTheHistory() {
    visit("/a", "A", daysAgo(0, 9));
    visit("/b", "B", daysAgo(2));
    QStringList shots;
    // Screenshot paths are gathered before clearing, since the rows are gone afterwards.
    for (const HistoryModel& h : storedHistory()) shots << *h.screenshotPath;
    Clock::setNow(daysAgo(0, 11));
    TimeTravelHistoryScreen* screen = openHistory();
    QVERIFY(screen);

    // "Cancel" keeps everything.
    QVERIFY(ready(screen->clearButton()));
    QTest::mouseClick(screen->clearButton(), Qt::LeftButton);
    QPushButton* cancel = nullptr;
    // Polling for a visible "Cancel" doubles as waiting for the dialog to open.
    QVERIFY(waitUntil([&] { return (cancel = buttonIn(&shown_->root, "Cancel")) != nullptr; }));
    // The dialog is found by object name under the window root.
    auto* dialog = shown_->root.findChild<AlertDialog*>(QStringLiteral("clearHistoryDialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Clear All History?"));
    QCOMPARE(dialog->textLabel()->text(),
             QStringLiteral("This will permanently delete all browsing history and screenshots. "
                            "This action cannot be undone."));
    QTest::mouseClick(cancel, Qt::LeftButton);
    // buttonIn ignores hidden buttons, so this waits for the dialog to close.
    QVERIFY(waitUntil([&] { return !buttonIn(&shown_->root, "Cancel"); }));
    QCOMPARE(storedHistory().size(), 2);
    QCOMPARE(screen->sectionKeys().size(), 2);

    // The spy starts before the confirming click so the signal is caught.
    QSignalSpy changed(screen, &TimeTravelHistoryScreen::historyChanged);
    QVERIFY(ready(screen->clearButton()));
    QTest::mouseClick(screen->clearButton(), Qt::LeftButton);
    QPushButton* clear = nullptr;
    QVERIFY(waitUntil([&] { return (clear = buttonIn(&shown_->root, "Clear All")) != nullptr; }));
    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(changed.wait(10000));
    QVERIFY(storedHistory().isEmpty());
    // Clearing removes each screenshot file, not only the rows.
    for (const QString& shot : shots) QVERIFY2(!QFile::exists(shot), qPrintable(shot));
    QVERIFY(waitUntil([&] { return screen->emptyView()->isVisible(); }));
    QCOMPARE(screen->emptyView()->headingLabel()->text(),
             QStringLiteral("No Time-Travel Data Yet"));
    QCOMPARE(screen->emptyView()->textLabel()->text(),
             QStringLiteral("Your browsing history will appear here\nwith visual snapshots"));
    QVERIFY(!screen->clearButton()->isVisible());
}

void TstListScreens::tappingACardOpensItInTheCurrentTab() {
    visit("/a", "A", daysAgo(0, 9));
    // /shot at 10:00 comes first in "Today", so the last card is /a.
    visit("/shot", "Shot", daysAgo(0, 10));
    Clock::setNow(daysAgo(0, 11));
    TimeTravelHistoryScreen* screen = openHistory();
    QVERIFY(screen);
    QPointer<TimeTravelHistoryScreen> watched(screen);
    QVERIFY(ready(screen->cards("Today").last()));
    QTest::mouseClick(screen->cards("Today").last(), Qt::LeftButton);
    // Opening a card pops the history screen back to the base widget.
    QVERIFY(waitUntil([&] { return shown_->navigator->currentWidget() == shown_->base; }));
    QVERIFY(waitUntil([&] { return browser_->currentTab()->url == site_.origin() + "/a"; }));
    // Both the tab state and the actual web view move to /a.
    QVERIFY(waitUntil([&] { return view_.controller()->getUrl() == site_.url("/a"); }));
}

void TstListScreens::copyUrlPutsTheUrlOnTheClipboard() {
    visit("/copied", "Copied", daysAgo(0, 9));
    Clock::setNow(daysAgo(0, 11));
    // The clipboard is seeded so the wait can tell when the copy lands.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    TimeTravelHistoryScreen* screen = openHistory();
    QVERIFY(screen);
    QVERIFY(pickOption(screen->cards("Today").first(), QStringLiteral("Copy URL")));
    QVERIFY(waitUntil([&] { return QGuiApplication::clipboard()->text() != "before"; }));
    QCOMPARE(QGuiApplication::clipboard()->text(), site_.origin() + "/copied");
    // Nothing else happened: the screen and the entry are still there.
    QCOMPARE(shown_->navigator->currentWidget(), screen);
    QCOMPARE(storedHistory().size(), 1);
}

void TstListScreens::aMissingScreenshotShowsThePlaceholder() {
    visit("/a", "A", daysAgo(0, 9));
    visit("/b", "B", daysAgo(0, 10));
    // The first stored row matches the first card, the 10:00 /b visit; its file is removed before
    // the screen opens.
    const HistoryModel latest = storedHistory().first();
    QVERIFY(QFile::remove(*latest.screenshotPath));
    Clock::setNow(daysAgo(0, 11));
    TimeTravelHistoryScreen* screen = openHistory();
    QVERIFY(screen);
    auto* missing = screen->cards("Today")[0]->findChild<ThumbnailImage*>();
    auto* present = screen->cards("Today")[1]->findChild<ThumbnailImage*>();
    // A missing file fails straight away, while an existing one is shown once decoded.
    QCOMPARE(missing->state(), ThumbnailImage::State::failed);
    QVERIFY(waitUntil([&] { return present->state() == ThumbnailImage::State::shown; }));
}

void TstListScreens::thumbnailsAreDecodedAsTheyComeIntoView() {
    constexpr int kVisits = 48;  // six rows of eight
    for (int i = 0; i < kVisits; ++i)
        visit("/t" + QString::number(i), "T" + QString::number(i),
              daysAgo(0).addSecs(-60 * (kVisits - i)));
    Clock::setNow(daysAgo(0, 13));
    // A small window keeps only the top rows inside the scroll area's viewport.
    shown_->root.resize(640, 360);
    TimeTravelHistoryScreen* screen = openHistory();
    QVERIFY(screen);
    const QList<TapCard*> cards = screen->cards("Today");
    QCOMPARE(cards.size(), kVisits);
    auto stateOf = [&](int i) { return cards[i]->findChild<ThumbnailImage*>()->state(); };
    // The first row comes into view and is decoded; the last row is not painted yet.
    QVERIFY(waitUntil([&] { return stateOf(0) == ThumbnailImage::State::shown; }));
    // The bottom row stays waiting while it is out of view.
    QCOMPARE(stateOf(kVisits - 1), ThumbnailImage::State::waiting);

    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("list"));
    // Scrolling to the bottom brings the last row into view, which starts its decoding.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QVERIFY(waitUntil([&] { return stateOf(kVisits - 1) == ThumbnailImage::State::shown; }));
}

void TstListScreens::theGuestsDashboardListsTheGuestsVisits() {
    // The rows are counted under the guest's device id, and the dashboard reads them there.
    QVERIFY(browser_->_currentUserId().startsWith(QStringLiteral("device_")));
    const QDateTime start = daysAgo(0, 8);
    // /often is visited at 08:00, 09:00 and 10:00, /once at 12:00; tiles are ordered by count.
    for (int i = 0; i < 3; ++i) visit("/often", "Often", start.addSecs(3600 * i));
    visit("/once", "Once", start.addSecs(3600 * 4));

    auto* screen = shown_->push<DashboardScreen>(QStringLiteral("/dashboard"));
    QVERIFY(loaded(screen));
    const QList<TapCard*> tiles = screen->tiles();
    QCOMPARE(tiles.size(), 2);
    QCOMPARE(textOf(tiles[0], "label"), QStringLiteral("Often"));
    QCOMPARE(textOf(tiles[0], "visits"), QStringLiteral("3 visits"));
    QCOMPARE(textOf(tiles[1], "visits"), QStringLiteral("1 visits"));
    QCOMPARE(textOf(tiles[1], "initial"), QStringLiteral("1"));

    // A tile opens its site in the current tab and closes the dashboard.
    QVERIFY(ready(tiles[1]));
    QTest::mouseClick(tiles[1], Qt::LeftButton);
    QVERIFY(waitUntil([&] { return shown_->navigator->currentWidget() == shown_->base; }));
    QVERIFY(waitUntil([&] { return view_.controller()->getUrl() == site_.url("/once"); }));
}

void TstListScreens::theDashboardShowsTheTwelveMostVisited() {
    // With no visits yet, the dashboard shows its empty state.
    auto* empty = shown_->push<DashboardScreen>(QStringLiteral("/dashboard"));
    QVERIFY(loaded(empty));
    QVERIFY(waitUntil([&] { return empty->emptyView()->isVisible(); }));
    QCOMPARE(empty->emptyView()->headingLabel()->text(), QStringLiteral("No Speed Dial Sites Yet"));
    QCOMPARE(empty->emptyView()->textLabel()->text(),
             QStringLiteral("Visit sites to see them here"));
    shown_->navigator->pop();

    const QDateTime start = daysAgo(0, 1);
    // Thirteen URLs, S0 to S12, a minute apart from 01:00, one visit each.
    for (int i = 0; i < 13; ++i)
        visit("/s" + QString::number(i), "S" + QString::number(i), start.addSecs(60 * i));
    // The last one twice: it leads.
    visit("/s12", "S12", start.addSecs(3600 * 2));
    auto* screen = shown_->push<DashboardScreen>(QStringLiteral("/dashboard"));
    QVERIFY(loaded(screen));
    // Thirteen sites but only twelve tiles.
    QCOMPARE(screen->tiles().size(), 12);
    QCOMPARE(textOf(screen->tiles()[0], "label"), QStringLiteral("S12"));
    QCOMPARE(screen->grid()->columns(), DashboardScreen::kColumns);
    QVERIFY(waitUntil([&] { return screen->tiles()[0]->width() > 0; }));
    // Twelve tiles: two rows of five and two in the third row.
    QCOMPARE(screen->tiles()[10]->x(), screen->tiles()[0]->x());
    QVERIFY(screen->tiles()[10]->y() > screen->tiles()[5]->y());
    QVERIFY(screen->tiles()[5]->y() > screen->tiles()[4]->y());
}

void TstListScreens::bookmarksAddOpenAndDelete() {
    auto* screen = shown_->push<BookmarksScreen>(QStringLiteral("/bookmarks"));
    QVERIFY(loaded(screen));
    QVERIFY(waitUntil([&] { return screen->emptyView()->isVisible(); }));
    QCOMPARE(screen->emptyView()->headingLabel()->text(), QStringLiteral("No Bookmarks Yet"));
    QCOMPARE(screen->emptyView()->textLabel()->text(),
             QStringLiteral("Save your favorite pages to access them quickly"));
    QCOMPARE(screen->addButton()->toolTip(), QStringLiteral("Add Current Page"));

    // A reset tab has nothing to keep.
    browser_->resetCurrentTabToHome();
    QVERIFY(ready(screen->addButton()));
    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return shown_->snackText() == "Could not add bookmark"; }));
    // Hiding the snack keeps the next snackText check from seeing this old message.
    hideCurrentSnackBar(&shown_->root);

    browser_->updateCurrentTab({.url = site_.origin() + "/www-less", .title = "Kept"});
    QSignalSpy reloaded(screen, &BookmarksScreen::bookmarksLoaded);
    QVERIFY(ready(screen->addButton()));
    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return shown_->snackText() == "Page added to bookmarks"; }, 15000));
    // wait() only sees new emissions; if the reload already fired during the snack wait, the cards
    // being present is accepted instead.
    QVERIFY(reloaded.wait(10000) || !screen->cards().isEmpty());
    QCOMPARE(titles(screen->cards()), QStringList{"Kept"});
    QCOMPARE(textOf(screen->cards()[0], "domain"), QStringLiteral("127.0.0.1"));

    browser_->updateCurrentTab({.url = site_.origin() + "/shot", .title = "Second"});
    QSignalSpy again(screen, &BookmarksScreen::bookmarksLoaded);
    QVERIFY(ready(screen->addButton()));
    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    // A reload recorded before the wait starts already counts.
    QVERIFY(!again.isEmpty() || again.wait(10000));
    QCOMPARE(screen->cards().size(), 2);

    // Delete: the row goes, no question asked.
    TapCard* kept = nullptr;
    // Cards are matched by title, since their order is not asserted here.
    for (TapCard* card : screen->cards())
        if (textOf(card, "title") == "Kept") kept = card;
    QVERIFY(kept);
    QSignalSpy deleted(screen, &BookmarksScreen::bookmarksLoaded);
    QVERIFY(ready(kept->findChild<QPushButton*>(QStringLiteral("delete"))));
    QTest::mouseClick(kept->findChild<QPushButton*>(QStringLiteral("delete")), Qt::LeftButton);
    QVERIFY(!deleted.isEmpty() || deleted.wait(10000));
    QCOMPARE(titles(screen->cards()), QStringList{"Second"});
    // The database agrees with the screen: one bookmark is left.
    QCOMPARE(await(browser_->getBookmarks()).size(), 1);

    // A tap opens the bookmark in the current tab and closes the screen.
    browser_->updateCurrentTab(
        {.url = site_.origin() + "/elsewhere", .controller = view_.controller()});
    QVERIFY(ready(screen->cards()[0]));
    QTest::mouseClick(screen->cards()[0], Qt::LeftButton);
    QVERIFY(waitUntil([&] { return shown_->navigator->currentWidget() == shown_->base; }));
    QVERIFY(waitUntil([&] { return view_.controller()->getUrl() == site_.url("/shot"); }));
}

void TstListScreens::bookmarksOfOtherWorkspacesDoNotShow() {
    browser_->updateCurrentTab({.url = site_.origin() + "/work", .title = "Work page"});
    // The bookmark is saved in the workspace current at this point.
    QVERIFY(await(browser_->addBookmark()));
    const QList<WorkspaceModel> workspaces = browser_->workspaces();
    // A fresh browser state must offer more than one workspace for the switch to happen.
    QVERIFY(workspaces.size() > 1);
    for (const WorkspaceModel& w : workspaces) {
        if (w.id != browser_->currentWorkspace().id) {
            // Switches to the first workspace other than the current one; the loop stops after one
            // switch.
            await(browser_->switchWorkspace(w));
            break;
        }
    }
    auto* screen = shown_->push<BookmarksScreen>(QStringLiteral("/bookmarks"));
    QVERIFY(loaded(screen));
    // The screen only lists bookmarks of the workspace switched to, so the one just added does not
    // appear.
    QVERIFY(screen->cards().isEmpty());
    QVERIFY(waitUntil([&] { return screen->emptyView()->isVisible(); }));
}

ZODA_TEST_MAIN(TstListScreens)
#include "tst_list_screens.moc"
