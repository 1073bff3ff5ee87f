#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QWebEngineUrlRequestInterceptor>

namespace zoda::plugins {

// Adds a fixed set of headers to every request of the profile it is installed on. Called by
// the engine on the UI thread, where the set is also changed.
class RequestHeaderInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // An empty value removes the header from the set.
    void setHeader(const QByteArray& name, const QByteArray& value);
    bool isEmpty() const { return headers_.isEmpty(); }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

signals:
    // A page's own request (not a sub-resource's) is about to go to the network.
    void pageRequested();

private:
    QList<QPair<QByteArray, QByteArray>> headers_;
};

}  // namespace zoda::plugins
