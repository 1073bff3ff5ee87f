#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <exception>
#include <memory>

#include "plugins/firebase_auth/firebase_auth_channel.h"

namespace zoda::engine {
class PluginRegistrar;
}

namespace zoda::plugins {

// E-mail accounts over the Identity Toolkit REST API and the secure-token service. The user
// (with its refresh token) is kept in the operating system's credential store; the ID token
// lives in memory only.
class FirebaseAuthPlugin : public FirebaseAuthChannel {
    Q_OBJECT
public:
    using FirebaseAuthChannel::FirebaseAuthChannel;

    QCoro::Task<> loadPersistedUser() override;
    std::optional<FirebaseUser> currentUser() const override { return user_; }
    QCoro::Task<FirebaseUser> createUserWithEmailAndPassword(QString email,
                                                             QString password) override;
    QCoro::Task<FirebaseUser> signInWithEmailAndPassword(QString email, QString password) override;
    QCoro::Task<> updateDisplayName(QString name) override;
    QCoro::Task<> reload() override;
    QCoro::Task<QString> idToken(bool forceRefresh = false) override;
    QCoro::Task<> signOut() override;

    // The service's error text ("WEAK_PASSWORD : Password should be ...") in the client's
    // code form ("weak-password").
    static QString codeForServiceError(const QString& message);
    // Whether a refusal of the token service says the refresh token itself is no longer good
    // (only then does the sign-in end); outages, throttling and the like leave it standing.
    static bool refusalEndsSignIn(const QString& message);

signals:
    // The refresh in flight has ended, well or not.
    void refreshEnded();

private:
    // One refresh at a time: callers that need a fresh token meanwhile wait for the same one.
    struct RefreshRun {
        bool ended = false;
        std::exception_ptr error;
    };
    QCoro::Task<> sharedRefresh();
    QCoro::Task<> runRefresh(std::shared_ptr<RefreshRun> run);

    QCoro::Task<QJsonObject> callAccounts(QString operation, QJsonObject body);
    QCoro::Task<FirebaseUser> signInWith(QString operation, QString email, QString password);
    QCoro::Task<> refreshIdToken();
    QCoro::Task<> persist();
    void clearSession();
    void applyProfile(const QJsonObject& profile);

    QNetworkAccessManager network_;
    std::optional<FirebaseUser> user_;
    QString refreshToken_;
    QString idToken_;
    QDateTime idTokenExpiry_;
    bool storeWarned_ = false;
    std::shared_ptr<RefreshRun> refresh_;
};

}  // namespace zoda::plugins

void FirebaseAuthPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar);
