/*
 * Prepares the desktop at start in a fixed order: the SQLite library and factory, then the main
 * window through the window manager channel, then the exam lockdown service. Each step has its own
 * try block, so a failure is logged with debugPrint and the next step still runs. The outer catch
 * logs anything that escapes, together with a stack trace. For the window step,
 * waitUntilReadyToShow receives the window options and a callback that runs runShowSequence.
 */
#include "desktop_init.h"

#include "app/platform/async.h"
#include "app/platform/debug_log.h"
#include "app/platform/sql_factory.h"
#include "app/services/exam_lockdown_service.h"
#include "app/utils/window_manager_access.h"
#include "plugins/window_manager/window_manager_channel.h"

namespace zoda {

// Opens at 1280 by 800, centred, with a normal title bar and visible window buttons.
plugins::WindowOptions mainWindowOptions() {
    plugins::WindowOptions options;
    options.titleBarStyle = plugins::TitleBarStyle::normal;
    options.windowButtonVisibility = true;
    options.size = QSizeF(1280, 800);
    options.center = true;
    // Below this the screens fall apart: the bottom bar's seven buttons and the sign-in form
    // no longer fit.
    options.minimumSize = QSizeF(480, 520);
    options.backgroundColor = QColor::fromRgba(0xFF0D1117);
    options.skipTaskbar = false;
    return options;
}

// The calls are awaited one after another, so the title, buttons and close behaviour are set
// before show and focus run.
QCoro::Task<> runShowSequence(plugins::WindowManagerChannel* wm) {
    try {
        co_await wm->setTitleBarStyle(plugins::TitleBarStyle::normal, true);
        const QString title = QStringLiteral("ZODA Browser");
        co_await wm->setTitle(title);
        co_await wm->setFullScreen(false);
        co_await wm->setClosable(true);
        co_await wm->setMinimizable(true);
        co_await wm->setMaximizable(true);
        co_await wm->setPreventClose(false);
        co_await wm->setAlwaysOnTop(false);
        co_await wm->show();
        co_await wm->focus();
    } catch (...) {
        debugPrint(QStringLiteral("⚠️ Window setup error (non-fatal): ") +
                   describeException(std::current_exception()));
    }
}

QCoro::Task<> initializeDesktop() {
    try {
        try {
            // If loading the library throws, useFfiFactory is skipped as well.
            sql::loadSqliteLibrary();
            sql::useFfiFactory();
        } catch (...) {
            debugPrint(QStringLiteral("⚠️ SQLite FFI init error (non-fatal): ") +
                       describeException(std::current_exception()));
        }

        try {
            // Throws when the channel is not registered; the catch below then skips the whole
            // window step.
            auto* wm = requireWindowManager();
            co_await wm->ensureInitialized();
            const plugins::WindowOptions options = mainWindowOptions();
            // The callback captures the channel pointer by value and starts a new show sequence
            // each time it is called.
            const std::function<QCoro::Task<>()> showSequence = [wm] {
                return runShowSequence(wm);
            };
            co_await wm->waitUntilReadyToShow(options, showSequence);
        } catch (...) {
            debugPrint(QStringLiteral("⚠️ Window manager init error (non-fatal): ") +
                       describeException(std::current_exception()));
        }

        try {
            co_await ExamLockdownService::instance()->initialize();
        } catch (...) {
            debugPrint(QStringLiteral("⚠️ Exam lockdown service init error (non-fatal): ") +
                       describeException(std::current_exception()));
        }
    } catch (...) {
        debugPrint(QStringLiteral("⚠️ Desktop initialization error (non-fatal): ") +
                   describeException(std::current_exception()));
        // Only this outer catch adds a stack trace to its log.
        debugPrint(QStringLiteral("Stack: ") + currentStackTrace());
    }
}

}  // namespace zoda
