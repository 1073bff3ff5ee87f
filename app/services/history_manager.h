#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "app/models/history_model.h"
#include "app/utils/insertion_ordered_map.h"

namespace zoda {

namespace plugins {
class WebViewController;
}

class DatabaseService;
class FirestoreSyncService;

// Visits grouped under their date key ("Today", "Yesterday", a weekday name or d/m/yyyy), keys
// in the order of first appearance, each list newest first.
using GroupedHistory = InsertionOrderedMap<QString, QList<HistoryModel>>;

// Records page visits (a history row, a JPEG screenshot, a speed-dial count, the cloud copy)
// and lists, deletes and clears them. One instance per process.
class HistoryManager {
public:
    static HistoryManager& instance();

    // A manager over these services (the process uses instance()).
    HistoryManager(DatabaseService& database, FirestoreSyncService& sync);
    HistoryManager(const HistoryManager&) = delete;
    HistoryManager& operator=(const HistoryManager&) = delete;

    // Sets the screenshots folder, "screenshots" in the documents folder, and creates it.
    QCoro::Task<> initialize();
    // The folder set by initialize; empty before it.
    QString screenshotsDirectory() const { return screenshotsDir_; }

    // Records one visit and gives it with its new row id; none when the URL is skipped (empty,
    // "about:blank", "data:") or was recorded for the same user less than 30 s ago. Without a
    // screenshot (no controller, none taken, no folder) the visit is recorded without one.
    // A view that is not on screen (another screen covers the browser) cannot be drawn: its
    // visit gets the screenshot once the view shows that page again, or none.
    // Store errors reach the caller.
    QCoro::Task<std::optional<HistoryModel>> recordVisit(plugins::WebViewController* controller,
                                                         QString title, QString url, QString userId,
                                                         QString workspaceId);
    // The latest visit of each of the 200 most recently visited URLs, by date key.
    QCoro::Task<GroupedHistory> getGroupedHistory(QString userId);
    // Deletes the visit's screenshot file, then its row.
    QCoro::Task<> deleteEntry(HistoryModel entry, QString userId);
    // Deletes every history row of the user and the screenshot files of all those visits
    // (files inside the screenshots folder only).
    QCoro::Task<> clearAll(QString userId);

    // The date key of a visit made at visitedAt, seen at now.
    static QString _getDateKey(const QDateTime& visitedAt, const QDateTime& now);
    static QString _extractDomain(const QString& url);

private:
    // Writes a JPEG into the screenshots folder under a name no other visit has; its path.
    std::optional<QString> saveScreenshot(const QByteArray& jpeg) const;
    // Whether path names a file inside the screenshots folder, the only files this manager
    // deletes.
    bool isOwnScreenshot(const QString& path) const;
    // Waits until view is on screen with the page shown at url, then gives the visit its
    // screenshot; nothing when the view goes or shows another page first.
    QCoro::Task<> screenshotWhenShown(QPointer<plugins::WebViewController> view, QUrl url,
                                      qint64 id, QString userId);

    static std::unique_ptr<HistoryManager> _instance;

    DatabaseService& database_;
    FirestoreSyncService& sync_;
    QString screenshotsDir_;
    // user id + ":" + URL -> when that visit was last recorded; for the whole process.
    QHash<QString, QDateTime> recentVisits_;
    // Gone with the manager: a screenshot still waiting for its view then stops.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace zoda
