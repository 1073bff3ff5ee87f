/*
 * Answers checkConnectivity from Qt's network information backend, which is loaded on the first
 * check. It falls back to scanning the interfaces when no backend loads or when the backend's
 * reachability is unknown. Once the backend is loaded, its reachability and transport medium
 * changes are reported through connectivityChanged with a result computed afresh.
 */
#include "connectivity_plugin.h"

#include <QNetworkInformation>

#include "engine/plugin_registrar.h"

namespace zoda::plugins {

namespace {

// A link counts only if it is up and running. Loopback is excluded so that it cannot count as a
// connection.
bool isLink(const QNetworkInterface& interface) {
    const auto flags = interface.flags();
    return flags.testFlag(QNetworkInterface::IsUp) &&
           flags.testFlag(QNetworkInterface::IsRunning) &&
           !flags.testFlag(QNetworkInterface::IsLoopBack);
}

}  // namespace

// Collects flags over every link first and ranks them afterwards. A machine with both Wi-Fi and
// Ethernet up therefore reports wifi, whatever the order of its interfaces. No qualifying link
// gives none.
ConnectivityResult ConnectivityPlugin::fromInterfaces(const QList<QNetworkInterface>& interfaces) {
    bool wifi = false, ethernet = false, other = false;
    for (const QNetworkInterface& interface : interfaces) {
        if (!isLink(interface)) continue;
        switch (interface.type()) {
            case QNetworkInterface::Wifi:
                wifi = true;
                break;
            case QNetworkInterface::Ethernet:
                ethernet = true;
                break;
            default:
                other = true;
                break;
        }
    }
    if (wifi) return ConnectivityResult::wifi;
    if (ethernet) return ConnectivityResult::ethernet;
    if (other) return ConnectivityResult::other;
    return ConnectivityResult::none;
}

void ConnectivityPlugin::loadBackend() {
    // The flag is set before the load, so a failed load is never retried and the signals are never
    // connected twice.
    if (backendTried_) return;
    backendTried_ = true;
    // Loaded on first use: registration stays cheap for a channel that may never be asked.
    if (!QNetworkInformation::loadDefaultBackend()) return;
    auto* info = QNetworkInformation::instance();
    // The signals' own arguments are ignored; current() reads the whole state again.
    const auto report = [this] { emit connectivityChanged(current()); };
    connect(info, &QNetworkInformation::reachabilityChanged, this, report);
    connect(info, &QNetworkInformation::transportMediumChanged, this, report);
}

ConnectivityResult ConnectivityPlugin::current() const {
    const QNetworkInformation* info = QNetworkInformation::instance();
    // Without a backend, or with one that cannot tell, the interfaces decide.
    if (!info || info->reachability() == QNetworkInformation::Reachability::Unknown)
        return fromInterfaces(QNetworkInterface::allInterfaces());
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return ConnectivityResult::none;
    switch (info->transportMedium()) {
        case QNetworkInformation::TransportMedium::Ethernet:
            return ConnectivityResult::ethernet;
        case QNetworkInformation::TransportMedium::WiFi:
            return ConnectivityResult::wifi;
        case QNetworkInformation::TransportMedium::Cellular:
            return ConnectivityResult::mobile;
        case QNetworkInformation::TransportMedium::Bluetooth:
            return ConnectivityResult::bluetooth;
        case QNetworkInformation::TransportMedium::Unknown:
            break;
    }
    // Connected, over a medium the backend does not name.
    const ConnectivityResult seen = fromInterfaces(QNetworkInterface::allInterfaces());
    // The backend already said connected, so an empty interface scan still reports other rather
    // than none.
    return seen == ConnectivityResult::none ? ConnectivityResult::other : seen;
}

QCoro::Task<ConnectivityResult> ConnectivityPlugin::checkConnectivity() {
    loadBackend();
    co_return current();
}

}  // namespace zoda::plugins

void ConnectivityPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    registrar->publish(zoda::plugins::kConnectivityChannel,
                       new zoda::plugins::ConnectivityPlugin(registrar));
}
