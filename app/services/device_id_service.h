#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

namespace zoda {

// The identifier of this installation, the user id of a guest in the browser state: "device_"
// followed by a version-4 UUID, made once and kept under "zoda_device_id" in the preferences
// store. One instance per process.
class DeviceIdService {
public:
    static inline const QString kKey = QStringLiteral("zoda_device_id");

    static DeviceIdService& instance();

    // A service that has not read the store yet (the process uses instance()).
    DeviceIdService() = default;
    DeviceIdService(const DeviceIdService&) = delete;
    DeviceIdService& operator=(const DeviceIdService&) = delete;

    // The identifier: from memory after the first call, else from the store; a missing, empty
    // or non-text value is replaced by a new identifier, written before it is given.
    QCoro::Task<QString> getDeviceId();

private:
    static std::unique_ptr<DeviceIdService> _instance;

    std::optional<QString> deviceId_;
};

}  // namespace zoda
