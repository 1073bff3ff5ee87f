/*
 * Tests saving the current tab's page for offline reading. Three local HTTP servers stand in for
 * the page's site, a second origin that serves style sheets, and a watcher that scripts in a copy
 * would call. Each save test sets the clock, opens a page in a real web view bound to a browser
 * fixture's current tab, and calls savePageOffline. It then reads the HTML file named after the
 * clock's milliseconds in the saved-pages folder and checks the database row. Some copies are
 * written to a temporary folder and reopened with their site gone or with network access off, to
 * check that no script runs and that imported styles still apply. The decoding of the snapshot's
 * raw result is tested on its own, and cleanup resets the clock after every test.
 */
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "app/platform/clock.h"
#include "app/platform/paths.h"
#include "app/providers/offline_snapshot_script.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/browser_fixture.h"
#include "tests/support/local_http_server.h"
#include "tests/support/png_bytes.h"
#include "tests/support/shown_web_view.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using zoda::test::BrowserFixture;
using zoda::test::pngBytes;
using zoda::test::run;

namespace {

// Above the 100 images the save is expected to inline, so the article checks both inlined images
// and images left as absolute addresses. Index 3 falls in the inlined range and index 120 falls
// beyond it.
constexpr int kImages = 150;

// Route bodies are bytes, so page text is sent as UTF-8.
QByteArray html(const QString& text) {
    return text.toUtf8();
}

// The article: images, a style sheet of another origin, a local one, scripts, frames, a
// noscript, a preload and links.
QString articlePage(const QString& sheetOrigin) {
    // Image 3 carries a srcset and lazy loading, which inlining must strip. Image 120 carries a
    // srcset with stray spaces, which must come back absolute and evenly spaced because that image
    // is not inlined. All other images are lazy-loaded.
    QString images;
    for (int i = 0; i < kImages; ++i) {
        if (i == 3)
            images += QStringLiteral(
                "<img src=\"img/3.png\" srcset=\"img/3.png 1x, img/3@2x.png 2x\" "
                "loading=\"lazy\">");
        else if (i == 120)
            images += QStringLiteral(
                "<img src=\"img/120.png\" srcset=\" img/120.png 1x,"
                "img/120@2x.png   2x \">");
        else
            images += QStringLiteral("<img src=\"img/%1.png\" loading=\"lazy\">").arg(i);
    }
    // %1 puts site.css at another origin, so its rules can only be fetched. Each head and body
    // element here is something the copy has to drop, keep or rewrite.
    return QStringLiteral(
               "<!doctype html><html><head><title>Article</title>"
               "<link rel=\"stylesheet\" href=\"%1/css/site.css\">"
               "<link rel=\"stylesheet\" href=\"css/local.css\">"
               "<link rel=\"preload\" href=\"/late.js\" as=\"script\">"
               "<link rel=\"prefetch\" href=\"/next\">"
               "<style>p { line-height: 1.5; }</style>"
               "<script>window.ran = true;</script>"
               "<script src=\"/app.js\"></script>"
               "</head><body class=\"article dark\">"
               "<h1 style=\"color: rgb(10, 20, 30)\">Title</h1>"
               "<a href=\"/other?x=1\">other</a> <a href=\"#top\">top</a>"
               "<iframe src=\"/frame\"></iframe>"
               "<noscript><p>no script</p></noscript>"
               "<div data-src=\"lazy/keep.png\"></div>"
               "%2</body></html>")
        .arg(sheetOrigin, images);
}

// Returns the src of each img tag in document order, and an empty string for a tag without one.
// Callers index the result by image number, so they rely on the copy keeping the tags in order.
QStringList imageSources(const QString& page) {
    QStringList sources;
    // Static, so each pattern is compiled once for all calls.
    static const QRegularExpression img(QStringLiteral("<img\\b[^>]*>"));
    static const QRegularExpression src(QStringLiteral("\\ssrc=\"([^\"]*)\""));
    for (const QRegularExpressionMatch& m : img.globalMatch(page)) {
        sources << src.match(m.captured(0)).captured(1);
    }
    return sources;
}

// Returns an empty string when the file cannot be opened, so a missing copy makes the later
// contains checks fail instead of crashing the test.
QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}

// The saved copy as a file in folder; its path, empty when it cannot be written.
QString writeCopy(const QTemporaryDir& folder, const QString& page) {
    // Always the same name, so each call's QTemporaryDir holds exactly one copy.
    const QString path = folder.filePath(u"copy.html"_qs);
    QFile copy(path);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(page.toUtf8()) < 0) return QString();
    return path;
}

// The tests build the expected folder themselves from the documents directory, then compare it
// with the paths the save records.
QString savedPagesFolder() {
    return QDir(paths::documentsDirectory()).filePath(QStringLiteral("saved_pages"));
}

}  // namespace

// Every save goes through a new BrowserFixture and its own database. The web view factory, its
// profile and the three servers are shared by all tests.
class TstOfflinePage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void resultRule_data();
    void resultRule();
    void savesACleanedCopy();
    void savesWithoutAScreenshot();
    void aScriptFailureSavesTheEnginesHtml();
    void aHostilePageSavesACopyWhereNothingRuns_data();
    void aHostilePageSavesACopyWhereNothingRuns();
    void importedSheetsAreInlined();
    void nothingToSaveWithoutAView();

