#pragma once

#include <QString>
#include <optional>

#include "app/services/auth_service.h"

namespace zoda {

// Who the chrome greets: the signed-in user, or none for a guest. The widgets listen to
// AuthProvider for changes and read the user here.
std::optional<AuthUser> signedInUser();

// The name shown for a user: the display name (even an empty one); without one, the part of
// the e-mail address before its first at sign (the whole address when it has none); "User"
// without an address either.
QString displayNameOf(const AuthUser& user);

}  // namespace zoda
