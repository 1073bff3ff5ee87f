#pragma once

#include <qcoro/qcorotask.h>

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zoda {

namespace plugins {
class FirebaseAuthChannel;
}

// The signed-in user as the authentication client describes it.
struct AuthUser {
    QString uid;
    std::optional<QString> email;
    std::optional<QString> displayName;

    bool operator==(const AuthUser&) const = default;
};

// A failed sign-in or sign-up, with the text shown to the user.
class AuthException : public std::runtime_error {
public:
    explicit AuthException(const QString& message)
        : std::runtime_error(message.toStdString()), message(message) {}
    QString message;
};

// Signs users in and out and says who is signed in. One instance per process, over the
// authentication client of the default cloud app.
class AuthService : public QObject {
    Q_OBJECT
public:
    // The id under which the readers that do not follow the browser state keep a guest's data
    // (welcome flag, downloads, catalogue scripts, AI chat and the like).
    static inline const QString kAnonymousUserId = QStringLiteral("anonymous");

    static AuthService& instance();

    // The user signed in now, or none.
    std::optional<AuthUser> currentUser() const;
    // The signed-in user's id, or kAnonymousUserId for a guest.
    QString currentUserIdOrAnonymous() const;

    // Throw AuthException with the user-facing text on every failure.
    QCoro::Task<AuthUser> signIn(QString email, QString password);
    QCoro::Task<AuthUser> signUp(QString email, QString password);
    QCoro::Task<> signOut();
    // Nothing without a user; failures pass on unchanged.
    QCoro::Task<> updateDisplayName(QString name);
    // Reloads the current user's profile from the service; failures pass on unchanged.
    QCoro::Task<> reloadUser();

    static QString _getErrorMessage(const QString& code);

signals:
    // At each sign-in and sign-out: the user, or none after a sign-out.
    void authStateChanges(std::optional<zoda::AuthUser> user);
    // After the signed-in user's profile changed (display name, reload).
    void userChanged();

private:
    AuthService();

    // The authentication client, looked up when first published.
    plugins::FirebaseAuthChannel* client() const;
    QCoro::Task<AuthUser> authenticate(bool signUp, QString email, QString password);

    static std::unique_ptr<AuthService> _instance;
    mutable QPointer<plugins::FirebaseAuthChannel> client_;
};

}  // namespace zoda

Q_DECLARE_METATYPE(std::optional<zoda::AuthUser>)
