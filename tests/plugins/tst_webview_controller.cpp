/*
 * Runs a web view controller and its factory end to end against a small loopback HTTP server,
 * checking loads, history, events, script evaluation, screenshots, keep-alive parking, JavaScript
 * handlers, profiles, page dialogs and refused data: documents. PageServer answers fixed pages and
 * records each request, so tests can count requests per path and read the headers each one
 * carried. Each test builds a window through show() or the factory, waits for loadStopped, then
 * inspects the controller and the server's record. One server and one factory serve the whole run;
 * init() empties the request record before every test, so per-path counts start at zero.
 */
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>
#include <memory>

#include "plugins/webview/qt_webview_controller.h"
#include "plugins/webview/qt_webview_factory.h"
#include "plugins/webview/webview_channel.h"
#include "plugins/webview/webview_page.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda::plugins;

namespace {

// A small HTTP/1.1 server on 127.0.0.1 that serves a few fixed pages and remembers every
// request it saw, with its headers (names in lower case).
class PageServer : public QObject {
    Q_OBJECT
public:
    // One recorded request: for a request line "GET /one HTTP/1.1" the path is "/one"; header
    // names are stored lower-cased with trimmed values.
    struct Request {
        QString path;
        QMap<QByteArray, QByteArray> headers;
    };

    // Listening on port 0 lets the system pick a free port, which url() reads back from the
    // server.
    PageServer() {
        connect(&server_, &QTcpServer::newConnection, this, &PageServer::accept);
        server_.listen(QHostAddress::LocalHost, 0);
    }

    bool isListening() const { return server_.isListening(); }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    // Keeps arrival order, so index 0 is the first request to that path since the last clear().
    QList<Request> requests(const QString& path) const {
        QList<Request> found;
        for (const Request& r : requests_)
            if (r.path == path) found.append(r);
        return found;
    }
    // Called from init() before each test so counts never carry over between tests.
    void clear() { requests_.clear(); }

private:
    // Drains every pending connection; each socket is freed through deleteLater once the peer
    // disconnects, which respond() starts after writing.
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Gathers bytes per socket until the blank line that ends the headers, then parses the request
    // line and headers, records them and answers; any body is ignored.
    void read(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        // Headers still incomplete: the partial bytes stay in buffers_ and the next readyRead
        // appends to them.
        if (end < 0) return;
        // Splitting on '\n' leaves a '\r' on each line, which the trimmed() calls below remove.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // The buffer is dropped before answering, so the socket's entry does not outlive its
        // request.
        buffers_.remove(socket);
        Request request;
        // value() yields an empty array for a malformed request line instead of indexing out of
        // range, leaving the path empty and the answer a 404.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.path = QString::fromLatin1(requestLine.value(1));
        // Starts at 1 to skip the request line.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // colon > 0 skips lines with no colon or an empty name; "X-Other: 1" is stored as
            // "x-other" -> "1".
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // Recorded before the answer is written, so the request is already in the list when the
        // page finishes loading.
        requests_.append(request);
        respond(socket, request.path);
    }

    // Maps a path to a fixed answer; any path not listed here gets a 404 page.
    static void respond(QTcpSocket* socket, const QString& path) {
        QByteArray status = "200 OK";
        QByteArray type = "text/html; charset=utf-8";
        QByteArray body;
        if (path == u"/one") {
            // The stylesheet makes the whole viewport red, which the screenshot test reads back;
            // the marker paragraph is looked up by the evaluation tests.
            body =
                "<!doctype html><html><head><title>One</title>"
                "<link rel=\"stylesheet\" href=\"/style.css\"></head>"
                "<body><p id=\"marker\">first page</p></body></html>";
        } else if (path == u"/two") {
            // An inline blue background, with title "Two" for the history and title checks.
            body =
                "<!doctype html><html><head><title>Two</title></head>"
                "<body style=\"background: rgb(0, 0, 255)\"><p>second page</p></body></html>";
        } else if (path == u"/early") {
            // Calls the "report" handler while the head is still being parsed, before the load has
            // finished.
            body =
                "<!doctype html><html><head><title>Early</title><script>"
                "window.zoda.callHandler('report', 'early call');"
                "</script></head><body></body></html>";
        } else if (path == u"/style.css") {
            type = "text/css";
            body = "html, body { margin: 0; height: 100%; background: rgb(255, 0, 0); }";
        } else {
            status = "404 Not Found";
            body = "<!doctype html><title>Not found</title>";
        }
        // Content-Length is the body's byte count; no-store makes every reload and repeat load
        // reach the server, which the request counts rely on; Connection: close gives each request
        // its own connection.
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
        // Closes after the queued response has been written; the resulting disconnected signal
        // triggers the deleteLater set up in accept().
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    // Keyed by socket; an entry lives only until that socket's headers are complete.
    QHash<QTcpSocket*, QByteArray> buffers_;
    QList<Request> requests_;
};

// Receives what pages report through the "report" handler.
class Reporter : public QObject {
    Q_OBJECT
signals:
    // Handlers are called asynchronously from the page, so tests wait on this signal with a
    // QSignalSpy.
    void reported(const QVariant& value);
};

// A shown top-level window holding one view.
struct ShownView {
    // The view's widget is added to this window's layout, so resetting the window destroys the
    // widget with it.
    std::unique_ptr<QWidget> window;
    CreatedWebView created;
};

// Only a loadStopped emitted after the spy exists counts; returns false if none comes within 20
// seconds.
bool waitForLoadStop(WebViewController* controller) {
    QSignalSpy stopped(controller, &WebViewController::loadStopped);
    return stopped.wait(20000);
}

// A profile folder under the test's own HOME: the engine may still write to it after its
// profile is gone, so it is removed only when the process ends.
QString profileFolder(const QString& name) {
    // For "main" this gives <home>/profiles/main.
    return QDir::home().filePath(QStringLiteral("profiles/") + name);
}

// waitFor runs an event loop until the task ends, so queued signals and page callbacks are
// delivered during the call.
QVariant evaluate(WebViewController* controller, const QString& source) {
    return QCoro::waitFor(controller->evaluateJavascript(source));
}

}  // namespace

// QtTest runs the private slots in declared order: initTestCase once first, init before every
// test, cleanupTestCase once last; each *_data slot supplies the rows for the test of the same
// name.
class TstWebViewController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void initialRequestCarriesHeadersOnce();
    void titleUrlAndHistoryAfterTwoLoads();
    void eventsOfOneLoad();
    void reloadUpdatesVisitedHistory();
    void evaluateJavascriptGivesValues_data();
    void evaluateJavascriptGivesValues();
    void evaluateJavascriptAfterPageIsGoneGivesNone();
    void screenshotIsJpegOfTheRenderedView();
    void screenshotOfNeverShownViewIsEmpty();
    void getHtmlGivesThePage();
    void keptAliveViewKeepsItsPage();
    void keptAliveViewMovesBetweenLiveWidgets();
    void viewIsDiscarded_data();
    void viewIsDiscarded();
    void javaScriptHandlers_data();
    void javaScriptHandlers();
    void handlerCalledBeforeTheChannelIsUp();
    void pageDeletingTheChannelObjectHarmsNothing();
    void lockedProfileFallsBackToOffTheRecord();
    void incognitoViewsShareNoCookies();
    void preparedViewServesTheFirstPage();
    void pageDialogsCanBeStopped();
    void oneTabsDialogNeverHoldsAnother();
    void pageStartedDataDocumentsAreRefused_data();
    void pageStartedDataDocumentsAreRefused();

private:
    // Builds a shown 320x240 window whose only child is a new view loading url with the given
    // keep-alive token, headers and settings.
    ShownView show(const QUrl& url, const WebViewKeepAlive& keepAlive = {},
                   const QMap<QString, QString>& headers = {},
                   const WebViewSettings& settings = {});

