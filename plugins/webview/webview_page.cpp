#include "webview_page.h"

namespace zoda::plugins {

WebViewPage::WebViewPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {}

bool WebViewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (filter_ && !filter_(url, type, isMainFrame)) return false;
    if (isMainFrame) lastMainFrameNavigationType_ = type;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void WebViewPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message,
                                           int, const QString&) {
    emit consoleMessageWritten(message);
}

}  // namespace zoda::plugins
