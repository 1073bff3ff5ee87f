/*
 * Drives the downloads screen and its cards against a real download manager fed by a local
 * streaming HTTP server, checking texts, buttons, icons and snack bars as downloads run, pause,
 * fail, get cancelled, deleted or cleared. Each test gets a fresh manager over fresh temporary
 * folders through init and cleanup. The server is started once in initTestCase and serves routes
 * whose bodies can pause at a byte count, resume on demand or break off early. Opening files goes
 * through FakeOpener, a shell script put first on PATH that records each path it is given and
 * exits with a chosen code, so the screen's answer to each exit can be checked without a desktop.
 */
#include <qcoro/qcorotask.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

#include "app/config/zoda_icons.h"
#include "app/config/zoda_theme.h"
#include "app/platform/app_scope.h"
#include "app/platform/navigator.h"
#include "app/platform/overlay_host.h"
#include "app/platform/snack_bar_controller.h"
#include "app/providers/auth_provider.h"
#include "app/screens/download_item_card.h"
#include "app/screens/downloads_screen.h"
#include "app/services/download_manager.h"
#include "engine/channel_registry.h"
#include "plugins/permissions/permissions_plugin.h"
#include "tests/support/download_wait.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/streaming_http_server.h"
#include "tests/support/test_environment.h"
#include "tests/support/wait.h"

using namespace zoda;
using zoda::test::run;
using zoda::test::StreamedBody;
using zoda::test::StreamingHttpServer;
using zoda::test::waitFor;

namespace {

// Byte units for route sizes and pause points; the screen's texts use the same 1024 steps, so 512
// * KB shows as 512.0 KB.
constexpr qint64 KB = 1024;
constexpr qint64 MB = 1024 * 1024;

}  // namespace