    // One server for the whole run; per-test state is only its request list.
    std::unique_ptr<PageServer> server_;
    // One factory for the whole run, using the "main" profile folder, so views made in different
    // tests share that profile.
    std::unique_ptr<QtWebViewFactory> factory_;
};

void TstWebViewController::initTestCase() {
    server_ = std::make_unique<PageServer>();
    // Without a listening server every later test would fail, so the run stops here instead.
    QVERIFY(server_->isListening());
    factory_ = std::make_unique<QtWebViewFactory>();
    factory_->setProfileDirectory(profileFolder(QStringLiteral("main")));
}

void TstWebViewController::cleanupTestCase() {
    // Destroys the shared factory at the end of the run while the server is still alive.
    factory_.reset();
}

void TstWebViewController::init() {
    server_->clear();
}

ShownView TstWebViewController::show(const QUrl& url, const WebViewKeepAlive& keepAlive,
                                     const QMap<QString, QString>& headers,
                                     const WebViewSettings& settings) {
    ShownView shown;
    // Zero margins let the view fill the window, so screenshot sizes equal the widget size.
    shown.window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(shown.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The request carries the first URL and the headers meant for that first request only.
    shown.created =
        factory_->createView(shown.window.get(), keepAlive, WebViewRequest{url, headers}, settings);
    // Adding to the layout reparents the widget into the window and sizes it with the window.
    layout->addWidget(shown.created.widget);
    shown.window->resize(320, 240);
    shown.window->show();
    return shown;
}

void TstWebViewController::initialRequestCarriesHeadersOnce() {
    const QMap<QString, QString> headers{
        {QStringLiteral("X-ZODA-Browser"), QStringLiteral("true")}};
    ShownView shown = show(server_->url(QStringLiteral("/one")), {}, headers);
    WebViewController* controller = shown.created.controller;
    QVERIFY(waitForLoadStop(controller));

    // Exactly one request to /one proves the headers went out once and were not repeated.
    const auto first = server_->requests(QStringLiteral("/one"));
    QCOMPARE(first.size(), 1);
    QCOMPARE(first[0].headers.value("x-zoda-browser"), QByteArray("true"));
    // The page's own resources are not the initial request.
    const auto style = server_->requests(QStringLiteral("/style.css"));
    QVERIFY(!style.isEmpty());
    QVERIFY(!style[0].headers.contains("x-zoda-browser"));

    // loadUrl without headers sends none of the initial ones.
    controller->loadUrl(server_->url(QStringLiteral("/two")));
    QVERIFY(waitForLoadStop(controller));
    const auto second = server_->requests(QStringLiteral("/two"));
    QCOMPARE(second.size(), 1);
    QVERIFY(!second[0].headers.contains("x-zoda-browser"));

    // A later load may name its own headers; they go with that request only.
    const QMap<QString, QString> other{{QStringLiteral("X-Other"), QStringLiteral("1")}};
    controller->loadUrl(server_->url(QStringLiteral("/one")), other);
    QVERIFY(waitForLoadStop(controller));
    // The list now holds both /one requests in arrival order; index 1 is the one sent with
    // "other".
    const auto third = server_->requests(QStringLiteral("/one"));
    QCOMPARE(third.size(), 2);
    QCOMPARE(third[1].headers.value("x-other"), QByteArray("1"));
    QVERIFY(!third[1].headers.contains("x-zoda-browser"));
}

void TstWebViewController::titleUrlAndHistoryAfterTwoLoads() {
    ShownView shown = show(server_->url(QStringLiteral("/one")));
    WebViewController* controller = shown.created.controller;
    QVERIFY(waitForLoadStop(controller));
    QCOMPARE(controller->getTitle(), QStringLiteral("One"));
    // A fresh view has no history in either direction.
    QVERIFY(!controller->canGoBack());
    QVERIFY(!controller->canGoForward());

    controller->loadUrl(server_->url(QStringLiteral("/two")));
    QVERIFY(waitForLoadStop(controller));
    QCOMPARE(controller->getTitle(), QStringLiteral("Two"));
    QCOMPARE(controller->getUrl(), server_->url(QStringLiteral("/two")));
    QVERIFY(controller->canGoBack());
    QVERIFY(!controller->canGoForward());

    // Each history move is a real load against the no-store server, so it is awaited like loadUrl.
    controller->goBack();
    QVERIFY(waitForLoadStop(controller));
    QCOMPARE(controller->getTitle(), QStringLiteral("One"));
    QCOMPARE(controller->getUrl(), server_->url(QStringLiteral("/one")));
    QVERIFY(!controller->canGoBack());
    QVERIFY(controller->canGoForward());

    controller->goForward();
    QVERIFY(waitForLoadStop(controller));
    QCOMPARE(controller->getUrl(), server_->url(QStringLiteral("/two")));
    QVERIFY(controller->canGoBack());
    QVERIFY(!controller->canGoForward());
}

void TstWebViewController::eventsOfOneLoad() {
    ShownView shown = show(server_->url(QStringLiteral("/one")));
    WebViewController* controller = shown.created.controller;
    QVERIFY(waitForLoadStop(controller));

    QSignalSpy started(controller, &WebViewController::loadStarted);
    QSignalSpy progress(controller, &WebViewController::progressChanged);
    QSignalSpy title(controller, &WebViewController::titleChanged);
    QSignalSpy url(controller, &WebViewController::urlChanged);
    QSignalSpy history(controller, &WebViewController::visitedHistoryUpdated);
    QSignalSpy stopped(controller, &WebViewController::loadStopped);
    // The back state is already known when the history update arrives.
    bool couldGoBackAtUpdate = false;
    // The connection is tied to context, which is destroyed before the captured locals, so the
    // lambda never runs against dead locals.
    QObject context;
    connect(controller, &WebViewController::visitedHistoryUpdated, &context,
            [&] { couldGoBackAtUpdate = controller->canGoBack(); });

    const QUrl two = server_->url(QStringLiteral("/two"));
    controller->loadUrl(two);
    QVERIFY(stopped.wait(20000));

    // One loadUrl must give exactly one start, one URL change, one history update and one stop,
    // each naming the new URL.
    QCOMPARE(started.size(), 1);
    QCOMPARE(started[0][0].toUrl(), two);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last()[0].toInt(), 100);
    // Every progress report lies within 0..100, and the last one is 100.
    for (const auto& p : progress) QVERIFY(p[0].toInt() >= 0 && p[0].toInt() <= 100);
    QVERIFY(!title.isEmpty());
    QCOMPARE(title.last()[0].toString(), QStringLiteral("Two"));
    QCOMPARE(url.size(), 1);
    QCOMPARE(url[0][0].toUrl(), two);
    QCOMPARE(history.size(), 1);
    QCOMPARE(history[0][0].toUrl(), two);
    // The second argument is false for a new entry; the reload test below expects true.
    QCOMPARE(history[0][1].toBool(), false);
    QVERIFY(couldGoBackAtUpdate);
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(stopped[0][0].toUrl(), two);

    // A same-document navigation changes the URL and the history without a load.
    stopped.clear();
    history.clear();
    evaluate(controller, QStringLiteral("history.pushState({}, '', '/two#pushed')"));
    // The update may already have arrived during evaluate()'s event loop, so only wait when the
    // spy is still empty.
    if (history.isEmpty()) QVERIFY(history.wait(10000));
    QCOMPARE(history[0][0].toUrl(), server_->url(QStringLiteral("/two#pushed")));
    QCOMPARE(history[0][1].toBool(), false);
}

