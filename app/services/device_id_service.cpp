#include "device_id_service.h"

#include <QUuid>

#include "app/platform/shared_preferences.h"

namespace zoda {

std::unique_ptr<DeviceIdService> DeviceIdService::_instance;

DeviceIdService& DeviceIdService::instance() {
    if (!_instance) _instance = std::make_unique<DeviceIdService>();
    return *_instance;
}

QCoro::Task<QString> DeviceIdService::getDeviceId() {
    if (deviceId_) {
        const QString held = *deviceId_;
        co_return held;
    }
    SharedPreferences* prefs = co_await SharedPreferences::getInstance();
    QString id = prefs->getString(kKey).value_or(QString());
    if (id.isEmpty()) {
        id = QStringLiteral("device_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        // A failed write is logged by the store and kept in memory for this run; the id still
        // serves this session.
        co_await prefs->setString(kKey, id);
    }
    deviceId_ = id;
    co_return id;
}

}  // namespace zoda
