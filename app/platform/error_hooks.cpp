/*
 * Keeps one replaceable hook for framework errors and one for platform errors, and routes reported
 * exceptions to them. When a hook is empty, built-in reporting is used instead. Setting the
 * platform hook also installs the engine's uncaught-error handler, which forwards to
 * reportPlatformError.
 */
#include "error_hooks.h"

#include <QSet>

#include "async.h"
#include "debug_log.h"
#include "engine/platform_error.h"

namespace zoda {

namespace {

FrameworkErrorHook& frameworkHook() {
    static FrameworkErrorHook hook;
    return hook;
}

PlatformErrorHook& platformHook() {
    static PlatformErrorHook hook;
    return hook;
}

}  // namespace

void setFrameworkErrorHook(FrameworkErrorHook hook) {
    frameworkHook() = std::move(hook);
}

void setPlatformErrorHook(PlatformErrorHook hook) {
    platformHook() = std::move(hook);
    // Errors that escape an event handler reach the host's dispatch, which hands them here.
    engine::setUncaughtErrorHandler(
        [](std::exception_ptr error) { return reportPlatformError(error); });
}

void reportFrameworkError(std::exception_ptr error) {
    if (frameworkHook()) {
        frameworkHook()(error);
        return;
    }
    presentFrameworkError(error);
}

// The hook's answer is returned as is; without a hook the error goes to reportUnhandledError and
// the result is false.
bool reportPlatformError(std::exception_ptr error) {
    if (platformHook()) return platformHook()(error);
    reportUnhandledError(error);
    return false;
}

// Each distinct description prints the full banner once per process; a repeat prints one short
// line unless forceReport is set.
void presentFrameworkError(std::exception_ptr error, bool forceReport) {
    static QSet<QString> seen;
    const QString text = describeException(error);
    if (!forceReport && seen.contains(text)) {
        debugPrint(QStringLiteral("Another exception was thrown: ") + text);
        return;
    }
    seen.insert(text);
    debugPrint(QStringLiteral("══╡ EXCEPTION CAUGHT BY WIDGETS LIBRARY ╞══"));
    debugPrint(QStringLiteral("The following error was thrown building a screen:"));
    debugPrint(text);
    debugPrint(QStringLiteral("════════════════════════════════════════════"));
}

}  // namespace zoda
