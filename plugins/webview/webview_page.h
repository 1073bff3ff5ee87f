#pragma once

#include <QWebEnginePage>

namespace zoda::plugins {

// The page of one view. It remembers how the last main-frame navigation was started, so a
// finished reload can be told from a new visit.
class WebViewPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit WebViewPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    NavigationType lastMainFrameNavigationType() const { return lastMainFrameNavigationType_; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    NavigationType lastMainFrameNavigationType_ = NavigationTypeOther;
};

}  // namespace zoda::plugins
