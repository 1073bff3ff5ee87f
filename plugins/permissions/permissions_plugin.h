#pragma once

#include "plugins/permissions/permissions_channel.h"

namespace zoda::engine {
class PluginRegistrar;
}

namespace zoda::plugins {

// On the desktop the program may use the user's files without asking: storage is granted.
class PermissionsPlugin : public PermissionsChannel {
    Q_OBJECT
public:
    using PermissionsChannel::PermissionsChannel;

    QCoro::Task<PermissionStatus> status(Permission permission) override;
    QCoro::Task<PermissionStatus> request(Permission permission) override;
};

}  // namespace zoda::plugins

void PermissionsPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
