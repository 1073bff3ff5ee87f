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

QCoro::Task<std::optional<HistoryModel>> BrowserProvider::recordHistory(QString tabId) {
    // In whichever workspace the tab is: a page that finished behind another tab, or in
    // another workspace, is a visit all the same.
    for (const auto& [workspaceId, list] : tabsByWorkspace_) {
        for (const TabModel& tab : list) {
            if (tab.id != tabId) continue;
            const QPointer<plugins::WebViewController> controller = tab.controller;
            if (!controller) co_return std::nullopt;
            const QString title = tab.title;
            const QString url = tab.url;
            const QString userId = _currentUserId();
            const QString workspace = workspaceId;
            // A view out of sight gets its screenshot when it is next shown (or none).
            std::optional<HistoryModel> visit = co_await services_.history->recordVisit(
                controller.data(), title, url, userId, workspace);
            co_return visit;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<GroupedHistory> BrowserProvider::getGroupedHistory() {
    const QString userId = _currentUserId();
    GroupedHistory grouped = co_await services_.history->getGroupedHistory(userId);
    co_return grouped;
}

}  // namespace zoda
