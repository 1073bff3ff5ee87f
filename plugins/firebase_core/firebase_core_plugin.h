#pragma once

#include "plugins/firebase_core/firebase_core_channel.h"

namespace zoda::engine {
class PluginRegistrar;
}

namespace zoda::plugins {

// The cloud app core. The program publishes one core, so its default app is the process's.
class FirebaseCorePlugin : public FirebaseCoreChannel {
    Q_OBJECT
public:
    using FirebaseCoreChannel::FirebaseCoreChannel;

    QCoro::Task<FirebaseOptions> initializeApp(FirebaseOptions options) override;
    std::optional<FirebaseOptions> defaultApp() const override { return defaultApp_; }

private:
    std::optional<FirebaseOptions> defaultApp_;
};

}  // namespace zoda::plugins

void FirebaseCorePluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
