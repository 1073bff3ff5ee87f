/*
 * Reads the signed-in user from the authentication service and derives the name shown for a user.
 */
#include "signed_in_user.h"

namespace zoda {

std::optional<AuthUser> signedInUser() {
    return AuthService::instance().currentUser();
}

QString displayNameOf(const AuthUser& user) {
    if (user.displayName) return *user.displayName;
    // An empty address counts as present and yields an empty name.
    if (!user.email) return QStringLiteral("User");
    const qsizetype at = user.email->indexOf(u'@');
    return at < 0 ? *user.email : user.email->left(at);
}

}  // namespace zoda
