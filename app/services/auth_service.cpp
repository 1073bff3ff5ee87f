/*
 * Signs users up, in and out through the authentication channel published in the engine's channel
 * registry, and turns its users and error codes into AuthUser and user-facing text. client() looks
 * the channel up lazily and caches it, and on each successful lookup it connects the channel's
 * signals to this object's signals. Every call goes through client(), so a channel that is
 * published late is still found. When no channel is found, the reads return no user and the
 * actions do nothing or throw AuthException.
 */
#include "auth_service.h"

#include "engine/channel_registry.h"
#include "plugins/firebase_auth/firebase_auth_channel.h"

namespace zoda {

namespace {

// Copies only uid, email and display name; none stays none.
std::optional<AuthUser> fromClient(const std::optional<plugins::FirebaseUser>& user) {
    if (!user) return std::nullopt;
    return AuthUser{user->uid, user->email, user->displayName};
}

}  // namespace

std::unique_ptr<AuthService> AuthService::_instance;

AuthService& AuthService::instance() {
    // reset(new ...) because the constructor is private, which make_unique cannot reach.
    if (!_instance) _instance.reset(new AuthService());
    return *_instance;
}

AuthService::AuthService() {
    // Looks the channel up at once, so its state signals are forwarded from the start whenever it
    // is already published.
    client();
}

plugins::FirebaseAuthChannel* AuthService::client() const {
    // client_ is a QPointer, so if the channel object is destroyed the cache reads null and the
    // next call looks it up and connects again.
    if (client_) return client_;
    client_ = engine::channel<plugins::FirebaseAuthChannel>(plugins::kFirebaseAuthChannel);
    if (client_) {
        // client() is const, but connect needs a non-const receiver and emitter.
        auto* self = const_cast<AuthService*>(this);
        connect(client_, &plugins::FirebaseAuthChannel::authStateChanged, self,
                [self] { emit self->authStateChanges(self->currentUser()); });
        connect(client_, &plugins::FirebaseAuthChannel::userChanged, self,
                &AuthService::userChanged);
    }
    return client_;
}

std::optional<AuthUser> AuthService::currentUser() const {
    plugins::FirebaseAuthChannel* auth = client();
    return auth ? fromClient(auth->currentUser()) : std::nullopt;
}

QString AuthService::currentUserIdOrAnonymous() const {
    const std::optional<AuthUser> user = currentUser();
    // A guest's data is kept under "anonymous".
    return user ? user->uid : kAnonymousUserId;
}

QString AuthService::_getErrorMessage(const QString& code) {
    static const QList<std::pair<QString, QString>> texts = {
        {QStringLiteral("email-already-in-use"),
         QStringLiteral("This email is already registered")},
        {QStringLiteral("invalid-email"), QStringLiteral("Invalid email address")},
        {QStringLiteral("weak-password"),
         QStringLiteral("Password is too weak (min 6 characters)")},
        {QStringLiteral("user-not-found"), QStringLiteral("No account found with this email")},
        {QStringLiteral("wrong-password"), QStringLiteral("Incorrect password")},
        {QStringLiteral("user-disabled"), QStringLiteral("This account has been disabled")},
        {QStringLiteral("too-many-requests"),
         QStringLiteral("Too many attempts. Please try again later")},
        {QStringLiteral("invalid-credential"), QStringLiteral("Invalid email or password")},
    };
    for (const auto& [known, text] : texts)
        if (code == known) return text;
    // A code missing from the list is shown raw, e.g. "quota-exceeded" gives "Authentication
    // error: quota-exceeded".
    return QStringLiteral("Authentication error: ") + code;
}

QCoro::Task<AuthUser> AuthService::authenticate(bool signUp, QString email, QString password) {
    const QString prefix =
        signUp ? QStringLiteral("Sign up failed: ") : QStringLiteral("Sign in failed: ");
    plugins::FirebaseAuthChannel* auth = client();
    // Thrown before the try, so it keeps its prefix and passes straight to the caller.
    if (!auth)
        throw AuthException(prefix + QStringLiteral("the authentication client is not available"));
    try {
        // One co_await per statement: GCC 12 mis-destroys results awaited inside ?:.
        plugins::FirebaseUser user;
        if (signUp)
            user = co_await auth->createUserWithEmailAndPassword(email, password);
        else
            user = co_await auth->signInWithEmailAndPassword(email, password);
        AuthUser result;
        result.uid = user.uid;
        result.email = user.email;
        result.displayName = user.displayName;
        co_return result;
    } catch (const plugins::FirebaseAuthError& error) {
        // Known service codes get the plain text from the table without the "Sign in failed: "
        // prefix; any other exception keeps that prefix in front of its own text.
        throw AuthException(_getErrorMessage(error.code()));
    } catch (const std::exception& error) {
        throw AuthException(prefix + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<AuthUser> AuthService::signIn(QString email, QString password) {
    AuthUser user = co_await authenticate(false, email, password);
    co_return user;
}

QCoro::Task<AuthUser> AuthService::signUp(QString email, QString password) {
    AuthUser user = co_await authenticate(true, email, password);
    co_return user;
}

QCoro::Task<> AuthService::signOut() {
    // Without a channel there is no one to sign out, so this ends at once without an error.
    if (plugins::FirebaseAuthChannel* auth = client()) co_await auth->signOut();
}

QCoro::Task<> AuthService::updateDisplayName(QString name) {
    plugins::FirebaseAuthChannel* auth = client();
    // No channel or no signed-in user: returns without calling the service, so userChanged is not
    // emitted.
    if (!auth || !auth->currentUser()) co_return;
    co_await auth->updateDisplayName(name);
}

QCoro::Task<> AuthService::reloadUser() {
    plugins::FirebaseAuthChannel* auth = client();
    if (!auth || !auth->currentUser()) co_return;
    co_await auth->reload();
}

}  // namespace zoda
