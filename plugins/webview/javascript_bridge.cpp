/*
 * Serves the page side of the bridge. pageScript builds window.zoda, whose callHandler queues
 * calls until QWebChannel connects and then forwards each one to callHandler here. callHandler
 * answers frame-presented reports itself by emitting a signal; for any other name it runs the
 * handler registered with setHandler. Every reply carries "ok", plus "value" or "error", which the
 * script turns into a resolved or rejected Promise.
 */
#include "javascript_bridge.h"

#include <exception>

#include "engine/platform_error.h"

namespace zoda::plugins {

namespace {

// This is the reply the page script treats as a rejection, using the error text as the Error
// message.
QVariantMap failure(const QString& error) {
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

}  // namespace

QString JavaScriptBridge::channelObjectName() {
    return QStringLiteral("zodaBridge");
}

QString JavaScriptBridge::framePresentedHandlerName() {
    return QStringLiteral("zoda.framePresented");
}

// %1 becomes channelObjectName, so the script looks up the same name the bridge is registered
// under. The early return keeps a second run from redefining window.zoda.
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

void JavaScriptBridge::setHandler(const QString& name, JavaScriptHandler handler) {
    handlers_.insert(name, std::move(handler));
}

void JavaScriptBridge::removeHandler(const QString& name) {
    handlers_.remove(name);
}

QVariantMap JavaScriptBridge::callHandler(const QString& name, const QVariantList& args) {
    // This name is checked before the handler table, so a handler set under it is never reached.
    if (name == framePresentedHandlerName()) {
        emit framePresented();
        return {{QStringLiteral("ok"), true}};
    }
    const auto it = handlers_.constFind(name);
    if (it == handlers_.constEnd()) return failure(QStringLiteral("No handler named ") + name);
    // A copy: the handler may replace or remove itself while it runs.
    const JavaScriptHandler handler = it.value();
    // Every exception becomes a failure reply, so none escapes back to the caller.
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