private:
    // A state whose current tab shows url in a view of its own.
    struct Shown {
        // Held through a pointer, so the fixture keeps one address while a Shown is returned and
        // moved.
        std::unique_ptr<BrowserFixture> fixture;
        test::ShownWebView view;
    };
    // Resolves a path such as "/plain" against the site server's origin.
    Shown showInTab(const QString& path, bool show, const QDateTime& now) {
        return showInTab(site_->url(path), show, now);
    }
    // Sets the clock to now, so the save's file names and row use that time.
    Shown showInTab(const QUrl& url, bool show, const QDateTime& now);
    // The saved copy of the time now.
    static QString savedCopy(const QDateTime& now) {
        // The same page_<milliseconds>.html name the save is expected to write. The result is
        // empty when no copy was written.
        return readText(
            QDir(savedPagesFolder())
                .filePath(u"page_"_qs + QString::number(now.toMSecsSinceEpoch()) + u".html"_qs));
    }

    // The web engine profile lives in this temporary directory, which is removed when the test
    // object is destroyed.
    std::unique_ptr<QTemporaryDir> profile_;
    std::unique_ptr<plugins::QtWebViewFactory> factory_;
    std::unique_ptr<test::LocalHttpServer> site_;
    std::unique_ptr<test::LocalHttpServer> cdn_;
    // Where a script left in a copy would report that it ran.
    std::unique_ptr<test::LocalHttpServer> watch_;
    // Counts hostile-page rows, so each row saves under a different second and therefore a
    // different file name.
    int saves_ = 0;
};

