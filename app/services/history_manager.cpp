/*
 * Records page visits and manages their history, screenshots and speed-dial counts. recordVisit
 * skips blank and data URLs and repeats of the same user and URL within 30 s. It screenshots a
 * view that is on screen, writes the history row, bumps the speed dial and starts the cloud copy
 * without waiting. A view that is off screen gets its screenshot later through
 * screenshotWhenShown, which stops once the manager is gone (the weak copy of alive_ expires).
 * Screenshots are ss_<ms>.jpg files in the folder set by initialize, and only files directly
 * inside it are deleted. getGroupedHistory sorts the latest visits under date keys from
 * _getDateKey.
 */
#include "history_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "app/models/url_domain.h"
#include "app/platform/async.h"
#include "app/platform/clock.h"
#include "app/platform/paths.h"
#include "app/platform/private_files.h"
#include "database_service.h"
#include "firestore_sync_service.h"
#include "plugins/webview/webview_channel.h"

namespace zoda {

std::unique_ptr<HistoryManager> HistoryManager::_instance;

namespace {

// JPEG quality handed to takeScreenshot for both immediate and deferred captures.
constexpr int kScreenshotQuality = 50;
// 30 seconds in microseconds; compared with a millisecond gap times 1000.
constexpr qint64 kRevisitGapUs = 30'000'000;
// Seven days in milliseconds; visits at least this old get a numeric date key.
constexpr qint64 kWeekMs = 7LL * 24 * 60 * 60 * 1000;
// Number of rows asked of the store for the grouped view.
constexpr int kGroupedLimit = 200;

QString defaultScreenshotsDirectory() {
    return QDir(paths::documentsDirectory()).filePath(QStringLiteral("screenshots"));
}

// The cloud copy never fails a visit.
QCoro::Task<> ignoringFailure(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

}  // namespace

HistoryManager& HistoryManager::instance() {
    if (!_instance)
        _instance = std::make_unique<HistoryManager>(DatabaseService::instance(),
                                                     FirestoreSyncService::instance());
    return *_instance;
}

HistoryManager::HistoryManager(DatabaseService& database, FirestoreSyncService& sync)
    : database_(database), sync_(sync) {}

QCoro::Task<> HistoryManager::initialize() {
    // Until this runs, screenshotsDir_ is empty, which turns off every screenshot in recordVisit
    // and saveScreenshot.
    screenshotsDir_ = defaultScreenshotsDirectory();
    // The pages the user saw: for the user alone.
    paths::makePrivateFolder(screenshotsDir_);
    co_return;
}

QString HistoryManager::_extractDomain(const QString& url) {
    return domainOf(url);
}

std::optional<QString> HistoryManager::saveScreenshot(const QByteArray& jpeg) const {
    // No folder yet, so no file.
    if (screenshotsDir_.isEmpty()) return std::nullopt;
    const QDir dir(screenshotsDir_);
    // Two captures within one millisecond must not share a file: deleting one visit would
    // take the other's screenshot with it.
    const qint64 t = Clock::nowMs();
    // NewOnly refuses an existing file, so the loop tries ss_t, ss_t+1 and onwards: with t = 5000
    // and ss_5000.jpg taken, it writes ss_5001.jpg. An open failure for any other reason stops at
    // once with none.
    for (qint64 n = 0; n < 1000; ++n) {
        const QString path =
            dir.filePath(QStringLiteral("ss_") + QString::number(t + n) + QStringLiteral(".jpg"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(path)) continue;
            return std::nullopt;
        }
        // A short write or a failed flush removes the partial file, so no truncated JPEG stays
        // behind and no path is given.
        if (file.write(jpeg) != jpeg.size() || !file.flush()) {
            file.close();
            file.remove();
            return std::nullopt;
        }
        return path;
    }
    // All 1000 names taken: no screenshot.
    return std::nullopt;
}

bool HistoryManager::isOwnScreenshot(const QString& path) const {
    // Before initialize, paths are checked against the default folder, so deletions still stay
    // inside it.
    const QString folder =
        screenshotsDir_.isEmpty() ? defaultScreenshotsDirectory() : screenshotsDir_;
    const QFileInfo file(path);
    // canonicalFilePath resolves links and ".." and is empty for a file that does not exist, so a
    // missing file or folder never counts as ours.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalFile = file.canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalFile.isEmpty()) return false;
    // Only direct children of the folder count; a file in a subfolder does not.
    return file.isFile() && QFileInfo(canonicalFile).absolutePath() == canonicalFolder;
}

QCoro::Task<std::optional<HistoryModel>> HistoryManager::recordVisit(
    plugins::WebViewController* controller, QString title, QString url, QString userId,
    QString workspaceId) {
    if (url.isEmpty() || url == QStringLiteral("about:blank") ||
        url.startsWith(QStringLiteral("data:")))
        co_return std::nullopt;

    // The user id is part of the key, so two users visiting one URL are debounced apart.
    const QString key = userId + u':' + url;
    const auto seen = recentVisits_.constFind(key);
    // Example: a revisit after 12 s gives 12,000,000 µs, under 30,000,000, so it is skipped. A
    // skipped visit does not refresh the time, so a page reloaded every 20 s is recorded at 0 s
    // and 40 s.
    if (seen != recentVisits_.constEnd() && seen->msecsTo(Clock::now()) * 1000 < kRevisitGapUs)
        co_return std::nullopt;

    // A missing screenshot never stops the visit.
    std::optional<QString> screenshotPath;
    // The QPointer becomes null if the controller is destroyed during a suspension, so view is
    // checked again after each co_await.
    QPointer<plugins::WebViewController> view(controller);
    // Grabbed off screen, the view would give a frame of an earlier page, or a blank one.
    const bool drawable = view && view->isOnScreen();
    // The URL shown now, against which a deferred screenshot later checks that the view still
    // shows this page.
    const QUrl shownUrl = view ? view->getUrl() : QUrl();
    if (drawable && !screenshotsDir_.isEmpty()) {
        try {
            const QByteArray jpeg = co_await view->takeScreenshot(kScreenshotQuality);
            if (!jpeg.isEmpty()) screenshotPath = saveScreenshot(jpeg);
        } catch (...) {
            // A failed capture only drops the screenshot; the visit is still recorded.
            screenshotPath.reset();
        }
    }

    HistoryModel visit{.userId = userId,
                       .url = url,
                       .title = title.isEmpty() ? _extractDomain(url) : title,
                       .screenshotPath = screenshotPath,
                       .workspaceId = workspaceId};
    // Store errors from here on reach the caller, and the visit is then not marked as recent.
    const qint64 id = co_await database_.addHistory(visit, userId);
    const std::optional<QString> noIcon;
    // The speed dial entry is updated with no icon.
    co_await database_.updateSpeedDial(url, visit.title, noIcon, userId);
    startWithoutWaiting(ignoringFailure(sync_.syncHistoryEntry(visit)));
    // Marked only after both store writes succeed, so a failed visit can be recorded again within
    // 30 s.
    recentVisits_.insert(key, Clock::now());
    // A deferred screenshot only for a view that still exists, was off screen and has a folder to
    // write into.
    if (view && !drawable && !screenshotsDir_.isEmpty())
        startWithoutWaiting(screenshotWhenShown(view, shownUrl, id, userId));
    HistoryModel stored = visit.copyWith(id);
    co_return stored;
}

QCoro::Task<> HistoryManager::screenshotWhenShown(QPointer<plugins::WebViewController> view,
                                                  QUrl url, qint64 id, QString userId) {
    // Copied before the first suspension; if the manager is destroyed meanwhile, the copy expires
    // and the coroutine stops before touching members.
    const std::weak_ptr<int> alive = alive_;
    if (!view) co_return;
    const bool shown = co_await view->waitUntilOnScreen();
    // Stops when the view never came on screen, the manager or view is gone, or the view now shows
    // another page.
    if (!shown || alive.expired() || !view || view->getUrl() != url) co_return;
    QByteArray jpeg;
    try {
        jpeg = co_await view->takeScreenshot(kScreenshotQuality);
    } catch (...) {
        co_return;
    }
    // Checked again, as the capture itself suspends.
    if (jpeg.isEmpty() || alive.expired() || !view || view->getUrl() != url) co_return;
    const std::optional<QString> path = saveScreenshot(jpeg);
    if (!path) co_return;
    int updated = 0;
    try {
        const QString screenshot = *path;
        // The number of rows updated; a store exception counts as zero.
        updated = co_await database_.setHistoryScreenshot(id, userId, screenshot);
    } catch (...) {
        updated = 0;
    }
    // The visit went meanwhile (deleted, or the history cleared): so does its picture.
    if (updated == 0) QFile::remove(*path);
}

QString HistoryManager::_getDateKey(const QDateTime& visitedAt, const QDateTime& now) {
    // Calendar dates, not midnight minus 24 hours, so a day with a clock change still has a
    // yesterday.
    const QDate today = now.date();
    // Example: seen on a Wednesday, a visit on Monday gives "Monday" and one on Tuesday gives
    // "Yesterday".
    const QDate day = visitedAt.date();
    if (day == today) return QStringLiteral("Today");
    if (day == today.addDays(-1)) return QStringLiteral("Yesterday");
    // The day and month are not padded and the year is padded to four digits. A visit with a later
    // time than now has a negative gap and so gets a weekday name.
    if (visitedAt.msecsTo(now) >= kWeekMs)
        return QStringLiteral("%1/%2/%3")
            .arg(day.day())
            .arg(day.month())
            .arg(day.year(), 4, 10, QLatin1Char('0'));
    static const QStringList names = {QStringLiteral("Monday"),    QStringLiteral("Tuesday"),
                                      QStringLiteral("Wednesday"), QStringLiteral("Thursday"),
                                      QStringLiteral("Friday"),    QStringLiteral("Saturday"),
                                      QStringLiteral("Sunday")};
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the minus one.
    return names.value(day.dayOfWeek() - 1);
}

QCoro::Task<GroupedHistory> HistoryManager::getGroupedHistory(QString userId) {
    // Grouping follows the store's order, so keys appear in the order their first visit comes in
    // this list.
    const QList<HistoryModel> latest = co_await database_.getAllHistory(kGroupedLimit, userId);
    const QDateTime now = Clock::now();
    GroupedHistory grouped;
    for (const HistoryModel& visit : latest)
        grouped[_getDateKey(visit.visitedAt, now)].append(visit);
    co_return grouped;
}

QCoro::Task<> HistoryManager::deleteEntry(HistoryModel entry, QString userId) {
    // A failed removal throws before the row is touched, so the visit stays listed and can be
    // deleted again.
    if (entry.screenshotPath && isOwnScreenshot(*entry.screenshotPath)) {
        QFile file(*entry.screenshotPath);
        if (!file.remove())
            throw std::runtime_error((QStringLiteral("Could not delete ") + *entry.screenshotPath +
                                      QStringLiteral(": ") + file.errorString())
                                         .toStdString());
    }
    // An entry without a row id only loses its screenshot.
    if (entry.id) co_await database_.deleteHistory(*entry.id, userId);
}

QCoro::Task<> HistoryManager::clearAll(QString userId) {
    // Every visit's screenshot, earlier visits of a URL included; rows and paths are taken in
    // one step, so a screenshot attached meanwhile is either listed or finds its row gone.
    const QStringList screenshots = co_await database_.clearHistoryListingScreenshots(userId);
    for (const QString& path : screenshots) {
        // A failed deletion is ignored, as the rows are gone already.
        if (isOwnScreenshot(path)) QFile::remove(path);
    }
}

}  // namespace zoda
