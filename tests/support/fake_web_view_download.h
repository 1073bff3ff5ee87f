#pragma once

#include <QString>
#include <QUrl>

#include "plugins/webview/webview_channel.h"

namespace zoda::test {

// A download as a page's view hands it over, for the code that takes it: it notes where it was
// accepted to and fetches nothing.
class FakeWebViewDownload : public plugins::WebViewDownload {
public:
    FakeWebViewDownload(QUrl url, QString suggested)
        : url_(std::move(url)), suggested_(std::move(suggested)) {}

    QUrl url() const override { return url_; }
    QString suggestedFileName() const override { return suggested_; }
    void accept(const QString& path) override {
        acceptedPath = path;
        state_ = State::inProgress;
    }
    void cancel() override {
        state_ = State::cancelled;
        emit changed();
    }
    State state() const override { return state_; }
    qint64 receivedBytes() const override { return 0; }
    qint64 totalBytes() const override { return 0; }
    QString errorString() const override { return {}; }

    QString acceptedPath;

private:
    QUrl url_;
    QString suggested_;
    State state_ = State::requested;
};

}  // namespace zoda::test
