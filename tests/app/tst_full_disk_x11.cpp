#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "app/platform/clock.h"
#include "app/platform/shared_preferences.h"
#include "app/platform/storage_notice.h"
#include "app/screens/browser_screen.h"
#include "engine/channel_registry.h"
#include "plugins/permissions/permissions_plugin.h"
#include "plugins/webview/qt_webview_factory.h"
#include "tests/support/await.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_browser.h"
#include "tests/support/shown_browser_screen.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/typed_address.h"
#include "tests/support/wait.h"
#include "tests/support/x11_test_main.h"

using namespace zoda;
using test::waitUntil;

// The browser in a real window over a small file system of its own (a tmpfs; the tests run
// as root) that holds the documents and data folders, filled up while the user browses.
class TstFullDiskX11 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(mountDir_.isValid() && profileDir_.isValid());
        const QByteArray where = QFile::encodeName(mountDir_.path());
        QVERIFY2(::mount("tmpfs", where.constData(), "tmpfs", 0, "size=24m,mode=0700") == 0,
                 "cannot mount a tmpfs (the tests run as root)");
        mounted_ = true;
        // Every store of the browser, the main database's temporary folder included.
        const QByteArray root = where;
        outsideTmp_ = QFile::encodeName(QDir::tempPath());
        qputenv("TMPDIR", root + "/tmp");
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_DOCUMENTS_DIR", root + "/Documents");
        for (const char* folder : {"/tmp", "/data", "/Documents"}) QDir().mkpath(root + folder);

        QVERIFY(server_.listen());
        QList<QByteArray> names{"one"};
        for (int i = 1; i <= 4 * kTries; ++i)
            names << QStringLiteral("p%1").arg(i, 2, 10, u'0').toUtf8();
        for (const QByteArray& name : names)
            server_.route("/" + name,
                          test::HttpResponse::text(
                              QByteArray("<!doctype html><title>") + name + "</title><p>" + name,
                              "text/html; charset=utf-8"));
        factory_ = new plugins::QtWebViewFactory(this);
        // The engine's own files stay off the small disk: their writes and clean-ups would
        // take or give back its last bytes at their own moments.
        factory_->setProfileDirectory(profileDir_.path());
        engine::ChannelRegistry::instance().publish(plugins::kWebViewChannel, factory_);
        engine::ChannelRegistry::instance().publish(plugins::kPermissionsChannel,
                                                    new plugins::PermissionsPlugin(this));
    }
    void cleanupTestCase() {
        shown_.reset();
        scope_.reset();
        // The engine and the stores keep files open there: detached, it goes once they close.
        if (mounted_) ::umount2(QFile::encodeName(mountDir_.path()).constData(), MNT_DETACH);
    }

    // With the disk full, the pages visited and the tabs opened cannot be saved: the user is
    // told once while it lasts, and what was saved before stays. Once there is room the next
    // change is saved, and a disk that fills again is told again.
    void fullDiskIsToldOnceAndLosesNothing() {
        // The log is kept off the full disk.
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", outsideTmp_);
        test::StderrCapture log;
        qputenv("TMPDIR", tmp);
        scope_ = std::make_unique<test::ScopedBrowser>();
        shown_ = std::make_unique<test::ShownBrowserScreen>(QSize(900, 700));
        BrowserProvider* browser = shown_->browser();
        QVERIFY(waitUntil([&] {
            const std::optional<TabModel> tab = browser->currentTab();
            return tab && shown_->screen->cachedView(tab->id);
        }));
        const QString preferences = test::await(SharedPreferences::getInstance())->filePath();
        QVERIFY(preferences.startsWith(mountDir_.path()));

        QVERIFY(submit(QStringLiteral("/one")));
        QVERIFY(waitUntil([&] { return historyUrls().size() == 1; }, 20000));
        QVERIFY(test::await(browser->addBookmark()));
        QVERIFY(waitUntil([&] { return stored(preferences, QStringLiteral("/one")); }, 20000));

        QSignalSpy notices(&StorageNotice::instance(), &StorageNotice::noticed);
        // Kept full: a write that fails, and whatever else on that disk lets go of a few
        // bytes, gives room back only for a moment.
        QTimer keepFull;
        connect(&keepFull, &QTimer::timeout, this, [this] { fillDisk(); });
        QVERIFY(fillDisk());
        keepFull.start(10);
        for (int i = 0; i < kTries && notices.isEmpty(); ++i) {
            QVERIFY(newPage());
            notices.wait(5000);
        }
        QCOMPARE(notices.size(), 1);
        const QString text = notices.first().first().toString();
        QVERIFY2(text.startsWith(QStringLiteral("The disk is full: ")), qPrintable(text));
        QVERIFY(waitUntil([&] { return shownLabel(text); }));
        // More changes that cannot be saved: no second message.
        const int failed = failedWrites(log);
        for (int i = 0; i < kTries && failedWrites(log) == failed; ++i) {
            QVERIFY(newPage());
            waitUntil([&] { return failedWrites(log) > failed; }, 5000);
        }
        QVERIFY(failedWrites(log) > failed);
        QCOMPARE(notices.size(), 1);
        const QString openedWhileFull = lastPage();

        // Room again: the next change saves the tabs, also those opened meanwhile.
        keepFull.stop();
        QVERIFY(QFile::remove(filler()));
        QVERIFY(newPage());
        QVERIFY(waitUntil([&] { return stored(preferences, lastPage()); }, 20000));
        QVERIFY(stored(preferences, openedWhileFull));
        QVERIFY(stored(preferences, QStringLiteral("/one")));
        QVERIFY(historyUrls().contains(server_.url(QStringLiteral("/one")).toString()));
        const sql::Rows bookmarks =
            test::await(scope_->database.getBookmarks(browser->_currentUserId()));
        QCOMPARE(bookmarks.size(), 1);
        QCOMPARE(bookmarks.first().value(QStringLiteral("url")).toString(),
                 server_.url(QStringLiteral("/one")).toString());
        QCOMPARE(notices.size(), 1);
        // Each store that failed has written again.
        QVERIFY(waitUntil([] { return !StorageNotice::anyFailing(); }, 20000));

        // Full once more: told again.
        QVERIFY(fillDisk());
        keepFull.start(10);
        for (int i = 0; i < kTries && notices.size() == 1; ++i) {
            QVERIFY(newPage());
            notices.wait(5000);
        }
        QCOMPARE(notices.size(), 2);
        keepFull.stop();
        QVERIFY(QFile::remove(filler()));
    }

