#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

namespace zoda::plugins {

inline const QString kConnectivityChannel = QStringLiteral("plugins.zoda/connectivity");

enum class ConnectivityResult { none, wifi, ethernet, mobile, bluetooth, vpn, other };

// How this machine is connected to a network.
class ConnectivityChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<ConnectivityResult> checkConnectivity() = 0;

signals:
    // Reported once checkConnectivity has been called, where the system tells of changes.
    void connectivityChanged(zoda::plugins::ConnectivityResult result);
};

}  // namespace zoda::plugins