// All three servers listen before any route is built, because the article page, the imports page
// and the hostile data rows embed their origins.
void TstOfflinePage::initTestCase() {
    profile_ = std::make_unique<QTemporaryDir>();
    factory_ = std::make_unique<plugins::QtWebViewFactory>();
    factory_->setProfileDirectory(profile_->filePath(QStringLiteral("profile")));
    site_ = std::make_unique<test::LocalHttpServer>();
    cdn_ = std::make_unique<test::LocalHttpServer>();
    watch_ = std::make_unique<test::LocalHttpServer>();
    // A server that cannot bind fails the whole run here, before any test uses its origin.
    QVERIFY(site_->listen());
    QVERIFY(cdn_->listen());
    QVERIFY(watch_->listen());

    // The article is served under /news/, so its relative img/ and css/ references resolve to
    // /news/img/ and /news/css/.
    site_->route("/news/article", test::HttpResponse::text(html(articlePage(cdn_->origin())),
                                                           "text/html; charset=utf-8"));
    // One red PNG serves all 150 images, so every inlined src is expected to be the same data URL.
    test::HttpResponse png = test::HttpResponse::text(pngBytes(Qt::red), "image/png");
    for (int i = 0; i < kImages; ++i)
        site_->route("/news/img/" + QByteArray::number(i) + ".png", png);
    // Marks the body if it runs. The copy must carry no script at all, this one included.
    site_->route("/app.js",
                 test::HttpResponse::text("document.body && (document.body.dataset.app = 'yes');",
                                          "text/javascript"));
    // Its relative url(pics/l.png) is expected back as /news/css/pics/l.png, resolved against the
    // sheet's folder and not the page's.
    site_->route("/news/css/local.css",
                 test::HttpResponse::text(".local { background: url(pics/l.png); }", "text/css"));
    // Served only so the iframe loads. The copy must drop the frame.
    site_->route("/frame", test::HttpResponse::text("<p>frame</p>", "text/html"));

    // Another origin: its rules cannot be read from the page, only fetched (it allows that).
    test::HttpResponse sheet = test::HttpResponse::text(
        "body { background: url(../img/bg.png) no-repeat; }\n"
        "@font-face { font-family: F; src: url(\"fonts/f.woff\"); }\n"
        ".icon { background-image: url( 'icons/i.svg' ); }\n"
        ".inline { background: url(data:image/gif;base64,R0lGODlhAQABAAAAACw=); }\n"
        ".abs { background: url(http://elsewhere.test/x.png); }\n"
        ".proto { background: url(//cdn.test/y.png); }\n"
        // A sheet's text cannot end its style element in the copy.
        ".sly::after { content: \"</style><script>window.bad = 1</script>\"; }\n",
        "text/css");
    // The CORS header lets the page's script read this sheet's text, which it needs in order to
    // inline the rules.
    sheet.headers << qMakePair(QByteArray("Access-Control-Allow-Origin"), QByteArray("*"));
    cdn_->route("/css/site.css", sheet);

    // Style sheets that pull in others with @import, here and at another origin: nested, with
    // a media condition, missing, and in cycles.
    site_->route("/imports/page",
                 test::HttpResponse::text(
                     html(u"<!doctype html><html><head><title>Imports</title>"
                          "<link rel=\"stylesheet\" href=\"css/main.css\">"
                          "<link rel=\"stylesheet\" href=\""_qs +
                          cdn_->origin() +
                          u"/css/remote.css\">"
                          "<style>@import url(\"css/from-style.css\"); .own { top: 3px; }</style>"
                          "</head><body><p class=\"grid\">g</p><p class=\"layout\">l</p>"
                          "<p class=\"main\">m</p><p class=\"remote\">r</p>"
                          "<p class=\"remote-part\">rp</p><p class=\"from-style\">s</p>"
                          "</body></html>"_qs),
                     "text/html; charset=utf-8"));
    // One import under a screen condition, one that is missing (no route) and one that starts a
    // cycle.
    site_->route("/imports/css/main.css",
                 test::HttpResponse::text("@import url(\"parts/layout.css\") screen;\n"
                                          "@import \"parts/missing.css\";\n"
                                          "@import url(cycle-a.css);\n"
                                          ".main { color: rgb(0, 0, 200); }\n",
                                          "text/css"));
    site_->route("/imports/css/parts/layout.css",
                 test::HttpResponse::text("@import 'deeper/grid.css';\n"
                                          ".layout { margin-left: 17px; background: "
                                          "url(img/bg.png); }\n",
                                          "text/css"));
    site_->route("/imports/css/parts/deeper/grid.css",
                 test::HttpResponse::text(".grid { padding-top: 9px; }\n", "text/css"));
    // cycle-a and cycle-b import each other. The save must stop, yet keep both rules once.
    site_->route("/imports/css/cycle-a.css",
                 test::HttpResponse::text("@import \"cycle-b.css\";\n.cycle-a { right: 1px; }\n",
                                          "text/css"));
    site_->route("/imports/css/cycle-b.css",
                 test::HttpResponse::text("@import \"cycle-a.css\";\n.cycle-b { right: 2px; }\n",
                                          "text/css"));
    // Imported from the page's own style element, not from a linked sheet.
    site_->route("/imports/css/from-style.css",
                 test::HttpResponse::text(".from-style { padding-bottom: 5px; }\n", "text/css"));
    // Every sheet on the other origin needs the same CORS header as site.css, or its text could
    // not be fetched.
    auto shared = [](QByteArray text) {
        test::HttpResponse sheet = test::HttpResponse::text(std::move(text), "text/css");
        sheet.headers << qMakePair(QByteArray("Access-Control-Allow-Origin"), QByteArray("*"));
        return sheet;
    };
    // The @charset must not survive inlining. remote-part comes in only for print, and loop-a and
    // loop-b form a cycle on the other origin.
    cdn_->route("/css/remote.css", shared("@charset \"utf-8\";\n"
                                          "@import url(\"remote-part.css\") print;\n"
                                          "@import 'loop-a.css';\n"
                                          ".remote { color: rgb(0, 120, 0); }\n"));
    cdn_->route("/css/remote-part.css",
                shared(".remote-part { font-size: 31px; background: url(p.png); }\n"));
    cdn_->route("/css/loop-a.css", shared("@import \"loop-b.css\";\n.loop-a { right: 4px; }\n"));
    cdn_->route("/css/loop-b.css", shared("@import url(loop-a.css);\n.loop-b { right: 5px; }\n"));

    // A page with no sheets, images or scripts, used for the save without a screenshot and for the
    // save without a view.
    site_->route("/plain",
                 test::HttpResponse::text("<!doctype html><html><head><title>Plain</title></head>"
                                          "<body><p>plain text</p></body></html>",
                                          "text/html; charset=utf-8"));
    // A page that breaks copying the document: the snapshot throws inside the page.
    site_->route("/hostile",
                 test::HttpResponse::text("<!doctype html><html><head><title>Hostile</title>"
                                          "<script>Document.prototype.cloneNode = function () {"
                                          " throw new Error('no copies here'); };</script></head>"
                                          "<body><p id=\"keep\" onclick=\"alert(1)\">"
                                          "keep me</p></body></html>",
                                          "text/html; charset=utf-8"));
}

// The factory and servers are destroyed here, inside the test run. profile_ goes later, with the
// test object.
void TstOfflinePage::cleanupTestCase() {
    factory_.reset();
    site_.reset();
    cdn_.reset();
    watch_.reset();
}

void TstOfflinePage::cleanup() {
    // showInTab fixes the clock, and this reset keeps that fixed time from reaching the next test.
    Clock::reset();
}

// The fixture is initialized before the tab is read, since currentTab is dereferenced at once. The
// view is kept alive through the tab's keepAlive.
TstOfflinePage::Shown TstOfflinePage::showInTab(const QUrl& url, bool show, const QDateTime& now) {
    Clock::setNow(now);
    Shown shown;
    shown.fixture = std::make_unique<BrowserFixture>();
    BrowserProvider& browser = shown.fixture->browser;
    run(browser.initialize());
    const TabModel tab = *browser.currentTab();
    shown.view = test::makeWebView(*factory_, url, *tab.keepAlive, show);
    // If the load never stops, the tab keeps no controller, and the caller's checks on the saved
    // copy then fail.
    if (!test::waitForLoadStop(shown.view.controller())) return shown;
    // The save reads url, title and controller from the current tab, so the tab has to be filled
    // in before any save.
    browser.updateCurrentTab({.url = url.toString(),
                              .title = shown.view.controller()->getTitle(),
                              .controller = shown.view.controller()});
    return shown;
}

