/*
 * Tests the list of saved offline pages (fossils) and the viewer that opens them. Every test gets
 * a fresh local site, with an article of kImages images and a short second page, plus a scoped
 * browser and a shown navigator, all torn down in a set order by cleanup. save() loads a path in a
 * new tab's web view, makes it the current tab and calls savePageOffline, with Clock set so the
 * saved time is known. openList() pushes the list at "/fossils", and openFirst() taps the first
 * card and waits for the viewer. The tests check date formatting, ordering, that the copy is shown
 * offline without scripts or requests, folder permissions, a hostile copy, a missing file, swiping
 * and clearing all.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
#include <QWebEngineView>
#include <QWindow>
#include <QtTest>
#include <memory>

#include "app/config/zoda_theme.h"
#include "app/l10n/localizations_scope.h"
#include "app/platform/alert_dialog.h"
#include "app/platform/clock.h"
#include "app/platform/overlays.h"
#include "app/providers/browser_provider.h"
#include "app/screens/fossil_pages_screen.h"
#include "app/screens/fossil_viewer_screen.h"
#include "app/widgets/empty_state_view.h"
#include "app/widgets/tap_card.h"
#include "app/widgets/thumbnail_image.h"
#include "engine/channel_registry.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/await.h"
#include "tests/support/local_http_server.h"
#include "tests/support/png_bytes.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_navigator.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::await;
using test::pngBytes;
using test::waitUntil;

namespace {

// theViewerRunsNoScriptAndFetchesNothing checks that image kImages - 1 still points at the site.
constexpr int kImages = 101;  // the copy inlines the first 100; the last keeps its address

QString textOf(QWidget* parent, const char* name) {
    auto* label = parent->findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// Only visible buttons count, so a dialog that is closing does not match; the first match is
// returned.
QPushButton* buttonIn(QWidget* root, const QString& text) {
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->isVisible() && button->text() == text) return button;
    return nullptr;
}

// False for a null screen or when loading has not ended within 20 seconds.
bool loaded(FossilPagesScreen* screen) {
    return screen && waitUntil([screen] { return !screen->isLoading(); }, 20000);
}

}  // namespace

class TstFossilScreens : public QObject {
    Q_OBJECT

private slots:
    // One factory serves the whole run; each web view is made through it.
    void initTestCase() {
        factory_ = new plugins::QtWebViewFactory(this);
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, factory_);
    }
    void init() {
        // A new server per test, so its request list starts empty and the previous server is gone.
        site_ = std::make_unique<test::LocalHttpServer>();
        QVERIFY(site_->listen());
        QString images;
        // The article carries kImages small images, each with its own route.
        for (int i = 0; i < kImages; ++i)
            images += QStringLiteral("<img src=\"/img/%1.png\" width=4 height=4>").arg(i);
        site_->route("/article", test::HttpResponse::text(
                                     ("<!doctype html><html><head><title>Fossil</title></head>"
                                      // Harmless on the live page; in the copy (which has the
                                      // banner) it would rename the page.
                                      "<body onload=\"if (document.querySelector('.fossil-banner'))"
                                      " document.title = 'handler ran'\">"
                                      "<p id=\"text\">saved words</p>" +
                                      images + "</body></html>")
                                         .toUtf8(),
                                     "text/html; charset=utf-8"));
        // Every image route serves the same blue PNG.
        const test::HttpResponse png = test::HttpResponse::text(pngBytes(Qt::blue), "image/png");
        for (int i = 0; i < kImages; ++i)
            site_->route("/img/" + QByteArray::number(i) + ".png", png);
        site_->route("/second",
                     test::HttpResponse::text("<!doctype html><title>Second</title><p>two</p>",
                                              "text/html; charset=utf-8"));
        // The browser state comes after the site, and cleanup removes it before the site.
        scope_ = std::make_unique<test::ScopedBrowser>();
        browser_ = scope_->initialized();
        shown_ = std::make_unique<test::ShownNavigator>();
    }
    // The navigator goes first, then the viewer's page view, then pending deletions are flushed
    // while the browser scope still exists.
    void cleanup() {
        shown_.reset();
        view_ = {};
        // The viewer's page goes now, while the engine is fully up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scope_.reset();
        site_.reset();
        Clock::reset();
        // Resets the direction, which the right-to-left swipe row may have changed.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void formatDate_data();
    void formatDate();
    void theGuestsSavedPagesAreListedNewestFirst();
    void theViewerShowsTheCopyWithTheServerStopped();
    void theViewerRunsNoScriptAndFetchesNothing();
    void savedPagesAreTheUsersAlone();
    void aHostileCopyReachesNoServerAndNoFile_data();
    void aHostileCopyReachesNoServerAndNoFile();
    void aMissingFileShowsFossilFileNotFound();
    void swipingACardAwayDeletesThePage();
    void aSwipedCardMovesWhole_data();
    void aSwipedCardMovesWhole();
    void deleteAllAsksThenRemovesEveryPage();

private:
    // Saves the page at path from the current tab, as the fossil button does.
    sql::Row save(const QString& path, const QDateTime& at) {
        // The saved row's time comes from Clock, so the card's "ago" text can be predicted.
        Clock::setNow(at);
        // A tab of its own each time: a tab's kept-alive view would stay on its first page.
        const TabModel tab = *browser_->createNewTab(std::nullopt, true);
        // The view lives in the tab's keep-alive holder, so it is not torn down before the save.
        view_ = test::makeWebView(*factory_, site_->url(path), *tab.keepAlive);
        if (!test::waitForLoadStop(view_.controller())) return {};
        // savePageOffline works on the current tab, so its URL, title and controller are filled in
        // first.
        browser_->updateCurrentTab({.url = site_->origin() + path,
                                    .title = view_.controller()->getTitle(),
                                    .controller = view_.controller()});
        // An empty row is the failure value for both a load timeout and a failed save.
        if (!await(browser_->savePageOffline())) return {};
        const sql::Rows rows = savedRows();
        // The first row, which the listing test matches with the newest card.
        return rows.isEmpty() ? sql::Row() : rows.first();
    }
    sql::Rows savedRows() {
        // Read under the same user id the browser saves under, a device id for a guest.
        return await(scope_->database.getSavedPages(browser_->_currentUserId()));
    }
    FossilPagesScreen* openList() {
        auto* screen = shown_->push<FossilPagesScreen>(QStringLiteral("/fossils"));
        return loaded(screen) ? screen : nullptr;
    }
    // Opens the first card's page in the viewer and waits until the page is shown.
    FossilViewerScreen* openFirst(FossilPagesScreen* list) {
        TapCard* card = list->cards().first();
        // Waits until the card has a size, so the click lands on it.
        if (!waitUntil([card] { return card->isVisible() && card->width() > 0; })) return nullptr;
        QTest::mouseClick(card, Qt::LeftButton);
        FossilViewerScreen* viewer = nullptr;
        if (!waitUntil([&] {
                // The viewer counts only once it is the navigator's current page and has finished
                // loading.
                viewer = qobject_cast<FossilViewerScreen*>(shown_->navigator->currentWidget());
                return viewer && !viewer->isLoading();
            }))
            return nullptr;
        return viewer;
    }

    plugins::QtWebViewFactory* factory_ = nullptr;
    std::unique_ptr<test::LocalHttpServer> site_;
    test::ShownWebView view_;
    std::unique_ptr<test::ScopedBrowser> scope_;
    BrowserProvider* browser_ = nullptr;
    std::unique_ptr<test::ShownNavigator> shown_;
};

// Each case is measured against a fixed noon. Thirty seconds earlier gives "0m ago", and 60
// minutes gives "1h ago". Any part-unit is dropped, so 23 h 59 m shows "23h" and 6 d 23 h shows
// "6d". Exactly seven days switches to a day/month/year date with no padding. A future time gives
// a negative count, and text that is not a time comes back unchanged.
void TstFossilScreens::formatDate_data() {
    QTest::addColumn<QString>("savedAt");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none") << QString() << QString();
    QTest::newRow("not a time") << "yesterday-ish"
                                << "yesterday-ish";
    QTest::newRow("under a minute") << "2026-03-12T11:59:30.000"
                                    << "0m ago";
    QTest::newRow("59 minutes") << "2026-03-12T11:01:00.000"
                                << "59m ago";
    QTest::newRow("60 minutes") << "2026-03-12T11:00:00.000"
                                << "1h ago";
    QTest::newRow("23 h 59 m") << "2026-03-11T12:01:00.000"
                               << "23h ago";
    QTest::newRow("6 d 23 h") << "2026-03-05T13:00:00.000"
                              << "6d ago";
    QTest::newRow("7 days: the date, day first") << "2026-03-05T12:00:00.000"
                                                 << "5/3/2026";
    QTest::newRow("with microseconds") << "2026-03-12T11:30:00.000123"
                                       << "30m ago";
    QTest::newRow("in the future") << "2026-03-12T12:30:00.000"
                                   << "-30m ago";
}

void TstFossilScreens::formatDate() {
    QFETCH(QString, savedAt);
    QFETCH(QString, shown);
    // The fixed "now" that every formatDate row is measured against.
    const QDateTime now(QDate(2026, 3, 12), QTime(12, 0));
    QCOMPARE(FossilPagesScreen::_formatDate(savedAt, now), shown);
}

void TstFossilScreens::theGuestsSavedPagesAreListedNewestFirst() {
    // A guest's pages are saved under the device id, and the screen reads them there.
    QVERIFY(browser_->_currentUserId().startsWith(QStringLiteral("device_")));
    // The first save is two hours back and the second one hour later; the clock then stands five
    // minutes after the second, so the cards read "5m ago" and "1h ago" (65 minutes, rounded
    // down).
    const QDateTime start = QDateTime::currentDateTime().addSecs(-7200);
    QVERIFY(!save("/article", start).isEmpty());
    QVERIFY(!save("/second", start.addSecs(3600)).isEmpty());
    Clock::setNow(start.addSecs(3600 + 5 * 60));

    FossilPagesScreen* screen = openList();
    QVERIFY(screen);
    const QList<TapCard*> cards = screen->cards();
    QCOMPARE(cards.size(), 2);
    QCOMPARE(textOf(cards[0], "title"), QStringLiteral("Second"));
    QCOMPARE(textOf(cards[0], "domain"), QStringLiteral("127.0.0.1"));
    QCOMPARE(textOf(cards[0], "savedAt"), QStringLiteral("5m ago"));
    QCOMPARE(textOf(cards[1], "savedAt"), QStringLiteral("1h ago"));
    // A card's object name is "fossil_" followed by its row id, here the newest row's.
    QCOMPARE(cards[0]->objectName(),
             QStringLiteral("fossil_") + savedRows().first().value("id").toString());
    QVERIFY(screen->clearAllButton()->isVisible());
    // Each card shows its screenshot.
    auto* thumbnail = cards[0]->findChild<ThumbnailImage*>();
    // The screenshot arrives asynchronously, so the test waits for the thumbnail's shown state.
    QVERIFY(waitUntil([&] { return thumbnail->state() == ThumbnailImage::State::shown; }));
}

void TstFossilScreens::theViewerShowsTheCopyWithTheServerStopped() {
    const sql::Row row = save("/article", QDateTime::currentDateTime());
    QVERIFY(!row.isEmpty());
    const QString pageUrl = site_->origin() + "/article";
    // The server is closed before the list opens, so everything shown has to come from the saved
    // file.
    site_->close();
    FossilPagesScreen* list = openList();
    QVERIFY(list);
    FossilViewerScreen* viewer = openFirst(list);
    QVERIFY(viewer);
    QVERIFY(!viewer->hasError());
    QVERIFY(viewer->controller());
    QVERIFY2(waitUntil([&] { return viewer->controller()->getTitle() == "Fossil"; }),
             qPrintable(viewer->controller()->getTitle()));
    QCOMPARE(textOf(viewer, "viewerTitle"), QStringLiteral("Fossil"));
    QCOMPARE(textOf(viewer, "viewerUrl"), pageUrl);
    QCOMPARE(textOf(viewer, "fossilBadge"), QStringLiteral("🦴 FOSSIL"));
    // The address stands under the title: the same column, aligned alike.
    auto* title = viewer->findChild<QLabel*>(QStringLiteral("viewerTitle"));
    auto* address = viewer->findChild<QLabel*>(QStringLiteral("viewerUrl"));
    // The title and address share their left edge, width and horizontal alignment.
    QCOMPARE(address->geometry().left(), title->geometry().left());
    QCOMPARE(address->width(), title->width());
    QCOMPARE(address->alignment() & Qt::AlignHorizontal_Mask,
             title->alignment() & Qt::AlignHorizontal_Mask);
}

void TstFossilScreens::theViewerRunsNoScriptAndFetchesNothing() {
    const sql::Row row = save("/article", QDateTime::currentDateTime());
    QVERIFY(!row.isEmpty());
    const QString htmlPath = row.value("html_path").toString();
    QFile file(htmlPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString copy = QString::fromUtf8(file.readAll());
    file.close();
    // Saving strips handlers and scripts; a copy written by an older build may still hold them,
    // so they are put back here: the viewer must not run them either.
    const qsizetype body = copy.indexOf(QStringLiteral("<body"));
    QVERIFY2(body >= 0, qPrintable(copy.left(400)));
    // Adding 5 skips "<body", so the handler becomes the tag's first attribute.
    copy.insert(body + 5, QStringLiteral(" onload=\"document.title = 'handler ran'\""));
    // A script placed just before the end of the body sets a different title from the handler.
    copy.replace(QStringLiteral("</body>"),
                 QStringLiteral("<script>document.title = 'script ran'</script></body>"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(copy.toUtf8());
    file.close();
    // One image still points at the site.
    QVERIFY(copy.contains(site_->origin() + QStringLiteral("/img/%1.png").arg(kImages - 1)));

    // Requests made before this point, during the save, are not counted.
    const int before = int(site_->requests().size());
    FossilPagesScreen* list = openList();
    QVERIFY(list);
    FossilViewerScreen* viewer = openFirst(list);
    QVERIFY(viewer && viewer->controller());
    QVERIFY(waitUntil([&] { return viewer->controller()->getTitle() == "Fossil"; }));
    // A second, later page load in a tab view reaches the server, so requests would have shown.
    auto probe = test::makeWebView(*factory_, site_->url("/second"));
    QVERIFY(test::waitForLoadStop(probe.controller()));
    // The title is still the copy's own, so neither the handler nor the script ran.
    QCOMPARE(viewer->controller()->getTitle(), QStringLiteral("Fossil"));
    QStringList reached;
    for (qsizetype i = before; i < site_->requests().size(); ++i)
        reached << QString::fromLatin1(site_->requests()[i].path);
    // Only the probe's request is logged, so the copy's remote image was never fetched.
    QCOMPARE(reached, QStringList{"/second"});
}

// The folder of the saved pages and their screenshots is closed to the other users.
void TstFossilScreens::savedPagesAreTheUsersAlone() {
    const sql::Row row = save("/article", QDateTime::currentDateTime());
    QVERIFY(!row.isEmpty());
    const QString folder = QFileInfo(row.value("html_path").toString()).absolutePath();
    // The copies live in a folder called saved_pages.
    QCOMPARE(QFileInfo(folder).fileName(), QStringLiteral("saved_pages"));
    // Read and search bits for group and others; none may be set.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(folder).permissions() & others, QFileDevice::Permissions());
}

void TstFossilScreens::aHostileCopyReachesNoServerAndNoFile_data() {
    QTest::addColumn<bool>("baseTargetsNewWindows");
    QTest::newRow("plain links and forms") << false;
    QTest::newRow("everything aimed at new windows by <base>") << true;
}

// A saved copy whose links, forms, refresh and frame aim at the live site and at local files:
// clicked, an http link opens in a tab of the browser (which the test does not show, so it
// loads nothing), everything else does nothing; nothing reaches the server, no file is shown.
void TstFossilScreens::aHostileCopyReachesNoServerAndNoFile() {
    QFETCH(bool, baseTargetsNewWindows);
    const sql::Row row = save("/article", QDateTime::currentDateTime());
    QVERIFY(!row.isEmpty());
    const QString origin = site_->origin();
    // One control a row, 24 pixels high, so that a click finds each without a script.
    const QStringList controls = {
        "<a href='" + origin + "/plain' ping='" + origin + "/ping'>plain link</a>",
        "<a target=_blank href='" + origin + "/blank'>link to a new window</a>",
        "<a target=_blank href='file:///etc/passwd'>file in a new window</a>",
        "<a href='file:///etc/passwd'>file</a>",
        "<form action='" + origin +
            "/form'><input type=hidden name=q value=1>"
            "<button>get form</button></form>",
        "<form method=post target=_blank action='" + origin +
            "/post'>"
            "<input type=hidden name=q value=1><button>post form</button></form>",
        "<a href='ftp://127.0.0.1/file'>other scheme</a>",
        "<a href='" + origin + "/last'>last link</a>",
    };
    // Each control sits in a 24-pixel row, so row i is centred at y = 24 * i + 12.
    QString body;
    for (const QString& control : controls)
        body += "<div style='height:24px;margin:0;overflow:hidden'>" + control + "</div>";
    // Besides the controls, the copy has an optional <base target=_blank>, a refresh due one
    // second after load, an iframe on the site and an image from a local file.
    const QString copy =
        "<!doctype html><html><head><title>Fossil</title>" +
        QString(baseTargetsNewWindows ? "<base target=_blank>" : "") +
        "<meta http-equiv=refresh content='1;url=" + origin +
        "/refresh'>"
        "<style>a, button { display:block; height:24px; width:100%; margin:0; padding:0;"
        " font-size:16px; border:0 } form { margin:0 }</style></head><body style='margin:0'>" +
        body + "<iframe src='" + origin +
        "/frame'></iframe><img src='file:///etc/passwd'></body></html>";
    // Overwrites the saved copy in place, so the list and viewer open this content.
    QFile file(row.value("html_path").toString());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(copy.toUtf8());
    file.close();

    const qsizetype before = site_->requests().size();
    FossilPagesScreen* list = openList();
    QVERIFY(list);
    FossilViewerScreen* viewer = openFirst(list);
    QVERIFY(viewer && viewer->controller());
    QVERIFY(waitUntil([&] { return viewer->controller()->getTitle() == "Fossil"; }));
    plugins::WebViewController* page = viewer->controller();
    // Input reaches the page only once it is on screen.
    QVERIFY(waitUntil([&] { return page->isOnScreen(); }));
    await(page->takeScreenshot(10));  // a frame is up: the page takes input
    // Qt WebEngine takes mouse input on the view's focus proxy, so clicks go there when it exists.
    QWidget* target = page->hostWidget()->findChild<QWebEngineView*>();
    if (target && target->focusProxy()) target = target->focusProxy();
    QVERIFY(target);
    // True only when a tab's URL is exactly the site's origin plus this path.
    auto tabFor = [&](const QString& path) {
        for (const TabModel& tab : browser_->allTabs())
            if (tab.url == origin + path) return true;
        return false;
    };
    for (int i = 0; i < controls.size(); ++i) {
        Clock::advance(2000);  // each click is the user's own, not a burst of a page
        // For example, i = 7 clicks at y = 180, the middle of the last link's row.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(100, 24 * i + 12));
        // A link the user clicked is the next tab; after the last one every click before it
        // has been answered.
        if (i == 0) QVERIFY(waitUntil([&] { return tabFor("/plain"); }));
        if (i == 1) QVERIFY(waitUntil([&] { return tabFor("/blank"); }));
    }
    // The last link's tab shows that every click before it has been handled.
    QVERIFY(waitUntil([&] { return tabFor("/last"); }));
    // The refresh was due a second after the copy loaded.
    await(page->takeScreenshot(10));
    // No tab was opened for a local file, a form, another scheme or the refresh.
    for (const TabModel& tab : browser_->allTabs()) {
        QVERIFY2(!tab.url.startsWith(u"file:"), qPrintable(tab.url));
        QVERIFY2(!tab.url.contains(u"/form") && !tab.url.contains(u"/post") &&
                     !tab.url.contains(u"ftp:") && !tab.url.contains(u"/refresh"),
                 qPrintable(tab.url));
    }
    QCOMPARE(page->getTitle(), QStringLiteral("Fossil"));
    QCOMPARE(textOf(viewer, "viewerTitle"), QStringLiteral("Fossil"));
    // The page itself did not move to the local file.
    QVERIFY(!page->getUrl().isLocalFile() || page->getUrl().path() != "/etc/passwd");
    QStringList reached;
    for (qsizetype i = before; i < site_->requests().size(); ++i)
        reached << QString::fromLatin1(site_->requests()[i].path);
    // Nothing at all reached the server, counting the ping, the iframe, the refresh and the links
    // whose tabs are never shown.
    QCOMPARE(reached, QStringList());
}

void TstFossilScreens::aMissingFileShowsFossilFileNotFound() {
    const sql::Row row = save("/second", QDateTime::currentDateTime());
    QVERIFY(!row.isEmpty());
    // Only the HTML file is removed; the database row stays, so the card is still listed.
    QVERIFY(QFile::remove(row.value("html_path").toString()));
    FossilPagesScreen* list = openList();
    QVERIFY(list);
    FossilViewerScreen* viewer = openFirst(list);
    QVERIFY(viewer);
    QVERIFY(viewer->hasError());
    // With the file missing, the viewer makes no web view and shows the error view.
    QVERIFY(!viewer->controller());
    QVERIFY(waitUntil([&] { return viewer->errorView()->isVisible(); }));
    auto* error = static_cast<EmptyStateView*>(viewer->errorView());
    QCOMPARE(error->headingLabel()->text(), QStringLiteral("Fossil file not found"));
    QCOMPARE(error->textLabel()->text(), QStringLiteral("The saved page may have been deleted"));
}

void TstFossilScreens::swipingACardAwayDeletesThePage() {
    const sql::Row row = save("/second", QDateTime::currentDateTime());
    QVERIFY(!row.isEmpty());
    const QString html = row.value("html_path").toString();
    const QString shot = row.value("screenshot_path").toString();
    QVERIFY(QFile::exists(html) && QFile::exists(shot));
    FossilPagesScreen* screen = openList();
    QVERIFY(screen);
    TapCard* card = screen->cards().first();
    // Waits for a real width, so the drag has room to cross the card.
    QVERIFY(waitUntil([&] { return card->isVisible() && card->width() > 100; }));

    // Set up before the drag, so a deletion signalled during the release is caught.
    QSignalSpy deleted(screen, &FossilPagesScreen::pageDeleted);
    // Starts 30 pixels from the right edge and moves left in 20-pixel steps until at or below 30,
    // then releases at x = 10.
    const QPoint from(card->width() - 30, card->height() / 2);
    QTest::mousePress(card, Qt::LeftButton, {}, from);
    for (int x = from.x(); x > 10; x -= 20) {
        // Qt::NoButton is the event's own button, and LeftButton is held in the buttons state, as
        // in a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, from.y()),
                         card->mapToGlobal(QPointF(x, from.y())), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(card, &move);
    }
    QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(10, from.y()));
    QVERIFY(!deleted.isEmpty() || deleted.wait(10000));
    // Both the copy and its screenshot are removed from disk, along with the row.
    QVERIFY(!QFile::exists(html));
    QVERIFY(!QFile::exists(shot));
    QVERIFY(savedRows().isEmpty());
    QVERIFY(
        waitUntil([&] { return shown_->snackText() == QStringLiteral("🦴 Fossil removed"); }));
    QVERIFY(waitUntil([&] { return screen->emptyView()->isVisible(); }));
    QCOMPARE(screen->emptyView()->headingLabel()->text(), QStringLiteral("No Fossilized Pages"));
    QCOMPARE(screen->emptyView()->textLabel()->text(),
             QStringLiteral("Save pages for offline reading\nusing the fossil button"));
    // With no pages left, the clear-all button hides.
    QVERIFY(!screen->clearAllButton()->isVisible());
    // The viewer was never opened: a swipe is no tap.
    QCOMPARE(shown_->navigator->currentWidget(), screen);
}

// What the window shows, as composed for the screen.
QImage shownWindow(QWidget* root) {
    // Grabs the window as the screen composes it, so the web and thumbnail content is included;
    // RGB32 keeps pixel comparisons exact.
    return root->windowHandle()
        ->screen()
        ->grabWindow(root->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool reddish(QColor color) {
    // A colour counts as red only when its red channel is high and both other channels are low.
    return color.red() > 150 && color.green() < 120 && color.blue() < 120;
}

// The columns of rect in image that hold more than its background (its first pixel).
std::pair<int, int> inkColumns(const QImage& image, const QRect& rect) {
    // The rect's top-left pixel is taken as the background.
    const QRgb background = image.pixel(rect.topLeft());
    int first = -1, last = -1;
    // Scans column by column and stops each column at its first differing pixel; with no ink the
    // result is {-1, -1}.
    for (int x = rect.left(); x <= rect.right(); ++x)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            if (image.pixel(x, y) != background) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

void TstFossilScreens::aSwipedCardMovesWhole_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("left to right") << QStringLiteral("en");
    QTest::newRow("right to left") << QStringLiteral("ar");
}

// Mid-swipe (towards the start side of the reading direction) the card's thumbnail, texts and
// chevron stand where they stood, moved by the swipe as one piece, past the card's resting edge
// into the list's margin; red shows only in the room the card left. Let go short of the
// threshold, the card comes back whole and nothing is deleted.
void TstFossilScreens::aSwipedCardMovesWhole() {
    QFETCH(QString, language);
    QWidget* root = &shown_->root;
    // The program's look (the card's surface comes from the theme) and direction.
    ZODATheme::applyTo(root);
    // Arabic gives the card a right-to-left layout, which the next check confirms.
    LocalizationsScope::attachTo(root)->setLocale(QLocale(language));
    const bool rtl = language == u"ar";
    QVERIFY(!save("/second", QDateTime::currentDateTime()).isEmpty());
    FossilPagesScreen* screen = openList();
    QVERIFY(screen);
    TapCard* card = screen->cards().first();
    auto* thumbnail = card->findChild<ThumbnailImage*>(QStringLiteral("thumbnail"));
    QVERIFY(thumbnail);
    QCOMPARE(card->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
    QVERIFY(waitUntil([&] {
        // No graphics effect means the entrance animation has ended; the shown thumbnail means the
        // screenshot is in place.
        return card->isVisible() && card->width() > 300 && !card->graphicsEffect() &&
               thumbnail->state() == ThumbnailImage::State::shown;
    }));
    // Areas are kept in root coordinates, so they index the window grabs directly.
    const QRect cardArea(card->mapTo(root, QPoint()), card->size());
    QList<QRect> parts;
    // The parts are kept in this order: thumbnail 0, title 1, domain 2, time 3, chevron 4.
    for (const char* name : {"thumbnail", "title", "domain", "savedAt", "chevron"}) {
        auto* part = card->findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(part, name);
        parts << QRect(part->mapTo(root, QPoint()), part->size());
    }
    // The card as composed once its entrance has ended and the screenshot replaced the
    // placeholder's panel.
    const QPoint surface(rtl ? parts[0].left() - 6 : parts[0].right() + 6, parts[0].center().y());
    QImage before;
    QVERIFY(waitUntil([&] {
        before = shownWindow(root);
        // Waits until the surface colour is there and the thumbnail's corner no longer shows the
        // placeholder's colour.
        return before.pixelColor(surface) == ZODATheme::firstSurface &&
               before.pixelColor(parts[0].topLeft() + QPoint(2, 2)) != ZODATheme::secondSurface;
    }));
    // The time stands on the title's side.
    const auto [titleFirst, titleLast] = inkColumns(before, parts[1]);
    const auto [timeFirst, timeLast] = inkColumns(before, parts[3]);
    // Left to right, the title and time begin within 2 pixels of each other; right to left, they
    // end within 2 pixels.
    QVERIFY2(rtl ? qAbs(titleLast - timeLast) <= 2 : qAbs(titleFirst - timeFirst) <= 2,
             qPrintable(QStringLiteral("title %1-%2, time %3-%4")
                            .arg(titleFirst)
                            .arg(titleLast)
                            .arg(timeFirst)
                            .arg(timeLast)));

    // 40 pixels carry the thumbnail over the card's resting edge (12 pixels inside it).
    constexpr int kShift = 40;
    // -1 moves left and +1 moves right, the start side in each direction.
    const int toStart = rtl ? 1 : -1;
    // The press is 30 pixels in from the end side, so the drag runs towards the start.
    const QPoint from(rtl ? 30 : card->width() - 30, card->height() / 2);
    QTest::mousePress(card, Qt::LeftButton, {}, from);
    // Four moves of 10 pixels each, 40 in all.
    for (int moved = 10; moved <= kShift; moved += 10) {
        const QPointF at(from.x() + toStart * moved, from.y());
        QMouseEvent move(QEvent::MouseMove, at, card->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(card, &move);
    }
    const QRect window = root->rect();
    const auto movedWhole = [&](const QImage& now) {
        for (const QRect& part : std::as_const(parts)) {
            // Each part, shifted 40 pixels and clipped to the window, has to match the same part
            // in the earlier grab.
            const QRect shown = part.translated(toStart * kShift, 0) & window;
            if (now.copy(shown) != before.copy(shown.translated(-toStart * kShift, 0)))
                return false;
        }
        // No red may show along the card's middle column, which the card still covers.
        for (int y = cardArea.top(); y <= cardArea.bottom(); ++y)
            if (reddish(now.pixelColor(cardArea.center().x(), y))) return false;
        // The red has to show 20 pixels inside the end edge and 6 below the top, the room the card
        // has left.
        const int endSide = rtl ? cardArea.left() + 16 + 4 : cardArea.right() - 16 - 4;
        return reddish(now.pixelColor(endSide, cardArea.top() + 6));
    };
    QImage during;
    // The last grab is kept, so it can be saved if the check fails.
    const bool moved = waitUntil([&] { return movedWhole(during = shownWindow(root)); }, 5000);
    if (!moved) {
        before.copy(cardArea).save(
            QDir::temp().filePath(QStringLiteral("swipe-before-%1.png").arg(language)));
        during.copy(cardArea).save(
            QDir::temp().filePath(QStringLiteral("swipe-during-%1.png").arg(language)));
    }
    QVERIFY2(moved, "the swipe's pictures are in the temporary folder");
    // The thumbnail's part that stands in the margin now is there, not cut at the card's edge.
    QVERIFY(parts[0].translated(toStart * kShift, 0).intersects(cardArea.adjusted(16, 0, -16, 0)) &&
            !cardArea.adjusted(16, 0, -16, 0).contains(parts[0].translated(toStart * kShift, 0)));

    // Released after 40 pixels, which is short of the threshold, so the card has to return.
    QTest::mouseRelease(card, Qt::LeftButton, {}, from + QPoint(toStart * kShift, 0));
    // The card area has to match the picture from before the swipe.
    QVERIFY(waitUntil([&] { return shownWindow(root).copy(cardArea) == before.copy(cardArea); }));
    QCOMPARE(savedRows().size(), 1);
    QCOMPARE(shown_->navigator->currentWidget(), screen);
}

void TstFossilScreens::deleteAllAsksThenRemovesEveryPage() {
    const QDateTime start = QDateTime::currentDateTime().addSecs(-600);
    // Three saves one minute apart, all within the last ten minutes.
    for (int i = 0; i < 3; ++i) QVERIFY(!save("/second", start.addSecs(60 * i)).isEmpty());
    QCOMPARE(savedRows().size(), 3);
    FossilPagesScreen* screen = openList();
    QVERIFY(screen);
    QCOMPARE(screen->cards().size(), 3);

    QVERIFY(waitUntil([&] { return screen->clearAllButton()->isVisible(); }));
    QTest::mouseClick(screen->clearAllButton(), Qt::LeftButton);
    QPushButton* cancel = nullptr;
    // The dialog's Cancel is found by its text, which also shows that the dialog is up.
    QVERIFY(waitUntil([&] { return (cancel = buttonIn(&shown_->root, "Cancel")) != nullptr; }));
    auto* dialog = shown_->root.findChild<AlertDialog*>(QStringLiteral("clearAllFossilsDialog"));
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Clear All Fossils?"));
    QCOMPARE(dialog->textLabel()->text(),
             QStringLiteral("This will delete all saved pages. This action cannot be undone."));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !buttonIn(&shown_->root, "Cancel"); }));
    // Cancel deletes nothing.
    QCOMPARE(savedRows().size(), 3);

    // Set up before the confirmation, so all three deletions are counted.
    QSignalSpy deleted(screen, &FossilPagesScreen::pageDeleted);
    QStringList messages;
    OverlayHost* host = OverlayHost::of(screen);
    QTest::mouseClick(screen->clearAllButton(), Qt::LeftButton);
    QPushButton* all = nullptr;
    QVERIFY(waitUntil([&] { return (all = buttonIn(&shown_->root, "Delete All")) != nullptr; }));
    QTest::mouseClick(all, Qt::LeftButton);
    QVERIFY(waitUntil([&] { return deleted.count() == 3; }, 20000));
    QVERIFY(savedRows().isEmpty());
    QVERIFY(waitUntil([&] { return screen->emptyView()->isVisible(); }));
    // Three messages, one after another.
    for (int i = 0; i < 3; ++i) {
        // The messages come one at a time; each is read, then closed, and the loop waits for the
        // next bar before reading it.
        QVERIFY(waitUntil([&] { return host->currentSnackBar() != nullptr; }));
        SnackBarController* bar = host->currentSnackBar();
        messages << bar->snackBar().text;
        QPointer<SnackBarController> watched(bar);
        bar->close(SnackBarClosedReason::remove);
        QVERIFY(waitUntil([&] { return !watched || host->currentSnackBar() != watched; }));
    }
    QCOMPARE(messages, QStringList(3, QStringLiteral("🦴 Fossil removed")));
}

ZODA_TEST_MAIN(TstFossilScreens)
#include "tst_fossil_screens.moc"
