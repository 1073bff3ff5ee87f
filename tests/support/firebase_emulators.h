#pragma once

// The real Firebase emulators for a test program: the Auth emulator (npm firebase-tools,
// installed by scripts/install-deps.sh under tests/emulators/) and the Cloud Firestore emulator
// JAR, with firestore.rules loaded. One pair per test program, started on first use on free
// ports of 127.0.0.1 and stopped by pid when the program ends.
//
//     void initTestCase() { ZODA_REQUIRE_EMULATORS(); }
//     ... zoda::test::signInNewUser() ...
//
// ZODA_REQUIRE_EMULATORS fails the test (never skips it) with what to install when an
// emulator is missing or does not come up.

#include <qcoro/qcorotask.h>
#include <signal.h>
#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <array>
#include <memory>

#include "app/services/auth_service.h"
#include "engine/channel_registry.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "plugins/firebase_auth/firebase_auth_plugin.h"
#include "plugins/firebase_core/firebase_core_plugin.h"
#include "settings/build_settings.h"
#include "tests/support/await.h"

#ifndef ZODA_SOURCE_DIR
#error "tests/CMakeLists.txt defines ZODA_SOURCE_DIR"
#endif

namespace zoda::test {

inline const QString kFirestoreJar = QStringLiteral(
    "/usr/lib/google-cloud-sdk/platform/cloud-firestore-emulator/cloud-firestore-emulator.jar");
// A project of its own for each test program: the signed-in user is kept in the one credential
// store of the test session under a key per project, so programs running side by side never
// read or overwrite each other's user.
inline const QString kEmulatorProject =
    QStringLiteral("demo-test-%1").arg(QCoreApplication::applicationPid());

class FirebaseEmulators {
public:
    // The program's pair, started on the first call.
    static FirebaseEmulators& shared() {
        static FirebaseEmulators* emulators = [] {
            auto* e = new FirebaseEmulators;
            e->start();
            qAddPostRoutine([] { shared().stop(); });
            return e;
        }();
        return *emulators;
    }

    bool ready() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    quint16 authPort() const { return authPort_; }
    quint16 firestorePort() const { return firestorePort_; }
    QString firestoreOrigin() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(firestorePort_);
    }
    QString authOrigin() const { return QStringLiteral("http://127.0.0.1:%1").arg(authPort_); }

    // Empties the document store and the accounts.
    void reset() {
        admin("DELETE", firestoreOrigin() +
                            QStringLiteral("/emulator/v1/projects/%1/databases/(default)/documents")
                                .arg(kEmulatorProject));
        admin("DELETE",
              authOrigin() +
                  QStringLiteral("/emulator/v1/projects/%1/accounts").arg(kEmulatorProject));
    }

    // A request past the rules (the emulator's owner token); path is below the documents,
    // e.g. "users/u1/history". Returns the JSON answer, or an empty document on failure.
    QJsonDocument ownerRequest(const QByteArray& verb, const QString& path,
                               const QByteArray& body = {}) {
        return admin(verb,
                     firestoreOrigin() +
                         QStringLiteral("/v1/projects/%1/databases/(default)/documents/")
                             .arg(kEmulatorProject) +
                         path,
                     body);
    }
    // An account operation past the rules (disable a user, ...), e.g. "accounts:update".
    QJsonDocument ownerAuthRequest(const QString& operation, const QJsonObject& body) {
        return admin("POST",
                     authOrigin() +
                         QStringLiteral("/identitytoolkit.googleapis.com/v1/projects/%1/")
                             .arg(kEmulatorProject) +
                         operation,
                     QJsonDocument(body).toJson());
    }
    // The documents of a collection as the owner sees them (fields in the REST value form).
    QList<QJsonObject> ownerDocuments(const QString& collectionPath) {
        QList<QJsonObject> documents;
        const QJsonObject page =
            ownerRequest("GET", collectionPath + QStringLiteral("?pageSize=1000")).object();
        for (const QJsonValue& d : page.value(QStringLiteral("documents")).toArray())
            documents.append(d.toObject());
        return documents;
    }

    // Stops both emulators by pid; afterwards requests to them fail as a network failure does.
    void stop() {
        for (QProcess* process : {auth_.get(), firestore_.get()}) {
            if (!process || process->state() == QProcess::NotRunning) continue;
            ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
            if (!process->waitForFinished(5000)) {
                ::kill(static_cast<pid_t>(process->processId()), SIGKILL);
                process->waitForFinished(2000);
            }
        }
    }

private:
    FirebaseEmulators() = default;

    static QString cliPath() {
        return QStringLiteral(ZODA_SOURCE_DIR) +
               QStringLiteral("/tests/emulators/node_modules/firebase-tools/lib/bin/firebase.js");
    }

    static void dieWithParent(QProcess& process) {
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    }

