/*
 * Exercises BrowserTools on pages loaded into real, shown web views from a local HTTP server.
 * initTestCase sets the page-read deadline in the environment and creates a temporary profile, the
 * web view factory and the server, with one route per case. Each test opens a route through
 * open(), wraps the view's controller in BrowserTools and awaits getPageText or getPageMetadata.
 * The cases cover filtering of hidden text, parsing of metadata and its string form, the length
 * cut, pages whose scripts throw or hang, and a controller whose view is already gone.
 */
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/platform/async.h"
#include "app/services/browser_tools.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/await.h"
#include "tests/support/local_http_server.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/test_environment.h"

using namespace zoda;
using test::HttpResponse;

namespace {

// Wraps the head and body markup in a full UTF-8 HTML document served as text/html with a utf-8
// charset, so every route shares one shell and differs only in what it puts into head and body.
HttpResponse html(const QByteArray& head, const QByteArray& body) {
    return HttpResponse::text("<!doctype html><html><head><meta charset=utf-8>" + head +
                                  "</head><body>" + body + "</body></html>",
                              "text/html; charset=utf-8");
}

}  // namespace

// The page reader on real pages served from 127.0.0.1.
class BrowserToolsTest : public QObject {
    Q_OBJECT

private:
    // Holds the web profile for the whole test case, so the path handed to the factory stays valid
    // until the test object is destroyed.
    std::unique_ptr<QTemporaryDir> profile_;
    std::unique_ptr<plugins::QtWebViewFactory> factory_;
    std::unique_ptr<test::LocalHttpServer> server_;

    // Creates a shown web view on the server URL for path and blocks until loading stops, so
    // callers always read a finished page; the view closes when the caller's copy goes out of
    // scope.
    test::ShownWebView open(const QByteArray& path) {
        test::ShownWebView view =
            test::makeWebView(*factory_, server_->url(QString::fromLatin1(path)));
        test::waitForLoadStop(view.controller());
        return view;
    }

private slots:
    void initTestCase() {
        // Set before any BrowserTools call runs; hangingPageFallsBack reads the same variable back
        // as its deadline, so the two stay in step, and 1500 ms keeps the hanging case short.
        qputenv("ZODA_PAGE_READ_TIMEOUT_MS", "1500");
        profile_ = std::make_unique<QTemporaryDir>();
        factory_ = std::make_unique<plugins::QtWebViewFactory>();
        // Must be set before the first view is made; the profile lives in a subdirectory of the
        // temporary directory.
        factory_->setProfileDirectory(profile_->filePath(QStringLiteral("profile")));
        server_ = std::make_unique<test::LocalHttpServer>();
        // Fails the whole case if no port can be bound, since every later url() call needs a
        // listening server.
        QVERIFY(server_->listen());
        server_->route(
            "/article",
            html("<title>An article</title>"
                 "<meta name=\"description\" content=\"What it is about\">"
                 "<meta name=\"author\" content=\"Ada\">"
                 "<meta name=\"keywords\" content=\" alpha , beta,, gamma delta ,  \">"
                 "<style>.x { color: red; }</style>",
                 "<h1>Heading</h1><p>Visible words.</p><script>var hidden = 'SCRIPT TEXT';</script>"
                 "<div style=\"display:none\">HIDDEN TEXT</div>"));
        server_->route("/bare", html("", "<p>No title, no meta.</p>"));
        server_->route("/empty", html("<title>Empty</title>", ""));
        // The script fills the pre with 10001 characters, one more than the reader keeps, so the
        // result is cut and marked; /exact fills exactly 10000 and comes back whole.
        server_->route("/long",
                       html("<title>Long</title>",
                            "<pre id=t></pre><script>document.getElementById('t').textContent"
                            " = 'a'.repeat(10001);</script>"));
        server_->route("/exact",
                       html("<title>Exact</title>",
                            "<pre id=t></pre><script>document.getElementById('t').textContent"
                            " = 'b'.repeat(10000);</script>"));
        // The page's own script throws while loading; its text is still read.
        server_->route("/throws",
                       html("<title>Throws</title><script>throw new Error('boom');</script>",
                            "<p>Still here</p>"));
        // A page whose DOM calls throw: the reader falls back.
        server_->route(
            "/hostile",
            html("<title>Hostile</title><script>"
                 "Object.defineProperty(document, 'body', {get: function () { throw new "
                 "Error('no'); }});"
                 "document.querySelector = function () { throw new Error('no'); };</script>",
                 "<p>x</p>"));
        // A page whose body text is no text at all.
        server_->route("/odd", html("<title>Odd</title><script>"
                                    "Object.defineProperty(document, 'body', {get: function () {"
                                    " return {innerText: 42}; }});</script>",
                                    "<p>x</p>"));
    }
    // The factory is destroyed before the server; the temporary profile directory goes later, with
    // the test object.
    void cleanupTestCase() {
        factory_.reset();
        server_.reset();
    }

