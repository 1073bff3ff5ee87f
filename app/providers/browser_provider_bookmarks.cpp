// Bookmarks and the speed dial of the browser state, read and written under its user id. The
// cloud copy is written on the side: its calls run on after the operation has returned.

#include <QPointer>

#include "app/platform/async.h"
#include "app/services/database_service.h"
#include "app/services/firestore_sync_service.h"
#include "browser_provider.h"

namespace zoda {

namespace {

// The local store is what counts; a cloud write that fails changes nothing here.
QCoro::Task<> ignoringFailure(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

}  // namespace

QCoro::Task<bool> BrowserProvider::addBookmark() {
    const QList<TabModel>* list = currentList();
    const int index = currentTabIndex();
    if (!list || index < 0 || index >= list->size()) co_return false;
    const TabModel& tab = list->at(index);
    // A blank tab ("about:blank" or the home view) has no page to keep.
    if (tab.isBlank()) co_return false;
    const QString title = tab.title;
    const QString url = tab.url;
    const QString workspaceId = currentWorkspace_.id;
    FirestoreSyncService* sync = services_.sync;
    const std::optional<QString> noFavicon;
    const QString userId = _currentUserId();
    co_await services_.database->addBookmark(noFavicon, title, url, userId, workspaceId);
    startWithoutWaiting(ignoringFailure(sync->syncBookmark(title, url, workspaceId)));
    co_return true;
}

QCoro::Task<> BrowserProvider::deleteBookmark(qint64 id, QString url) {
    FirestoreSyncService* sync = services_.sync;
    const QString userId = _currentUserId();
    co_await services_.database->deleteBookmark(id, userId);
    startWithoutWaiting(ignoringFailure(sync->deleteBookmarkFromCloud(url)));
}

QCoro::Task<bool> BrowserProvider::isCurrentPageBookmarked() {
    const QList<TabModel>* list = currentList();
    const int index = currentTabIndex();
    if (!list || index < 0 || index >= list->size()) co_return false;
    const QString url = list->at(index).url;
    const QString userId = _currentUserId();
    const bool bookmarked =
        co_await services_.database->isBookmarked(url, userId, currentWorkspace_.id);
    co_return bookmarked;
}

QCoro::Task<sql::Rows> BrowserProvider::getBookmarks() {
    const QString userId = _currentUserId();
    sql::Rows rows = co_await services_.database->getBookmarks(userId, currentWorkspace_.id);
    co_return rows;
}

QCoro::Task<sql::Rows> BrowserProvider::getSpeedDial() {
    const QString userId = _currentUserId();
    sql::Rows rows = co_await services_.database->getSpeedDial(userId);
    knownSpeedDial_ = rows;
    knownSpeedDialUser_ = userId;
    co_return rows;
}

std::optional<sql::Rows> BrowserProvider::knownSpeedDial() const {
    if (!knownSpeedDial_ || knownSpeedDialUser_ != _currentUserId()) return std::nullopt;
    return knownSpeedDial_;
}

}  // namespace zoda