void TstWebViewController::reloadUpdatesVisitedHistory() {
    const QMap<QString, QString> headers{
        {QStringLiteral("X-ZODA-Browser"), QStringLiteral("true")}};
    ShownView shown = show(server_->url(QStringLiteral("/one")), {}, headers);
    WebViewController* controller = shown.created.controller;
    QVERIFY(waitForLoadStop(controller));

    QSignalSpy history(controller, &WebViewController::visitedHistoryUpdated);
    QSignalSpy stopped(controller, &WebViewController::loadStopped);
    controller->reload();
    QVERIFY(stopped.wait(20000));
    // no-store on the server makes the reload reach it: two requests to /one since init().
    QCOMPARE(server_->requests(QStringLiteral("/one")).size(), 2);
    // A reload repeats the request it reloads, the initial request's headers included.
    QCOMPARE(server_->requests(QStringLiteral("/one"))[1].headers.value("x-zoda-browser"),
             QByteArray("true"));
    QCOMPARE(history.size(), 1);
    QCOMPARE(history[0][0].toUrl(), server_->url(QStringLiteral("/one")));
    // The reload reports the same URL with the second argument true.
    QCOMPARE(history[0][1].toBool(), true);
}

void TstWebViewController::evaluateJavascriptGivesValues_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QVariant>("expected");

    // Numbers come back as doubles, so 6 * 7 compares as 42.0.
    QTest::newRow("integer") << "6 * 7" << QVariant(42.0);
    QTest::newRow("fraction") << "1 / 4" << QVariant(0.25);
    QTest::newRow("string") << "document.title + '!'" << QVariant(QStringLiteral("One!"));
    // Holds only on /one, which has the marker paragraph.
    QTest::newRow("boolean") << "document.getElementById('marker') !== null" << QVariant(true);
    // Objects become QVariantMaps, nested ones included, and their numbers are doubles too.
    QTest::newRow("object") << "({ n: 1, s: 'x', nested: { ok: true } })"
                            << QVariant(QVariantMap{{QStringLiteral("n"), 1.0},
                                                    {QStringLiteral("s"), QStringLiteral("x")},
                                                    {QStringLiteral("nested"),
                                                     QVariantMap{{QStringLiteral("ok"), true}}}});
    // slice keeps the first two items, so the null never reaches the result.
    QTest::newRow("array") << "[1, 'two', null].slice(0, 2)"
                           << QVariant(QVariantList{1.0, QStringLiteral("two")});
    // The value is that of the last expression statement: a = 2, then 2 + 3 = 5.
    QTest::newRow("last statement") << "var a = 2; a + 3" << QVariant(5.0);
    // Both undefined and a thrown error give an invalid QVariant.
    QTest::newRow("undefined") << "undefined" << QVariant();
    QTest::newRow("script error") << "throw new Error('boom')" << QVariant();
    // Promises are not awaited: an object without own values comes back.
    QTest::newRow("promise") << "Promise.resolve(1)" << QVariant(QVariantMap());
}

void TstWebViewController::evaluateJavascriptGivesValues() {
    QFETCH(QString, source);
    QFETCH(QVariant, expected);
    // Each row loads /one afresh, so document.title is "One" and the string row gives "One!".
    ShownView shown = show(server_->url(QStringLiteral("/one")));
    QVERIFY(waitForLoadStop(shown.created.controller));
    QCOMPARE(evaluate(shown.created.controller, source), expected);
}

