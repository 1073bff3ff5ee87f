#include "firestore_sync_service.h"

#include "auth_service.h"
#include "database_service.h"

namespace zoda {

std::unique_ptr<FirestoreSyncService> FirestoreSyncService::_instance;

FirestoreSyncService& FirestoreSyncService::instance() {
    if (!_instance)
        _instance = std::make_unique<FirestoreSyncService>(AuthService::instance(),
                                                           DatabaseService::instance());
    return *_instance;
}

FirestoreSyncService::FirestoreSyncService(AuthService& auth, DatabaseService& database)
    : auth_(auth), database_(database) {}

std::optional<QString> FirestoreSyncService::_userId() const {
    const std::optional<AuthUser> user = auth_.currentUser();
    if (!user) return std::nullopt;
    return user->uid;
}

// The document store client comes with the accounts work; until then there is no signed-in
// user, so each operation ends at its guest check.

QCoro::Task<> FirestoreSyncService::syncAllToCloud() {
    if (!isLoggedIn()) co_return;
}

QCoro::Task<> FirestoreSyncService::restoreFromCloud() {
    if (!isLoggedIn()) co_return;
}

QCoro::Task<> FirestoreSyncService::syncHistoryEntry(HistoryModel history) {
    Q_UNUSED(history);
    if (!isLoggedIn()) co_return;
}

QCoro::Task<> FirestoreSyncService::syncBookmark(QString title, QString url, QString workspaceId) {
    Q_UNUSED(title);
    Q_UNUSED(url);
    Q_UNUSED(workspaceId);
    if (!isLoggedIn()) co_return;
}

QCoro::Task<> FirestoreSyncService::deleteBookmarkFromCloud(QString url) {
    Q_UNUSED(url);
    if (!isLoggedIn()) co_return;
}

}  // namespace zoda
