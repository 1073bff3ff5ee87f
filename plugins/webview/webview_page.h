#pragma once

#include <QWebEnginePage>
#include <functional>

namespace zoda::plugins {

// The page of one view. Its navigations are put to the filter, and it remembers how the last
// accepted main-frame navigation was started, so a finished reload can be told from a new visit.
class WebViewPage : public QWebEnginePage {
    Q_OBJECT
public:
    // Answers whether a navigation may proceed.
    using NavigationFilter =
        std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)>;

    explicit WebViewPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    void setNavigationFilter(NavigationFilter filter) { filter_ = std::move(filter); }
    NavigationType lastMainFrameNavigationType() const { return lastMainFrameNavigationType_; }

signals:
    void consoleMessageWritten(const QString& message);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceId) override;

private:
    NavigationFilter filter_;
    NavigationType lastMainFrameNavigationType_ = NavigationTypeOther;
};

}  // namespace zoda::plugins
