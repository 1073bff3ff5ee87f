/*
 * Checks the rules of the cloud core channel's initializeApp on a fresh engine per test. The first
 * call creates the default app, and a later call with the same API key and storage bucket keeps
 * that app and answers it. Any other later call fails with a duplicate-app PlatformError. Calls
 * run to completion through settle, which stores the result or exception in an Outcome instead of
 * rethrowing, so a test can inspect the error. The last test runs the program's own start-up cloud
 * step twice against the registered core and compares the resulting app with the build settings.
 */
#include <qcoro/qcorotask.h>

#include <QtTest>
#include <exception>
#include <memory>
#include <optional>

#include "app/main.h"
#include "engine/channel_registry.h"
#include "engine/engine.h"
#include "engine/platform_error.h"
#include "plugins/firebase_core/firebase_core_channel.h"
#include "plugins/firebase_core/firebase_core_plugin.h"
#include "settings/build_settings.h"
#include "tests/support/test_environment.h"

using zoda::plugins::FirebaseCoreChannel;
using zoda::plugins::FirebaseOptions;

// Declared so QTest data columns can carry options and optional options.
Q_DECLARE_METATYPE(FirebaseOptions)
Q_DECLARE_METATYPE(std::optional<FirebaseOptions>)

namespace {

// Builds options in which only the API key, storage bucket and app id vary; every other field has
// the same fixed value, so rows differ exactly in the fields under test.
FirebaseOptions project(const QString& apiKey, const QString& storageBucket,
                        const QString& appId = QStringLiteral("1:42:web:aa")) {
    FirebaseOptions options;
    options.apiKey = apiKey;
    options.appId = appId;
    options.messagingSenderId = QStringLiteral("42");
    options.projectId = QStringLiteral("demo-test");
    options.authDomain = QStringLiteral("demo-test.firebaseapp.com");
    options.storageBucket = storageBucket;
    return options;
}

// The outcome of one initializeApp: its answer or its error, never stuck in a waiting loop.
struct Outcome {
    // After settle, exactly one of these is set: result on success, error on an exception.
    std::optional<FirebaseOptions> result;
    std::exception_ptr error;
};

QCoro::Task<> settle(QCoro::Task<FirebaseOptions> task, Outcome& outcome) {
    try {
        outcome.result = co_await std::move(task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
}

// Runs initializeApp to its end on the event loop and returns the Outcome without rethrowing.
Outcome initialize(FirebaseCoreChannel* core, const FirebaseOptions& options) {
    Outcome outcome;
    QCoro::waitFor(settle(core->initializeApp(options), outcome));
    return outcome;
}

// A separate name from settle, for the start-up step, which yields no value.
QCoro::Task<> settleVoid(QCoro::Task<> task, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
}

}  // namespace

// The cloud app core as the program registers it: one default app, kept for the same project,
// refused for another.
class FirebaseCoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<zoda::engine::Engine> engine_;
    // Taken from the registry in each init and cleared in cleanup together with the engine.
    FirebaseCoreChannel* core_ = nullptr;

private slots:
    void init() {
        engine_ = std::make_unique<zoda::engine::Engine>(zoda::engine::EngineProject{});
        FirebaseCorePluginRegisterWithRegistrar(
            engine_->registrarForPlugin(QStringLiteral("FirebaseCorePlugin")));
        core_ = zoda::engine::channel<FirebaseCoreChannel>(zoda::plugins::kFirebaseCoreChannel);
        // A failing QVERIFY in init stops the test function before it uses a null channel.
        QVERIFY(core_);
    }
    void cleanup() {
        engine_.reset();
        core_ = nullptr;
    }

    void initializeApp_data() {
        QTest::addColumn<std::optional<FirebaseOptions>>("existing");
        QTest::addColumn<FirebaseOptions>("requested");
        QTest::addColumn<bool>("duplicate");

        const FirebaseOptions first =
            project(QStringLiteral("key-one"), QStringLiteral("bucket-one"));
        QTest::newRow("no app yet: created") << std::optional<FirebaseOptions>() << first << false;
        QTest::newRow("the same options: kept")
            << std::optional<FirebaseOptions>(first) << first << false;
        // Only the API key and storage bucket decide sameness: a different app id still keeps the
        // first app.
        QTest::newRow("same key and bucket, other app id: kept")
            << std::optional<FirebaseOptions>(first)
            << project(QStringLiteral("key-one"), QStringLiteral("bucket-one"),
                       QStringLiteral("1:42:web:bb"))
            << false;
        QTest::newRow("other API key: duplicate")
            << std::optional<FirebaseOptions>(first)
            << project(QStringLiteral("key-two"), QStringLiteral("bucket-one")) << true;
        QTest::newRow("other storage bucket: duplicate")
            << std::optional<FirebaseOptions>(first)
            << project(QStringLiteral("key-one"), QStringLiteral("bucket-two")) << true;
        QTest::newRow("both other: duplicate")
            << std::optional<FirebaseOptions>(first)
            << project(QStringLiteral("key-two"), QStringLiteral("bucket-two")) << true;
    }
    void initializeApp() {
        QFETCH(std::optional<FirebaseOptions>, existing);
        QFETCH(FirebaseOptions, requested);
        QFETCH(bool, duplicate);

        // Makes the earlier app first; it has to succeed for the row to mean anything.
        if (existing) QVERIFY(initialize(core_, *existing).result);
        // Whichever app exists first remains the default app after the second call, whether that
        // call succeeds or not.
        const FirebaseOptions expectedApp = existing ? *existing : requested;

        const Outcome outcome = initialize(core_, requested);
        if (duplicate) {
            QVERIFY(!outcome.result);
            // The stored exception is rethrown to check its type and fields; an exception of
            // another type escapes the catch and QtTest reports a failure.
            try {
                std::rethrow_exception(outcome.error);
            } catch (const zoda::engine::PlatformError& error) {
                QCOMPARE(error.code(), QStringLiteral("duplicate-app"));
                QCOMPARE(
                    error.message(),
                    QStringLiteral(
                        "[core/duplicate-app] A Firebase App named \"[DEFAULT]\" already exists"));
                // The key is a secret of the build: no error text carries it.
                QVERIFY(!QString::fromUtf8(error.what()).contains(requested.apiKey));
                QVERIFY(!QString::fromUtf8(error.what()).contains(expectedApp.apiKey));
            }
        } else {
            QVERIFY(!outcome.error);
            // The answer is the app that exists, not a second one made of the new options.
            QCOMPARE(outcome.result, std::optional<FirebaseOptions>(expectedApp));
        }
        // A refused call leaves the first app in place.
        QCOMPARE(core_->defaultApp(), std::optional<FirebaseOptions>(expectedApp));
    }

    // A fresh engine has no default app until initializeApp succeeds.
    void noAppBeforeInitialize() { QVERIFY(!core_->defaultApp()); }

    // The start-up's cloud step on the real core: it makes the default app from the build's
    // options, and running it again keeps that app.
    void startupCloudStepTwice() {
        // The second pass meets the app the first one made, so it would fail as duplicate-app
        // unless the start-up passes the same key and bucket again.
        for (int run = 0; run < 2; ++run) {
            std::exception_ptr error;
            QCoro::waitFor(settleVoid(zoda::initializeCloudApp(), error));
            QVERIFY2(!error, "the cloud step failed");
        }
        QVERIFY(core_->defaultApp());
        // The app carries the key and bucket that the build settings hold under these names.
        QCOMPARE(core_->defaultApp()->apiKey, zoda::settings::value("ZODA_FIREBASE_API_KEY"));
        QCOMPARE(core_->defaultApp()->storageBucket,
                 zoda::settings::value("ZODA_FIREBASE_STORAGE_BUCKET"));
    }
};

ZODA_TEST_MAIN(FirebaseCoreTest)
#include "tst_firebase_core.moc"
