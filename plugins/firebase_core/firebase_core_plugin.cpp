#include "firebase_core_plugin.h"

#include "engine/platform_error.h"
#include "engine/plugin_registrar.h"

namespace zoda::plugins {

QCoro::Task<FirebaseOptions> FirebaseCorePlugin::initializeApp(FirebaseOptions options) {
    // Answered as copies: QCoro moves from an lvalue handed to co_return, which would empty
    // the app's own options.
    if (!defaultApp_) {
        defaultApp_ = options;
        co_return options;
    }
    // The same project asked for again keeps the app it has; nothing about the options
    // (the API key least of all) goes into the error.
    if (defaultApp_->apiKey == options.apiKey &&
        defaultApp_->storageBucket == options.storageBucket) {
        FirebaseOptions existing = *defaultApp_;
        co_return existing;
    }
    throw engine::PlatformError(
        QStringLiteral("duplicate-app"),
        QStringLiteral("[core/duplicate-app] A Firebase App named \"[DEFAULT]\" already exists"));
}

}  // namespace zoda::plugins

void FirebaseCorePluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    registrar->publish(zoda::plugins::kFirebaseCoreChannel,
                       new zoda::plugins::FirebaseCorePlugin(registrar));
}
