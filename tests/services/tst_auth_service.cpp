#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <vector>

#include "app/providers/auth_provider.h"
#include "app/services/auth_service.h"
#include "app/services/database_service.h"
#include "app/services/firestore_sync_service.h"
#include "tests/support/fault_proxy.h"
#include "tests/support/firebase_emulators.h"
#include "tests/support/local_http_server.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_environment.h"

using zoda::AuthException;
using zoda::AuthProvider;
using zoda::AuthService;
using zoda::AuthUser;
using zoda::test::await;
using zoda::test::FaultProxy;

namespace {

// The text of the AuthException an operation throws, or "" when it succeeds.
QString failureOf(QCoro::Task<AuthUser> task) {
    try {
        await(std::move(task));
    } catch (const AuthException& error) {
        return error.message;
    }
    return {};
}

// Points one setting at another origin for the length of a scope.
struct ScopedSetting {
    QByteArray name;
    QByteArray saved;
    ScopedSetting(const char* n, const QString& value) : name(n), saved(qgetenv(n)) {
        qputenv(n, value.toUtf8());
    }
    ~ScopedSetting() { qputenv(name.constData(), saved); }
};

// Another authentication client over the same credential store, as after a restart: it holds
// the kept user and no ID token yet. While it lives the cloud calls use it.
struct RestartedClient {
    zoda::plugins::FirebaseAuthPlugin client;
    RestartedClient() {
        await(client.loadPersistedUser());
        zoda::engine::ChannelRegistry::instance().publish(zoda::plugins::kFirebaseAuthChannel,
                                                          &client);
    }
    ~RestartedClient() {
        zoda::engine::ChannelRegistry::instance().publish(zoda::plugins::kFirebaseAuthChannel,
                                                          &zoda::test::cloudPlugins().auth);
    }
};

// The user the credential store holds now, read as the next start would.
std::optional<zoda::plugins::FirebaseUser> storedUser() {
    zoda::plugins::FirebaseAuthPlugin next;
    await(next.loadPersistedUser());
    return next.currentUser();
}

// What each of the tasks that failed threw, each awaited to its end; they were started together.
template <typename T>
QCoro::Task<QStringList> failuresOf(std::vector<QCoro::Task<T>> tasks) {
    QStringList failures;
    for (QCoro::Task<T>& task : tasks) {
        try {
            co_await std::move(task);
        } catch (const std::exception& error) {
            failures << QString::fromUtf8(error.what());
        }
    }
    co_return failures;
}

constexpr char kNoStoreChild[] = "ZODA_TEST_NO_STORE_CHILD";
const QString kNoStoreLine = QStringLiteral(
    "[FirebaseAuth] No credential store answered: the sign-in lasts until the program ends.");

// The child of signInWithoutCredentialStore: signs up, renames, signs out and in again with no
// credential store to answer, then prints the uid it ended with. Any failure is its exit code.
int runWithoutCredentialStore(int argc, char** argv) {
    zoda::test::isolateEnvironment();
    QApplication app(argc, argv);
    try {
        const QString email = zoda::test::uniqueEmail();
        const AuthUser user = zoda::test::signInNewUser(email);
        await(AuthService::instance().updateDisplayName(QStringLiteral("Grace")));
        if (await(zoda::test::cloudPlugins().auth.idToken()).isEmpty()) return 3;
        zoda::test::signOutUser();
        const AuthUser again =
            await(AuthService::instance().signIn(email, QStringLiteral("secret-123")));
        if (again.uid != user.uid || !AuthService::instance().currentUser()) return 4;
        std::printf("uid %s\n", qPrintable(again.uid));
        return 0;
    } catch (...) {
        return 2;
    }
}

}  // namespace

Q_DECLARE_METATYPE(zoda::test::FaultProxy::Fault)

// Sign-in, sign-up and the signed-in user against the real Auth emulator.
class AuthServiceTest : public QObject {
    Q_OBJECT

    AuthService& auth() { return AuthService::instance(); }

private slots:
    void initTestCase() { ZODA_REQUIRE_EMULATORS(); }

    void init() { zoda::test::signOutUser(); }

