#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <optional>
#include <stdexcept>

namespace zoda::plugins {

inline const QString kFirebaseAuthChannel = QStringLiteral("plugins.zoda/firebase_auth");

// The signed-in user as the authentication service describes it.
struct FirebaseUser {
    QString uid;
    std::optional<QString> email;
    std::optional<QString> displayName;

    bool operator==(const FirebaseUser&) const = default;
};

// A refusal of the authentication service, with its code in the client's form
// ("email-already-in-use", "wrong-password", ...). Failures that never reached the service
// (network, a reply that is not the service's) are plain std::runtime_error without a code.
class FirebaseAuthError : public std::runtime_error {
public:
    FirebaseAuthError(const QString& code, const QString& message)
        : std::runtime_error(
              QStringLiteral("[firebase_auth/%1] %2").arg(code, message).toStdString()),
          code_(code) {}
    const QString& code() const { return code_; }

private:
    QString code_;
};

// The authentication client of the default cloud app: e-mail and password accounts, the
// signed-in user (kept in the credential store across restarts) and its ID token.
class FirebaseAuthChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Reads the user kept from an earlier run; called once when the cloud app starts.
    virtual QCoro::Task<> loadPersistedUser() = 0;
    virtual std::optional<FirebaseUser> currentUser() const = 0;

    virtual QCoro::Task<FirebaseUser> createUserWithEmailAndPassword(QString email,
                                                                     QString password) = 0;
    virtual QCoro::Task<FirebaseUser> signInWithEmailAndPassword(QString email,
                                                                 QString password) = 0;
    // Sets the current user's display name; an empty name removes it.
    virtual QCoro::Task<> updateDisplayName(QString name) = 0;
    // Reloads the current user's profile from the service.
    virtual QCoro::Task<> reload() = 0;
    // The current user's ID token, refreshed when it is about to expire or when forced;
    // the empty text without a user.
    virtual QCoro::Task<QString> idToken(bool forceRefresh = false) = 0;
    virtual QCoro::Task<> signOut() = 0;

signals:
    // After every sign-in and sign-out (currentUser() tells who).
    void authStateChanged();
    // After the current user's profile changed (display name, reload).
    void userChanged();
};

}  // namespace zoda::plugins
