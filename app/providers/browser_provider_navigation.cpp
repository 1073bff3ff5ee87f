// Navigation of the browser state: typed input to a URL, loading it in the current tab, and
// back, forward, reload and stop on the current tab's view.
#include <QPointer>
#include <QUrl>
#include <algorithm>

#include "app/models/url_domain.h"
#include "app/platform/async.h"
#include "app/platform/debug_log.h"
#include "browser_provider.h"
#include "plugins/webview/webview_channel.h"
#include "settings/build_settings.h"

namespace zoda {

namespace {

bool hasBlank(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// encodeURIComponent: the UTF-8 bytes, all but letters, digits and - _ . ! ~ * ' ( ) as %XX.
QString encodeUriComponent(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArrayLiteral("!~*'()")));
}

QString searchAddress() {
    QString origin = settings::value("ZODA_SEARCH_URL");
    while (origin.endsWith(u'/')) origin.chop(1);
    return origin;
}

// Back to the new-tab home: the tab lets its view go; its id and progress stay.
void resetToHomeView(TabModel& tab) {
    tab.url = QString();
    tab.title = QStringLiteral("New Tab");
    tab.isLoading = false;
    tab.canGoBack = false;
    tab.canGoForward = false;
    tab.openedByPage = false;
    tab.isSecure = false;
    tab.controller.clear();
    tab.keepAlive.reset();
}

void logFailure(const QString& prefix) {
    debugPrint(prefix + describeException(std::current_exception()));
}

}  // namespace

QString BrowserProvider::_processInput(const QString& input) const {
    const QString text = input.trimmed();
    // Only what gives a loadable address is taken as one ("javascript:void(0).x" would give
    // "https://javascript:..." with no valid port, which the view drops): the rest is a search.
    auto loadable = [](const QString& candidate) {
        const QUrl url(candidate);
        return url.isValid() && !url.host().isEmpty();
    };
    // Case-sensitive on purpose: "HTTP://x" is not taken as a URL.
    if (text.startsWith(QStringLiteral("http://")) || text.startsWith(QStringLiteral("https://"))) {
        if (loadable(text)) return text;
    } else if (text.contains(u'.') && !hasBlank(text)) {
        const QString candidate = QStringLiteral("https://") + text;
        if (loadable(candidate)) return candidate;
    }
    return searchAddress() + QStringLiteral("/search?q=") + encodeUriComponent(text);
}

QCoro::Task<> BrowserProvider::navigateTo(QString input) {
    // Blanks alone are not empty: they become a search for the empty text.
    if (input.isEmpty()) co_return;
    const QString url = _processInput(input);

    QList<TabModel>* list = currentList();
    const int index = currentTabIndex();
    if (!list || index < 0 || index >= list->size()) {
        createNewTab(url);
        co_return;
    }
    TabModel& tab = (*list)[index];
    tab.url = url;
    tab.title = domainOf(url);
    // The user's own page, not yet committed: no lock until its load went through.
    tab.openedByPage = false;
    tab.isSecure = false;
    const QPointer<plugins::WebViewController> controller = tab.controller;
    notify();
    // A tab without a view gets one from the screen, which loads the tab's new URL.
    if (!controller) co_return;
    try {
        controller->loadUrl(QUrl(url));
    } catch (...) {
        logFailure(QStringLiteral("[BrowserProvider] Navigation failed: "));
    }
}

QCoro::Task<> BrowserProvider::goBack() {
    QList<TabModel>* list = currentList();
    const int index = currentTabIndex();
    if (!list || index < 0 || index >= list->size()) co_return;
    TabModel& tab = (*list)[index];
    if (const QPointer<plugins::WebViewController> controller = tab.controller) {
        try {
            if (controller->canGoBack()) {
                controller->goBack();
                co_return;
            }
        } catch (...) {
            logFailure(QStringLiteral("[BrowserProvider] goBack failed: "));
        }
    }
    debugPrint(QStringLiteral("[BrowserProvider] No history, returning to home screen"));
    resetToHomeView(tab);
    notify();
}

QCoro::Task<> BrowserProvider::goForward() {
    const std::optional<TabModel> tab = currentTab();
    if (!tab || !tab->controller) co_return;
    try {
        if (tab->controller->canGoForward()) tab->controller->goForward();
    } catch (...) {
        logFailure(QStringLiteral("[BrowserProvider] goForward failed: "));
    }
}

QCoro::Task<> BrowserProvider::reload() {
    const std::optional<TabModel> tab = currentTab();
    if (!tab || !tab->controller) co_return;
    try {
        tab->controller->reload();
    } catch (...) {
        logFailure(QStringLiteral("[BrowserProvider] Reload failed: "));
    }
}

QCoro::Task<> BrowserProvider::stopLoading() {
    const std::optional<TabModel> tab = currentTab();
    if (!tab || !tab->controller) co_return;
    try {
        tab->controller->stopLoading();
    } catch (...) {
        logFailure(QStringLiteral("[BrowserProvider] stopLoading failed: "));
    }
}

void BrowserProvider::resetCurrentTabToHome() {
    QList<TabModel>* list = currentList();
    const int index = currentTabIndex();
    if (!list || index < 0 || index >= list->size()) return;
    resetToHomeView((*list)[index]);
    debugPrint(QStringLiteral("[BrowserProvider] Tab reset to home screen"));
    notify();
}

}  // namespace zoda
