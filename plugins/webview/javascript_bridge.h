#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "webview_channel.h"

namespace zoda::plugins {

// The object a page reaches through QWebChannel: window.zoda.callHandler(name, ...args) lands in
// callHandler, which runs the named handler and answers {ok, value} or {ok: false, error}; the
// page script turns that into a resolved or rejected Promise. QWebChannel refuses a page's
// deleteLater on registered objects, so a page cannot take the bridge away.
class JavaScriptBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The name the bridge is registered under in the page's channel.
    static QString channelObjectName();
    // The page script that defines window.zoda; it expects qwebchannel.js before it.
    static QString pageScript();
    // The internal handler a page calls once a frame was presented after a request for it.
    static QString framePresentedHandlerName();

    void setHandler(const QString& name, JavaScriptHandler handler);
    void removeHandler(const QString& name);

    Q_INVOKABLE QVariantMap callHandler(const QString& name, const QVariantList& args);

signals:
    void framePresented();

private:
    QHash<QString, JavaScriptHandler> handlers_;
};

}  // namespace zoda::plugins
