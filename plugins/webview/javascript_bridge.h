#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "webview_channel.h"

class QWebChannel;

namespace zoda::plugins {

// The page side of window.zoda.callHandler(name, ...args): the bridge keeps the handlers and
// publishes, in the page's QWebChannel, an endpoint through which calls arrive. Each call is
// answered {ok, value} or {ok: false, error}; the page script turns that into a resolved or
// rejected Promise.
class JavaScriptBridge : public QObject {
    Q_OBJECT
public:
    JavaScriptBridge(QWebChannel* channel, QObject* parent);

    // The name the endpoint is registered under in the page's channel.
    static QString channelObjectName();
    // The page script that defines window.zoda; it expects qwebchannel.js before it.
    static QString pageScript();
    // The internal handler a page calls once a frame was presented after a request for it.
    static QString framePresentedHandlerName();

    void setHandler(const QString& name, JavaScriptHandler handler);
    void removeHandler(const QString& name);

    // Runs the named handler with args and gives the answer for the page.
    QVariantMap call(const QString& name, const QVariantList& args);

signals:
    void framePresented();

private:
    void publishEndpoint();

    QWebChannel* channel_;
    QHash<QString, JavaScriptHandler> handlers_;
};

}  // namespace zoda::plugins
