#pragma once

#include <QPointer>
#include <QWebEngineDownloadRequest>

#include "webview_channel.h"

namespace zoda::plugins {

// The engine's download behind the application's handle; a child of the engine's request, so
// it goes when the engine drops the request.
class QtWebViewDownload : public WebViewDownload {
    Q_OBJECT
public:
    explicit QtWebViewDownload(QWebEngineDownloadRequest* request);

    QUrl url() const override;
    QString suggestedFileName() const override;
    void accept(const QString& path) override;
    void cancel() override;
    State state() const override;
    qint64 receivedBytes() const override;
    qint64 totalBytes() const override;
    QString errorString() const override;

    bool isAccepted() const { return accepted_; }

private:
    QPointer<QWebEngineDownloadRequest> request_;
    bool accepted_ = false;
};

}  // namespace zoda::plugins
