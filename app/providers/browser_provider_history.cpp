// The history part of the browser state: visits are recorded and listed under its user id.
#include <QPointer>

#include "browser_provider.h"
#include "plugins/webview/webview_channel.h"

namespace zoda {

QCoro::Task<std::optional<HistoryModel>> BrowserProvider::recordHistory() {
    const QList<TabModel>* list = currentList();
    const int index = currentTabIndex();
    if (!list || index < 0 || index >= list->size()) co_return std::nullopt;
    // Only what the visit needs: a copy of the tab would hold its view alive while recording.
    const TabModel& tab = list->at(index);
    const QPointer<plugins::WebViewController> controller = tab.controller;
    if (!controller) co_return std::nullopt;
    const QString title = tab.title;
    const QString url = tab.url;
    const QString userId = _currentUserId();
    const QString workspaceId = currentWorkspace_.id;
    std::optional<HistoryModel> visit =
        co_await services_.history->recordVisit(controller.data(), title, url, userId, workspaceId);
    co_return visit;
}

QCoro::Task<GroupedHistory> BrowserProvider::getGroupedHistory() {
    GroupedHistory grouped = co_await services_.history->getGroupedHistory(_currentUserId());
    co_return grouped;
}

}  // namespace zoda