    void visibleTextAndMetadata() {
        test::ShownWebView view = open("/article");
        BrowserTools tools(view.controller());
        const BrowserToolResult text = test::await(tools.getPageText());
        QVERIFY(text.isSuccess);
        QVERIFY(text.data->contains(u"Heading"_qs));
        QVERIFY(text.data->contains(u"Visible words."_qs));
        QVERIFY(!text.data->contains(u"SCRIPT TEXT"_qs));
        QVERIFY(!text.data->contains(u"color: red"_qs));
        QVERIFY(!text.data->contains(u"HIDDEN TEXT"_qs));

        const PageMetadata meta = test::await(tools.getPageMetadata());
        // The expected URL includes the port that the server was given for this run.
        QCOMPARE(meta.url, server_->url(u"/article"_qs).toString());
        QCOMPARE(meta.title, u"An article"_qs);
        QCOMPARE(meta.description.value_or(u"-"_qs), u"What it is about"_qs);
        QCOMPARE(meta.author.value_or(u"-"_qs), u"Ada"_qs);
        // Items are trimmed at both ends and empty items are dropped, while the inner space of
        // "gamma delta" is kept.
        QCOMPARE(meta.keywords, (QStringList{u"alpha"_qs, u"beta"_qs, u"gamma delta"_qs}));
        // toString prints one "Label: value" line per field, each ending in a newline, and joins
        // the keywords with a comma and a space.
        QCOMPARE(meta.toString(), u"URL: "_qs + meta.url +
                                      u"\nTitle: An article\nDescription: What it is about\n"
                                      "Author: Ada\nKeywords: alpha, beta, gamma delta\n"_qs);
    }

    void pageWithoutTitleOrMeta() {
        test::ShownWebView view = open("/bare");
        const PageMetadata meta = test::await(BrowserTools(view.controller()).getPageMetadata());
        // A page with no title element gets "Untitled", which differs from the "Unknown" of a
        // failed read.
        QCOMPARE(meta.title, u"Untitled"_qs);
        QVERIFY(!meta.description);
        QVERIFY(!meta.author);
        QVERIFY(meta.keywords.isEmpty());
        // An absent description, author or keyword list leaves its line out of toString instead of
        // printing it empty.
        QCOMPARE(meta.toString(), u"URL: "_qs + meta.url + u"\nTitle: Untitled\n"_qs);
    }

