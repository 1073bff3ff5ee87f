#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace zoda {

// The signed-in user as the authentication client describes it.
struct AuthUser {
    QString uid;
    std::optional<QString> email;
    std::optional<QString> displayName;
};

// Signs users in and out and says who is signed in. One instance per process.
class AuthService {
public:
    // The id under which the readers that do not follow the browser state keep a guest's data
    // (welcome flag, downloads, catalogue scripts, AI chat and the like).
    static inline const QString kAnonymousUserId = QStringLiteral("anonymous");

    static AuthService& instance();

    AuthService(const AuthService&) = delete;
    AuthService& operator=(const AuthService&) = delete;

    // The user signed in now, or none. Nobody can sign in yet, so this is always none.
    std::optional<AuthUser> currentUser() const;

    // The signed-in user's id, or kAnonymousUserId for a guest.
    QString currentUserIdOrAnonymous() const;

private:
    AuthService() = default;

    static std::unique_ptr<AuthService> _instance;

    std::optional<AuthUser> currentUser_;
};

}  // namespace zoda