void TstWebViewController::evaluateJavascriptAfterPageIsGoneGivesNone() {
    ShownView shown = show(server_->url(QStringLiteral("/one")));
    // QPointer turns null when the controller is deleted, so later checks can tell.
    QPointer<WebViewController> controller = shown.created.controller;
    QVERIFY(waitForLoadStop(controller));

    // Started, then the page goes before it can answer.
    auto value = controller->evaluateJavascript(QStringLiteral("6 * 7"));
    auto html = controller->getHtml();
    delete controller.data();
    // Deleting the controller also removes its engine view from the window.
    QVERIFY(shown.window->findChildren<QWebEngineView*>().isEmpty());
    // Tasks cut off by the page going resolve to empty values instead of hanging.
    QCOMPARE(QCoro::waitFor(std::move(value)), QVariant());
    QCOMPARE(QCoro::waitFor(std::move(html)), QString());
}

void TstWebViewController::screenshotIsJpegOfTheRenderedView() {
    ShownView shown = show(server_->url(QStringLiteral("/one")));
    WebViewController* controller = shown.created.controller;
    QVERIFY(waitForLoadStop(controller));

    const QByteArray jpeg = QCoro::waitFor(controller->takeScreenshot(90));
    QVERIFY(jpeg.size() > 2);
    // 0xFF 0xD8 is the JPEG start-of-image marker.
    QCOMPARE(quint8(jpeg[0]), quint8(0xFF));
    QCOMPARE(quint8(jpeg[1]), quint8(0xD8));
    QImage image;
    QVERIFY(image.loadFromData(jpeg, "JPG"));
    // Zero layout margins make this the full 320x240 widget.
    QCOMPARE(image.size(), shown.created.widget->size());
    // The page's red background reached the picture.
    const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
    QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() < 60,
             qPrintable(middle.name()));

    // After a change the next picture shows it.
    evaluate(controller,
             QStringLiteral("document.documentElement.style.background = 'rgb(0, 255, 0)';"
                            "document.body.style.background = 'rgb(0, 255, 0)'"));
    QImage changed;
    QVERIFY(changed.loadFromData(QCoro::waitFor(controller->takeScreenshot(90)), "JPG"));
    const QColor after = changed.pixelColor(changed.width() / 2, changed.height() / 2);
    QVERIFY2(after.green() > 200 && after.red() < 60 && after.blue() < 60,
             qPrintable(after.name()));

    // Hidden after it was shown, the view gives its last frame.
    shown.window->hide();
    QImage hidden;
    QVERIFY(hidden.loadFromData(QCoro::waitFor(controller->takeScreenshot(90)), "JPG"));
    // Green is still there, so the hidden view returned its last drawn frame, not an empty
    // picture.
    QCOMPARE(hidden.pixelColor(hidden.width() / 2, hidden.height() / 2).green() > 200, true);
    shown.window->show();

    // The quality goes to the encoder: the page's text costs fewer bytes at a low one.
    const QByteArray best = QCoro::waitFor(controller->takeScreenshot(100));
    // Quality 5 must still give a valid JPEG, smaller than quality 100 of the same frame.
    const QByteArray low = QCoro::waitFor(controller->takeScreenshot(5));
    QVERIFY(low.startsWith("\xFF\xD8"));
    QVERIFY2(low.size() < best.size(),
             qPrintable(QStringLiteral("%1 >= %2").arg(low.size()).arg(best.size())));
}

void TstWebViewController::screenshotOfNeverShownViewIsEmpty() {
    // The window is never shown, so the view never draws a frame even though it loads.
    QWidget window;
    CreatedWebView created = factory_->createView(
        &window, {}, WebViewRequest{server_->url(QStringLiteral("/one")), {}}, {});
    created.widget->resize(320, 240);
    QVERIFY(waitForLoadStop(created.controller));
    // With no frame ever drawn, the screenshot is an empty byte array instead of a blank picture.
    QVERIFY(QCoro::waitFor(created.controller->takeScreenshot(50)).isEmpty());
}

void TstWebViewController::getHtmlGivesThePage() {
    ShownView shown = show(server_->url(QStringLiteral("/one")));
    QVERIFY(waitForLoadStop(shown.created.controller));
    evaluate(shown.created.controller,
             QStringLiteral("document.body.insertAdjacentHTML('beforeend', '<b>added</b>')"));
    const QString html = QCoro::waitFor(shown.created.controller->getHtml());
    QVERIFY2(html.contains(QStringLiteral("<title>One</title>")), qPrintable(html));
    QVERIFY(html.contains(QStringLiteral("first page")));
    // The document as it is now, not as it was served.
    QVERIFY(html.contains(QStringLiteral("<b>added</b>")));
}

void TstWebViewController::keptAliveViewKeepsItsPage() {
    // A token names one parked page; the factory keeps that page while any copy of the token
    // exists.
    WebViewKeepAlive token = WebViewKeepAlive::create();
    QVERIFY(!token.id().isEmpty());
    // Each create() gives a distinct id.
    QVERIFY(WebViewKeepAlive::create().id() != token.id());

    ShownView first = show(server_->url(QStringLiteral("/one")), token);
    QPointer<WebViewController> controller = first.created.controller;
    QVERIFY(!first.created.reused);
    QVERIFY(waitForLoadStop(controller));
    evaluate(controller, QStringLiteral("window.counter = 41"));
    QVERIFY(factory_->isKeptAlive(token));

    // The widget goes (a rebuild); the page stays.
    first.window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(controller);

    const qsizetype requestsBefore = server_->requests(QStringLiteral("/one")).size();
    // A copy names the same page: here it is used for the new widget, and later it keeps the page
    // alive after the original is dropped.
    WebViewKeepAlive copy = token;
    // The URL is ignored when the token finds a parked page: /two is never requested and /one is
    // not requested again.
    ShownView second = show(server_->url(QStringLiteral("/two")), copy);
    QVERIFY(second.created.reused);
    QCOMPARE(second.created.controller, controller.data());
    // The counter set to 41 is still there and becomes 42, so the same script state survived.
    QCOMPARE(evaluate(controller, QStringLiteral("++window.counter")), QVariant(42.0));
    QCOMPARE(controller->getUrl(), server_->url(QStringLiteral("/one")));
    QCOMPARE(server_->requests(QStringLiteral("/one")).size(), requestsBefore);
    QVERIFY(server_->requests(QStringLiteral("/two")).isEmpty());

    // It still draws in its new place.
    QImage image;
    QVERIFY(image.loadFromData(QCoro::waitFor(controller->takeScreenshot(80)), "JPG"));
    QCOMPARE(image.size(), second.created.widget->size());

    // Dropping every copy lets it go with its widget.
    token = WebViewKeepAlive();
    QVERIFY(factory_->isKeptAlive(copy));
    copy = WebViewKeepAlive();
    // Even with every copy gone the controller stays while its widget exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(controller);
    QSignalSpy destroyed(controller.data(), &QObject::destroyed);
    // Only now, with the widget gone, is the controller destroyed.
    second.window.reset();
    QVERIFY(destroyed.wait(10000));
}

