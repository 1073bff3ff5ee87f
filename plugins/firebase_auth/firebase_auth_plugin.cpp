/*
 * Signs e-mail users in and out over the accounts REST service, refreshes their ID tokens at the
 * secure-token service, and keeps the user with its refresh token in the operating system's
 * credential store. A sign-in goes through signInWith, callAccounts and applyProfile, then persist
 * and authStateChanged. Token requests go through idToken, sharedRefresh, runRefresh and
 * refreshIdToken, so there is only one refresh in flight. The members user_, refreshToken_,
 * idToken_ and idTokenExpiry_ are shared by every coroutine, so each one checks user_ again after
 * an await, because a sign-out may have run in the meantime.
 */
#include "firebase_auth_plugin.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <cstdio>

#include "engine/plugin_registrar.h"
#include "plugins/firebase_core/firebase_rest.h"

namespace zoda::plugins {

namespace {

// Every read, write and delete uses this service name together with storeKey(), so they all
// address the same entry.
const QString kStoreService = QStringLiteral("ZODA Browser");

// One stored user per project, so a build pointed at the emulators keeps its own.
QString storeKey() {
    // The project id comes from rest::defaultOptions, which falls back to the build settings when
    // the core app has not been initialised.
    return QStringLiteral("firebase_auth_user:") + rest::defaultOptions().projectId;
}

void logLine(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// A missing key, a null or a number gives none, while an empty string is returned as empty text;
// applyProfile drops empty display names itself.
std::optional<QString> optionalText(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

// Kept out of the coroutines: GCC 12 cannot hold a braced list across a co_await.
QJsonObject credentialsBody(const QString& email, const QString& password) {
    return {{QStringLiteral("email"), email},
            {QStringLiteral("password"), password},
            {QStringLiteral("returnSecureToken"), true}};
}

QJsonObject displayNameBody(const QString& token, const QString& name) {
    QJsonObject body{{QStringLiteral("idToken"), token},
                     {QStringLiteral("returnSecureToken"), false}};
    // An empty name is sent as a deletion of the DISPLAY_NAME attribute, not as an empty
    // displayName, which matches updateDisplayName storing none.
    if (name.isEmpty())
        body.insert(QStringLiteral("deleteAttribute"), QJsonArray{QStringLiteral("DISPLAY_NAME")});
    else
        body.insert(QStringLiteral("displayName"), name);
    return body;
}

QJsonObject tokenBody(const QString& token) {
    return {{QStringLiteral("idToken"), token}};
}

// The uid and the refresh token are always written, and email and displayName only when present.
// The ID token is never stored. loadPersistedUser reads these same keys back.
QByteArray storedUser(const FirebaseUser& user, const QString& refreshToken) {
    QJsonObject stored{{QStringLiteral("uid"), user.uid},
                       {QStringLiteral("refreshToken"), refreshToken}};
    if (user.email) stored.insert(QStringLiteral("email"), *user.email);
    if (user.displayName) stored.insert(QStringLiteral("displayName"), *user.displayName);
    return QJsonDocument(stored).toJson(QJsonDocument::Compact);
}

// The service's error code of an answer ("EMAIL_EXISTS", "WEAK_PASSWORD : Password should
// be ..."); none when the answer carries none, as a gateway's "The service is currently
// unavailable." does.
std::optional<QString> serviceCodeOf(const std::optional<QJsonObject>& json) {
    if (!json) return std::nullopt;
    const QString message =
        json->value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    // "EMAIL_EXISTS" matches, and so does "WEAK_PASSWORD : Password should be ..." through the
    // optional suffix. "The service is currently unavailable." fails at its lowercase 'h', so it
    // counts as having no code.
    static const QRegularExpression code(QStringLiteral("^[A-Z][A-Z0-9_]*( : .*)?$"));
    if (!code.match(message).hasMatch()) return std::nullopt;
    return message;
}

QString statusText(const char* service, const rest::Reply& reply,
                   const std::optional<QJsonObject>& json) {
    QString text =
        QStringLiteral("the %1 answered HTTP %2").arg(QLatin1String(service)).arg(reply.status);
    const QString message = json ? json->value(QStringLiteral("error"))
                                       .toObject()
                                       .value(QStringLiteral("message"))
                                       .toString()
                                 : QString();
    // The message is cut to 200 characters, which keeps a long error body from filling the
    // exception text.
    if (!message.isEmpty()) text += QStringLiteral(": ") + message.left(200);
    return text;
}

template <typename Job>
QCoro::Task<QKeychain::Error> runJob(Job* job) {
    // With auto-delete off, the job outlives its finished signal so that error() can still be
    // read. deleteLater then disposes of it.
    job->setAutoDelete(false);
    job->start();
    // The cast to the base class makes the object match the finished signal, which is declared on
    // QKeychain::Job.
    co_await qCoro(static_cast<QKeychain::Job*>(job), &QKeychain::Job::finished);
    const QKeychain::Error error = job->error();
    job->deleteLater();
    co_return error;
}

}  // namespace

// Known codes are mapped through the table. Any other code is lowercased with underscores turned
// into hyphens, so "OPERATION_NOT_ALLOWED : x" gives "operation-not-allowed".
QString FirebaseAuthPlugin::codeForServiceError(const QString& message) {
    static const QHash<QString, QString> known = {
        {QStringLiteral("EMAIL_EXISTS"), QStringLiteral("email-already-in-use")},
        {QStringLiteral("INVALID_EMAIL"), QStringLiteral("invalid-email")},
        {QStringLiteral("WEAK_PASSWORD"), QStringLiteral("weak-password")},
        {QStringLiteral("EMAIL_NOT_FOUND"), QStringLiteral("user-not-found")},
        {QStringLiteral("USER_NOT_FOUND"), QStringLiteral("user-not-found")},
        {QStringLiteral("INVALID_PASSWORD"), QStringLiteral("wrong-password")},
        {QStringLiteral("USER_DISABLED"), QStringLiteral("user-disabled")},
        {QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"), QStringLiteral("too-many-requests")},
        {QStringLiteral("INVALID_LOGIN_CREDENTIALS"), QStringLiteral("invalid-credential")},
        {QStringLiteral("INVALID_IDP_RESPONSE"), QStringLiteral("invalid-credential")},
        {QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("user-token-expired")},
        {QStringLiteral("INVALID_ID_TOKEN"), QStringLiteral("invalid-user-token")},
    };
    // Some codes carry a reason after " : " (WEAK_PASSWORD : Password should be ...).
    const QString bare = message.section(QStringLiteral(" : "), 0, 0).trimmed();
    if (auto it = known.constFind(bare); it != known.constEnd()) return *it;
    return bare.toLower().replace(u'_', u'-');
}

QCoro::Task<QJsonObject> FirebaseAuthPlugin::callAccounts(QString operation, QJsonObject body) {
    // The URL becomes the configured origin followed by "/v1/accounts:" and the operation, e.g.
    // ".../v1/accounts:signUp", with the percent-encoded API key as the key query.
    QUrl url(rest::origin("ZODA_FIREBASE_AUTH_URL") + QStringLiteral("/v1/accounts:") + operation);
    url.setQuery(QStringLiteral("key=") +
                 QString::fromUtf8(QUrl::toPercentEncoding(rest::defaultOptions().apiKey)));
    const QNetworkRequest request = rest::jsonRequest(url);
    const QByteArray verb = "POST";
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const rest::Reply reply = co_await rest::send(network_, request, verb, payload);
    const std::optional<QJsonObject> json = reply.json();
    // Success needs both status 200 and a JSON object. A 200 whose body is not JSON falls through,
    // and since serviceCodeOf(none) gives none, it ends in a plain runtime_error.
    if (reply.status == 200 && json) co_return *json;
    if (const std::optional<QString> message = serviceCodeOf(json))
        throw FirebaseAuthError(codeForServiceError(*message), *message);
    throw std::runtime_error(statusText("authentication service", reply, json).toStdString());
}

// The user is replaced as a whole, not merged. A profile without localId yields an empty uid.
void FirebaseAuthPlugin::applyProfile(const QJsonObject& profile) {
    FirebaseUser user;
    user.uid = profile.value(QStringLiteral("localId")).toString();
    user.email = optionalText(profile, "email");
    user.displayName = optionalText(profile, "displayName");
    // An empty display name becomes none, so a user with "" and one without a name compare equal.
    if (user.displayName && user.displayName->isEmpty()) user.displayName.reset();
    user_ = user;
}

QCoro::Task<FirebaseUser> FirebaseAuthPlugin::signInWith(QString operation, QString email,
                                                         QString password) {
    const QJsonObject credentials = credentialsBody(email, password);
    const QJsonObject answer = co_await callAccounts(operation, credentials);
    const QString refreshToken = answer.value(QStringLiteral("refreshToken")).toString();
    // Nothing is changed yet when this throws, so an answer missing either value leaves any
    // earlier user in place.
    if (answer.value(QStringLiteral("localId")).toString().isEmpty() || refreshToken.isEmpty())
        throw std::runtime_error("the authentication service answered without a user");
    const QString idToken = answer.value(QStringLiteral("idToken")).toString();
    QJsonObject profile = answer;
    // A password sign-in may answer without the profile (the emulator leaves out the name), so
    // the account's own record fills it in: a named user is never taken for a nameless one.
    // Nobody is signed in until that has come back too, so a failure leaves no user behind.
    if (operation == u"signInWithPassword") {
        const QString lookup = QStringLiteral("lookup");
        const QJsonObject token = tokenBody(idToken);
        const QJsonObject record = co_await callAccounts(lookup, token);
        const QJsonArray users = record.value(QStringLiteral("users")).toArray();
        if (!users.isEmpty()) profile = users.first().toObject();
        // If the looked-up record lacks localId, the sign-in answer's id is kept.
        if (profile.value(QStringLiteral("localId")).toString().isEmpty())
            profile.insert(QStringLiteral("localId"), answer.value(QStringLiteral("localId")));
    }
    applyProfile(profile);
    refreshToken_ = refreshToken;
    idToken_ = idToken;
    // expiresIn arrives as text, e.g. "3600", which sets the expiry one hour ahead. A missing or
    // non-numeric value gives 0, so the token is stale at once and the next idToken refreshes it.
    idTokenExpiry_ = QDateTime::currentDateTimeUtc().addSecs(
        answer.value(QStringLiteral("expiresIn")).toString().toLongLong());
    // persist never throws. A store failure only logs, so the sign-in still succeeds for this run.
    co_await persist();
    emit authStateChanged();
    // co_return moves from this copy rather than from the user_ that the plugin keeps.
    FirebaseUser user = *user_;
    co_return user;
}

QCoro::Task<FirebaseUser> FirebaseAuthPlugin::createUserWithEmailAndPassword(QString email,
                                                                             QString password) {
    const QString operation = QStringLiteral("signUp");
    FirebaseUser user = co_await signInWith(operation, email, password);
    co_return user;
}

QCoro::Task<FirebaseUser> FirebaseAuthPlugin::signInWithEmailAndPassword(QString email,
                                                                         QString password) {
    const QString operation = QStringLiteral("signInWithPassword");
    FirebaseUser user = co_await signInWith(operation, email, password);
    co_return user;
}

bool FirebaseAuthPlugin::refusalEndsSignIn(const QString& message) {
    // The secure-token service's answers about the refresh token or its account.
    static const QSet<QString> ending = {
        QStringLiteral("TOKEN_EXPIRED"),         QStringLiteral("INVALID_REFRESH_TOKEN"),
        QStringLiteral("USER_DISABLED"),         QStringLiteral("USER_NOT_FOUND"),
        QStringLiteral("MISSING_REFRESH_TOKEN"), QStringLiteral("PROJECT_NUMBER_MISMATCH"),
    };
    // "TOKEN_EXPIRED : x" is cut to "TOKEN_EXPIRED" and ends the sign-in, while
    // "TOO_MANY_ATTEMPTS_TRY_LATER" does not.
    return ending.contains(message.section(QStringLiteral(" : "), 0, 0).trimmed());
}

QCoro::Task<> FirebaseAuthPlugin::refreshIdToken() {
    // Unlike callAccounts, this endpoint takes a form-encoded body, and its answer uses snake_case
    // keys (id_token, refresh_token, expires_in).
    QUrl url(rest::origin("ZODA_FIREBASE_TOKEN_URL") + QStringLiteral("/v1/token"));
    url.setQuery(QStringLiteral("key=") +
                 QString::fromUtf8(QUrl::toPercentEncoding(rest::defaultOptions().apiKey)));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    const QByteArray form =
        "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(refreshToken_);
    // These snapshots let the code tell afterwards whether a sign-out or another sign-in happened
    // while the request was out.
    const QString signedInUid = user_ ? user_->uid : QString();
    const QString sentToken = refreshToken_;
    const QByteArray verb = "POST";
    const rest::Reply reply = co_await rest::send(network_, request, verb, form);
    const std::optional<QJsonObject> json = reply.json();
    if (reply.status != 200 || !json) {
        const std::optional<QString> code = serviceCodeOf(json);
        if (!code) throw std::runtime_error(statusText("token service", reply, json).toStdString());
        const QString message = *code;
        // Only a refresh token the service no longer honours ends the sign-in, as it would on
        // any other device; an outage or throttling fails this call and the next one tries again.
        if (refusalEndsSignIn(message) && user_ && user_->uid == signedInUid &&
            refreshToken_ == sentToken) {
            clearSession();
            co_await persist();
            emit authStateChanged();
        }
        throw FirebaseAuthError(codeForServiceError(message), message);
    }
    if (!user_ || user_->uid != signedInUid) co_return;  // signed out meanwhile
    idToken_ = json->value(QStringLiteral("id_token")).toString();
    const QString rotated = json->value(QStringLiteral("refresh_token")).toString();
    idTokenExpiry_ = QDateTime::currentDateTimeUtc().addSecs(
        json->value(QStringLiteral("expires_in")).toString().toLongLong());
    // The store is written only when the service rotated the token, not on every refresh.
    if (!rotated.isEmpty() && rotated != refreshToken_) {
        refreshToken_ = rotated;
        co_await persist();
    }
}

// Every exception is caught and parked in run, so this coroutine itself never throws. ended is set
// before refreshEnded so that woken waiters see it.
QCoro::Task<> FirebaseAuthPlugin::runRefresh(std::shared_ptr<RefreshRun> run) {
    try {
        co_await refreshIdToken();
    } catch (...) {
        run->error = std::current_exception();
    }
    run->ended = true;
    // refresh_ is reset only while it still points at this run, so a run started later stays
    // shared.
    if (refresh_ == run) refresh_.reset();
    emit refreshEnded();
}

QCoro::Task<> FirebaseAuthPlugin::sharedRefresh() {
    std::shared_ptr<RefreshRun> run = refresh_;
    if (!run) {
        run = std::make_shared<RefreshRun>();
        refresh_ = run;
        // Eager: it runs on after the handle is dropped, and it never throws.
        auto started = runRefresh(run);
        Q_UNUSED(started);
    }
    while (!run->ended) co_await qCoro(this, &FirebaseAuthPlugin::refreshEnded);
    if (run->error) std::rethrow_exception(run->error);
}

QCoro::Task<QString> FirebaseAuthPlugin::idToken(bool forceRefresh) {
    // Without a user, no request is made.
    if (!user_) co_return QString();
    // Refreshed five minutes early, so a request never leaves with a token about to lapse.
    const bool stale =
        idToken_.isEmpty() || QDateTime::currentDateTimeUtc().secsTo(idTokenExpiry_) < 300;
    if (forceRefresh || stale) co_await sharedRefresh();
    QString token;
    // If a sign-out happened during the refresh, the answer is empty text.
    if (user_) token = idToken_;
    co_return token;
}

QCoro::Task<> FirebaseAuthPlugin::updateDisplayName(QString name) {
    if (!user_) co_return;
    // If getting the token throws, the exception propagates and the name stays unchanged
    // everywhere.
    const QString token = co_await idToken();
    const QString update = QStringLiteral("update");
    const QJsonObject change = displayNameBody(token, name);
    co_await callAccounts(update, change);
    // After a sign-out during the call, local state is left alone.
    if (!user_) co_return;
    user_->displayName = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    co_await persist();
    emit userChanged();
}

QCoro::Task<> FirebaseAuthPlugin::reload() {
    if (!user_) co_return;
    const QString token = co_await idToken();
    const QString lookup = QStringLiteral("lookup");
    const QJsonObject tokenOnly = tokenBody(token);
    const QJsonObject answer = co_await callAccounts(lookup, tokenOnly);
    const QJsonArray users = answer.value(QStringLiteral("users")).toArray();
    // A lookup that finds no account is reported in the same form as the service's own refusal.
    if (users.isEmpty())
        throw FirebaseAuthError(QStringLiteral("user-not-found"), QStringLiteral("USER_NOT_FOUND"));
    if (!user_) co_return;
    applyProfile(users.first().toObject());
    co_await persist();
    emit userChanged();
}

// Nothing is persisted or signalled here; each caller does that afterwards.
void FirebaseAuthPlugin::clearSession() {
    user_.reset();
    refreshToken_.clear();
    idToken_.clear();
    idTokenExpiry_ = {};
}

QCoro::Task<> FirebaseAuthPlugin::signOut() {
    // The store entry is deleted even when nobody was signed in, but the signal is emitted only on
    // a real change.
    const bool wasSignedIn = user_.has_value();
    clearSession();
    co_await persist();
    if (wasSignedIn) emit authStateChanged();
}

QCoro::Task<> FirebaseAuthPlugin::persist() {
    QKeychain::Error error = QKeychain::NoError;
    if (user_) {
        auto* job = new QKeychain::WritePasswordJob(kStoreService);
        job->setKey(storeKey());
        job->setBinaryData(storedUser(*user_, refreshToken_));
        error = co_await runJob(job);
    } else {
        auto* job = new QKeychain::DeletePasswordJob(kStoreService);
        job->setKey(storeKey());
        error = co_await runJob(job);
        // Deleting an entry that does not exist counts as success.
        if (error == QKeychain::EntryNotFound) error = QKeychain::NoError;
    }
    // The warning is logged at most once per process, and only when writing a signed-in user
    // failed.
    if (error != QKeychain::NoError && user_ && !storeWarned_) {
        storeWarned_ = true;
        logLine(
            QStringLiteral("[FirebaseAuth] No credential store answered: the sign-in lasts until "
                           "the program ends."));
    }
}

QCoro::Task<> FirebaseAuthPlugin::loadPersistedUser() {
    auto* job = new QKeychain::ReadPasswordJob(kStoreService);
    job->setKey(storeKey());
    job->setAutoDelete(false);
    job->start();
    co_await qCoro(static_cast<QKeychain::Job*>(job), &QKeychain::Job::finished);
    // A read error or a missing entry is treated like having no stored user.
    const QByteArray data = job->error() == QKeychain::NoError ? job->binaryData() : QByteArray();
    job->deleteLater();
    // A sign-in that finished while the read was pending takes precedence over the stored user.
    if (data.isEmpty() || user_) co_return;
    const QJsonObject stored = QJsonDocument::fromJson(data).object();
    const QString uid = stored.value(QStringLiteral("uid")).toString();
    const QString refreshToken = stored.value(QStringLiteral("refreshToken")).toString();
    if (uid.isEmpty() || refreshToken.isEmpty()) co_return;
    // The user is restored without an ID token, so the first idToken call refreshes one from the
    // stored refresh token.
    user_ = FirebaseUser{uid, optionalText(stored, "email"), optionalText(stored, "displayName")};
    refreshToken_ = refreshToken;
    emit authStateChanged();
}

}  // namespace zoda::plugins

void FirebaseAuthPluginRegisterWithRegistrar(zoda::engine::PluginRegistrar* registrar) {
    // The plugin is published under kFirebaseAuthChannel, where other code can look it up by that
    // name.
    registrar->publish(zoda::plugins::kFirebaseAuthChannel,
                       new zoda::plugins::FirebaseAuthPlugin(registrar));
}