    void textLengths_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("truncated");
        // Each row gives the expected success, the number of characters kept without the marker,
        // and whether the marker is appended.
        QTest::newRow("10001 characters: cut") << QByteArray("/long") << true << 10000 << true;
        QTest::newRow("10000 characters: whole") << QByteArray("/exact") << true << 10000 << false;
        QTest::newRow("empty body: failure") << QByteArray("/empty") << false << 0 << false;
        // "Still here" is 10 characters, so a page script that throws while loading does not stop
        // the read.
        QTest::newRow("page script throws") << QByteArray("/throws") << true << 10 << false;
        QTest::newRow("body text not text") << QByteArray("/odd") << false << 0 << false;
        QTest::newRow("body throws") << QByteArray("/hostile") << false << 0 << false;
    }
    void textLengths() {
        QFETCH(QByteArray, path);
        QFETCH(bool, success);
        QFETCH(int, length);
        QFETCH(bool, truncated);
        test::ShownWebView view = open(path);
        const BrowserToolResult r = test::await(BrowserTools(view.controller()).getPageText());
        QCOMPARE(r.isSuccess, success);
        // A failed read must also leave data empty, not merely set it to an empty string.
        if (!success) {
            QVERIFY(!r.data);
            return;
        }
        const QString text = *r.data;
        QCOMPARE(text.endsWith(BrowserTools::truncationMarker), truncated);
        // When the text is cut, the marker's length is subtracted; for /long that leaves the 10000
        // kept 'a' characters.
        QCOMPARE(int(text.size() - (truncated ? BrowserTools::truncationMarker.size() : 0)),
                 length);
    }

    // Scripts that throw give the fall-back record, not a stuck caller.
    void hostilePageGivesUnknown() {
        test::ShownWebView view = open("/hostile");
        const PageMetadata meta = test::await(BrowserTools(view.controller()).getPageMetadata());
        // The fall-back record has the title "Unknown" and an empty URL, with no optional field
        // set.
        QCOMPARE(meta.title, u"Unknown"_qs);
        QCOMPARE(meta.url, QString());
        QVERIFY(!meta.description && !meta.author && meta.keywords.isEmpty());
    }

    // A page stuck in a loop never answers; the reader gives up after its time, once for the
    // text and the facts together (a second full wait would take twice the time).
    void hangingPageFallsBack() {
        test::ShownWebView view = open("/bare");
        // The endless loop is started without being awaited, so the page's script stays busy and
        // every later read has to run into the deadline.
        startWithoutWaiting(view.controller()->evaluateJavascript(u"for (;;) {}"_qs));
        BrowserTools tools(view.controller());
        QElapsedTimer whole;
        whole.start();
        const BrowserToolResult text = test::await(tools.getPageText());
        QVERIFY(!text.isSuccess);
        const PageMetadata meta = test::await(tools.getPageMetadata());
        QCOMPARE(meta.title, u"Unknown"_qs);
        const qint64 deadline = qEnvironmentVariableIntValue("ZODA_PAGE_READ_TIMEOUT_MS");
        // With the 1500 ms set in initTestCase the bound is 3000 ms; the elapsed time is printed
        // if the check fails.
        QVERIFY2(whole.elapsed() < 2 * deadline, qPrintable(QString::number(whole.elapsed())));
    }

    void viewGone() {
        // The QPointer becomes null when the controller is destroyed with its view, so
        // BrowserTools receives a null controller after the block ends.
        QPointer<plugins::WebViewController> controller;
        {
            test::ShownWebView view = open("/article");
            controller = view.controller();
        }
        BrowserTools tools(controller);
        QVERIFY(!test::await(tools.getPageText()).isSuccess);
        QCOMPARE(test::await(tools.getPageMetadata()).title, u"Unknown"_qs);
    }

    void keywordSplitting() {
        // The static helper does the same trimming and dropping as the keyword meta reading, and a
        // null string gives an empty list.
        QCOMPARE(BrowserTools::splitKeywords(u" a ,b,, c d , "_qs),
                 (QStringList{u"a"_qs, u"b"_qs, u"c d"_qs}));
        QVERIFY(BrowserTools::splitKeywords(QString()).isEmpty());
    }
};

// The macro supplies main for this test object, and the moc include compiles the code generated
// for a Q_OBJECT class that is defined in this .cpp.
ZODA_TEST_MAIN(BrowserToolsTest)
#include "tst_browser_tools.moc"