    void start() {
        const QString cli = cliPath();
        if (!QFile::exists(kFirestoreJar)) {
            error_ =
                QStringLiteral(
                    "The Cloud Firestore emulator is missing (%1): install the Google Cloud SDK's "
                    "cloud-firestore-emulator component and Java 17.")
                    .arg(kFirestoreJar);
            return;
        }
        if (!QFile::exists(cli)) {
            error_ =
                QStringLiteral(
                    "The Firebase Auth emulator is missing (%1): run scripts/install-deps.sh, "
                    "which installs the pinned firebase-tools with npm (needs nodejs and npm).")
                    .arg(cli);
            return;
        }
        // A port found free may be taken by another program before the emulator binds it; the
        // emulator then ends at once, and the next attempt takes other ports.
        for (int attempt = 1; attempt <= kAttempts; ++attempt) {
            if (launch() || !error_.isEmpty()) return;
            stop();
        }
        error_ = lastFailure_;
    }

    static constexpr int kAttempts = 3;

    // Four ports free together (held open until all are chosen, so none comes twice).
    static std::array<quint16, 4> freePorts() {
        std::array<QTcpServer, 4> servers;
        std::array<quint16, 4> ports{};
        for (std::size_t i = 0; i < servers.size(); ++i) {
            servers[i].listen(QHostAddress::LocalHost, 0);
            ports[i] = servers[i].serverPort();
        }
        return ports;
    }

    // Starts both on fresh ports. True when both answer; false with error_ set for a failure
    // that another attempt would not mend; false with lastFailure_ set when an emulator ended
    // before it answered.
    bool launch() {
        const QString root = QStringLiteral(ZODA_SOURCE_DIR);
        const QString cli = cliPath();
        const auto [authPort, firestorePort, hubPort, loggingPort] = freePorts();
        authPort_ = authPort;
        firestorePort_ = firestorePort;

        // The CLI writes its hub locator and logs into its own folders, so parallel test
        // programs never see each other's emulators.
        QFile config(dir_.filePath(QStringLiteral("firebase.json")));
        config.open(QIODevice::WriteOnly);
        config.write(
            QJsonDocument(
                QJsonObject{
                    {QStringLiteral("emulators"),
                     QJsonObject{
                         {QStringLiteral("singleProjectMode"), true},
                         {QStringLiteral("ui"), QJsonObject{{QStringLiteral("enabled"), false}}},
                         {QStringLiteral("auth"),
                          QJsonObject{{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                      {QStringLiteral("port"), authPort_}}},
                         {QStringLiteral("hub"),
                          QJsonObject{{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                      {QStringLiteral("port"), hubPort}}},
                         {QStringLiteral("logging"),
                          QJsonObject{{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                      {QStringLiteral("port"), loggingPort}}},
                     }}})
                .toJson());
        config.close();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), dir_.path());
        environment.insert(QStringLiteral("NO_UPDATE_NOTIFIER"), QStringLiteral("1"));

        firestore_ = std::make_unique<QProcess>();
        dieWithParent(*firestore_);
        firestore_->setProcessEnvironment(environment);
        firestore_->setProcessChannelMode(QProcess::MergedChannels);
        firestore_->setStandardOutputFile(dir_.filePath(QStringLiteral("firestore.log")));
        firestore_->start(
            QStringLiteral("java"),
            {QStringLiteral("-cp"), kFirestoreJar,
             QStringLiteral("com.google.cloud.datastore.emulator.firestore.CloudFirestore"),
             QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
             QString::number(firestorePort_), QStringLiteral("--project_id"), kEmulatorProject,
             QStringLiteral("--rules"), root + QStringLiteral("/firestore.rules")});

        auth_ = std::make_unique<QProcess>();
        dieWithParent(*auth_);
        auth_->setProcessEnvironment(environment);
        auth_->setWorkingDirectory(dir_.path());
        auth_->setProcessChannelMode(QProcess::MergedChannels);
        auth_->setStandardOutputFile(dir_.filePath(QStringLiteral("auth.log")));
        auth_->start(QStringLiteral("node"),
                     {cli, QStringLiteral("emulators:start"), QStringLiteral("--only"),
                      QStringLiteral("auth"), QStringLiteral("--project"), kEmulatorProject,
                      QStringLiteral("--config"), config.fileName()});

        if (!firestore_->waitForStarted(10000)) {
            error_ = QStringLiteral(
                "Java could not start the Cloud Firestore emulator: install "
                "openjdk-17-jre-headless.");
            return false;
        }
        if (!auth_->waitForStarted(10000)) {
            error_ = QStringLiteral("Node could not start the Firebase CLI: install nodejs.");
            return false;
        }
        // Generous: a loaded 2-core machine takes far longer than the usual few seconds.
        if (!waitForAnswer(firestoreOrigin() + u'/', *firestore_, 180000)) {
            notAnswered(*firestore_,
                        QStringLiteral("The Cloud Firestore emulator did not answer: ") +
                            tail("firestore.log"));
            return false;
        }
        if (!waitForAnswer(authOrigin() + u'/', *auth_, 180000)) {
            notAnswered(*auth_, QStringLiteral("The Firebase Auth emulator did not answer: ") +
                                    tail("auth.log"));
            return false;
        }
        qputenv("ZODA_FIREBASE_PROJECT_ID", kEmulatorProject.toUtf8());
        qputenv("ZODA_FIREBASE_AUTH_URL",
                (authOrigin() + QStringLiteral("/identitytoolkit.googleapis.com")).toUtf8());
        qputenv("ZODA_FIREBASE_TOKEN_URL",
                (authOrigin() + QStringLiteral("/securetoken.googleapis.com")).toUtf8());
        qputenv("ZODA_FIRESTORE_URL", firestoreOrigin().toUtf8());
        return true;
    }

    // One that ended may try again on other ports; one still running had its full time.
    void notAnswered(const QProcess& process, const QString& message) {
        if (process.state() == QProcess::NotRunning) {
            lastFailure_ = message;
        } else {
            error_ = message;
        }
    }

    QString tail(const char* log) const {
        QFile file(dir_.filePath(QString::fromLatin1(log)));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll().right(2000));
    }

