#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>
#include <memory>

#include "app/platform/app_scope.h"
#include "app/platform/overlay_host.h"
#include "app/services/download_manager.h"
#include "app/widgets/web_view_stack.h"
#include "engine/channel_registry.h"
#include "plugins/permissions/permissions_plugin.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/await.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/streaming_http_server.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using test::HttpResponse;
using test::StreamedBody;
using test::StreamingHttpServer;
using test::waitUntil;

namespace {

constexpr int kBurst = 30;

HttpResponse page(const QByteArray& title, const QByteArray& body) {
    return HttpResponse::text("<!doctype html><html><head><meta charset=utf-8><title>" + title +
                                  "</title></head><body style='margin:0'>" + body +
                                  "</body></html>",
                              "text/html; charset=utf-8");
}

HttpResponse attachment(const QByteArray& body, const QByteArray& disposition = "attachment") {
    HttpResponse file = HttpResponse::text(body, "application/octet-stream");
    file.headers << qMakePair(QByteArray("Content-Disposition"), disposition);
    return file;
}

// A page that clicks a link by script as soon as it is parsed: no user gesture.
HttpResponse clickingPage(const QByteArray& href, const QByteArray& downloadName = {}) {
    const QByteArray download =
        downloadName.isNull() ? QByteArray() : " download=\"" + downloadName + "\"";
    return page("clicks", "<a id=l href=\"" + href + "\"" + download +
                              ">file</a><script>document.getElementById('l').click()</script>");
}

struct ShownStack {
    std::unique_ptr<QWidget> window;
    QPointer<WebViewStack> stack;
    plugins::WebViewController* controller() const { return stack->controller(); }
    OverlayHost* overlays() const { return OverlayHost::of(window.get()); }
};

std::unique_ptr<ShownStack> showTab(BrowserProvider* browser, const QString& url) {
    const TabModel tab = *browser->createNewTab(url, true);
    auto shown = std::make_unique<ShownStack>();
    shown->window = std::make_unique<QWidget>();
    OverlayHost::markAsOverlayHost(shown->window.get());
    auto* layout = new QVBoxLayout(shown->window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    WebViewStack::Options options;
    options.url = tab.url;
    options.tabId = tab.id;
    options.keepAlive = tab.keepAlive;
    shown->stack = new WebViewStack(std::move(options), shown->window.get());
    layout->addWidget(shown->stack);
    shown->window->resize(400, 300);
    shown->window->show();
    return shown;
}

// The user's click in the middle of the page.
void clickPage(ShownStack& shown) {
    test::await(shown.controller()->takeScreenshot(10));  // a frame is up: the page takes input
    auto* view = shown.stack->findChild<QWebEngineView*>();
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
}

// A small file system of its own on a folder while it lives (the tests run as root).
class MountedFolder {
public:
    MountedFolder(const QString& folder, const QByteArray& options, unsigned long flags)
        : folder_(QFile::encodeName(folder)) {
        mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", flags, options.constData()) == 0;
    }
    ~MountedFolder() {
        // Lazily: the engine may still hold its working file open.
        if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
    }
    bool isMounted() const { return mounted_; }

private:
    QByteArray folder_;
    bool mounted_ = false;
};

// How a download breaks in the table of broken downloads.
enum class Breakage { cut, serverGone, readOnlyFolder, fullDisk, longName };

}  // namespace

Q_DECLARE_METATYPE(Breakage)

class TstPageDownloads : public QObject {
    Q_OBJECT

private:
    test::LocalHttpServer siteA_;
    test::LocalHttpServer siteB_;
    plugins::QtWebViewFactory* factory_ = nullptr;
    std::unique_ptr<test::ScopedBrowser> scope_;
    std::unique_ptr<QTemporaryDir> downloads_;
    int asked_ = 0;  // downloads the engine reported
    QSet<QString> earlier_;

