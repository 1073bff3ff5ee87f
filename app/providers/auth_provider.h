#pragma once

#include <qcoro/qcorotask.h>

#include <QMetaObject>
#include <QString>
#include <optional>

#include "app/platform/change_notifier.h"
#include "app/services/auth_service.h"

namespace zoda {

class FirestoreSyncService;

// The shared state of the signed-in user. After each sign-in or sign-up it restores the
// user's cloud copy into the local store and uploads the local store; before a sign-out it
// uploads first. Listeners are notified at every sign-in, sign-out and profile change.
class AuthProvider : public ChangeNotifier {
    Q_OBJECT
public:
    AuthProvider();
    AuthProvider(AuthService& auth, FirestoreSyncService& sync);
    ~AuthProvider() override;

    const std::optional<AuthUser>& user() const { return user_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    bool isSignedIn() const { return user_.has_value(); }
    // The signed-in user's id, or AuthService::kAnonymousUserId for a guest.
    QString userIdOrAnonymous() const { return user_ ? user_->uid : AuthService::kAnonymousUserId; }

    // The display name; without one the e-mail address up to its first at sign; "User"
    // without a user or an address. An empty display name is returned as it is.
    QString displayName() const;
    static QString displayNameOf(const std::optional<AuthUser>& user);
    std::optional<QString> email() const;

    QCoro::Task<bool> signIn(QString email, QString password);
    QCoro::Task<bool> signUp(QString name, QString email, QString password);
    QCoro::Task<> signOut();
    QCoro::Task<> refreshUser();
    void clearError();
    void dispose();

private:
    void _init();
    QCoro::Task<> _restoreAndSyncData();

    AuthService& auth_;
    FirestoreSyncService& sync_;
    std::optional<AuthUser> user_;
    std::optional<QString> errorMessage_;
    QMetaObject::Connection subscription_;
    QMetaObject::Connection profileSubscription_;
};

}  // namespace zoda