void TstWebViewController::keptAliveViewMovesBetweenLiveWidgets() {
    // A rebuild may make the new widget before the old one goes.
    const WebViewKeepAlive token = WebViewKeepAlive::create();
    ShownView first = show(server_->url(QStringLiteral("/one")), token);
    QPointer<WebViewController> controller = first.created.controller;
    QVERIFY(waitForLoadStop(controller));
    evaluate(controller, QStringLiteral("window.counter = 7"));

    // The second widget is built while the first still exists, with the same token.
    ShownView second = show(server_->url(QStringLiteral("/one")), token);
    QVERIFY(second.created.reused);
    // The engine view has moved out of the first widget into the second.
    QVERIFY(first.created.widget->findChildren<QWebEngineView*>().isEmpty());
    QVERIFY(second.created.widget->findChild<QWebEngineView*>());
    first.window.reset();
    // Deleting the old widget afterwards takes neither the view nor the page with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(controller);
    QVERIFY(second.created.widget->findChild<QWebEngineView*>());
    // The counter set to 7 survives the move.
    QCOMPARE(evaluate(controller, QStringLiteral("window.counter")), QVariant(7.0));
    QImage image;
    QVERIFY(image.loadFromData(QCoro::waitFor(controller->takeScreenshot(80)), "JPG"));
    QCOMPARE(image.size(), second.created.widget->size());
}

void TstWebViewController::viewIsDiscarded_data() {
    QTest::addColumn<bool>("withToken");
    QTest::addColumn<bool>("dispose");

    // Rows: no token, where the view goes with its widget; a token whose last copy is dropped; and
    // a token ended through disposeKeepAlive().
    QTest::newRow("view without a token, with its widget") << false << false;
    QTest::newRow("parked view, last token copy dropped") << true << false;
    QTest::newRow("parked view, keep-alive disposed") << true << true;
}

void TstWebViewController::viewIsDiscarded() {
    QFETCH(bool, withToken);
    QFETCH(bool, dispose);
    // A default-constructed token names no page, so the view is tied to its widget alone.
    WebViewKeepAlive token = withToken ? WebViewKeepAlive::create() : WebViewKeepAlive();

    ShownView shown = show(server_->url(QStringLiteral("/one")), token);
    QPointer<WebViewController> controller = shown.created.controller;
    QVERIFY(waitForLoadStop(controller));
    QSignalSpy destroyed(controller.data(), &QObject::destroyed);
    shown.window.reset();
    // With a token the page outlives the widget until the keep-alive ends by either route.
    if (withToken) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(controller);
        if (dispose)
            factory_->disposeKeepAlive(token);
        else
            token = WebViewKeepAlive();
        // After dispose the same token no longer names a kept page; a dropped token is the empty
        // one.
        QVERIFY(!factory_->isKeptAlive(token));
    }
    QVERIFY(destroyed.wait(10000));

    // The same token after dispose, or a new one, starts a fresh page.
    ShownView fresh = show(server_->url(QStringLiteral("/one")), token);
    // The reused flag is false, so a new page was built rather than a parked one handed back.
    QVERIFY(!fresh.created.reused);
    QVERIFY(waitForLoadStop(fresh.created.controller));
    QCOMPARE(evaluate(fresh.created.controller, QStringLiteral("typeof window.counter")),
             QVariant(QStringLiteral("undefined")));
}

void TstWebViewController::javaScriptHandlers_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QVariant>("expected");

    // The sum handler adds 2 + 3 + 4 as doubles, giving 9.0.
    QTest::newRow("value") << "zoda.callHandler('sum', 2, 3, 4)" << QVariant(9.0);
    // The echo handler returns its argument list, so the single object comes back wrapped in a
    // one-element list.
    QTest::newRow("object argument")
        << "zoda.callHandler('echo', { event: 'exam_started', data: { sessionToken: 'S1' } })"
        << QVariant(QVariantList{
               QVariantMap{{QStringLiteral("event"), QStringLiteral("exam_started")},
                           {QStringLiteral("data"),
                            QVariantMap{{QStringLiteral("sessionToken"), QStringLiteral("S1")}}}}});
    // No value reaches the page as null, and null comes back as such.
    QTest::newRow("no arguments, no value")
        << "zoda.callHandler('nothing')" << QVariant::fromValue(nullptr);
    // The handler's exception message becomes the rejection, reported as "rejected: wrong shape".
    QTest::newRow("handler throws")
        << "zoda.callHandler('fails')" << QVariant(QStringLiteral("rejected: wrong shape"));
    QTest::newRow("unknown handler")
        << "zoda.callHandler('missing')"
        << QVariant(QStringLiteral("rejected: No handler named missing"));
    // A handler removed before the load behaves like one that was never added.
    QTest::newRow("removed handler")
        << "zoda.callHandler('removed')"
        << QVariant(QStringLiteral("rejected: No handler named removed"));
}

