#include "javascript_bridge.h"

#include <QPointer>
#include <QWebChannel>
#include <exception>

#include "engine/platform_error.h"

namespace zoda::plugins {

namespace {

QVariantMap failure(const QString& error) {
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

// What pages see in the channel. QWebChannel offers pages every public slot, deleteLater
// included, so the endpoint holds nothing of its own and the bridge publishes a new one when a
// page deletes it.
class BridgeEndpoint : public QObject {
    Q_OBJECT
public:
    explicit BridgeEndpoint(JavaScriptBridge* bridge) : QObject(bridge), bridge_(bridge) {}

    Q_INVOKABLE QVariantMap callHandler(const QString& name, const QVariantList& args) {
        if (!bridge_) return failure(QStringLiteral("Handler failed"));
        return bridge_->call(name, args);
    }

private:
    QPointer<JavaScriptBridge> bridge_;
};

}  // namespace

JavaScriptBridge::JavaScriptBridge(QWebChannel* channel, QObject* parent)
    : QObject(parent), channel_(channel) {
    publishEndpoint();
}

QString JavaScriptBridge::channelObjectName() {
    return QStringLiteral("zodaBridge");
}

QString JavaScriptBridge::framePresentedHandlerName() {
    return QStringLiteral("zoda.framePresented");
}

QString JavaScriptBridge::pageScript() {
    // Calls made before the channel is up wait in a queue. window.zoda cannot be replaced by
    // the page, so handlers stay reachable.
    return QStringLiteral(R"JS(
(function () {
  if (window.zoda) return;
  var bridge = null;
  var queue = [];
  function send(call) {
    bridge.callHandler(call.name, call.args, function (reply) {
      if (reply && reply.ok) call.resolve(reply.value === undefined ? null : reply.value);
      else call.reject(new Error(reply && reply.error ? reply.error : 'Handler failed'));
    });
  }
  var api = Object.freeze({
    callHandler: function (name) {
      var args = Array.prototype.slice.call(arguments, 1);
      return new Promise(function (resolve, reject) {
        var call = { name: String(name), args: args, resolve: resolve, reject: reject };
        if (bridge) send(call); else queue.push(call);
      });
    }
  });
  Object.defineProperty(window, 'zoda', { value: api, writable: false, configurable: false });
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.%1;
    queue.splice(0).forEach(send);
  });
})();
)JS")
        .arg(channelObjectName());
}

void JavaScriptBridge::publishEndpoint() {
    auto* endpoint = new BridgeEndpoint(this);
    channel_->registerObject(channelObjectName(), endpoint);
    // The channel forgets a destroyed object first; the next document then finds the new one.
    connect(endpoint, &QObject::destroyed, this, &JavaScriptBridge::publishEndpoint,
            Qt::QueuedConnection);
}

void JavaScriptBridge::setHandler(const QString& name, JavaScriptHandler handler) {
    handlers_.insert(name, std::move(handler));
}

void JavaScriptBridge::removeHandler(const QString& name) {
    handlers_.remove(name);
}

QVariantMap JavaScriptBridge::call(const QString& name, const QVariantList& args) {
    if (name == framePresentedHandlerName()) {
        emit framePresented();
        return {{QStringLiteral("ok"), true}};
    }
    const auto it = handlers_.constFind(name);
    if (it == handlers_.constEnd()) return failure(QStringLiteral("No handler named ") + name);
    // A copy: the handler may replace or remove itself while it runs.
    const JavaScriptHandler handler = it.value();
    try {
        return {{QStringLiteral("ok"), true}, {QStringLiteral("value"), handler(args)}};
    } catch (const engine::PlatformError& e) {
        return failure(e.message());
    } catch (const std::exception& e) {
        return failure(QString::fromUtf8(e.what()));
    } catch (...) {
        return failure(QStringLiteral("Handler failed"));
    }
}

}  // namespace zoda::plugins

#include "javascript_bridge.moc"