// Stands in for the desktop's file opener, xdg-open, first on PATH: it notes each file it is
// asked to open and exits with the code it is given (3: no application takes the file).
class FakeOpener {
public:
    // The old PATH is kept in path_ so the destructor can put it back. The script appends its
    // first argument as one line to a file named opened beside it, then exits with whatever number
    // the exit-code file holds, so setExitCode can change the answer without rewriting the script.
    FakeOpener() : path_(qgetenv("PATH")) {
        QFile script(dir_.filePath(QStringLiteral("xdg-open")));
        script.open(QIODevice::WriteOnly);
        script.write(
            "#!/bin/sh\n"
            "printf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n"
            "exit \"$(cat \"$(dirname \"$0\")/exit-code\")\"\n");
        script.close();
        // Only the owner may run it; a file without the execute bit would be passed over when the
        // shell looks up xdg-open on PATH.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
        // Starts out taking every file, exit 0.
        setExitCode(0);
        // Prepended, so this xdg-open is found before any other on the system.
        qputenv("PATH", dir_.path().toUtf8() + ':' + path_);
    }
    // Puts the saved PATH back, also after setExitCode cut it down to the temporary folder.
    ~FakeOpener() { qputenv("PATH", path_); }
    // A negative code: no opener at all, as on a system without one.
    void setExitCode(int code) {
        // With the script deleted and PATH reduced to this folder, no xdg-open can be found at
        // all, unlike exit 3 or 4, where the script runs and refuses.
        if (code < 0) {
            QFile::remove(dir_.filePath(QStringLiteral("xdg-open")));
            qputenv("PATH", dir_.path().toUtf8());
            return;
        }
        // Truncate matters: writing 3 over an earlier 12 would otherwise leave 32.
        QFile file(dir_.filePath(QStringLiteral("exit-code")));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QByteArray::number(code));
    }
    // Each line of the opened file is one call; no file yet means no call, giving an empty list.
    QStringList opened() const {
        QFile file(dir_.filePath(QStringLiteral("opened")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    // Holds the script and its two files, and goes away with the object after the destructor has
    // restored PATH.
    QTemporaryDir dir_;
    QByteArray path_;
};

class TestDownloadsScreen : public QObject {
    Q_OBJECT

private:
    // Replaced in every init, which also drops the previous folder, so each test writes into a new
    // data and Downloads folder.
    std::unique_ptr<QTemporaryDir> root_;
    // Lives for the whole run; tests add routes to it and resume paused bodies.
    StreamingHttpServer server_;
    plugins::PermissionsPlugin* permissions_ = nullptr;

    // Looked up on each call, because cleanup disposes the scope and init registers a new factory.
    DownloadManager* manager() { return AppScope::read<DownloadManager>(); }

    // Starts a download and gives its id.
    QString start(const QByteArray& path, const QString& name,
                  const QString& user = QStringLiteral("anonymous")) {
        // The new record is taken to be the last one in the list; if startDownload added none, the
        // count stays the same and an empty id comes back.
        const qsizetype before = manager()->downloads().size();
        run(manager()->startDownload(server_.url(QString::fromUtf8(path)).toString(), name, user));
        const QList<DownloadItem> all = manager()->downloads();
        return all.size() > before ? all.last().id : QString();
    }
    QString startFinished(const QByteArray& path, const QString& name,
                          const QString& user = QStringLiteral("anonymous")) {
        const QString id = start(path, name, user);
        // Waits until the record is no longer active; each test then checks which end it reached.
        waitFor(manager(), [&] { return !manager()->download(id)->isActive(); });
        return id;
    }
    DownloadStatus statusOf(const QString& id) { return manager()->download(id)->status; }

    // Linear search over the shown cards; nullptr when the record is not shown, as for another
    // user's download.
    static DownloadItemCard* cardFor(const DownloadsScreen& screen, const QString& id) {
        for (DownloadItemCard* card : screen.cards()) {
            if (card->item().id == id) return card;
        }
        return nullptr;
    }

    // Empty text both when the widget has no overlay host and when no snack bar is up.
    static QString currentSnackText(QWidget* screen) {
        OverlayHost* host = OverlayHost::of(screen);
        SnackBarController* bar = host ? host->currentSnackBar() : nullptr;
        return bar ? bar->snackBar().text : QString();
    }

private slots:
    // The theme and the server are set up once for all tests; the permissions plugin is published
    // on its channel before any screen is built.
    void initTestCase() {
        ZODATheme::applyTo(qApp);
        QVERIFY(server_.listen());
        permissions_ = new plugins::PermissionsPlugin(this);
        engine::ChannelRegistry::instance().publish(plugins::kPermissionsChannel, permissions_);
    }

    void init() {
        // A fresh manager over fresh folders for every test.
        root_ = std::make_unique<QTemporaryDir>();
        // Points the data and download folders into the temporary root, so records and files from
        // one test never reach another; saved files land under Downloads, as
        // clearCompletedRemovesFinishedRecords checks.
        qputenv("XDG_DATA_HOME", (root_->path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_DOWNLOAD_DIR", (root_->path() + QStringLiteral("/Downloads")).toUtf8());
        AppScope::registerFactory<DownloadManager>([] { return new DownloadManager(); });
        AppScope::registerFactory<AuthProvider>([] { return new AuthProvider(); });
        // Blocks until the manager reports ready, so no test starts on a manager that is still
        // loading.
        QCoro::waitFor(manager()->whenReady());
    }

    // Disposes everything the scope built, so the next init starts from fresh factories.
    void cleanup() { AppScope::disposeAll(); }

    // --- texts ------------------------------------------------------------------------------

    void sizeText_data() {
        // Below 1024 bytes the count shows whole; from there on it shows one decimal in the unit,
        // rounding half up: 1280 / 1024 = 1.25 gives 1.3 KB, and 12595 / 1024 ≈ 12.30 gives 12.3
        // KB. The unit is chosen before rounding, so 1048575 bytes, 1023.999 KB, shows as 1024.0
        // KB rather than 1.0 MB.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("below a kilobyte") << qint64(1023) << "1023 B";
        QTest::newRow("one kilobyte") << qint64(1024) << "1.0 KB";
        QTest::newRow("one and a half") << qint64(1536) << "1.5 KB";
        QTest::newRow("a half goes up") << qint64(1280) << "1.3 KB";
        QTest::newRow("just below a megabyte") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("one megabyte") << qint64(1048576) << "1.0 MB";
        QTest::newRow("12.3 KB") << qint64(12595) << "12.3 KB";
        QTest::newRow("just below a gigabyte") << qint64(1073741823) << "1024.0 MB";
        QTest::newRow("one gigabyte") << qint64(1073741824) << "1.0 GB";
        // 5 GB plus 512 MB, shown as 5.5 GB.
        QTest::newRow("large") << qint64(5) * 1073741824 + 536870912 << "5.5 GB";
    }
    void sizeText() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // _formatBytes is static, so it is checked without building a screen.
        QCOMPARE(DownloadsScreen::_formatBytes(bytes), text);
    }

    void recordText_data() {
        // Running rows show the rounded percent, then downloaded over total: 1.5 / 3.6 ≈ 0.4167
        // gives 42%, and 0.125 gives 12.5, shown as 13%. A completed row shows only the total, so
        // 500 bytes of an unknown total read 0 B; failed and cancelled show their word alone,
        // whatever the progress.
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("progress");
        QTest::addColumn<qint64>("downloaded");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        const int downloading = int(DownloadStatus::downloading);
        QTest::newRow("running") << downloading << 1.5 / 3.6 << qint64(1.5 * MB) << qint64(3.6 * MB)
                                 << "42% • 1.5 MB / 3.6 MB";
        QTest::newRow("running without length")
            << downloading << 0.0 << qint64(12595) << qint64(0) << "0% • 12.3 KB / 0 B";
        QTest::newRow("a half percent goes up")
            << downloading << 0.125 << qint64(128) << qint64(1024) << "13% • 128 B / 1.0 KB";
        QTest::newRow("pending") << int(DownloadStatus::pending) << 0.0 << qint64(0) << qint64(0)
                                 << "Pending";
        QTest::newRow("completed") << int(DownloadStatus::completed) << 1.0 << qint64(MB)
                                   << qint64(MB) << "Completed • 1.0 MB";
        QTest::newRow("completed without length") << int(DownloadStatus::completed) << 1.0
                                                  << qint64(500) << qint64(0) << "Completed • 0 B";
        QTest::newRow("failed") << int(DownloadStatus::failed) << 0.5 << qint64(5) << qint64(10)
                                << "Failed";
        QTest::newRow("cancelled")
            << int(DownloadStatus::cancelled) << 0.5 << qint64(5) << qint64(10) << "Cancelled";
    }
    void recordText() {
        QFETCH(int, status);
        QFETCH(double, progress);
        QFETCH(qint64, downloaded);
        QFETCH(qint64, total);
        QFETCH(QString, text);
        const DownloadItem item{.id = "1",
                                .url = "u",
                                .filename = "f",
                                .savePath = "p",
                                .userId = "anonymous",
                                .progress = progress,
                                .totalBytes = total,
                                .downloadedBytes = downloaded,
                                .status = DownloadStatus(status)};
        // The screen's static text and the card's subtitle must agree on every row.
        QCOMPARE(DownloadsScreen::_getStatusText(item), text);
        DownloadItemCard card;
        card.setItem(item);
        QCOMPARE(card.subtitleText(), text);
    }

    // --- the list ---------------------------------------------------------------------------

    void emptyListSaysSo() {
        // With no records the empty view shows and the clear button stays hidden.
        DownloadsScreen screen;
        screen.show();
        QVERIFY(screen.emptyView()->isVisible());
        QVERIFY(screen.emptyView()->findChild<QLabel*>("emptyText")->text() == "No downloads yet");
        QVERIFY(!screen.clearCompletedButton()->isVisible());
        QVERIFY(screen.cards().isEmpty());
    }

    void backLeavesTheScreen() {
        // A plain page under the screen gives back somewhere to go; after the click only that page
        // remains.
        Navigator navigator;
        navigator.push(new QWidget());
        auto* screen = new DownloadsScreen();
        navigator.push(screen);
        navigator.show();
        auto* back = screen->findChild<QAbstractButton*>(QStringLiteral("back"));
        QVERIFY(back && back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(navigator.stackDepth(), 1);

        // Alone on its stack there is nowhere to go back to.
        DownloadsScreen alone;
        alone.show();
        QVERIFY(!alone.findChild<QAbstractButton*>(QStringLiteral("back"))->isVisible());
    }

    void progressMovesWithEveryChunk() {
        // The body stops after 512 KB of 1 MB until resume, holding the download at exactly half.
        server_.route("/live", StreamedBody{.size = MB, .pauseAt = 512 * KB});
        DownloadsScreen screen;
        screen.resize(480, 640);
        screen.show();
        const QString id = start("/live", "live.bin");
        // Waits on the byte count, not on a status, since the record stays downloading during the
        // pause.
        QVERIFY(waitFor(manager(),
                        [&] { return manager()->download(id)->downloadedBytes == 512 * KB; }));

        QCOMPARE(screen.cards().size(), 1);
        DownloadItemCard* card = cardFor(screen, id);
        QVERIFY(card);

        QVERIFY(!screen.emptyView()->isVisible());
        QCOMPARE(card->fileNameText(), QStringLiteral("live.bin"));
        QCOMPARE(card->subtitleText(), QStringLiteral("50% • 512.0 KB / 1.0 MB"));
        QVERIFY(card->progressBar()->isVisible());
        // Half the download shows as 500 on the bar.
        QCOMPARE(card->progressBar()->value(), 500);
        QVERIFY(card->cancelButton()->isVisible());
        QCOMPARE(card->cancelButton()->toolTip(), QStringLiteral("Cancel"));
        QVERIFY(!card->openButton()->isVisible());
        QVERIFY(!card->deleteButton()->isVisible());
        QCOMPARE(card->statusIcon()->text(), icons::iconText(icons::codePoint(u"downloading")));
        QVERIFY(!screen.clearCompletedButton()->isVisible());

        // Each chunk after the pause shows as it arrives.
        QStringList lines;
        // Context object for the connection below; it is destroyed before lines and card, so the
        // lambda cannot run against them once they are gone.
        QObject listener;
        // Each change the manager announces is sampled from the card, so lines holds what the card
        // showed after every notification.
        connect(manager(), &ChangeNotifier::changed, &listener,
                [&] { lines << card->subtitleText(); });
        server_.resume();
        QVERIFY(waitFor(manager(), [&] { return statusOf(id) == DownloadStatus::completed; }));
        // Loopback may deliver the rest in a single chunk: at least that chunk and the end.
        QVERIFY2(lines.size() >= 2, qPrintable(lines.join(u'|')));
        // The last chunk must show 100% in the running layout before the completed text replaces
        // it.
        QVERIFY(lines.contains(QStringLiteral("100% • 1.0 MB / 1.0 MB")));

        QCOMPARE(card->subtitleText(), QStringLiteral("Completed • 1.0 MB"));
        QVERIFY(!card->progressBar()->isVisible());
        QVERIFY(card->openButton()->isVisible());
        QCOMPARE(card->openButton()->text(), QStringLiteral("OPEN"));
        QVERIFY(!card->cancelButton()->isVisible());
        QVERIFY(!card->deleteButton()->isVisible());
        QCOMPARE(card->statusIcon()->text(), icons::iconText(icons::codePoint(u"check_circle")));
        // A completed record makes the clear button appear.
        QVERIFY(screen.clearCompletedButton()->isVisible());
    }

    void cancelButtonCancelsForGood() {
        // Paused at 256 KB so the cancel lands while the connection is still open.
        server_.route("/cancel", StreamedBody{.size = MB, .pauseAt = 256 * KB});
        DownloadsScreen screen;
        screen.show();
        const QString id = start("/cancel", "cancel.bin");
        QVERIFY(waitFor(manager(),
                        [&] { return manager()->download(id)->downloadedBytes == 256 * KB; }));
        DownloadItemCard* card = cardFor(screen, id);
        QTest::mouseClick(card->cancelButton(), Qt::LeftButton);
        QVERIFY(waitFor(manager(),
                        [&] { return card->subtitleText() == QStringLiteral("Cancelled"); }));
        // Resuming lets the server finish or drop the connection; the wait and event pass below
        // give any late bytes time to reach the manager, and the status must still read cancelled.
        server_.resume();
        QVERIFY(zoda::test::waitUntil([&] { return server_.openConnectionCount() == 0; }));
        QCoreApplication::processEvents();

        QCOMPARE(statusOf(id), DownloadStatus::cancelled);
        QCOMPARE(card->subtitleText(), QStringLiteral("Cancelled"));
        QVERIFY(card->deleteButton()->isVisible());
        QCOMPARE(card->deleteButton()->toolTip(), QStringLiteral("Delete"));
        QVERIFY(!card->cancelButton()->isVisible());
        QVERIFY(!card->progressBar()->isVisible());
        QCOMPARE(card->statusIcon()->text(), icons::iconText(icons::codePoint(u"cancel")));
    }

    void deleteButtonRemovesTheRecordOnly() {
        // The body breaks off after 40 of 100 bytes, so the download ends failed.
        server_.route("/broken", StreamedBody{.size = 100, .cutAt = 40});
        DownloadsScreen screen;
        screen.show();
        const QString id = startFinished("/broken", "broken.bin");
        QCOMPARE(statusOf(id), DownloadStatus::failed);
        DownloadItemCard* card = cardFor(screen, id);
        QCOMPARE(card->subtitleText(), QStringLiteral("Failed"));
        QVERIFY(card->deleteButton()->isVisible());
        // Taken before the click, since the card goes away with its record.
        const QString path = card->item().savePath;

        QTest::mouseClick(card->deleteButton(), Qt::LeftButton);
        QVERIFY(waitFor(manager(), [&] { return screen.cards().isEmpty(); }));
        QVERIFY(!manager()->download(id));
        QVERIFY(screen.emptyView()->isVisible());
        // Only the record goes; the partial file on disk stays.
        QVERIFY(QFileInfo::exists(path));
    }

    void clearCompletedRemovesFinishedRecords() {
        // A full 2 KB body and one cut short, giving completed and failed records.
        server_.route("/done", StreamedBody{.size = 2 * KB});
        server_.route("/broken", StreamedBody{.size = 100, .cutAt = 40});
        DownloadsScreen screen;
        screen.show();
        const QString mine = startFinished("/done", "mine.bin");
        // Same route under another user id; its record exists but the screen does not show it.
        const QString other = startFinished("/done", "other.bin", "another-user");
        const QString failed = startFinished("/broken", "failed.bin");

        // Only the guest's records are shown.
        QCOMPARE(screen.cards().size(), 2);
        QVERIFY(cardFor(screen, mine));
        QVERIFY(!cardFor(screen, other));
        QVERIFY(screen.clearCompletedButton()->isVisible());
        QCOMPARE(screen.clearCompletedButton()->toolTip(), QStringLiteral("Clear completed"));

        QTest::mouseClick(screen.clearCompletedButton(), Qt::LeftButton);
        // Waits until only the failed card is left.
        QVERIFY(waitFor(manager(), [&] { return screen.cards().size() == 1; }));
        QVERIFY(!manager()->download(mine));
        QVERIFY(!manager()->download(other));  // every user's completed records go
        QCOMPARE(screen.cards().size(), 1);
        QCOMPARE(screen.cards().first()->item().id, failed);
        QVERIFY(!screen.clearCompletedButton()->isVisible());
        // Clearing records leaves the saved file on disk.
        QVERIFY(QFileInfo::exists(root_->path() + "/Downloads/mine.bin"));
    }

    // The system's answer is the opener's exit: it started, and took the file or not.
    void openerAnswer_data() {
        QTest::addColumn<int>("exitCode");  // -1: no opener on the system
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("message");
        // Exit 0 means done; any other exit gives a message with the opener, the code and the file
        // name; with no opener the message differs. The messages carry the file name only, not its
        // folder.
        QTest::newRow("opened") << 0 << true << "done";
        QTest::newRow("no application for the type")
            << 3 << false << "xdg-open exited with code 3 opening a b.xyz";
        QTest::newRow("opener failed")
            << 4 << false << "xdg-open exited with code 4 opening a b.xyz";
        QTest::newRow("no opener") << -1 << false << "No application found to open a b.xyz";
    }
    void openerAnswer() {
        QFETCH(int, exitCode);
        QFETCH(bool, done);
        QFETCH(QString, message);
        // Set up per row, so PATH is restored at the end of each.
        FakeOpener opener;
        opener.setExitCode(exitCode);
        // A name with a blank and a leading dash in its folder reaches the opener whole.
        const QString path = root_->path() + QStringLiteral("/-x/a b.xyz");
        QVERIFY(QDir().mkpath(root_->path() + QStringLiteral("/-x")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const DownloadsScreen::OpenAnswer answer =
            QCoro::waitFor(DownloadsScreen::openWithDefaultApplication(path));
        QCOMPARE(answer.done, done);
        QCOMPARE(answer.message, message);
        // With no opener nothing is recorded; otherwise exactly one call with the full path, blank
        // and dash included.
        QCOMPARE(opener.opened(), exitCode < 0 ? QStringList() : QStringList{path});
    }

    void openButtonOpensTheFile() {
        // Built before the screen, so the open request finds it on PATH.
        FakeOpener opener;
        server_.route("/doc", StreamedBody{.size = 2 * KB});
        DownloadsScreen screen;
        screen.show();
        const QString id = startFinished("/doc", "doc.pdf");
        DownloadItemCard* card = cardFor(screen, id);
        QTest::mouseClick(card->openButton(), Qt::LeftButton);
        // The opener runs as a separate process, so the test polls its record instead of checking
        // at once.
        QVERIFY(zoda::test::waitUntil([&] { return opener.opened().size() == 1; }));
        QCOMPARE(opener.opened(), QStringList{card->item().savePath});

        // A tap on the card opens it too.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, card->height() / 2));
        // The second entry comes from the tap at x = 40, halfway down the card.
        QVERIFY(zoda::test::waitUntil([&] { return opener.opened().size() == 2; }));
    }

    // The opener started but no application took the file, or there is no opener: "OPEN"
    // says where the file is (an installer gets its hint), a tap on the card only logs.
    void refusedOpeningExplains_data() {
        // apk marks rows whose snack text is the install hint; APP.APK shows that the extension
        // check ignores case.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("exitCode");  // -1: no opener on the system
        QTest::addColumn<bool>("apk");
        QTest::newRow("no application for the type") << "notes.xyz" << 3 << false;
        QTest::newRow("opener failed") << "notes.xyz" << 4 << false;
        QTest::newRow("no opener") << "notes.xyz" << -1 << false;
        QTest::newRow("installer") << "app.apk" << 3 << true;
        QTest::newRow("installer in capitals") << "APP.APK" << 3 << true;
    }
    void refusedOpeningExplains() {
        QFETCH(QString, name);
        QFETCH(int, exitCode);
        QFETCH(bool, apk);
        FakeOpener opener;
        opener.setExitCode(exitCode);
        server_.route("/refused", StreamedBody{.size = 10});
        DownloadsScreen screen;
        screen.show();
        const QString id = startFinished("/refused", name);
        DownloadItemCard* card = cardFor(screen, id);
        // Capture starts before the click, so the failure line is caught.
        zoda::test::StderrCapture log;
        QTest::mouseClick(card->openButton(), Qt::LeftButton);
        OverlayHost* host = OverlayHost::of(&screen);
        // The snack bar comes only once the opener has answered, hence the wait.
        QVERIFY(zoda::test::waitUntil([&] { return host->currentSnackBar() != nullptr; }));
        QVERIFY(log.contains(QStringLiteral("[Downloads] OpenFile failed: ")));
        SnackBarController* bar = host->currentSnackBar();
        QCOMPARE(
            bar->snackBar().text,
            apk ? QStringLiteral(
                      "To install APK: Go to Settings → Apps → zoda → Install unknown apps → Allow")
                : QStringLiteral("File saved to: ") + card->item().savePath);
        QCOMPARE(bar->snackBar().actionLabel, QStringLiteral("OK"));
        QCOMPARE(bar->snackBar().durationMs, 5000);
        // Cleared so the card tap below can be shown to add no snack bar.
        host->clearSnackBars();

        // A tap on the card only logs the refusal.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, card->height() / 2));
        QVERIFY(zoda::test::waitUntil(
            [&] { return log.contains(QStringLiteral("[Downloads] Failed to open file: ")); }));
        // No snack bar shown and none queued: the card tap only logs.
        QCOMPARE(currentSnackText(&screen), QString());
        QCOMPARE(host->queuedSnackBarCount(), 0);
    }

    void missingFileIsReported() {
        FakeOpener opener;
        server_.route("/gone", StreamedBody{.size = 10});
        DownloadsScreen screen;
        screen.show();
        const QString id = startFinished("/gone", "gone.txt");
        DownloadItemCard* card = cardFor(screen, id);
        // The record stays, but its file is gone.
        QVERIFY(QFile::remove(card->item().savePath));
        QTest::mouseClick(card->openButton(), Qt::LeftButton);
        // Checked with no wait: the missing file is reported right away, and opener.opened() stays
        // empty because the opener never runs.
        SnackBarController* bar = OverlayHost::of(&screen)->currentSnackBar();
        QVERIFY(bar);
        QCOMPARE(bar->snackBar().text, QStringLiteral("File not found"));
        QCOMPARE(bar->snackBar().durationMs, 4000);
        QVERIFY(opener.opened().isEmpty());
        OverlayHost::of(&screen)->clearSnackBars();
    }
};

ZODA_TEST_MAIN(TestDownloadsScreen)
#include "tst_downloads_screen.moc"