// The save's script result reaches decodeSnapshotResult as a QVariant. A string is used as it is,
// or unquoted when it is wrapped in double quotes. Any other type, a null variant, or a lone or
// empty quoted string gives an empty result.
void TstOfflinePage::resultRule_data() {
    QTest::addColumn<QVariant>("result");
    QTest::addColumn<QString>("html");
    QTest::newRow("html as it is")
        << QVariant(u"<html><p>a</p></html>"_qs) << u"<html><p>a</p></html>"_qs;
    QTest::newRow("JSON-quoted html is unquoted")
        << QVariant(u"\"<html>\\n<p class=\\\"x\\\">a\\\\b \\u00fc</p></html>\""_qs)
        << u"<html>\n<p class=\"x\">a\\b \u00fc</p></html>"_qs;
    QTest::newRow("quoted but not JSON: the escapes in order")
        << QVariant(u"\"a\\\\n \"q\" \\\"b\\\"\""_qs) << u"a\\\n \"q\" \"b\""_qs;
    QTest::newRow("a lone quote is not quoted") << QVariant(u"\""_qs) << u"\""_qs;
    QTest::newRow("quoted empty text") << QVariant(u"\"\""_qs) << QString();
    QTest::newRow("empty text") << QVariant(QString()) << QString();
    QTest::newRow("no result") << QVariant() << QString();
    // A map or a number is not page text, even when it holds HTML.
    QTest::newRow("not a text") << QVariant(QVariantMap{{u"html"_qs, u"<p>"_qs}}) << QString();
    QTest::newRow("a number") << QVariant(42.0) << QString();
}

void TstOfflinePage::resultRule() {
    QFETCH(QVariant, result);
    QFETCH(QString, html);
    QCOMPARE(offline::decodeSnapshotResult(result), html);
}

