#pragma once

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace zoda::plugins {

// Keeps a view off the network: every request is blocked except the document the view was
// given and what that document carries inline (data: and blob: URLs). A local file named as
// the document is allowed; no other file is.
class OfflineRequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void allowDocument(const QUrl& url) { document_ = url; }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    QUrl document_;
};

}  // namespace zoda::plugins
