/*
 * Runs the application's start-up. The engine calls the exported entry point, which names the
 * folders Qt and the web view engine use and then starts the start-up coroutine without waiting
 * for it. That coroutine installs the error hooks, runs the desktop, cloud app and system UI
 * steps, and finally hands the root widget to runApp. Each of the three middle steps catches and
 * logs its own failure, so a failing step never stops the steps after it or the app from starting.
 */
#include "main.h"

#include <QCoreApplication>

#include "app/platform/async.h"
#include "app/platform/debug_log.h"
#include "app/platform/error_hooks.h"
#include "app/platform/paths.h"
#include "app/platform/run_app.h"
#include "app/platform/system_chrome.h"
#include "app/utils/desktop_init.h"
#include "app/zoda_browser_app.h"
#include "engine/channel_registry.h"
#include "engine/platform_error.h"
#include "plugins/firebase_auth/firebase_auth_channel.h"
#include "plugins/firebase_core/firebase_core_channel.h"
#include "plugins/webview/webview_channel.h"
#include "settings/build_settings.h"

namespace zoda {

namespace {

void installErrorHooks() {
    // Framework errors are shown through presentFrameworkError and are also written to the debug
    // log with their stack trace.
    setFrameworkErrorHook([](std::exception_ptr error) {
        presentFrameworkError(error, false);
        debugPrint(QStringLiteral("🔴 Zedud Error: ") + describeException(error));
        debugPrint(QStringLiteral("Stack trace: ") + currentStackTrace());
    });
    // Platform errors are only logged; the hook then returns true to whoever called it.
    setPlatformErrorHook([](std::exception_ptr error) {
        debugPrint(QStringLiteral("🔴 Platform Error: ") + describeException(error));
        debugPrint(QStringLiteral("Stack trace: ") + currentStackTrace());
        return true;
    });
}

// Each of the six options comes from its own build setting.
plugins::FirebaseOptions buildOptions() {
    plugins::FirebaseOptions options;
    options.apiKey = settings::value("ZODA_FIREBASE_API_KEY");
    options.appId = settings::value("ZODA_FIREBASE_APP_ID");
    options.messagingSenderId = settings::value("ZODA_FIREBASE_MESSAGING_SENDER_ID");
    options.projectId = settings::value("ZODA_FIREBASE_PROJECT_ID");
    options.authDomain = settings::value("ZODA_FIREBASE_AUTH_DOMAIN");
    options.storageBucket = settings::value("ZODA_FIREBASE_STORAGE_BUCKET");
    return options;
}

SystemUiOverlayStyle overlayStyle() {
    return {QColor::fromRgba(0xFF080D1A), Brightness::light, QColor(Qt::transparent),
            Brightness::light};
}

// Kept out of the coroutine: GCC 12 cannot hold a braced list across a co_await.
QList<DeviceOrientation> allOrientations() {
    return {DeviceOrientation::portraitUp, DeviceOrientation::portraitDown,
            DeviceOrientation::landscapeLeft, DeviceOrientation::landscapeRight};
}

}  // namespace

// Reads both names from the build settings, so the folder names follow the build rather than the
// executable.
void nameApplicationFolders() {
    // Qt's own default folders (QStandardPaths, Qt WebEngine's profile data) are named after
    // the application; without these they would take the bare program name and be shared by
    // any other program called "browser".
    QCoreApplication::setOrganizationName(settings::value("ZODA_COMPANY_NAME"));
    QCoreApplication::setApplicationName(settings::value("ZODA_PRODUCT_NAME"));
    // The web view profile folder is set only when the web view channel is registered; without
    // that channel the engine keeps whatever profile folder it would use by default.
    if (auto* factory = engine::channel<plugins::WebViewFactory>(plugins::kWebViewChannel))
        factory->setProfileDirectory(paths::webViewProfileDirectory());
}

// A missing core channel throws a PlatformError with code "channel-error". runStartup logs that
// error and carries on without the cloud app.
QCoro::Task<> initializeCloudApp() {
    auto* core = engine::channel<plugins::FirebaseCoreChannel>(plugins::kFirebaseCoreChannel);
    if (!core) {
        throw engine::PlatformError(QStringLiteral("channel-error"),
                                    QStringLiteral("Unable to establish connection on channel: ") +
                                        plugins::kFirebaseCoreChannel);
    }
    const plugins::FirebaseOptions options = buildOptions();
    // The options are built into a local first, so the co_await operand is a plain named value.
    co_await core->initializeApp(options);
    // The user of an earlier run is known before any screen reads it.
    if (auto* auth = engine::channel<plugins::FirebaseAuthChannel>(plugins::kFirebaseAuthChannel))
        co_await auth->loadPersistedUser();
}

// The outer try only catches failures from installErrorHooks and runApp, because each inner step
// catches everything it throws.
QCoro::Task<> runStartup() {
    try {
        // Runs before the other steps, so both hooks are already in place while those steps run.
        installErrorHooks();

        // A failure here is logged with its stack and start-up continues with the cloud app.
        try {
            co_await initializeDesktop();
        } catch (...) {
            debugPrint(QStringLiteral("⚠️ Desktop init error (non-fatal): ") +
                       describeException(std::current_exception()));
            debugPrint(QStringLiteral("Stack: ") + currentStackTrace());
        }

        // A failure here, including the missing-channel error, is logged and start-up continues
        // without the cloud app.
        try {
            co_await initializeCloudApp();
        } catch (...) {
            debugPrint(QStringLiteral("⚠️ Firebase init error (non-fatal): ") +
                       describeException(std::current_exception()));
            debugPrint(QStringLiteral("Stack: ") + currentStackTrace());
        }

        // The overlay style and the orientations share one try block, so a throw while setting the
        // style also skips the orientations; this failure is logged without a stack.
        try {
            SystemChrome::setSystemUiOverlayStyle(overlayStyle());
            const QList<DeviceOrientation> all = allOrientations();
            co_await SystemChrome::setPreferredOrientations(all);
        } catch (...) {
            debugPrint(QStringLiteral("⚠️ System UI setup error (non-fatal): ") +
                       describeException(std::current_exception()));
        }

        // Reached even after any of the three steps above has failed.
        runApp(new ZODABrowserApp);
    } catch (...) {
        reportUnhandledError(std::current_exception());
    }
}

// argc and argv are accepted but not read.
void appMain(int, const char* const*) {
    // Before anything can make a web view.
    nameApplicationFolders();
    // appMain returns once the coroutine reaches its first suspension; later failures inside it
    // are handled by runStartup's own catch blocks.
    startWithoutWaiting(runStartup());
}

}  // namespace zoda

// The entry point the engine resolves in app.so.
extern "C" __attribute__((visibility("default"))) void zoda_app_main(int argc,
                                                                     const char* const* argv) {
    // Forwards the engine's arguments unchanged.
    zoda::appMain(argc, argv);
}