// A full save of the article: the file, the screenshot, the row and the rewritten HTML.
void TstOfflinePage::savesACleanedCopy() {
    const QDateTime now(QDate(2025, 4, 1), QTime(9, 0));
    Shown shown = showInTab(QStringLiteral("/news/article"), true, now);
    BrowserProvider& browser = shown.fixture->browser;
    QVERIFY(browser.currentTab()->controller);
    const QString pageUrl = site_->origin() + QStringLiteral("/news/article");

    // Exactly one change notification is expected for the whole save.
    QSignalSpy changed(&browser, &ChangeNotifier::changed);
    // Kept unawaited until run below drives it, so the tab is renamed while the save is under way.
    QCoro::Task<bool> saving = browser.savePageOffline();
    // The row keeps the page as it was when the save was asked for.
    browser.updateCurrentTab({.title = u"Renamed meanwhile"_qs});
    QVERIFY(run(std::move(saving)));
    QCOMPARE(changed.count(), 1);

    const QDir folder(savedPagesFolder());
    // The milliseconds of now, the stamp the save takes from Clock because showInTab set it.
    const QString stamp = QString::number(now.toMSecsSinceEpoch());
    const QString htmlPath = folder.filePath(u"page_"_qs + stamp + u".html"_qs);
    const QString shotPath = folder.filePath(u"ss_"_qs + stamp + u".jpg"_qs);
    // The row is read from the fixture's database for the fixture's current user.
    const sql::Rows rows = run(shown.fixture->database.getSavedPages(browser._currentUserId()));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).value(u"html_path"_qs).toString(), htmlPath);
    QCOMPARE(rows.at(0).value(u"screenshot_path"_qs).toString(), shotPath);
    QCOMPARE(rows.at(0).value(u"title"_qs).toString(), u"Article"_qs);
    QCOMPARE(rows.at(0).value(u"url"_qs).toString(), pageUrl);
    QFile shot(shotPath);
    QVERIFY(shot.open(QIODevice::ReadOnly));
    // Checks that the screenshot file begins with the JPEG start-of-image marker.
    QVERIFY(shot.read(2) == QByteArray("\xFF\xD8"));

    const QString page = readText(htmlPath);
    QVERIFY(page.startsWith(u"<html"_qs));
    // Nothing that runs or loads by itself.
    for (const char* gone : {"<script", "<iframe", "<noscript", "rel=\"preload\"",
                             "rel=\"prefetch\"", "rel=\"stylesheet\""}) {
        QVERIFY2(!page.contains(QLatin1String(gone)), gone);
    }
    // The base element first in the head, the page's address in it.
    QVERIFY2(page.contains(u"<head><base href=\""_qs + pageUrl + u"\">"_qs),
             qPrintable(page.left(300)));
    QVERIFY(page.contains(
        u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"_qs));
    QVERIFY(page.contains(u"<body class=\"article dark\""_qs));
    // The banner and its gold background are additions of the snapshot. They are absent in the
    // copy made from the engine's HTML.
    QVERIFY(page.contains(u".fossil-banner"_qs));
    QVERIFY(page.contains(u"background: #FFD700"_qs));
    // The h1's inline color is carried over to all headings with !important.
    QVERIFY(page.contains(u"h1, h2, h3 { color: rgb(10, 20, 30) !important; }"_qs));
    // Content hidden by the page is forced visible in the copy.
    QVERIFY(page.contains(u"display: block !important; visibility: visible !important;"_qs));
    // Links made absolute, in-page ones left alone, data-src untouched.
    QVERIFY(page.contains(u"href=\""_qs + site_->origin() + u"/other?x=1\""_qs));
    QVERIFY(page.contains(u"href=\"#top\""_qs));
    QVERIFY(page.contains(u"data-src=\"lazy/keep.png\""_qs));

    // The other origin's rules, fetched, with their references made absolute against the
    // sheet's own folder; data, absolute and protocol-relative ones unchanged.
    const QString cdn = cdn_->origin();
    QVERIFY(page.contains(u"url('"_qs + cdn + u"/img/bg.png')"_qs));
    QVERIFY(page.contains(u"url('"_qs + cdn + u"/css/fonts/f.woff')"_qs));
    QVERIFY(page.contains(u"url('"_qs + cdn + u"/css/icons/i.svg')"_qs));
    QVERIFY(page.contains(u"url(data:image/gif;base64,R0lGODlhAQABAAAAACw=)"_qs));
    QVERIFY(page.contains(u"url(http://elsewhere.test/x.png)"_qs));
    QVERIFY(page.contains(u"url(//cdn.test/y.png)"_qs));
    // Each '<' in the sheet's text is written as the CSS escape \3C, so the text inside the copy's
    // style element cannot close that element.
    QVERIFY(page.contains(u"content: \"\\3C /style>\\3C script>window.bad = 1\\3C /script>\""_qs));
    // The page's own rules are in the rebuilt sheet too, those of its own sheets with their
    // references absolute against the sheet's folder (the copy's base is the page).
    QVERIFY(page.contains(u"p { line-height: 1.5; }\n"_qs));
    QVERIFY(page.contains(u".local { background: url('"_qs + site_->origin() +
                          u"/news/css/pics/l.png'); }"_qs));

    // The first 100 images inlined, the rest with absolute addresses.
    const QStringList sources = imageSources(page);
    // The copy keeps all 150 img tags, in their order.
    QCOMPARE(sources.size(), kImages);
    // The red PNG as a data URL. This is the form of every inlined image.
    const QString imageData =
        u"data:image/png;base64,"_qs + QString::fromLatin1(pngBytes(Qt::red).toBase64());
    // Images 0 to 99 are inlined, whether lazy or not.
    for (int i = 0; i < 100; ++i)
        QVERIFY2(sources.at(i) == imageData, qPrintable(QString::number(i)));
    for (int i = 100; i < kImages; ++i)
        QCOMPARE(sources.at(i), site_->origin() + QStringLiteral("/news/img/%1.png").arg(i));
    // The same tag pattern as imageSources, used here to inspect attributes instead of sources.
    static const QRegularExpression img(QStringLiteral("<img\\b[^>]*>"));
    QStringList tags;
    for (const QRegularExpressionMatch& m : img.globalMatch(page)) tags << m.captured(0);
    // An inlined image loses srcset and loading, or the browser would still load the listed files
    // or defer the image, and it is styled visible.
    QVERIFY(!tags.at(3).contains(u"srcset"_qs));
    QVERIFY(!tags.at(3).contains(u"loading"_qs));
    QVERIFY(tags.at(3).contains(u"visibility: visible"_qs));
    const QString base = site_->origin() + u"/news/img/"_qs;
    // Image 120 is past the inlining limit. Its srcset candidates become absolute and are joined
    // with ", " whatever the spacing on the live page.
    QVERIFY2(tags.at(120).contains(u"srcset=\""_qs + base + u"120.png 1x, "_qs + base +
                                   u"120@2x.png 2x\""_qs),
             qPrintable(tags.at(120)));
    // An image that is not inlined keeps its lazy loading.
    QVERIFY(tags.at(130).contains(u"loading=\"lazy\""_qs));
}

// Same save, but with a view that is never shown.
void TstOfflinePage::savesWithoutAScreenshot() {
    // A view never shown gives no screenshot.
    const QDateTime now(QDate(2025, 4, 2), QTime(9, 0));
    // show is false, so the view is never put on screen.
    Shown shown = showInTab(QStringLiteral("/plain"), false, now);
    BrowserProvider& browser = shown.fixture->browser;
    QVERIFY(run(browser.savePageOffline()));
    const QDir folder(savedPagesFolder());
    const QString stamp = QString::number(now.toMSecsSinceEpoch());
    QVERIFY(!QFile::exists(folder.filePath(u"ss_"_qs + stamp + u".jpg"_qs)));
    const QString htmlPath = folder.filePath(u"page_"_qs + stamp + u".html"_qs);
    QVERIFY(readText(htmlPath).contains(u"plain text"_qs));
    const sql::Rows rows = run(shown.fixture->database.getSavedPages(browser._currentUserId()));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).value(u"html_path"_qs).toString(), htmlPath);
    // Without a screenshot, the row stores a null path, not an empty one.
    QVERIFY(rows.at(0).value(u"screenshot_path"_qs).isNull());
    QCOMPARE(rows.at(0).value(u"title"_qs).toString(), u"Plain"_qs);
}

