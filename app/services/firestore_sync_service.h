#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "app/models/history_model.h"

namespace zoda {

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

    // Bulk upload of history, bookmarks, workspaces and speed dial.
    QCoro::Task<> syncAllToCloud();
    // Restores history, bookmarks and speed dial into the local store.
    QCoro::Task<> restoreFromCloud();
    // Single writes, started by the browser without waiting.
    QCoro::Task<> syncHistoryEntry(HistoryModel history);
    QCoro::Task<> syncBookmark(QString title, QString url, QString workspaceId);
    QCoro::Task<> deleteBookmarkFromCloud(QString url);

private:
    static std::unique_ptr<FirestoreSyncService> _instance;

    AuthService& auth_;
    DatabaseService& database_;
};

}  // namespace zoda
