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
    // The engine's working file: the final name + ".download".
    qsizetype workingNameExtraBytes() const override { return 9; }

    bool isAccepted() const { return accepted_; }
    // The engine asks again for this transfer, which it would resume by itself after a cut.
    // Like the application's own transfers it ends failed instead, with the cut's reason; the
    // engine then drops its working file.
    void endRetry(QWebEngineDownloadRequest* retry);

private:
    QPointer<QWebEngineDownloadRequest> request_;
    bool accepted_ = false;
    // Set once a retry has ended the transfer.
    QString brokenOff_;
};

}  // namespace zoda::plugins
