#pragma once

#include <QList>
#include <QNetworkInterface>

#include "plugins/connectivity/connectivity_channel.h"

namespace zoda::engine {
class PluginRegistrar;
}

namespace zoda::plugins {

// Asks the system's network information backend when one loads; otherwise looks at the
// network interfaces that are up.
class ConnectivityPlugin : public ConnectivityChannel {
    Q_OBJECT
public:
    using ConnectivityChannel::ConnectivityChannel;

    QCoro::Task<ConnectivityResult> checkConnectivity() override;

    // The connection the interfaces show: wifi before ethernet before any other link.
    static ConnectivityResult fromInterfaces(const QList<QNetworkInterface>& interfaces);

private:
    void loadBackend();
    ConnectivityResult current() const;

    bool backendTried_ = false;
};

}  // namespace zoda::plugins

void ConnectivityPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
