#include <QAbstractButton>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <memory>

#include "app/platform/navigator.h"
#include "app/platform/shared_preferences.h"
#include "app/screens/privacy_mode_screen.h"
#include "engine/channel_registry.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/await.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_page.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::HttpResponse;
using test::waitUntil;

namespace {

HttpResponse page(const QByteArray& title, const QByteArray& body = {}) {
    return HttpResponse::text("<!doctype html><html><head><meta charset=utf-8><title>" + title +
                                  "</title></head><body><p>" + title + "</p>" + body +
                                  "</body></html>",
                              "text/html; charset=utf-8");
}

// The screen over a page of a shown window, as the tab bar's shield opens it.
struct ShownPrivacy : test::ShownPage {
    QPointer<PrivacyModeScreen> screen = push(new PrivacyModeScreen());

    const TabModel& current() const { return screen->tabs().at(screen->currentIndex()); }
    // Types text into the address field and presses Enter.
    void submit(const QString& text) {
        QLineEdit* field = screen->addressField();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    bool waitForTitle(int index, const QString& title) {
        return waitUntil([&] { return screen && screen->tabs().at(index).title == title; }, 30000);
    }
    QStringList chipTexts() const {
        QStringList texts;
        for (QAbstractButton* chip : screen->chips()) texts << chip->text();
        return texts;
    }
};

// Files under folder whose bytes hold one of needles.
QStringList filesHolding(const QString& folder, const QList<QByteArray>& needles) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        for (const QByteArray& needle : needles) {
            // Text is stored as UTF-8 or as UTF-16 (storage databases).
            QByteArray wide;
            for (char c : needle) wide.append(c).append('\0');
            if (bytes.contains(needle) || bytes.contains(wide)) {
                found << path;
                break;
            }
        }
    }
    return found;
}

}  // namespace

class TstPrivacyModeScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(server_.listen());
        for (const char* name : {"a", "b", "c"}) server_.route(QByteArray("/") + name, page(name));
        server_.route("/untitled",
                      HttpResponse::text("<!doctype html><p>no title</p>", "text/html"));
        server_.route("/held", HttpResponse::held());
        // The privacy search endpoint is this server's root.
        qputenv("ZODA_PRIVATE_SEARCH_URL", server_.url("/").toString().toUtf8());
        server_.route("/", page("search"));
        factory_ = new plugins::QtWebViewFactory(this);
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, factory_);
    }
    void cleanup() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        factory_->setProfileRequestHeader("DNT", {});
    }

    // Typed text becomes an address or a search of the privacy endpoint.
    void inputRule_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const QString search = server_.url("/").toString() + QStringLiteral("?q=");
        QTest::newRow("phrase with a full stop")
            << "Hello world. Again" << search + "Hello%20world.%20Again";
        QTest::newRow("empty field") << "" << search;
        QTest::newRow("spaces only") << "   " << search;
        QTest::newRow("https URL") << "https://example.org/a b"
                                   << "https://example.org/a b";
        QTest::newRow("http URL, trimmed") << "  http://example.org/x  "
                                           << "http://example.org/x";
        QTest::newRow("bare host") << "example.org"
                                   << "https://example.org";
        QTest::newRow("host with path") << "example.org/a?b=c"
                                        << "https://example.org/a?b=c";
        QTest::newRow("one word") << "zoda" << search + "zoda";
        QTest::newRow("kept characters") << "it's (ok)! ~-_*" << search + "it's%20(ok)!%20~-_*";
        QTest::newRow("UTF-8 and reserved") << "café & co/x" << search + "caf%C3%A9%20%26%20co%2Fx";
    }
    void inputRule() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(PrivacyModeScreen::urlForInput(input), expected);
    }

    // The screen starts with one tab; "+" adds and selects; closing follows its rules; the last
    // tab has no close button and cannot be closed.
    void tabsAddSwitchAndClose() {
        ShownPrivacy s;
        QCOMPARE(s.screen->tabs().size(), 1);
        QCOMPARE(s.current().title, PrivacyModeScreen::newTabTitle);
        QCOMPARE(s.current().url, QStringLiteral("about:blank"));
        QVERIFY(!s.current().keepAlive);
        QVERIFY(!s.screen->closeButton());
        QCOMPARE(s.chipTexts(), QStringList{QStringLiteral("New Privacy Tab")});
        s.screen->_closePrivacyTab(0);
        QCOMPARE(s.screen->tabs().size(), 1);

        QTest::mouseClick(s.screen->newTabButton(), Qt::LeftButton);
        QTest::mouseClick(s.screen->newTabButton(), Qt::LeftButton);
        QCOMPARE(s.screen->tabs().size(), 3);
        QCOMPARE(s.screen->currentIndex(), 2);
        const QString a = s.screen->tabs()[0].id, b = s.screen->tabs()[1].id;
        QVERIFY(s.screen->closeButton());
        // C current: closing it makes B current.
        QTest::mouseClick(s.screen->closeButton(), Qt::LeftButton);
        QCOMPARE(s.screen->tabs().size(), 2);
        QCOMPARE(s.current().id, b);
        // A current: closing A makes B current.
        QTest::mouseClick(s.screen->chips()[0], Qt::LeftButton);
        QCOMPARE(s.current().id, a);
        s.screen->_closePrivacyTab(0);
        QCOMPARE(s.current().id, b);
        QVERIFY(!s.screen->closeButton());
        // Each switch made a new view for the tab made current.
        QCOMPARE(s.current().controller.data(), s.screen->currentController());
    }

    // Submitting loads in the current tab with a plain request: no request header of the tab
    // views, no DNT even while the tab views send it; the empty field searches for nothing.
    // The chip reads "privacy Tab" while the first load runs, then the page title.
    void submitLoadsPlainRequests() {
        factory_->setProfileRequestHeader("DNT", "1");
        ShownPrivacy s;
        QVERIFY(s.screen->currentController());
        const int before = server_.requestCount("/");
        s.submit(QString());
        QVERIFY(s.waitForTitle(0, QStringLiteral("search")));
        QCOMPARE(s.screen->addressField()->text(), QString());
        QCOMPARE(server_.requestCount("/"), before + 1);
        test::HttpRequest search;
        for (const test::HttpRequest& request : server_.requests())
            if (request.path == "/") search = request;
        QCOMPARE(search.target, QByteArray("/?q="));
        QVERIFY(!search.headers.contains("x-zoda-browser"));
        QVERIFY(!search.headers.contains("dnt"));

        // The first load of a new tab.
        s.screen->_createnewPrivacyTab();
        QCOMPARE(s.chipTexts(), (QStringList{"search", "New Privacy Tab"}));
        s.submit(server_.url("/held").toString());
        QVERIFY(waitUntil([&] { return server_.heldCount() == 1; }));
        QVERIFY(waitUntil([&] { return s.current().url == server_.url("/held").toString(); }));
        QCOMPARE(s.chipTexts(), (QStringList{"search", PrivacyModeScreen::newTabTitle}));
        server_.release(page("released"));
        QVERIFY(s.waitForTitle(1, QStringLiteral("released")));
        QCOMPARE(s.chipTexts(), (QStringList{"search", "released"}));

        // A page without a title.
        s.submit(server_.url("/untitled").toString());
        QVERIFY(s.waitForTitle(1, PrivacyModeScreen::untitledPageTitle));
    }

    // A tab made current again reloads the last URL it had.
    void switchingBackReloadsTheTab() {
        ShownPrivacy s;
        s.submit(server_.url("/a").toString());
        QVERIFY(s.waitForTitle(0, QStringLiteral("a")));
        const int loads = server_.requestCount("/a");
        s.screen->_createnewPrivacyTab();
        QVERIFY(s.screen->tabs()[0].controller.isNull() ||
                s.screen->tabs()[0].controller != s.screen->currentController());
        s.screen->selectTab(0);
        QVERIFY(waitUntil([&] { return server_.requestCount("/a") == loads + 1; }, 30000));
        QVERIFY(s.waitForTitle(0, QStringLiteral("a")));
        QCOMPARE(s.chipTexts()[0], QStringLiteral("a"));
        QCOMPARE(s.chipTexts()[1], QStringLiteral("New Privacy Tab"));
    }

    // A load-stop that the replaced view of a switched-away or closed tab delivers late (the
    // view is gone only after the switch's event) stays with that tab, or is dropped with it:
    // the tab shown now keeps its URL and title.
    void lateLoadStopStaysOnItsTab_data() {
        QTest::addColumn<bool>("closeIt");
        QTest::newRow("switched away") << false;
        QTest::newRow("closed") << true;
    }
    void lateLoadStopStaysOnItsTab() {
        QFETCH(bool, closeIt);
        ShownPrivacy s;
        s.submit(server_.url("/a").toString());
        QVERIFY(s.waitForTitle(0, QStringLiteral("a")));
        s.screen->_createnewPrivacyTab();
        s.submit(server_.url("/b").toString());
        QVERIFY(s.waitForTitle(1, QStringLiteral("b")));
        s.screen->selectTab(0);
        const QPointer<plugins::WebViewController> first = s.screen->currentController();
        QVERIFY(waitUntil([&] { return server_.requestCount("/a") >= 2; }));
        QVERIFY(s.waitForTitle(0, QStringLiteral("a")));
        const QString firstId = s.current().id;

        if (closeIt) {
            s.screen->_closePrivacyTab(0);
        } else {
            s.screen->selectTab(1);
        }
        const QString bId = s.current().id;
        const QString bUrl = s.current().url;
        QVERIFY(first);
        QVERIFY(first != s.screen->currentController());
        const QUrl late = server_.url("/c");
        emit first->loadStopped(late);
        // The handler asks the late view for its title; let it answer.
        QCoreApplication::processEvents();
        if (!closeIt) {
            QVERIFY(waitUntil([&] { return s.screen->tabs()[0].url == late.toString(); }));
            QCOMPARE(s.screen->tabs()[0].id, firstId);
        }
        QVERIFY(waitUntil([&] { return !first; }));
        QCOMPARE(s.current().id, bId);
        QCOMPARE(s.current().url, bUrl);
        QCOMPARE(s.current().title, QStringLiteral("b"));
        QCOMPARE(s.screen->tabs().size(), closeIt ? 1 : 2);
    }

    // Nothing of a private page reaches the browser state or the disk: not in the history, the
    // speed dial or the session, no cookie or storage under the user's folders, and its
    // cookies are gone once the screen closed (a new private session, and the tab views, send
    // none).
    void privatePagesLeaveNoTrace() {
        test::ScopedBrowser scope;
        BrowserProvider* browser = scope.initialized();
        const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        const QByteArray cookie = "zodaprivate=" + token;
        HttpResponse secret = page("secret " + token, "<script>document.cookie='script" + token +
                                                          "=1; max-age=86400';"
                                                          "localStorage.setItem('k" +
                                                          token + "', 'v" + token +
                                                          "');"
                                                          "indexedDB.open('db" +
                                                          token + "');</script>");
        secret.headers << qMakePair(QByteArray("Set-Cookie"), cookie + "; Max-Age=86400; Path=/");
        server_.route("/secret", secret);
        server_.route("/echo", page("echo"));

        {
            ShownPrivacy s;
            s.submit(server_.url("/secret").toString());
            QVERIFY(s.waitForTitle(0, QStringLiteral("secret ") + QString::fromLatin1(token)));
            QVERIFY(waitUntil([&] {
                const QVariant stored =
                    QCoro::waitFor(s.screen->currentController()->evaluateJavascript(
                        QStringLiteral("localStorage.getItem('k%1')")
                            .arg(QString::fromLatin1(token))));
                return stored.toString() == QStringLiteral("v") + QString::fromLatin1(token);
            }));
            // Within the session the cookie goes back to the site.
            s.submit(server_.url("/echo").toString());
            QVERIFY(s.waitForTitle(0, QStringLiteral("echo")));
            QVERIFY(lastRequest("/echo").header("Cookie").contains(cookie));
            s.navigator->pop();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!s.screen);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const QString userId = browser->_currentUserId();
        const QList<HistoryModel> visits = test::await(scope.database.getAllHistory(1000, userId));
        QVERIFY(visits.isEmpty());
        QVERIFY(test::await(scope.database.getSpeedDial(userId)).isEmpty());
        for (const TabModel& tab : browser->tabs())
            QVERIFY(!tab.url.contains(server_.url("/").host()));
        await(browser->saveSession());

        // Nothing under the user's folders names the page or holds its data.
        const QString host = server_.url("/").authority();
        const QStringList traces =
            filesHolding(test::isolateEnvironment()->path(), {token, host.toUtf8()});
        QVERIFY2(traces.isEmpty(), qPrintable(traces.join(u'\n')));

        // A new private session starts without the cookies of the last one.
        {
            ShownPrivacy s;
            s.submit(server_.url("/echo").toString());
            QVERIFY(s.waitForTitle(0, QStringLiteral("echo")));
            QVERIFY(!lastRequest("/echo").header("Cookie").contains(token));
            const QVariant stored =
                QCoro::waitFor(s.screen->currentController()->evaluateJavascript(
                    QStringLiteral("localStorage.getItem('k%1')").arg(QString::fromLatin1(token))));
            QVERIFY(stored.isNull() || !stored.toString().contains(QString::fromLatin1(token)));
        }
        // The tab views never had them.
        test::ShownWebView tabView = test::makeWebView(*factory_, server_.url("/echo"));
        QVERIFY(test::waitForLoadStop(tabView.controller()));
        QVERIFY(!lastRequest("/echo").header("Cookie").contains(token));
    }

private:
    test::HttpRequest lastRequest(const QByteArray& path) const {
        test::HttpRequest found;
        for (const test::HttpRequest& request : server_.requests())
            if (request.path == path) found = request;
        return found;
    }
    static void await(QCoro::Task<> task) { test::await(std::move(task)); }

    test::LocalHttpServer server_;
    plugins::QtWebViewFactory* factory_ = nullptr;
};

ZODA_TEST_MAIN(TstPrivacyModeScreen)
#include "tst_privacy_mode_screen.moc"
