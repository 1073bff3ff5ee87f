/*
 * Answers permission queries on the desktop: status grants storage and denies the rest, request
 * simply awaits status without asking anyone, and the registration function publishes one plugin
 * on the permissions channel.
 */
#include "permissions_plugin.h"

#include "engine/plugin_registrar.h"

namespace zoda::plugins {

QCoro::Task<PermissionStatus> PermissionsPlugin::status(Permission permission) {
    // A permission without a case falls out of the switch to denied, so a newly added enum value
    // stays denied until it gets a case here.
    switch (permission) {
        case Permission::storage:
            co_return PermissionStatus::granted;
    }
    co_return PermissionStatus::denied;
}

QCoro::Task<PermissionStatus> PermissionsPlugin::request(Permission permission) {
    // Nothing to ask the user: the answer is the status.
    co_return co_await status(permission);
}

}  // namespace zoda::plugins

void PermissionsPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    registrar->publish(zoda::plugins::kPermissionsChannel,
                       new zoda::plugins::PermissionsPlugin(registrar));
}
