/*
 * Builds coded platform errors and keeps one process-wide handler for errors that escape event
 * delivery.
 */
#include "platform_error.h"

namespace zoda::engine {

// what() reads, for code denied and message no access, "PlatformException(denied, no access)".
PlatformError::PlatformError(const QString& code, const QString& message)
    : std::runtime_error(
          QStringLiteral("PlatformException(%1, %2)").arg(code, message).toStdString()),
      code_(code),
      message_(message) {}

namespace {

UncaughtErrorHandler& uncaughtHandler() {
    static UncaughtErrorHandler handler;
    return handler;
}

}  // namespace

void setUncaughtErrorHandler(UncaughtErrorHandler handler) {
    uncaughtHandler() = std::move(handler);
}

bool dispatchUncaughtError(std::exception_ptr error) {
    const UncaughtErrorHandler handler = uncaughtHandler();  // it may replace itself
    // An empty handler, never set, reports the error as unhandled.
    return handler ? handler(error) : false;
}

}  // namespace zoda::engine