void TstWebViewController::javaScriptHandlers() {
    QFETCH(QString, call);
    QFETCH(QVariant, expected);
    ShownView shown = show(server_->url(QStringLiteral("/one")));
    WebViewController* controller = shown.created.controller;
    Reporter reporter;
    // Every row reports its outcome through this handler, so the spy sees a value or a "rejected:
    // ..." string.
    controller->addJavaScriptHandler(QStringLiteral("report"), [&](const QVariantList& args) {
        emit reporter.reported(args.value(0));
        return QVariant();
    });
    controller->addJavaScriptHandler(QStringLiteral("sum"), [](const QVariantList& args) {
        double sum = 0;
        // Arguments are summed as doubles, whatever their script type.
        for (const QVariant& a : args) sum += a.toDouble();
        return QVariant(sum);
    });
    controller->addJavaScriptHandler(QStringLiteral("echo"),
                                     [](const QVariantList& args) { return QVariant(args); });
    controller->addJavaScriptHandler(QStringLiteral("nothing"),
                                     [](const QVariantList&) { return QVariant(); });
    controller->addJavaScriptHandler(QStringLiteral("fails"), [](const QVariantList&) -> QVariant {
        // Thrown on purpose to check that an exception becomes a rejected promise on the page.
        throw std::runtime_error("wrong shape");
    });
    controller->addJavaScriptHandler(QStringLiteral("removed"),
                                     [](const QVariantList&) { return QVariant(1); });
    // Removed before the page loads, so the page never sees it.
    controller->removeJavaScriptHandler(QStringLiteral("removed"));
    QVERIFY(waitForLoadStop(controller));

    QSignalSpy reported(&reporter, &Reporter::reported);
    // The trailing 0 makes the evaluation's own result a plain number; the handler's outcome
    // arrives later through report.
    evaluate(controller,
             call + QStringLiteral(".then(function (v) { zoda.callHandler('report', v); },"
                                   " function (e) { zoda.callHandler('report', 'rejected: ' + "
                                   "e.message); }); 0"));
    // The answer may come while the evaluation is still being awaited.
    if (reported.isEmpty()) QVERIFY(reported.wait(10000));
    QCOMPARE(reported[0][0], expected);
}

// /early calls the handler from a head script, so it runs while the page is still loading.
void TstWebViewController::handlerCalledBeforeTheChannelIsUp() {
    Reporter reporter;
    QSignalSpy reported(&reporter, &Reporter::reported);
    QWidget window;
    // Handlers added right after creation are in place before the page's scripts run.
    CreatedWebView created = factory_->createView(
        &window, {}, WebViewRequest{server_->url(QStringLiteral("/early")), {}}, {});
    // Added right after createView returns, with no event loop run in between.
    created.controller->addJavaScriptHandler(QStringLiteral("report"),
                                             [&](const QVariantList& args) {
                                                 emit reporter.reported(args.value(0));
                                                 return QVariant();
                                             });
    QVERIFY(reported.wait(20000));
    QCOMPARE(reported[0][0], QVariant(QStringLiteral("early call")));
}

void TstWebViewController::pageDeletingTheChannelObjectHarmsNothing() {
    ShownView shown = show(server_->url(QStringLiteral("/one")));
    WebViewController* controller = shown.created.controller;
    Reporter reporter;
    QSignalSpy reported(&reporter, &Reporter::reported);
    controller->addJavaScriptHandler(QStringLiteral("report"), [&](const QVariantList& args) {
        emit reporter.reported(args.value(0));
        return QVariant();
    });
    QVERIFY(waitForLoadStop(controller));

    // Any page can reach the channel's objects, their deleteLater included.
    evaluate(controller,
             QStringLiteral("new QWebChannel(qt.webChannelTransport, function (channel) {"
                            " var endpoint = channel.objects.zodaBridge;"
                            " endpoint.deleteLater();"
                            " endpoint.callHandler('report', ['asked'], function () {}); }); 0"));
    if (reported.isEmpty()) QVERIFY(reported.wait(10000));
    QCOMPARE(reported[0][0], QVariant(QStringLiteral("asked")));

    // The bridge stays: the page and the next document still reach the handlers.
    controller->addJavaScriptHandler(QStringLiteral("twice"), [](const QVariantList& args) {
        return QVariant(args.value(0).toDouble() * 2);
    });
    // The reloaded document sets up its channel anew and must still reach both handlers.
    controller->reload();
    QVERIFY(waitForLoadStop(controller));
    reported.clear();
    evaluate(controller,
             QStringLiteral("zoda.callHandler('twice', 21).then(function (v) {"
                            " zoda.callHandler('report', v); }, function (e) {"
                            " zoda.callHandler('report', 'rejected: ' + e.message); }); 0"));
    if (reported.isEmpty()) QVERIFY(reported.wait(10000));
    // The twice handler gives 21 * 2 = 42.0.
    QCOMPARE(reported[0][0], QVariant(42.0));
}

