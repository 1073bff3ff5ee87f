#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>
#include <memory>

#include "app/platform/clock.h"
#include "app/screens/browser_screen.h"
#include "app/widgets/home_screen.h"
#include "app/widgets/url_bar.h"
#include "app/widgets/web_view_stack.h"
#include "engine/channel_registry.h"
#include "plugins/permissions/permissions_plugin.h"
#include "plugins/software_renderer.h"
#include "plugins/webview/qt_webview_factory.h"
#include "plugins/webview/window_composition.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/shown_browser_screen.h"
#include "tests/support/wait.h"
#include "tests/support/x11_test_main.h"

using namespace zoda;
using test::HttpResponse;
using test::waitUntil;

// The browser screen on a private X display. Once a page has been shown, its window is
// composed through the GPU path, and the view made ahead for the next address waits inside
// that window, behind the home page: the offscreen platform of the other tests never gets
// there.
class TstBrowserScreenX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(server_.listen());
        for (const char* name : {"one", "two"})
            server_.route(QByteArray("/") + name,
                          HttpResponse::text(
                              QByteArray("<!doctype html><title>") + name + "</title><p>" + name,
                              "text/html; charset=utf-8"));
        // A dialog after every answer, for good.
        server_.route("/alerts",
                      HttpResponse::text("<!doctype html><title>alerts</title><script>"
                                         "setTimeout(function () {"
                                         " for (var i = 0;; i++) alert('again ' + i); }, 50);"
                                         "</script>",
                                         "text/html; charset=utf-8"));
        // No text: its glyphs may be drawn again a shade apart once the engine shows the page
        // anew, which says nothing about the window.
        server_.route("/plain", HttpResponse::text("<!doctype html><title>plain</title>"
                                                   "<body style='background:#2060e0'>",
                                                   "text/html; charset=utf-8"));
        // Frames a page makes by itself in its first second; the last one of the exam site.
        qputenv("ZODA_EXAM_HOST", server_.url("/").toString(QUrl::RemovePath).toUtf8());
        server_.route("/frames",
                      HttpResponse::text(
                          "<!doctype html><title>frames</title><script>"
                          "['/inner?0', '/inner?1', '/exammode/exam?2'].forEach(function (src, i) {"
                          " src += '&' + Date.now();"
                          " setTimeout(function () { document.title = 'frames' + i;"
                          " var f = document.createElement('iframe');"
                          " f.src = src; document.body.appendChild(f); }, [0, 300, 800][i]); });"
                          "</script>",
                          "text/html; charset=utf-8"));
        server_.route("/inner", HttpResponse::text("<p>inner", "text/html; charset=utf-8"));
        server_.route("/exammode/exam", HttpResponse::text("<p>exam", "text/html; charset=utf-8"));
        server_.route("/to-frames",
                      HttpResponse::text("<!doctype html><title>to-frames</title><body "
                                         "style='margin:0'><a href='/frames' style='display:block;"
                                         "width:100vw;height:100vh'>frames</a>",
                                         "text/html; charset=utf-8"));
        factory_ = new plugins::QtWebViewFactory(this);
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, factory_);
        engine::ChannelRegistry::instance().publish(plugins::kPermissionsChannel,
                                                    new plugins::PermissionsPlugin(this));
    }
    void init() { scope_ = std::make_unique<test::ScopedBrowser>(); }
    void cleanup() {
        shown_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        scope_.reset();
        Clock::reset();
    }

    // While the user edits the address of a blank tab, the view waiting for it is shown behind
    // the home page with the tab area's size, so the page after Return is not drawn again for
    // a new place while its first requests wait for the UI thread; otherwise it is hidden, and
    // the window's frames are plain copies. Return then loads in that very view.
    void preparedViewFillsItsPlaceWhileTheAddressIsEdited() {
        shown_ = std::make_unique<test::ShownBrowserScreen>(QSize(800, 600));
        BrowserScreen* screen = shown_->screen;
        BrowserProvider* browser = shown_->browser();
        QVERIFY(waitUntil([&] {
            const std::optional<TabModel> tab = browser->currentTab();
            return tab && screen->cachedView(tab->id);
        }));
        // As after the splash: the first address finds a view made ahead.
        QVERIFY(waitUntil([&] { return factory_->hasPreparedView(); }, 30000));
        QVERIFY(submit(QStringLiteral("/one")));

        browser->createNewTab(std::nullopt, true);
        QWidget* parked = nullptr;
        QVERIFY(waitUntil(
            [&] {
                parked = screen->window()->findChild<QWidget*>(QStringLiteral("preparedWebView"));
                return parked && factory_->hasPreparedView() &&
                       qobject_cast<HomeScreen*>(screen->visibleTabView());
            },
            30000));
        QWidget* place = parked->parentWidget();
        QVERIFY(place);
        QVERIFY(parked->isHidden());

        QLineEdit* field = screen->urlBar()->field();
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return screen->urlBar()->isEditing(); }));
        // Without the software renderer's workarounds it waits hidden at that size.
        QCOMPARE(parked->isVisible(), SoftwareRendererPolicy::parksPreparedView());
        QCOMPARE(parked->geometry(), place->rect());
        // Behind everything else that shows there.
        QWidget* lowest = nullptr;
        for (QObject* child : place->children())
            if ((lowest = qobject_cast<QWidget*>(child))) break;
        QCOMPARE(lowest, parked);

        field->clearFocus();
        QVERIFY(waitUntil([&] { return !screen->urlBar()->isEditing(); }));
        QVERIFY(parked->isHidden());

        // A page's address loads in the page's own view: the waiting one stays hidden.
        browser->switchToTab(0);
        QVERIFY(waitUntil([&] { return qobject_cast<WebViewStack*>(screen->visibleTabView()); }));
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return screen->urlBar()->isEditing(); }));
        QVERIFY(parked->isHidden());
        field->clearFocus();
        browser->switchToTab(1);
        QVERIFY(waitUntil([&] { return qobject_cast<HomeScreen*>(screen->visibleTabView()); }));
        parked = screen->window()->findChild<QWidget*>(QStringLiteral("preparedWebView"));
        QVERIFY(parked && parked->isHidden());

        auto* view = parked->findChild<QWebEngineView*>();
        QVERIFY(view);
        const QPointer<QWebEngineView> waiting(view);
        // Past the guard against a second submit within half a second.
        Clock::setNow(QDateTime::currentDateTime().addSecs(1));
        QVERIFY(submit(QStringLiteral("/two")));
        QVERIFY(waiting);
        auto* stack = qobject_cast<WebViewStack*>(screen->visibleTabView());
        QVERIFY(stack);
        QCOMPARE(stack->findChild<QWebEngineView*>(), waiting.data());
        QCOMPARE(waiting->size(), stack->size());
    }

    // A page's dialog loop holds its own tab at most: the user answers one, switches to
    // another tab and back by clicking, closes the window's... and closes the tab, which goes
    // at once. All of it happens while the page waits in its dialog.
    void alertLoopNeverTrapsTheUser() {
        shown_ = std::make_unique<test::ShownBrowserScreen>(QSize(900, 700));
        BrowserScreen* screen = shown_->screen;
        BrowserProvider* browser = shown_->browser();
        QVERIFY(waitUntil([&] {
            const std::optional<TabModel> tab = browser->currentTab();
            return tab && screen->cachedView(tab->id);
        }));
        QVERIFY(submit(QStringLiteral("/one")));
        const QString first = browser->currentTab()->id;
        const QString looping = browser->createNewTab(std::nullopt, true)->id;
        QVERIFY(waitUntil([&] { return qobject_cast<HomeScreen*>(screen->visibleTabView()); }));
        Clock::setNow(QDateTime::currentDateTime().addSecs(1));

        auto shownDialog = [&]() -> QWidget* {
            for (QWidget* dialog : screen->window()->findChildren<QWidget*>(u"pageDialog"_qs))
                if (dialog->isVisible()) return dialog;
            return nullptr;
        };
        auto chip = [&](const QString& id) {
            return screen->window()->findChild<QWidget*>(QStringLiteral("tabChip_") + id);
        };
        auto click = [](QWidget* widget) {
            if (widget) QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        };
        QStringList problems;
        QStringList steps;
        QPointer<QWidget> answered;
        bool done = false;
        int stage = 0;
        QTimer driver;
        // Runs inside the page's wait, as the user's clicks do.
        connect(&driver, &QTimer::timeout, this, [&] {
            QWidget* dialog = shownDialog();
            switch (stage) {
                case 0:
                    if (!dialog) return;
                    if (dialog->findChild<QWidget*>(u"pageDialogStop"_qs))
                        problems << QStringLiteral("first dialog offers to stop");
                    answered = dialog;
                    QTest::keyClick(dialog, Qt::Key_Return);
                    steps << QStringLiteral("answered");
                    stage = 1;
                    return;
                case 1:
                    if (!dialog || dialog == answered) return;
                    if (!dialog->findChild<QWidget*>(u"pageDialogStop"_qs))
                        problems << QStringLiteral("second dialog offers no stop");
                    click(chip(first));
                    stage = 2;
                    return;
                case 2:
                    if (browser->currentTab()->id != first) return;
                    if (dialog) problems << QStringLiteral("dialog over another tab");
                    steps << QStringLiteral("switched");
                    click(chip(looping));
                    stage = 3;
                    return;
                case 3:
                    if (browser->currentTab()->id != looping || !dialog) return;
                    // The window takes its close: the program would end here.
                    if (!shown_->root.close()) problems << QStringLiteral("close refused");
                    steps << QStringLiteral("window closed");
                    shown_->root.show();
                    stage = 4;
                    return;
                case 4: {
                    if (!shown_->root.isVisible() || !chip(looping)) return;
                    QWidget* cross = chip(looping)->findChild<QWidget*>(u"closeButton"_qs);
                    if (!cross || !cross->isVisible()) return;
                    click(cross);
                    if (browser->tabs().size() != 1)
                        problems << QStringLiteral("tab still open after its close");
                    steps << QStringLiteral("tab closed");
                    driver.stop();
                    done = true;
                    return;
                }
            }
        });
        driver.start(20);
        QLineEdit* field = screen->urlBar()->field();
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, server_.url("/alerts").toString());
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY2(waitUntil([&] { return done; }, 60000), qPrintable(steps.join(u", ")));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u", ")));
        QCOMPARE(browser->tabs().size(), 1);
        QCOMPARE(browser->currentTab()->id, first);
    }

    // The Return that opens a page, typed on the keyboard (its release lands on the page that
    // now has the focus), and the click on a link are not the page's gesture: the frames it
    // makes in its first second load in place, no tab opens and an exam frame locks nothing.
    void pageFramesOpenNoTab_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Return in a new tab") << "new";
        QTest::newRow("Return in a tab with a page") << "page";
        QTest::newRow("click on a link") << "link";
    }
    void pageFramesOpenNoTab() {
        QFETCH(QString, how);
        shown_ = std::make_unique<test::ShownBrowserScreen>(QSize(900, 700));
        BrowserScreen* screen = shown_->screen;
        BrowserProvider* browser = shown_->browser();
        QVERIFY(waitUntil([&] {
            const std::optional<TabModel> tab = browser->currentTab();
            return tab && screen->cachedView(tab->id);
        }));
        if (how != u"new") {
            QVERIFY(submit(how == u"link" ? QStringLiteral("/to-frames") : QStringLiteral("/one")));
            Clock::setNow(QDateTime::currentDateTime().addSecs(1));
        }
        const qsizetype tabs = browser->allTabs().size();
        const int inner = server_.requestCount("/inner");
        const int exam = server_.requestCount("/exammode/exam");
        if (how == u"link") {
            auto* stack = qobject_cast<WebViewStack*>(screen->visibleTabView());
            QVERIFY(stack);
            QCoro::waitFor(stack->controller()->takeScreenshot(10));
            auto* view = stack->findChild<QWebEngineView*>();
            QWidget* target = view->focusProxy() ? view->focusProxy() : view;
            QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        } else {
            shown_->root.activateWindow();
            QVERIFY(waitUntil([&] { return shown_->root.isActiveWindow(); }));
            QLineEdit* field = screen->urlBar()->field();
            QTest::mouseClick(field, Qt::LeftButton);
            field->setText(server_.url("/frames").toString());
            // As the X server delivers it: the press to the field, the release to whatever has
            // the focus once the address went.
            QVERIFY(waitUntil([&] { return QApplication::focusWidget() == field; }));
            QTest::keyPress(field, Qt::Key_Return);
            QWidget* focused = QApplication::focusWidget();
            QTest::keyRelease(focused ? focused : &shown_->root, Qt::Key_Return);
        }
        const bool framed = waitUntil(
            [&] {
                // The frame made as the page starts is not always fetched here (seen under
                // load); the later two are.
                return server_.requestCount("/inner") > inner &&
                       server_.requestCount("/exammode/exam") > exam;
            },
            30000);
        QVERIFY2(framed,
                 qPrintable(browser->currentTab()->url + u' ' + browser->currentTab()->title +
                            u' ' + QString::number(server_.requestCount("/inner") - inner) + u' ' +
                            QString::number(server_.requestCount("/exammode/exam") - exam)));
        QCOMPARE(browser->allTabs().size(), tabs);
        QCOMPARE(browser->currentTab()->url, server_.url("/frames").toString());
        QVERIFY(!browser->isExamMode());
    }

    // The workarounds for the software renderer are in place only while its switch is on (this
    // test runs with it on and with it off).
    void policyAsSwitched() {
        const bool on = qEnvironmentVariable(SoftwareRendererPolicy::switchVariable) != u"0";
        QCOMPARE(SoftwareRendererPolicy::active(), on);
        QCOMPARE(plugins::WindowComposition::watching(),
                 on && plugins::WindowComposition::available());
        QCOMPARE(SoftwareRendererPolicy::typedAddressHoldMs() > 0, on);
        QCOMPARE(SoftwareRendererPolicy::busyRedrawMs() > 0, on);
    }

    // The window comes back whole after a minimise and a restore, and after another window laid
    // over it goes: on the home page (no page in sight, a window copied plainly once a page has
    // been shown) and on a page.
    void wholeAfterUncovering_data() {
        QTest::addColumn<bool>("onPage");
        QTest::newRow("home page") << false;
        QTest::newRow("page") << true;
    }
    void wholeAfterUncovering() {
        QFETCH(bool, onPage);
        shown_ = std::make_unique<test::ShownBrowserScreen>(QSize(800, 600));
        BrowserScreen* screen = shown_->screen;
        BrowserProvider* browser = shown_->browser();
        QVERIFY(waitUntil([&] { return qobject_cast<HomeScreen*>(screen->visibleTabView()); }));
        QVERIFY(submit(QStringLiteral("/plain")));
        if (!onPage) {
            browser->createNewTab(std::nullopt, true);
            QVERIFY(waitUntil([&] { return qobject_cast<HomeScreen*>(screen->visibleTabView()); }));
        }
        QWidget* area = screen->visibleTabView();
        // Still, for pixels to compare: the page stands still, the home page rests.
        if (auto* home = qobject_cast<HomeScreen*>(area)) home->rest();
        QVERIFY(waitUntil([&] {
            auto* home = qobject_cast<HomeScreen*>(area);
            return !home || !home->isAnimating();
        }));
        if (!onPage && plugins::WindowComposition::watching())
            QVERIFY(
                waitUntil([&] { return !plugins::WindowComposition::composes(&shown_->root); }));
        // Still for longer than the slowest redraw beat (the progress line's fade after the load
        // is drawn at most every 250 ms), so no frame of it is taken for the page's picture.
        QImage before;
        QElapsedTimer unchanged;
        QVERIFY(test::pollScreen([&] {
            const QImage now = test::screenImage(area);
            if (before.isNull() || test::differing(now, before) != 0) {
                before = now;
                unchanged.start();
                return false;
            }
            return unchanged.elapsed() >= 1000;
        }));

        QVERIFY(test::minimiseAndRestore(&shown_->root));
        QVERIFY(test::showsImage(area, before));
        QVERIFY(test::layOver(QRect(area->mapToGlobal(QPoint(40, 40)), QSize(300, 200))));
        QVERIFY(test::showsImage(area, before));
    }

    // The home page's dots pulse without end: 10 s after the page appeared, two pictures of the
    // logo taken 1 s apart differ. With no page in sight the window is copied plainly, and
    // there they move at the display's rate, on no beat.
    void homeDotsPulseOn() {
        shown_ = std::make_unique<test::ShownBrowserScreen>(QSize(800, 600));
        BrowserScreen* screen = shown_->screen;
        QVERIFY(waitUntil([&] { return qobject_cast<HomeScreen*>(screen->visibleTabView()); }));
        QElapsedTimer shown;
        shown.start();
        auto* home = qobject_cast<HomeScreen*>(screen->visibleTabView());
        auto* logo = home->findChild<QWidget*>(QStringLiteral("homeLogo"));
        QVERIFY(logo);
        QVERIFY(waitUntil([&] { return shown.elapsed() >= 10000; }, 15000));
        const QImage first = test::screenImage(logo);
        QVERIFY(waitUntil([&] { return shown.elapsed() >= 11000; }, 5000));
        QVERIFY(test::differing(test::screenImage(logo), first) > 0);
        if (plugins::WindowComposition::watching())
            QVERIFY(!plugins::WindowComposition::composes(logo->window()));
        QCOMPARE(home->pulseStepNow(), 0);
    }

private:
    // Types the server's path into the URL bar, presses Return and waits for its page.
    bool submit(const QString& path) {
        QLineEdit* field = shown_->screen->urlBar()->field();
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, server_.url(path.toUtf8()).toString());
        QTest::keyClick(field, Qt::Key_Return);
        const QString title = path.mid(1);
        const bool loaded = waitUntil(
            [&] {
                const std::optional<TabModel> tab = shown_->browser()->currentTab();
                return tab && tab->title == title && !tab->isLoading;
            },
            30000);
        if (const std::optional<TabModel> tab = shown_->browser()->currentTab(); !loaded && tab)
            qWarning() << "current tab:" << tab->url << tab->title << tab->isLoading
                       << server_.requestCount(path.toUtf8());
        return loaded;
    }

    test::LocalHttpServer server_;
    plugins::QtWebViewFactory* factory_ = nullptr;
    std::unique_ptr<test::ScopedBrowser> scope_;
    std::unique_ptr<test::ShownBrowserScreen> shown_;
};

ZODA_X11_TEST_MAIN(TstBrowserScreenX11,
                   "<?xml version=\"1.0\"?>\n"
                   "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n")

#include "tst_browser_screen_x11.moc"