    // Each refusal of the service reaches the user as the text of its code.
    void refusals_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("existing e-mail") << "signUp"
                                         << "taken@example.com"
                                         << "secret-123"
                                         << "This email is already registered";
        QTest::newRow("weak password") << "signUp" << zoda::test::uniqueEmail() << "123"
                                       << "Password is too weak (min 6 characters)";
        QTest::newRow("invalid e-mail") << "signUp"
                                        << "not-an-address"
                                        << "secret-123"
                                        << "Invalid email address";
        QTest::newRow("wrong password") << "signIn"
                                        << "taken@example.com"
                                        << "wrong-one"
                                        << "Incorrect password";
        QTest::newRow("unknown account") << "signIn" << zoda::test::uniqueEmail() << "secret-123"
                                         << "No account found with this email";
        QTest::newRow("disabled account") << "signIn"
                                          << "disabled@example.com"
                                          << "secret-123"
                                          << "This account has been disabled";
    }
    void refusals() {
        QFETCH(QString, operation);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, message);
        static bool accountsMade = false;
        if (!accountsMade) {
            accountsMade = true;
            zoda::test::signInNewUser(QStringLiteral("taken@example.com"));
            const AuthUser disabled =
                zoda::test::signInNewUser(QStringLiteral("disabled@example.com"));
            zoda::test::signOutUser();
            auto& emulators = zoda::test::FirebaseEmulators::shared();
            emulators.ownerAuthRequest("accounts:update",
                                       QJsonObject{{QStringLiteral("localId"), disabled.uid},
                                                   {QStringLiteral("disableUser"), true}});
        }
        const QString got = operation == QLatin1String("signUp")
                                ? failureOf(auth().signUp(email, password))
                                : failureOf(auth().signIn(email, password));
        QCOMPARE(got, message);
        QVERIFY(!auth().currentUser());
    }

    // Codes the emulator never sends still read as the table says; an unknown one shows itself.
    void codesWithoutEmulatorCase_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("too many") << "too-many-requests"
                                  << "Too many attempts. Please try again later";
        QTest::newRow("credential") << "invalid-credential"
                                    << "Invalid email or password";
        QTest::newRow("unknown") << "operation-not-allowed"
                                 << "Authentication error: operation-not-allowed";
    }
    void codesWithoutEmulatorCase() {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QCOMPARE(AuthService::_getErrorMessage(code), message);
    }

    // The service's texts become the client's codes, the reason after " : " dropped.
    void serviceCodes_data() {
        QTest::addColumn<QString>("serviceMessage");
        QTest::addColumn<QString>("code");
        QTest::newRow("weak") << "WEAK_PASSWORD : Password should be at least 6 characters"
                              << "weak-password";
        QTest::newRow("login") << "INVALID_LOGIN_CREDENTIALS"
                               << "invalid-credential";
        QTest::newRow("attempts") << "TOO_MANY_ATTEMPTS_TRY_LATER"
                                  << "too-many-requests";
        QTest::newRow("other") << "OPERATION_NOT_ALLOWED"
                               << "operation-not-allowed";
    }
    void serviceCodes() {
        QFETCH(QString, serviceMessage);
        QFETCH(QString, code);
        QCOMPARE(zoda::plugins::FirebaseAuthPlugin::codeForServiceError(serviceMessage), code);
    }

    // Failures that never carried a code take the operation's prefix.
    void failuresWithoutCode_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("closed port") << 0 << "Sign in failed: Network error: ";
        QTest::newRow("not JSON") << 1 << "Sign in failed: ";
        QTest::newRow("500") << 2 << "Sign up failed: ";
    }
    void failuresWithoutCode() {
        QFETCH(int, kind);
        QFETCH(QString, prefix);
        zoda::test::LocalHttpServer server;
        QVERIFY(server.listen());
        const QString path =
            QStringLiteral("/v1/accounts:") + (kind == 2 ? "signUp" : "signInWithPassword");
        if (kind == 1)
            server.route(path.toUtf8(),
                         zoda::test::HttpResponse::text("<html>proxy</html>", "text/html"));
        if (kind == 2) server.route(path.toUtf8(), zoda::test::HttpResponse::withStatus(500));
        const QString origin = kind == 0 ? QStringLiteral("http://127.0.0.1:9") : server.origin();
        ScopedSetting setting("ZODA_FIREBASE_AUTH_URL", origin);
        const QString got = kind == 2
                                ? failureOf(auth().signUp(zoda::test::uniqueEmail(), "secret-123"))
                                : failureOf(auth().signIn(QStringLiteral(" a@b.c "), "secret-123"));
        QVERIFY2(got.startsWith(prefix), qPrintable(got));
        QVERIFY(!auth().currentUser());
    }

    // A sign-up signs the user in; the stream says so; sign-out says none.
    void signUpSignInSignOut() {
        QSignalSpy states(&auth(), &AuthService::authStateChanges);
        const QString email = zoda::test::uniqueEmail();
        const AuthUser created = await(auth().signUp(email, QStringLiteral("secret-123")));
        QCOMPARE(created.email, std::optional<QString>(email));
        QCOMPARE(auth().currentUser(), std::optional<AuthUser>(created));
        QCOMPARE(auth().currentUserIdOrAnonymous(), created.uid);
        await(auth().signOut());
        QVERIFY(!auth().currentUser());
        QCOMPARE(auth().currentUserIdOrAnonymous(), AuthService::kAnonymousUserId);
        const AuthUser again = await(auth().signIn(email, QStringLiteral("secret-123")));
        QCOMPARE(again.uid, created.uid);
        QCOMPARE(states.count(), 3);
        QCOMPARE(states.at(1).at(0).value<std::optional<AuthUser>>(), std::nullopt);
        QCOMPARE(states.at(2).at(0).value<std::optional<AuthUser>>(),
                 std::optional<AuthUser>(again));
    }

    // A sign-in on another device knows the name set at sign-up, so the sign-in screen never
    // asks a named user for a name.
    void signInKnowsTheName() {
        const QString email = zoda::test::uniqueEmail();
        await(auth().signUp(email, QStringLiteral("secret-123")));
        await(auth().updateDisplayName(QStringLiteral("Ada")));
        await(auth().signOut());
        const AuthUser user = await(auth().signIn(email, QStringLiteral("secret-123")));
        QCOMPARE(user.displayName, std::optional<QString>(QStringLiteral("Ada")));
        QCOMPARE(auth().currentUser()->displayName, std::optional<QString>(QStringLiteral("Ada")));
    }

    // A forced refresh goes through the token service and leaves the user signed in.
    void idTokenRefresh() {
        zoda::test::signInNewUser();
        auto& client = zoda::test::cloudPlugins().auth;
        const QString first = await(client.idToken());
        QVERIFY(!first.isEmpty());
        const QString refreshed = await(client.idToken(true));
        QVERIFY(!refreshed.isEmpty());
        QVERIFY(auth().currentUser());
    }

    // After a restart the first cloud call refreshes the ID token. A passing outage of the token
    // service fails that call and keeps the user, in memory and in the credential store, and
    // the next call after it recovers succeeds; only an answer that the refresh token itself
    // is no longer good signs out.
    void tokenServiceBadDay_data() {
        QTest::addColumn<FaultProxy::Fault>("fault");
        QTest::addColumn<bool>("disableAccount");
        QTest::addColumn<bool>("signsOut");
        QTest::newRow("503 unavailable") << FaultProxy::Fault::unavailable << false << false;
        QTest::newRow("429 too many attempts") << FaultProxy::Fault::tooMany << false << false;
        QTest::newRow("dropped connection") << FaultProxy::Fault::drop << false << false;
        QTest::newRow("time-out") << FaultProxy::Fault::silent << false << false;
        QTest::newRow("token expired") << FaultProxy::Fault::tokenExpired << false << true;
        QTest::newRow("account disabled at the service") << FaultProxy::Fault::none << true << true;
    }
    void tokenServiceBadDay() {
        QFETCH(FaultProxy::Fault, fault);
        QFETCH(bool, disableAccount);
        QFETCH(bool, signsOut);
        auto& emulators = zoda::test::FirebaseEmulators::shared();
        const AuthUser user = zoda::test::signInNewUser();
        FaultProxy proxy(emulators.authOrigin());
        QVERIFY(proxy.listen());
        ScopedSetting tokenService("ZODA_FIREBASE_TOKEN_URL",
                                   proxy.origin() + QStringLiteral("/securetoken.googleapis.com"));
        proxy.setFault(fault, "/v1/token");
        if (disableAccount)
            emulators.ownerAuthRequest("accounts:update",
                                       QJsonObject{{QStringLiteral("localId"), user.uid},
                                                   {QStringLiteral("disableUser"), true}});
        RestartedClient restarted;
        QVERIFY(restarted.client.currentUser());
        QSignalSpy states(&restarted.client, &zoda::plugins::FirebaseAuthChannel::authStateChanged);

        zoda::DatabaseService database(
            QDir::temp().filePath(QUuid::createUuid().toString(QUuid::Id128) + ".db"));
        zoda::FirestoreSyncService sync(auth(), database);
        zoda::test::StderrCapture capture;
        await(sync.syncWorkspacesToCloud());
        QVERIFY2(
            capture.contains(QStringLiteral("[FirestoreSyncService] Workspaces sync failed: ")),
            qPrintable(capture.text()));
        // The network layer itself sends a request again once when the connection drops.
        const int tried = proxy.requestCount("/v1/token");
        QVERIFY(tried >= 1);

        if (signsOut) {
            QVERIFY(!restarted.client.currentUser());
            QCOMPARE(states.count(), 1);
            QVERIFY(!storedUser());
            return;
        }
        QCOMPARE(restarted.client.currentUser()->uid, user.uid);
        QCOMPARE(states.count(), 0);
        QCOMPARE(storedUser()->uid, user.uid);
        // The service is back: the next call refreshes and goes through.
        proxy.setFault(FaultProxy::Fault::none, "/v1/token");
        QVERIFY(!await(restarted.client.idToken()).isEmpty());
        QCOMPARE(proxy.requestCount("/v1/token"), tried + 1);
        QVERIFY(restarted.client.currentUser());
    }

    // Four cloud calls that need a fresh token at once wait for one refresh, and share its
    // outcome, good or bad.
    void concurrentCallsShareOneRefresh_data() {
        QTest::addColumn<FaultProxy::Fault>("fault");
        QTest::addColumn<int>("failures");
        QTest::newRow("token service up") << FaultProxy::Fault::none << 0;
        QTest::newRow("token service down") << FaultProxy::Fault::unavailable << 4;
    }
    void concurrentCallsShareOneRefresh() {
        QFETCH(FaultProxy::Fault, fault);
        QFETCH(int, failures);
        const AuthUser user = zoda::test::signInNewUser();
        auto& store = zoda::test::cloudPlugins().firestore;
        // A cold document store on a busy machine may miss a call's time-out with its first
        // answer; it is woken first, whatever it answers.
        try {
            await(store.getCollection(QStringLiteral("users/%1/history").arg(user.uid)));
        } catch (const std::exception&) {
        }
        FaultProxy proxy(zoda::test::FirebaseEmulators::shared().authOrigin());
        QVERIFY(proxy.listen());
        ScopedSetting tokenService("ZODA_FIREBASE_TOKEN_URL",
                                   proxy.origin() + QStringLiteral("/securetoken.googleapis.com"));
        proxy.setFault(fault, "/v1/token");
        RestartedClient restarted;
        std::vector<QCoro::Task<QList<zoda::plugins::FirestoreDocument>>> calls;
        for (const char* collection : {"history", "bookmarks", "speed_dial", "workspaces"})
            calls.push_back(store.getCollection(
                QStringLiteral("users/%1/%2").arg(user.uid, QLatin1String(collection))));
        const QStringList failed = await(failuresOf(std::move(calls)));
        QVERIFY2(failed.size() == failures, qPrintable(failed.join(u'\n')));
        QCOMPARE(proxy.requestCount("/v1/token"), 1);
        QCOMPARE(restarted.client.currentUser()->uid, user.uid);
    }

    // The password is accepted but the look-up of the account that follows fails: nobody is
    // signed in, in memory or in the credential store, and the failure says so.
    void lookupFailureSignsNobodyIn_data() {
        QTest::addColumn<FaultProxy::Fault>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("503") << FaultProxy::Fault::unavailable
                             << "Sign in failed: the authentication service answered HTTP 503: "
                                "The service is currently unavailable.";
        QTest::newRow("dropped connection")
            << FaultProxy::Fault::drop << "Sign in failed: Network error: ";
    }
    void lookupFailureSignsNobodyIn() {
        QFETCH(FaultProxy::Fault, fault);
        QFETCH(QString, message);
        const QString email = zoda::test::uniqueEmail();
        zoda::test::signInNewUser(email);
        zoda::test::signOutUser();
        FaultProxy proxy(zoda::test::FirebaseEmulators::shared().authOrigin());
        QVERIFY(proxy.listen());
        ScopedSetting accounts("ZODA_FIREBASE_AUTH_URL",
                               proxy.origin() + QStringLiteral("/identitytoolkit.googleapis.com"));
        proxy.setFault(fault, "/v1/accounts:lookup");
        QSignalSpy states(&auth(), &AuthService::authStateChanges);
        const QString got = failureOf(auth().signIn(email, QStringLiteral("secret-123")));
        QVERIFY2(got.startsWith(message), qPrintable(got));
        QCOMPARE(proxy.requestCount("/v1/accounts:signInWithPassword"), 1);
        QVERIFY(proxy.requestCount("/v1/accounts:lookup") >= 1);
        QVERIFY(!auth().currentUser());
        QCOMPARE(states.count(), 0);
        QVERIFY(!storedUser());
    }

    // The user lasts across a restart of the authentication layer; sign-out removes it.
    void restartKeepsUser() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QFAIL(
                "No session bus: run the tests as scripts/test.sh does (dbus-run-session with an "
                "unlocked "
                "gnome-keyring).");
        const AuthUser user = zoda::test::signInNewUser();
        zoda::plugins::FirebaseAuthPlugin restarted;
        await(restarted.loadPersistedUser());
        QVERIFY(restarted.currentUser());
        QCOMPARE(restarted.currentUser()->uid, user.uid);
        // The kept refresh token still works after the restart.
        QVERIFY(!await(restarted.idToken()).isEmpty());
        await(auth().signOut());
        zoda::plugins::FirebaseAuthPlugin afterSignOut;
        await(afterSignOut.loadPersistedUser());
        QVERIFY(!afterSignOut.currentUser());
    }

    // With no credential store to answer (a session bus address where nothing listens), the
    // sign-in still works for the run, exactly one line says it will not last, and nothing is
    // left in the real store.
    void signInWithoutCredentialStore() {
        QTemporaryDir nowhere;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kNoStoreChild), QStringLiteral("1"));
        environment.insert(
            QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
            QStringLiteral("unix:path=") + nowhere.filePath(QStringLiteral("no-bus")));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        const bool finished = child.waitForFinished(180000);
        if (!finished) child.kill();
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(finished, qPrintable(errors));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(errors));
        const QString uid =
            QString::fromUtf8(child.readAllStandardOutput()).trimmed().section(u' ', 1);
        QVERIFY(!uid.isEmpty());
        QCOMPARE(errors.split(u'\n').count(kNoStoreLine), 1);
        QVERIFY2(!errors.contains(QStringLiteral("secret-123")), qPrintable(errors));

        zoda::plugins::FirebaseAuthPlugin restarted;
        await(restarted.loadPersistedUser());
        QVERIFY(!restarted.currentUser() || restarted.currentUser()->uid != uid);
    }

    // Tokens and passwords never reach a log line.
    void secretsStayOutOfLogs() {
        zoda::test::StderrCapture capture;
        const AuthUser user =
            zoda::test::signInNewUser(zoda::test::uniqueEmail(), QStringLiteral("pass-word-77"));
        const QString token = await(zoda::test::cloudPlugins().auth.idToken());
        failureOf(auth().signIn(*user.email, QStringLiteral("wrong-pass-88")));
        const QString logged = capture.text();
        QVERIFY(!logged.contains(QStringLiteral("pass-word-77")));
        QVERIFY(!logged.contains(QStringLiteral("wrong-pass-88")));
        QVERIFY(!logged.contains(token));
    }

    // AuthProvider: the user's name rules, sign-up with a name, and the error of a failure.
    void providerFollowsTheUser() {
        zoda::DatabaseService database(
            QDir::temp().filePath(QUuid::createUuid().toString(QUuid::Id128) + ".db"));
        zoda::FirestoreSyncService sync(auth(), database);
        AuthProvider provider(auth(), sync);
        QCOMPARE(provider.displayName(), QStringLiteral("User"));
        QSignalSpy changes(&provider, &AuthProvider::changed);
        const QString email = zoda::test::uniqueEmail();
        QVERIFY(await(provider.signUp(QStringLiteral("Ada"), email, QStringLiteral("secret-123"))));
        QVERIFY(provider.user());
        QCOMPARE(provider.displayName(), QStringLiteral("Ada"));
        QVERIFY(changes.count() >= 2);
        await(provider.signOut());
        QVERIFY(!provider.user());

        QVERIFY(!await(provider.signIn(email, QStringLiteral("nope-nope"))));
        QCOMPARE(provider.errorMessage(),
                 std::optional<QString>(QStringLiteral("Incorrect password")));
        provider.clearError();
        QVERIFY(!provider.errorMessage());

        // Without a display name the address up to its at sign stands in.
        const QString plain = zoda::test::uniqueEmail();
        QVERIFY(await(provider.signUp(QString(), plain, QStringLiteral("secret-123"))));
        QCOMPARE(provider.displayName(), plain.section(u'@', 0, 0));
        QVERIFY(!provider.user()->displayName);
        await(provider.refreshUser());
        QVERIFY(!provider.user()->displayName);
        await(provider.signOut());

        // refreshUser with nobody signed in changes nothing and does not notify.
        changes.clear();
        await(provider.refreshUser());
        QCOMPARE(changes.count(), 0);
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kNoStoreChild)) return runWithoutCredentialStore(argc, argv);
    zoda::test::isolateEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    AuthServiceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_auth_service.moc"