    // Two sites on this machine (the engine maps their names to 127.0.0.1).
    static QString on(const test::LocalHttpServer& server, const char* host, const QString& path) {
        return QStringLiteral("http://%1:%2%3")
            .arg(QLatin1String(host))
            .arg(server.port())
            .arg(path);
    }
    QString a(const QString& path) const { return on(siteA_, "site-a.test", path); }
    QString b(const QString& path) const { return on(siteB_, "site-b.test", path); }

    QStringList savedFiles() const {
        return QDir(downloads_->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // This test's download of url once it has completed (the store keeps earlier tests' ones).
    std::optional<DownloadItem> completed(const QString& url) const {
        for (const DownloadItem& each : AppScope::read<DownloadManager>()->downloads())
            if (each.url == url && !earlier_.contains(each.id) &&
                each.status == DownloadStatus::completed)
                return each;
        return std::nullopt;
    }
    int downloadsOfThisTest() const {
        int n = 0;
        for (const DownloadItem& each : AppScope::read<DownloadManager>()->downloads())
            n += earlier_.contains(each.id) ? 0 : 1;
        return n;
    }
    static QString snackText(const ShownStack& shown) {
        SnackBarController* bar = shown.overlays()->currentSnackBar();
        return bar ? bar->snackBar().text : QString();
    }

private slots:
    void initTestCase() {
        QVERIFY(siteA_.listen());
        QVERIFY(siteB_.listen());
        factory_ = new plugins::QtWebViewFactory(this);
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, factory_);
        auto* permissions = new plugins::PermissionsPlugin(this);
        engine::ChannelRegistry::instance().publish(plugins::kPermissionsChannel, permissions);
    }
    void init() {
        downloads_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DOWNLOAD_DIR", downloads_->path().toUtf8());
        scope_ = std::make_unique<test::ScopedBrowser>();
        asked_ = 0;
        auto* downloads = AppScope::read<DownloadManager>();
        QCoro::waitFor(downloads->whenReady());
        earlier_.clear();
        for (const DownloadItem& each : downloads->downloads()) earlier_.insert(each.id);
    }
    void cleanup() { scope_.reset(); }

    // A page that clicks thirty download links by script saves one file, says once that it
    // was stopped, and gets one more only when the user clicks in it.
    void aScriptedBurstSavesOneFile() {
        for (int i = 0; i < kBurst; ++i) {
            const QByteArray n = QByteArray::number(i);
            siteA_.route("/burst/" + n, attachment("file " + n));
        }
        siteA_.route("/more", attachment("more", "attachment; filename=more.txt"));
        // One link a little after the other, so that each reaches the engine on its own.
        siteA_.route("/burst",
                     page("burst",
                          "<a id=more href='/more' style='display:block;width:100vw;"
                          "height:100vh'>more</a><script>let i = 0; (function next() {"
                          " if (i == " +
                              QByteArray::number(kBurst) +
                              ") { document.title = 'done';"
                              " return; }"
                              " const a = document.createElement('a'); a.href = '/burst/' + i;"
                              " a.download = 'f' + i + '.txt'; document.body.appendChild(a);"
                              " a.click(); ++i; setTimeout(next, 20); })();</script>"));
        BrowserProvider* browser = scope_->initialized();
        auto shown = showTab(browser, a("/burst"));
        QVERIFY(shown->controller());
        // Before the page's script runs: that needs the page, which needs a round trip.
        QWebEngineProfile* profile = shown->stack->findChild<QWebEngineView*>()->page()->profile();
        connect(profile, &QWebEngineProfile::downloadRequested, shown->window.get(),
                [this] { ++asked_; });
        QSignalSpy refused(shown->controller(), &plugins::WebViewController::downloadRefused);
        QVERIFY(waitUntil([&] { return shown->controller()->getTitle() == u"done"; }, 30000));
        QVERIFY(waitUntil(
            [&] { return completed(a("/burst/0")).has_value() && refused.size() > 0; }, 30000));
        QCOMPARE(savedFiles(), QStringList{"f0.txt"});
        QCOMPARE(downloadsOfThisTest(), 1);
        // The file the page got was fetched once, by the engine.
        QCOMPARE(siteA_.requestCount("/burst/0"), 1);
        // Its message, then the one that says the rest was stopped, once.
        QCOMPARE(snackText(*shown), QStringLiteral("Downloading: f0.txt"));
        QCOMPARE(shown->overlays()->queuedSnackBarCount(), 1);
        shown->overlays()->hideCurrentSnackBar();
        QVERIFY(waitUntil([&] { return snackText(*shown).startsWith(u"Download blocked"); }));

        clickPage(*shown);
        QVERIFY(waitUntil([&] { return completed(a("/more")).has_value(); }, 30000));
        // By now the engine has asked for every file of the burst that it started.
        int fetched = 0;
        for (int i = 0; i < kBurst; ++i)
            fetched += siteA_.requestCount("/burst/" + QByteArray::number(i));
        qInfo() << "the engine fetched" << fetched << "files of the burst and asked for"
                << asked_ - 1;
        QVERIFY(asked_ > 2);
        QCOMPARE(savedFiles(), (QStringList{"f0.txt", "more.txt"}));
        QCOMPARE(downloadsOfThisTest(), 2);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(siteA_.requestCount("/more"), 1);
        QFile more(downloads_->path() + QStringLiteral("/more.txt"));
        QVERIFY(more.open(QIODevice::ReadOnly));
        QCOMPARE(more.readAll(), QByteArray("more"));

        // A file address the user types into the tab is the user's download too.
        siteA_.route("/typed", attachment("typed", "attachment; filename=typed.txt"));
        shown->controller()->loadUrl(QUrl(a("/typed")));
        QVERIFY(waitUntil([&] { return completed(a("/typed")).has_value(); }, 30000));
        QCOMPARE(savedFiles(), (QStringList{"f0.txt", "more.txt", "typed.txt"}));
        QCOMPARE(refused.size(), 1);
    }

    // The engine fetches the file once, with the cookies the page's own request may carry: a
    // page of another site does not get the file site's SameSite=Strict cookie sent.
    void theFileIsFetchedOnceWithThePagesCookies_data() {
        QTest::addColumn<bool>("fromTheFilesSite");
        QTest::newRow("a page of the file's site") << true;
        QTest::newRow("a page of another site") << false;
    }
    void theFileIsFetchedOnceWithThePagesCookies() {
        QFETCH(bool, fromTheFilesSite);
        HttpResponse login = page("signed in", "<p>in</p>");
        login.headers << qMakePair(QByteArray("Set-Cookie"),
                                   QByteArray("strict=1; Path=/; SameSite=Strict"))
                      << qMakePair(QByteArray("Set-Cookie"),
                                   QByteArray("lax=1; Path=/; SameSite=Lax"));
        siteB_.route("/login", login);
        siteB_.route("/report", attachment("the report", "attachment; filename=report.txt"));
        const QByteArray report = b("/report").toUtf8();
        siteA_.route("/linker", clickingPage(report));
        siteB_.route("/linker", clickingPage(report));

        BrowserProvider* browser = scope_->initialized();
        auto signIn = showTab(browser, b("/login"));
        QVERIFY(waitUntil([&] { return signIn->controller()->getTitle() == u"signed in"; }, 30000));
        const int before = siteB_.requestCount("/report");
        auto shown = showTab(browser, fromTheFilesSite ? b("/linker") : a("/linker"));
        QVERIFY(waitUntil([&] { return completed(b("/report")).has_value(); }, 30000));
        QCOMPARE(siteB_.requestCount("/report"), before + 1);
        QFile file(completed(b("/report"))->savePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the report"));
        test::HttpRequest fetched;
        for (const test::HttpRequest& request : siteB_.requests())
            if (request.path == "/report") fetched = request;
        const QByteArray cookies = fetched.header("Cookie");
        QVERIFY2(cookies.contains("lax=1"), cookies.constData());
        QCOMPARE(cookies.contains("strict=1"), fromTheFilesSite);
    }

    // A download that breaks ends failed and leaves nothing under its final name, whether it
    // starts in a new tab, whose view goes once the file is handed over (the engine's retry of
    // a cut transfer then has no page), or in a tab that shows a page. A name longer than the
    // file system takes is cut to fit instead, and the file arrives.
    void brokenDownloadsEndFailed_data() {
        QTest::addColumn<Breakage>("breakage");
        QTest::addColumn<bool>("fromAPage");
        const QList<std::pair<const char*, Breakage>> breakages{
            {"cut part-way", Breakage::cut},
            {"server gone", Breakage::serverGone},
            {"folder that cannot be written", Breakage::readOnlyFolder},
            {"full file system", Breakage::fullDisk},
            {"name of 300 bytes", Breakage::longName},
        };
        for (const auto& [name, breakage] : breakages) {
            QTest::addRow("%s, new tab", name) << breakage << false;
            QTest::addRow("%s, tab with a page", name) << breakage << true;
        }
    }
    void brokenDownloadsEndFailed() {
        QFETCH(Breakage, breakage);
        QFETCH(bool, fromAPage);
        const bool root = ::geteuid() == 0;
        if (breakage == Breakage::fullDisk && !root)
            QSKIP("A small file system of its own needs root.");
        // Three bytes a character, so that a cut inside one would show.
        const QString longStem = QString(100, QChar(0x65E5));
        const QString suggested =
            breakage == Breakage::longName ? longStem + u".bin"_qs : u"broken.bin"_qs;
        StreamedBody body{.size = 8 * 1024 * 1024};
        body.headers << qMakePair(
            QByteArray("Content-Disposition"),
            "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(suggested));
        if (breakage == Breakage::cut) body.cutAt = 512 * 1024;
        if (breakage == Breakage::serverGone) body.pauseAt = 512 * 1024;
        if (breakage == Breakage::longName) body.size = 64 * 1024;
        StreamingHttpServer server;
        QVERIFY(server.listen());
        server.route("/file", body);
        std::unique_ptr<MountedFolder> mounted;
        if (breakage == Breakage::fullDisk) {
            mounted = std::make_unique<MountedFolder>(downloads_->path(), "size=3m", 0);
            QVERIFY(mounted->isMounted());
        } else if (breakage == Breakage::readOnlyFolder && root) {
            // Root writes past a folder's permissions, not past a read-only file system.
            mounted = std::make_unique<MountedFolder>(downloads_->path(), "size=1m", MS_RDONLY);
            QVERIFY(mounted->isMounted());
        } else if (breakage == Breakage::readOnlyFolder) {
            QVERIFY(QFile::setPermissions(downloads_->path(),
                                          QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        const QString file = server.url(QStringLiteral("/file")).toString();

        test::StderrCapture log;
        BrowserProvider* browser = scope_->initialized();
        // A tab with a page; the other case opens a new tab beside it.
        siteA_.route("/page", page("a page", "<p>page</p>"));
        std::unique_ptr<ShownStack> withPage = showTab(browser, a("/page"));
        QVERIFY(waitUntil([&] { return withPage->controller()->getTitle() == u"a page"; }, 30000));
        std::unique_ptr<ShownStack> shown;
        if (fromAPage) {
            withPage->controller()->loadUrl(QUrl(file));
        } else {
            shown = showTab(browser, file);
            // Handed over, the tab goes back home; as the browser screen does then, its view
            // goes, and the engine's page with it.
            QVERIFY(waitUntil(
                [&] {
                    bool listed = false;
                    for (const DownloadItem& each : AppScope::read<DownloadManager>()->downloads())
                        listed = listed || (each.url == file && !earlier_.contains(each.id));
                    return listed && browser->currentTab()->isBlank();
                },
                30000));
            shown.reset();
        }
        if (breakage == Breakage::serverGone) {
            QVERIFY(waitUntil([&] { return server.pausedCount() == 1; }, 30000));
            server.close();
        }
        std::optional<DownloadItem> ended;
        QVERIFY(waitUntil(
            [&] {
                for (const DownloadItem& each : AppScope::read<DownloadManager>()->downloads())
                    if (each.url == file && !earlier_.contains(each.id) && !each.isActive())
                        ended = each;
                return ended.has_value();
            },
            60000));
        if (breakage == Breakage::readOnlyFolder && !root)
            QFile::setPermissions(downloads_->path(), QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner);

        if (breakage == Breakage::longName) {
            QCOMPARE(ended->status, DownloadStatus::completed);
            const QString stem = ended->filename.chopped(4);
            QVERIFY2(ended->filename.endsWith(u".bin") && !stem.isEmpty() &&
                         longStem.startsWith(stem) && ended->filename.toUtf8().size() <= 255,
                     qPrintable(ended->filename));
            QCOMPARE(QFileInfo(ended->savePath).size(), body.size);
            return;
        }
        QCOMPARE(ended->status, DownloadStatus::failed);
        QVERIFY2(!QFileInfo::exists(ended->savePath), qPrintable(ended->savePath));
        const QString logged = log.text();
        const qsizetype at = logged.indexOf(u"[DownloadManager] Download error: ");
        QVERIFY2(at >= 0, qPrintable(logged.right(2000)));
        const QString reason = logged.mid(at + 34).section(u'\n', 0, 0).trimmed();
        QVERIFY2(!reason.isEmpty(), qPrintable(logged.mid(at, 200)));
        qInfo() << "failed:" << reason;
    }

    // Names a page chooses reach the disk in a form that reads as what it is.
    void hostileNamesAreMadeSafe_data() {
        QTest::addColumn<QByteArray>("attribute");    // the link's download name
        QTest::addColumn<QByteArray>("disposition");  // the server's Content-Disposition
        QTest::addColumn<QString>("saved");
        QTest::newRow("right-to-left override in the link")
            << QByteArray("invoice&#x202E;fdp.sh") << QByteArray("attachment") << "invoicefdp.sh";
        QTest::newRow("right-to-left override from the server")
            << QByteArray() << QByteArray("attachment; filename*=UTF-8''invoice%E2%80%AEfdp.sh")
            << "invoicefdp.sh";
        QTest::newRow("blanks before the real extension")
            << "photo.jpg" + QByteArray(50, ' ') + ".desktop" << QByteArray("attachment")
            << "photo.jpg .desktop";
        QTest::newRow("a shell's start-up file")
            << QByteArray(".bashrc") << QByteArray("attachment") << "bashrc";
        QTest::newRow("trailing dots from the server")
            << QByteArray() << QByteArray("attachment; filename=\"notes.txt...\"") << "notes.txt";
    }
    void hostileNamesAreMadeSafe() {
        QFETCH(QByteArray, attribute);
        QFETCH(QByteArray, disposition);
        QFETCH(QString, saved);
        siteA_.route("/named", attachment("named", disposition));
        siteA_.route("/namer", clickingPage("/named", attribute));
        BrowserProvider* browser = scope_->initialized();
        auto shown = showTab(browser, a("/namer"));
        QVERIFY(waitUntil([&] { return completed(a("/named")).has_value(); }, 30000));
        QCOMPARE(completed(a("/named"))->filename, saved);
        QCOMPARE(savedFiles(), QStringList{saved});
    }
};

int main(int argc, char** argv) {
    zoda::test::isolateEnvironment();
    // Two sites, both served on this machine.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") +
                                              " --host-resolver-rules=\"MAP *.test 127.0.0.1\"");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstPageDownloads tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_page_downloads.moc"
