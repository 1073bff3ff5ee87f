// The split view's remaining operations; turning it on and off is with the tab operations.
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "browser_provider.h"
#include "plugins/webview/webview_channel.h"

namespace zoda {

namespace {

constexpr double kMinSplitRatio = 0.2;
constexpr double kMaxSplitRatio = 0.8;

}  // namespace

void BrowserProvider::mergeSplitView(bool keepPrimaryOnly) {
    if (!isSplitScreen_) return;
    if (!keepPrimaryOnly && secondaryTab_) {
        const QString workspaceId = currentWorkspace_.id;
        QList<TabModel>* list = tabsByWorkspace_.find(workspaceId);
        qsizetype at = -1;
        if (list) {
            for (qsizetype i = 0; i < list->size() && at < 0; ++i)
                if (list->at(i).id == secondaryTab_->id) at = i;
        }
        if (at >= 0) {
            currentIndexByWorkspace_.insert(workspaceId, int(at));
        } else if (!secondaryTab_->isBlank()) {
            // The temporary tab joins the tab bar, its view (kept alive by its token) with it.
            QList<TabModel>& tabs = tabsByWorkspace_[workspaceId];
            tabs.append(*secondaryTab_);
            currentIndexByWorkspace_.insert(workspaceId, int(tabs.size() - 1));
        }
        // A blank temporary tab has nothing worth keeping: it is dropped.
    }
    turnSplitScreenOff();
    notify();
}

void BrowserProvider::setSecondaryController(plugins::WebViewController* controller) {
    if (!secondaryTab_) return;
    secondaryTab_->controller = controller;
    notify();
}

QCoro::Task<> BrowserProvider::navigateSecondary(QString input) {
    if (!secondaryTab_ || !secondaryTab_->controller) co_return;
    // The secondary tab's fields stay: its view reports what it shows.
    secondaryTab_->controller->loadUrl(QUrl(_processInput(input)));
}

void BrowserProvider::updateSplitRatio(double ratio) {
    // A ratio that is not a number would leave the panes without a size; the last one stays.
    if (!std::isnan(ratio)) splitRatio_ = std::clamp(ratio, kMinSplitRatio, kMaxSplitRatio);
    notify();
}

}  // namespace zoda
