#include "auth_service.h"

namespace zoda {

std::unique_ptr<AuthService> AuthService::_instance;

AuthService& AuthService::instance() {
    if (!_instance) _instance.reset(new AuthService());
    return *_instance;
}

std::optional<AuthUser> AuthService::currentUser() const {
    return currentUser_;
}

QString AuthService::currentUserIdOrAnonymous() const {
    const std::optional<AuthUser> user = currentUser();
    return user ? user->uid : kAnonymousUserId;
}

}  // namespace zoda
