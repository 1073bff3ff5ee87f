#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/history_model.h"

namespace zoda {

namespace plugins {
class CloudFirestoreChannel;
struct FirestoreWrite;
}  // namespace plugins

class AuthService;
class DatabaseService;

// Keeps a copy of a signed-in user's browsing data in the cloud. Nothing is read or written
// for a guest: every operation first takes the signed-in user's id and does nothing without
// one. No operation passes a failure to its caller.
class FirestoreSyncService {
public:
    static FirestoreSyncService& instance();

    FirestoreSyncService(AuthService& auth, DatabaseService& database);
    FirestoreSyncService(const FirestoreSyncService&) = delete;
    FirestoreSyncService& operator=(const FirestoreSyncService&) = delete;

    // The signed-in user's id, read afresh at every use; none for a guest.
    std::optional<QString> _userId() const;
    bool isLoggedIn() const { return _userId().has_value(); }
    // The cloud document id of a URL: its string hash code in hexadecimal.
    static QString _generateDocId(const QString& value);

    // Bulk upload of history, bookmarks, workspaces and speed dial, one batch each.
    QCoro::Task<> syncAllToCloud();
    QCoro::Task<> syncHistoryToCloud();
    QCoro::Task<> syncBookmarksToCloud();
    QCoro::Task<> syncWorkspacesToCloud();
    QCoro::Task<> syncSpeedDialToCloud();

    // Restores history, bookmarks and speed dial into the local store. Running it again
    // stores nothing twice: a visit already there (same URL and time) is skipped, and a
    // speed-dial entry already there keeps its local count.
    QCoro::Task<> restoreFromCloud();
    QCoro::Task<> restoreHistoryFromCloud();
    QCoro::Task<> restoreBookmarksFromCloud();
    QCoro::Task<> restoreSpeedDialFromCloud();

    // Single writes, started by the browser without waiting; failures are dropped.
    QCoro::Task<> syncHistoryEntry(HistoryModel history);
    QCoro::Task<> syncBookmark(QString title, QString url, QString workspaceId);
    QCoro::Task<> deleteBookmarkFromCloud(QString url);

private:
    static std::unique_ptr<FirestoreSyncService> _instance;

    // The document store client; throws when it is not published.
    plugins::CloudFirestoreChannel& store() const;
    // The signed-in user's id; throws when nobody is signed in (a sign-out during a restore).
    QString requireUserId() const;
    // One bulk upload for the signed-in user: the writes made from the local store, committed
    // as one batch; a failure is logged after what, never passed on.
    using BatchFor = std::function<QCoro::Task<QList<plugins::FirestoreWrite>>(QString uid)>;
    QCoro::Task<> uploadBatch(const char* what, BatchFor batchFor);

    AuthService& auth_;
    DatabaseService& database_;
};

}  // namespace zoda