// When the snapshot script throws, the save still succeeds by falling back to the engine's own
// HTML, cleaned.
void TstOfflinePage::aScriptFailureSavesTheEnginesHtml() {
    const QDateTime now(QDate(2025, 4, 3), QTime(9, 0));
    Shown shown = showInTab(QStringLiteral("/hostile"), true, now);
    BrowserProvider& browser = shown.fixture->browser;
    // The page's own override does not reach the snapshot's world; one made there stands for
    // any failure of the snapshot.
    run(shown.view.controller()->evaluateJavascriptInWorld(
        u"Document.prototype.cloneNode = function () { throw new Error('no copies here'); }"_qs,
        offline::kSnapshotWorld));
    // Captures stderr during the save. It is restored before the checks, so failure messages still
    // print.
    test::StderrCapture log;
    QVERIFY(run(browser.savePageOffline()));
    log.restore();
    // The crash line with the thrown message is the only sign that the fallback was taken.
    QVERIFY2(log.contains(u"[Fossil] Deep Snapshot Crash: "_qs), qPrintable(log.text()));
    QVERIFY(log.contains(u"no copies here"_qs));
    const QString page = savedCopy(now);
    // The engine's HTML without the snapshot's additions, cleaned as the snapshot cleans.
    QVERIFY2(page.startsWith(u"<html"_qs), qPrintable(page.left(200)));
    QVERIFY(page.contains(u"keep me"_qs));
    QVERIFY(page.contains(u"<title>Hostile</title>"_qs));
    QVERIFY(!page.contains(u"<script"_qs, Qt::CaseInsensitive));
    QVERIFY(!page.contains(u"Document.prototype.cloneNode"_qs));
    // Handler attributes are stripped, yet the element and its text stay, as the exact match on
    // the next line shows.
    QVERIFY(!page.contains(u"onclick"_qs));
    QVERIFY(page.contains(u"<p id=\"keep\">keep me</p>"_qs));
    // Absent because the banner is added only by the snapshot, which failed.
    QVERIFY(!page.contains(u"fossil-banner"_qs));
    // The fallback still records exactly one row.
    QCOMPARE(run(shown.fixture->database.getSavedPages(browser._currentUserId())).size(), 1);
}

// Pages that try to keep a running script in their saved copy: by overriding what a snapshot
// in the page's own world would call, by script-made text that the HTML writer puts out as it
// is, by handlers and javascript: addresses. Each copy, through the snapshot and through the
// engine's HTML when the snapshot fails, is opened from disk with its site gone: nothing runs
// (a script would rename the page and call the watching server).
void TstOfflinePage::aHostilePageSavesACopyWhereNothingRuns_data() {
    // Each row is a body fragment and whether the snapshot is made to fail, so the engine's HTML
    // path is taken.
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("snapshotFails");
    // Runs only from a file: on its site it does nothing, so the copy keeps the page's title.
    const QString payload =
        u"if (!location.host) { document.title = 'ran'; "_qs
        u"new Image().src = '"_qs +
        watch_->origin() + u"/ran'; }"_qs;
    // The script-made rows rely on nodes whose text the HTML writer outputs as it is. Each row's
    // text would close its own container and start a script.
    const QList<QPair<const char*, QString>> pages = {
        {"remove overridden",
         u"<script>Element.prototype.remove = function () {}; "_qs + payload + u"</script>"_qs},
        {"replace overridden",
         u"<script>String.prototype.replace = function () { return String(this); };</script>"
         "<link rel=\"stylesheet\" href=\""_qs +
             cdn_->origin() + u"/css/hostile.css\">"_qs},
        {"cloneNode overridden",
         u"<script>Document.prototype.cloneNode = function () {"
         " var d = document.implementation.createHTMLDocument('');"
         " d.documentElement.innerHTML = document.documentElement.innerHTML;"
         " d.querySelectorAll = function () { return []; }; return d; };</script>"
         "<script>"_qs +
             payload + u"</script>"_qs},
        {"script-made style",
         u"<script>var s = document.createElement('style');"
         " s.textContent = \"</style><script>"_qs +
             payload + u"<\\/script>\"; document.head.appendChild(s);</script>"_qs},
        {"script-made xmp",
         u"<script>var x = document.createElement('xmp');"
         " x.textContent = \"</xmp><script>"_qs +
             payload + u"<\\/script>\"; document.body.appendChild(x);</script>"_qs},
        {"script-made comment",
         u"<script>document.body.appendChild(document.createComment(\"--><script>"_qs + payload +
             u"<\\/script><!\" + \"--\"));</script>"_qs},
        {"script in capitals of another namespace",
         u"<script>var e = document.createElementNS('http://www.w3.org/2000/svg', 'SCRIPT');"
         " e.textContent = \""_qs +
             payload + u"\"; document.body.appendChild(e);</script>"_qs},
        {"event handlers",
         u"<img src=\"data:,\" onerror=\""_qs + payload + u"\"><svg onload=\""_qs + payload +
             u"\"></svg><details open ontoggle=\""_qs + payload + u"\"><p>more</p></details>"_qs},
        {"javascript: addresses",
         u"<a href=\"javascript:"_qs + payload + u"\">go</a><a href=\"  JaVa&#x09;Script:"_qs +
             payload +
             u"\">go too</a><svg><a><animate attributeName=\"href\" values=\"javascript:"_qs +
             payload + u"\"/><text>animated</text></a></svg>"_qs},
    };
    // Another origin's sheet: the snapshot fetches its text and puts it in a style element.
    test::HttpResponse sheet = test::HttpResponse::text(
        (u".x::after { content: \"</style><script>"_qs + payload + u"</script>\"; }"_qs).toUtf8(),
        "text/css");
    // Without the CORS header, the sheet's text could not be fetched and inlined, and the row
    // would not test that path.
    sheet.headers << qMakePair(QByteArray("Access-Control-Allow-Origin"), QByteArray("*"));
    cdn_->route("/css/hostile.css", sheet);
    // Each page gives two rows, one through the snapshot and one through the engine's HTML.
    for (const auto& [name, body] : pages) {
        QTest::addRow("%s, snapshot", name) << body << false;
        QTest::addRow("%s, engine's HTML", name) << body << true;
    }
}