// Two factories on one profile folder: the first holds the lock file and keeps a persistent
// profile; the second falls back to an off-the-record profile and still loads pages.
void TstWebViewController::lockedProfileFallsBackToOffTheRecord() {
    const QString folder = profileFolder(QStringLiteral("shared"));
    QtWebViewFactory owner;
    owner.setProfileDirectory(folder);
    QCOMPARE(owner.profileDirectory(), folder);
    QWidget window;
    CreatedWebView created =
        owner.createView(&window, {}, WebViewRequest{server_->url(QStringLiteral("/one")), {}}, {});
    QVERIFY(waitForLoadStop(created.controller));
    QVERIFY(owner.isProfilePersistent());
    // The first user leaves a profile.lock file in the folder.
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/profile.lock")));

    // A second user of the folder (another process would see the same lock).
    QtWebViewFactory second;
    second.setProfileDirectory(folder);
    QWidget otherWindow;
    CreatedWebView other = second.createView(
        &otherWindow, {}, WebViewRequest{server_->url(QStringLiteral("/two")), {}}, {});
    QVERIFY(waitForLoadStop(other.controller));
    // The second factory loses the profile but still shows /two with its title.
    QVERIFY(!second.isProfilePersistent());
    QCOMPARE(other.controller->getTitle(), QStringLiteral("Two"));

    // The lock of a process that died does not block the folder.
    const QString staleFolder = profileFolder(QStringLiteral("stale"));
    // The folder is made by hand so the lock file can be written before any factory uses it.
    QDir().mkpath(staleFolder);
    {
        QFile stale(staleFolder + QStringLiteral("/profile.lock"));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // pid, application name, host name: a pid that cannot be running.
        stale.write("2147483646\nbrowser\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    QtWebViewFactory third;
    third.setProfileDirectory(staleFolder);
    QWidget thirdWindow;
    CreatedWebView thirdView = third.createView(
        &thirdWindow, {}, WebViewRequest{server_->url(QStringLiteral("/one")), {}}, {});
    QVERIFY(waitForLoadStop(thirdView.controller));
    // A stale lock does not stop the third factory from getting a persistent profile.
    QVERIFY(third.isProfilePersistent());
}

void TstWebViewController::incognitoViewsShareNoCookies() {
    ShownView normal = show(server_->url(QStringLiteral("/one")));
    QVERIFY(waitForLoadStop(normal.created.controller));
    evaluate(normal.created.controller,
             QStringLiteral("document.cookie = 'kept=yes; max-age=3600; path=/'"));

    WebViewSettings privateSettings;
    privateSettings.incognito = true;
    ShownView incognito = show(server_->url(QStringLiteral("/one")), {}, {}, privateSettings);
    QVERIFY(waitForLoadStop(incognito.created.controller));
    QCOMPARE(evaluate(incognito.created.controller, QStringLiteral("document.cookie")),
             QVariant(QString()));
    // The last /one request is the incognito view's, and it went out without a Cookie header.
    QVERIFY(!server_->requests(QStringLiteral("/one")).last().headers.contains("cookie"));

    ShownView another = show(server_->url(QStringLiteral("/one")));
    QVERIFY(waitForLoadStop(another.created.controller));
    // Another normal view shares the profile and sees the cookie set by the first.
    QCOMPARE(evaluate(another.created.controller, QStringLiteral("document.cookie")),
             QVariant(QStringLiteral("kept=yes")));
}

ZODA_TEST_MAIN(TstWebViewController)
#include "tst_webview_controller.moc"

void TstWebViewController::preparedViewServesTheFirstPage() {
    QWidget window;
    window.resize(320, 240);
    window.show();
    // prepareView builds a parked top-level widget named "preparedWebView" holding one engine
    // view.
    factory_->prepareView(&window);
    QWidget* parked = nullptr;
    // Scans every top-level widget for that name; the last match is kept.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("preparedWebView")) parked = top;
    QVERIFY(parked);
    auto* prepared = parked->findChild<QWebEngineView*>();
    QVERIFY(prepared);
    // It loads about:blank and nothing else until a page is asked for.
    QVERIFY(zoda::test::waitUntil([&] { return factory_->hasPreparedView(); }, 20000));
    QCOMPARE(prepared->url(), QUrl(QStringLiteral("about:blank")));
    factory_->prepareView(&window);  // one at a time
    // The second prepareView call did not add another engine view to the parked widget.
    QCOMPARE(parked->findChildren<QWebEngineView*>().size(), 1);

    // The next view takes it: the request goes out with its header, and Back stays off.
    const QMap<QString, QString> headers{
        {QStringLiteral("X-ZODA-Browser"), QStringLiteral("true")}};
    ShownView shown = show(server_->url(QStringLiteral("/one")), {}, headers);
    WebViewController* controller = shown.created.controller;
    QVERIFY(!shown.created.reused);
    // The new view's engine view is the very one that was prepared, and the factory no longer
    // holds one.
    QCOMPARE(shown.created.widget->findChild<QWebEngineView*>(), prepared);
    QVERIFY(!factory_->hasPreparedView());
    QVERIFY(waitForLoadStop(controller));
    QCOMPARE(controller->getTitle(), QStringLiteral("One"));
    const auto first = server_->requests(QStringLiteral("/one"));
    QCOMPARE(first.size(), 1);
    // The first real page still carries the initial request's header.
    QCOMPARE(first[0].headers.value("x-zoda-browser"), QByteArray("true"));
    QVERIFY(!controller->canGoBack());
    controller->goBack();  // ignored: the blank page is not offered
    QCOMPARE(controller->getUrl(), server_->url(QStringLiteral("/one")));

    controller->loadUrl(server_->url(QStringLiteral("/two")));
    QVERIFY(waitForLoadStop(controller));
    // History starts at /one, so one step back from /two is offered and none before it.
    QVERIFY(controller->canGoBack());
    controller->goBack();
    QVERIFY(waitForLoadStop(controller));
    QCOMPARE(controller->getUrl(), server_->url(QStringLiteral("/one")));
    QVERIFY(!controller->canGoBack());
}

// A page's dialogs are drawn over its own view; from its second one the user may stop them,
// and the page then runs on without any.
// The visible dialog over view, if any.
static QWidget* shownDialog(QWidget* view) {
    for (QWidget* dialog : view->findChildren<QWidget*>(QStringLiteral("pageDialog")))
        if (dialog->isVisible()) return dialog;
    return nullptr;
}

void TstWebViewController::pageDialogsCanBeStopped() {
    // The document comes from request.data under the /dialogs address, which PageServer itself
    // would answer with 404.
    WebViewRequest request{server_->url(QStringLiteral("/dialogs")), {}};
    request.data = QByteArray(
        "<!doctype html><title>Dialogs</title><script>"
        "setTimeout(function () { alert('first');"
        " document.title = 'went on'; }, 0);</script>");
    ShownView shown;
    shown.window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(shown.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    shown.created = factory_->createView(shown.window.get(), {}, request, {});
    layout->addWidget(shown.created.widget);
    shown.window->resize(400, 300);
    shown.window->show();
    auto* controller = static_cast<QtWebViewController*>(shown.created.controller);
    QWebEngineView* view = controller->view();
    auto* page = qobject_cast<WebViewPage*>(view->page());
    QVERIFY(page);

    // An alert has nothing to answer: the page goes on while it is open over the view.
    QVERIFY(zoda::test::waitUntil(
        [&] { return controller->getTitle() == QStringLiteral("went on"); }, 20000));
    QWidget* first = shownDialog(view);
    QVERIFY(first);
    // The dialog is a child of the engine view, drawn over the page.
    QCOMPARE(first->parentWidget(), view);
    // The first dialog has no stop checkbox.
    QVERIFY(!first->findChild<QCheckBox*>(QStringLiteral("pageDialogStop")));
    first->findChild<QPushButton*>(QStringLiteral("pageDialogOk"))->click();
    QVERIFY(!shownDialog(view));

    // The second offers to stop them.
    evaluate(controller, QStringLiteral("alert('second'); 1"));
    QVERIFY(zoda::test::waitUntil([&] { return shownDialog(view) != nullptr; }, 20000));
    auto* stop = shownDialog(view)->findChild<QCheckBox*>(QStringLiteral("pageDialogStop"));
    QVERIFY(stop);
    stop->setChecked(true);
    shownDialog(view)->findChild<QPushButton*>(QStringLiteral("pageDialogOk"))->click();
    // Ticking stop before OK marks the page's dialogs as stopped.
    QVERIFY(page->dialogsStopped());
    // A question after that is answered as dismissed, unseen.
    QCOMPARE(evaluate(controller, QStringLiteral("confirm('more?') ? 'confirmed' : 'done'")),
             QVariant(QStringLiteral("done")));
    QVERIFY(!shownDialog(view));
    // Only the two alerts that were shown are counted.
    QCOMPARE(page->dialogCount(), 2);
}

// The engine's pages all wait while a page's dialog call waits: tab A's alert must not hold
// tab B. B's page runs on while A's alert is open, and shows its own alert beside it.
void TstWebViewController::oneTabsDialogNeverHoldsAnother() {
    // Builds a shown 400x300 view on /two under the given host name; both names reach the same
    // loopback server.
    auto makePage = [&](const QString& host) {
        QUrl url = server_->url(QStringLiteral("/two"));
        url.setHost(host);
        ShownView shown;
        shown.window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(shown.window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        shown.created = factory_->createView(shown.window.get(), {}, WebViewRequest{url, {}}, {});
        layout->addWidget(shown.created.widget);
        shown.window->resize(400, 300);
        shown.window->show();
        return shown;
    };
    ShownView a = makePage(QStringLiteral("127.0.0.1"));
    QVERIFY(waitForLoadStop(a.created.controller));
    ShownView b = makePage(QStringLiteral("localhost"));
    QVERIFY(waitForLoadStop(b.created.controller));
    QWebEngineView* viewA = static_cast<QtWebViewController*>(a.created.controller)->view();
    QWebEngineView* viewB = static_cast<QtWebViewController*>(b.created.controller)->view();

    // The alert call returns at once, so evaluate ends while A's dialog stays open.
    evaluate(a.created.controller, QStringLiteral("alert('from a'); 1"));
    QVERIFY(zoda::test::waitUntil([&] { return shownDialog(viewA) != nullptr; }, 20000));
    // With A's alert open, B's page counts on and opens its own.
    evaluate(b.created.controller,
             QStringLiteral("var n = 0; var t = setInterval(function () {"
                            " document.title = 'b' + (++n);"
                            " if (n == 3) { clearInterval(t); alert('from b');"
                            " document.title = 'b on'; } }, 50); 1"));
    QVERIFY(zoda::test::waitUntil(
        [&] { return b.created.controller->getTitle() == QStringLiteral("b on"); }, 20000));
    QVERIFY(shownDialog(viewA));
    QVERIFY(shownDialog(viewB));
    // Each goes with its own OK.
    shownDialog(viewA)->findChild<QPushButton*>(QStringLiteral("pageDialogOk"))->click();
    QVERIFY(!shownDialog(viewA));
    QVERIFY(shownDialog(viewB));
    shownDialog(viewB)->findChild<QPushButton*>(QStringLiteral("pageDialogOk"))->click();
    QVERIFY(!shownDialog(viewB));
}

void TstWebViewController::pageStartedDataDocumentsAreRefused_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("multipleWindows");
    // The opened window's document is a data: URL.
    const QString open = QStringLiteral("window.open('data:text/html,<title>Sign in</title>')");
    QTest::newRow("window.open") << open << true;
    // A private view has no windows of its own: the page would replace itself.
    QTest::newRow("window.open without windows") << open << false;
    QTest::newRow("navigation") << QStringLiteral(
                                       "location.href = 'data:text/html,<title>Sign in</title>'")
                                << true;
}

// Data: documents a page starts at top level never replace it nor open a window, while a data:
// iframe inside the page still loads.
void TstWebViewController::pageStartedDataDocumentsAreRefused() {
    QFETCH(QString, script);
    QFETCH(bool, multipleWindows);
    WebViewSettings settings;
    settings.supportMultipleWindows = multipleWindows;
    settings.javaScriptCanOpenWindowsAutomatically = true;
    // URL override checks follow the multiple-windows setting in each row.
    settings.useShouldOverrideUrlLoading = multipleWindows;
    ShownView shown = show(server_->url(QStringLiteral("/one")), {}, {}, settings);
    WebViewController* controller = shown.created.controller;
    QVERIFY(waitForLoadStop(controller));
    QList<QUrl> windows;
    // Any new window that reaches the controller is recorded and refused; windows must stay empty.
    controller->setNewWindowHandler([&](const WebViewNewWindowRequest& request) {
        windows << request.url;
        return false;
    });

    // The engine refuses a page's own top-level move to data: before asking (and says so in
    // the page's console); a new window comes to the view, which refuses it.
    static QStringList warnings;
    warnings.clear();
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            warnings << message;
            if (previous) previous(type, context, message);
        });
    // Restores the previous handler when the test returns, also on an early return from a failed
    // check.
    const auto restoreHandler = qScopeGuard([] { qInstallMessageHandler(previous); });
    QStringList console;
    connect(controller, &WebViewController::consoleMessage, controller,
            [&](const QString& message) { console << message; });
    // A frame may still show one: it is the page's own content, under the page's address.
    evaluate(controller, QStringLiteral("var f = document.createElement('iframe');"
                                        " f.onload = function () { window.framed = true; };"
                                        " f.src = 'data:text/html,<p>framed';"
                                        " document.body.appendChild(f); 0"));
    evaluate(controller, script + QStringLiteral("; 0"));
    // Either refusal counts: the controller's own warning or the engine's message in the page
    // console.
    QVERIFY(zoda::test::waitUntil([&] {
        return warnings.join(u'\n').contains(
                   QStringLiteral("[WebView] Blocking page-started data:")) ||
               console.join(u'\n').contains(
                   QStringLiteral("Not allowed to navigate top frame to data URL"));
    }));
    QVERIFY(windows.isEmpty());
    // The page kept its address and title, so nothing replaced it.
    QCOMPARE(controller->getUrl(), server_->url(QStringLiteral("/one")));
    QCOMPARE(controller->getTitle(), QStringLiteral("One"));
    // The data: iframe still loads and runs its onload.
    QVERIFY(zoda::test::waitUntil(
        [&] { return evaluate(controller, QStringLiteral("window.framed === true")).toBool(); }));
}