private:
    QString filler() const { return mountDir_.filePath(QStringLiteral("filler")); }
    // Writes until the file system has no byte left.
    bool fillDisk() {
        QFile file(filler());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
        const QByteArray block(64 * 1024, 'x');
        while (file.write(block) == block.size() && file.flush()) {
        }
        // The last bytes that fit, in smaller pieces.
        const QByteArray byte(1, 'x');
        while (file.write(byte) == 1 && file.flush()) {
        }
        return file.error() == QFileDevice::WriteError ||
               file.error() == QFileDevice::ResourceError;
    }
    static int failedWrites(test::StderrCapture& log) {
        return int(log.text().count(QStringLiteral("[SharedPreferences] Could not write")));
    }
    static bool stored(const QString& preferences, const QString& path) {
        QFile file(preferences);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(path.toUtf8());
    }
    QStringList historyUrls() {
        QStringList urls;
        for (const HistoryModel& visit :
             test::await(scope_->database.getAllHistory(100, shown_->browser()->_currentUserId())))
            urls << visit.url;
        return urls;
    }
    bool shownLabel(const QString& text) const {
        for (QLabel* label : shown_->root.findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text) return true;
        return false;
    }
    QString lastPage() const { return QStringLiteral("/p%1").arg(pages_, 2, 10, u'0'); }
    // A change the stores write: a page in a new tab (a visit and the tabs).
    bool newPage() {
        ++pages_;
        openInNewTab(lastPage());
        return !QTest::currentTestFailed();
    }
    void openInNewTab(const QString& path) {
        shown_->browser()->createNewTab(std::nullopt, true);
        QVERIFY(waitUntil([&] {
            const std::optional<TabModel> tab = shown_->browser()->currentTab();
            return tab && shown_->screen->cachedView(tab->id);
        }));
        Clock::setNow(QDateTime::currentDateTime().addSecs(++clockSteps_));
        QVERIFY(submit(path));
    }
    bool submit(const QString& path) {
        return test::submitAddress(*shown_, server_.url(path.toUtf8()));
    }

    QTemporaryDir mountDir_;
    QTemporaryDir profileDir_;
    bool mounted_ = false;
    QByteArray outsideTmp_;
    int clockSteps_ = 0;
    int pages_ = 0;
    static constexpr int kTries = 5;
    test::LocalHttpServer server_;
    plugins::QtWebViewFactory* factory_ = nullptr;
    std::unique_ptr<test::ScopedBrowser> scope_;
    std::unique_ptr<test::ShownBrowserScreen> shown_;
};

ZODA_X11_TEST_MAIN(TstFullDiskX11,
                   "<?xml version=\"1.0\"?>\n"
                   "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"/>\n")

#include "tst_full_disk_x11.moc"