void TstOfflinePage::aHostilePageSavesACopyWhereNothingRuns() {
    QFETCH(QString, body);
    QFETCH(bool, snapshotFails);
    // The base time plus one more second per row, so no two rows save under the same milliseconds.
    const QDateTime now = QDateTime(QDate(2025, 5, 1), QTime(9, 0)).addSecs(++saves_);
    QString page;
    {
        test::LocalHttpServer hostile;
        QVERIFY(hostile.listen());
        hostile.route("/page", test::HttpResponse::text(
                                   html(u"<!doctype html><html><head><title>Hostile</title>"
                                        "</head><body><p>content</p>"_qs +
                                        body + u"</body></html>"_qs),
                                   "text/html; charset=utf-8"));
        Shown shown = showInTab(hostile.url(u"/page"_qs), true, now);
        // Confirms the payload stayed idle on the live site and the page loaded before the save.
        QCOMPARE(shown.view.controller()->getTitle(), u"Hostile"_qs);
        // The override is made in the snapshot's own world, where the page's scripts cannot reach,
        // to force the fallback.
        if (snapshotFails) {
            run(shown.view.controller()->evaluateJavascriptInWorld(
                u"Document.prototype.cloneNode = function () { throw new Error('broken'); }"_qs,
                offline::kSnapshotWorld));
        }
        test::StderrCapture log;
        QVERIFY(run(shown.fixture->browser.savePageOffline()));
        log.restore();
        // The crash line must appear exactly when the snapshot was made to fail, so each row tests
        // the path it names.
        QCOMPARE(log.contains(u"[Fossil] Deep Snapshot Crash: "_qs), snapshotFails);
        page = savedCopy(now);
    }
    QVERIFY(page.contains(u"<p>content</p>"_qs));
    QVERIFY2(!page.contains(u"<script"_qs, Qt::CaseInsensitive), qPrintable(page));
    QVERIFY2(!page.contains(u"javascript:"_qs, Qt::CaseInsensitive), qPrintable(page));
    // Matches any on... attribute inside a tag, in any letter case and with spaces before the
    // equals sign.
    static const QRegularExpression handler(QStringLiteral("<[^>]*\\son[a-z]+\\s*="),
                                            QRegularExpression::CaseInsensitiveOption);
    QVERIFY2(!handler.match(page).hasMatch(), qPrintable(page));

    // The copy from disk, its site stopped: a user clicks its links.
    QTemporaryDir folder;
    const QString path = writeCopy(folder, page);
    QVERIFY(!path.isEmpty());
    // The copy is opened as a local file, so location.host is empty and any payload left in it
    // would act.
    test::ShownWebView view = test::makeWebView(*factory_, QUrl::fromLocalFile(path));
    QVERIFY(test::waitForLoadStop(view.controller()));
    // Clicks every link, then appends " checked" to the title from a zero timeout, after the click
    // handling.
    run(view.controller()->evaluateJavascript(
        u"document.querySelectorAll('a').forEach(function (a) {"
        " a.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true})); });"
        " setTimeout(function () { document.title = document.title + ' checked'; }, 0);"_qs));
    QVERIFY(test::waitUntil([&] { return view.controller()->getTitle().endsWith(u" checked"); }));
    // Had a payload run, the title would start with "ran" and not "Hostile".
    QCOMPARE(view.controller()->getTitle(), u"Hostile checked"_qs);
    // The watcher's count catches a payload even if it did not change the title.
    QCOMPARE(watch_->requestCount("/ran"), 0);
}

