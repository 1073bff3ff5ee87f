/*
 * Pushes the do-not-track choice onto the web-view factory's profile request header, either from a
 * given flag or from the stored boolean once the preferences store's asynchronous instance is
 * ready.
 */
#include "do_not_track_service.h"

#include "app/platform/shared_preferences.h"
#include "engine/channel_registry.h"
#include "plugins/webview/webview_channel.h"

namespace zoda {

void DoNotTrackService::apply(bool enabled) {
    auto* factory = engine::channel<plugins::WebViewFactory>(plugins::kWebViewChannel);
    // With no web-view factory registered, the call does nothing and nothing retries it later.
    if (!factory) return;
    factory->setProfileRequestHeader(QByteArrayLiteral("DNT"),
                                     enabled ? QByteArrayLiteral("1") : QByteArray());
}

QCoro::Task<> DoNotTrackService::applyStoredPreference() {
    SharedPreferences* preferences = co_await SharedPreferences::getInstance();
    apply(preferences->getBool(preferenceKey).value_or(defaultValue));
}

}  // namespace zoda