    // Polls url until it answers with HTTP 200, the process ends, or timeoutMs pass.
    bool waitForAnswer(const QString& url, QProcess& process, int timeoutMs) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < timeoutMs && process.state() == QProcess::Running) {
            QNetworkRequest request{QUrl(url)};
            request.setTransferTimeout(2000);
            QNetworkReply* reply = network_.get(request);
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            reply->deleteLater();
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
                return true;
            QEventLoop pause;
            QTimer::singleShot(100, &pause, &QEventLoop::quit);
            pause.exec();
        }
        return false;
    }

    QJsonDocument admin(const QByteArray& verb, const QString& url, const QByteArray& body = {}) {
        QNetworkRequest request{QUrl(url)};
        request.setRawHeader("Authorization", "Bearer owner");
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setTransferTimeout(10000);
        QNetworkReply* reply = network_.sendCustomRequest(request, verb, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll());
    }

    QTemporaryDir dir_;
    QNetworkAccessManager network_;
    std::unique_ptr<QProcess> auth_;
    std::unique_ptr<QProcess> firestore_;
    quint16 authPort_ = 0;
    quint16 firestorePort_ = 0;
    QString error_;
    // Why the last attempt to start them ended early.
    QString lastFailure_;
};

// The three cloud plugins as the program publishes them, over the emulators: the core with
// the build's options, the authentication client and the document store client.
struct CloudPlugins {
    plugins::FirebaseCorePlugin core;
    plugins::FirebaseAuthPlugin auth;
    plugins::CloudFirestorePlugin firestore;
};

inline CloudPlugins& cloudPlugins() {
    static CloudPlugins* plugins = [] {
        auto* p = new CloudPlugins;
        auto& registry = engine::ChannelRegistry::instance();
        registry.publish(plugins::kFirebaseCoreChannel, &p->core);
        registry.publish(plugins::kFirebaseAuthChannel, &p->auth);
        registry.publish(plugins::kCloudFirestoreChannel, &p->firestore);
        plugins::FirebaseOptions options;
        options.apiKey = settings::value("ZODA_FIREBASE_API_KEY");
        options.projectId = settings::value("ZODA_FIREBASE_PROJECT_ID");
        await(p->core.initializeApp(options));
        return p;
    }();
    return *plugins;
}

// A fresh e-mail address for a test account.
inline QString uniqueEmail() {
    return QStringLiteral("user-%1@example.com")
        .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

// Creates an account on the Auth emulator and signs it in through AuthService, as the sign-in
// screen would (without the restore and upload of AuthProvider). The emulators must be ready.
inline AuthUser signInNewUser(const QString& email = uniqueEmail(),
                              const QString& password = QStringLiteral("secret-123")) {
    cloudPlugins();
    return await(AuthService::instance().signUp(email, password));
}

// Signs out through AuthService (nothing is uploaded).
inline void signOutUser() {
    cloudPlugins();
    await(AuthService::instance().signOut());
}

}  // namespace zoda::test

#define ZODA_REQUIRE_EMULATORS()                                                             \
    do {                                                                                     \
        zoda::test::FirebaseEmulators& emulators_ = zoda::test::FirebaseEmulators::shared(); \
        if (!emulators_.ready()) QFAIL(qPrintable(emulators_.error()));                      \
        zoda::test::cloudPlugins();                                                          \
    } while (false)
