/*
 * Adapts one engine download request to the application's download handle: the request's byte,
 * total and state changes are each forwarded as changed, and every query reads the request live
 * through a guarded pointer, falling back to empty, zero or failed once it is gone. A later retry
 * of the same transfer is ended by endRetry, which records the cut's reason in brokenOff_; from
 * then on state() reports failed and errorString() that reason.
 */
#include "qt_webview_download.h"

#include <QFileInfo>

namespace zoda::plugins {

QtWebViewDownload::QtWebViewDownload(QWebEngineDownloadRequest* request)
    : WebViewDownload(request), request_(request) {
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this,
            &WebViewDownload::changed);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this,
            &WebViewDownload::changed);
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, &WebViewDownload::changed);
}

QUrl QtWebViewDownload::url() const {
    return request_ ? request_->url() : QUrl();
}

QString QtWebViewDownload::suggestedFileName() const {
    return request_ ? request_->suggestedFileName() : QString();
}

void QtWebViewDownload::accept(const QString& path) {
    // Only a download still waiting for an answer is accepted; a second call does nothing.
    // Example: path /home/u/a.zip gives directory /home/u and file name a.zip.
    if (!request_ || request_->state() != QWebEngineDownloadRequest::DownloadRequested) return;
    const QFileInfo target(path);
    request_->setDownloadDirectory(target.absolutePath());
    request_->setDownloadFileName(target.fileName());
    request_->accept();
    accepted_ = true;
}

void QtWebViewDownload::cancel() {
    if (request_) request_->cancel();
}

void QtWebViewDownload::endRetry(QWebEngineDownloadRequest* retry) {
    // A transfer already cancelled stays cancelled: no reason is recorded and no change announced.
    const bool cancelled =
        request_ && request_->state() == QWebEngineDownloadRequest::DownloadCancelled;
    if (brokenOff_.isEmpty() && !cancelled) {
        // Only the first retry sets the reason; a text is used when the engine gives none.
        brokenOff_ = retry->interruptReason() == QWebEngineDownloadRequest::NoReason
                         ? QStringLiteral("The connection broke off")
                         : retry->interruptReasonString();
    }
    // Not accepted: the engine ends the transfer and removes what it had written.
    retry->cancel();
    if (!cancelled) emit changed();
}

WebViewDownload::State QtWebViewDownload::state() const {
    // A recorded break-off outranks whatever state the request still reports.
    if (!brokenOff_.isEmpty()) return State::failed;
    if (!request_) return State::failed;
    switch (request_->state()) {
        case QWebEngineDownloadRequest::DownloadRequested:
            return State::requested;
        case QWebEngineDownloadRequest::DownloadInProgress:
            return State::inProgress;
        case QWebEngineDownloadRequest::DownloadCompleted:
            return State::completed;
        case QWebEngineDownloadRequest::DownloadCancelled:
            return State::cancelled;
        case QWebEngineDownloadRequest::DownloadInterrupted:
            return State::failed;
    }
    return State::failed;
}

qint64 QtWebViewDownload::receivedBytes() const {
    return request_ ? request_->receivedBytes() : 0;
}

qint64 QtWebViewDownload::totalBytes() const {
    // A negative total, an unknown size, is reported as 0.
    return request_ ? std::max<qint64>(0, request_->totalBytes()) : 0;
}

QString QtWebViewDownload::errorString() const {
    if (!brokenOff_.isEmpty()) return brokenOff_;
    if (!request_) return QStringLiteral("The download went away");
    return request_->interruptReasonString();
}

}  // namespace zoda::plugins