// A saved copy cannot fetch what its sheets import: every imported sheet is inlined where it
// was imported, under its media condition, with its references made absolute against its own
// folder; a cycle of imports ends, and the copy keeps its layout without the network.
void TstOfflinePage::importedSheetsAreInlined() {
    // Saves a page whose sheets import other sheets at both origins.
    const QDateTime now(QDate(2025, 4, 4), QTime(9, 0));
    Shown shown = showInTab(QStringLiteral("/imports/page"), true, now);
    QVERIFY(run(shown.fixture->browser.savePageOffline()));
    const QString page = savedCopy(now);
    // No @import may survive, since a copy from disk cannot fetch it. An inlined @charset is also
    // dropped.
    QVERIFY2(!page.contains(u"@import"_qs), qPrintable(page));
    QVERIFY2(!page.contains(u"@charset"_qs), qPrintable(page));
    const QString site = site_->origin() + u"/imports/css/"_qs;
    const QString cdn = cdn_->origin() + u"/css/"_qs;
    // Each rule appears once inlined, references made absolute against the folder of the sheet
    // that held them.
    for (const QString& rule :
         {u".grid { padding-top: 9px; }"_qs, u".main { color: rgb(0, 0, 200); }"_qs,
          u".cycle-a { right: 1px; }"_qs, u".cycle-b { right: 2px; }"_qs,
          u".from-style { padding-bottom: 5px; }"_qs, u".own { top: 3px; }"_qs,
          u".remote { color: rgb(0, 120, 0); }"_qs, u".loop-a { right: 4px; }"_qs,
          u".loop-b { right: 5px; }"_qs,
          u".layout { margin-left: 17px; background: url('"_qs + site + u"parts/img/bg.png'); }"_qs,
          u".remote-part { font-size: 31px; background: url('"_qs + cdn + u"p.png'); }"_qs}) {
        QVERIFY2(page.contains(rule), qPrintable(rule + u"\n"_qs + page));
    }
    // In the order they apply, each where it was imported.
    QVERIFY(page.indexOf(u".grid"_qs) < page.indexOf(u".layout"_qs));
    QVERIFY(page.indexOf(u".layout"_qs) < page.indexOf(u".main"_qs));
    // from-style's rules are placed where the style element's @import stood, ahead of .own.
    QVERIFY(page.indexOf(u".from-style"_qs) < page.lastIndexOf(u".own"_qs));
    QVERIFY(page.indexOf(u".remote-part"_qs) < page.indexOf(u".remote {"_qs));
    // The screen and print conditions of the imports become @media blocks around the inlined
    // rules.
    QVERIFY(page.contains(u"@media screen {"_qs));
    QVERIFY(page.contains(u"@media print {"_qs));

    // The copy from disk in a view that fetches nothing: the imported rules apply.
    QTemporaryDir folder;
    const QString path = writeCopy(folder, page);
    QVERIFY(!path.isEmpty());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The copy is opened in a view with network access off, so only inlined rules can apply.
    plugins::WebViewSettings offline;
    offline.networkAccess = false;
    plugins::CreatedWebView created = factory_->createView(
        &window, {}, plugins::WebViewRequest{QUrl::fromLocalFile(path), {}}, offline);
    layout->addWidget(created.widget);
    // Shown and sized, so computed styles reflect a real layout.
    window.resize(400, 300);
    window.show();
    QVERIFY(test::waitForLoadStop(created.controller));
    // The last entry reads remote-part's font size. Its rule sits under print, so on screen the
    // size must differ from 31px and the entry reads 'screen'.
    const QVariant styles = run(created.controller->evaluateJavascript(
        u"(function () { var s = function (c, p) {"
        " return getComputedStyle(document.querySelector('.' + c))[p]; };"
        " return [s('grid', 'paddingTop'), s('layout', 'marginLeft'), s('main', 'color'),"
        " s('remote', 'color'), s('from-style', 'paddingBottom'),"
        " s('remote-part', 'fontSize') === '31px' ? 'print rule applied' : 'screen']; })()"_qs));
    QCOMPARE(styles.toStringList(), (QStringList{u"9px"_qs, u"17px"_qs, u"rgb(0, 0, 200)"_qs,
                                                 u"rgb(0, 120, 0)"_qs, u"5px"_qs, u"screen"_qs}));
}

// A fixture that was never initialized, and a tab with a URL but no view controller, both return
// false from the save. The second writes no file and adds no row.
void TstOfflinePage::nothingToSaveWithoutAView() {
    BrowserFixture empty;
    QVERIFY(!run(empty.browser.savePageOffline()));
    BrowserFixture f;
    run(f.browser.initialize());
    f.browser.updateCurrentTab({.url = site_->origin() + u"/plain"_qs});
    // The folder is listed first, so files saved by earlier tests do not count against this one.
    const QStringList before = QDir(savedPagesFolder()).entryList(QDir::Files);
    QVERIFY(!run(f.browser.savePageOffline()));
    QCOMPARE(QDir(savedPagesFolder()).entryList(QDir::Files), before);
    QVERIFY(run(f.database.getSavedPages(f.browser._currentUserId())).isEmpty());
}

ZODA_TEST_MAIN(TstOfflinePage)
#include "tst_offline_page.moc"
