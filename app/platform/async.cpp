/*
 * Reports exceptions that no coroutine handled and starts tasks that nobody awaits.
 * describeException rethrows the stored exception to read its what() text, and
 * reportUnhandledError logs that text and the current stack through debugPrint.
 * startWithoutWaiting wraps the task in guarded, which awaits it, lets ObjectGone end it quietly
 * and reports anything else.
 */
#include "async.h"

#include <execinfo.h>

#include <QStringList>
#include <cstdlib>
#include <stdexcept>

#include "debug_log.h"
#include "engine/platform_error.h"

namespace zoda {

QString describeException(std::exception_ptr error) {
    if (!error) return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString currentStackTrace() {
    void* frames[32];
    const int count = ::backtrace(frames, 32);
    char** symbols = ::backtrace_symbols(frames, count);
    if (!symbols) return QStringLiteral("(not available)");
    QStringList lines;
    // Starting at 1 leaves out currentStackTrace's own frame and numbers the callers from #0; at
    // most 32 frames are captured.
    for (int i = 1; i < count; ++i)
        lines << QStringLiteral("#%1 %2").arg(i - 1).arg(QString::fromLocal8Bit(symbols[i]));
    std::free(symbols);
    return lines.join(u'\n');
}

void reportUnhandledError(std::exception_ptr error) {
    debugPrint(QStringLiteral("🔴 Unhandled Error: ") + describeException(error));
    debugPrint(QStringLiteral("Stack trace: ") + currentStackTrace());
}

namespace {

QCoro::Task<> guarded(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (const ObjectGone&) {
    } catch (...) {
        reportUnhandledError(std::current_exception());
    }
}

}  // namespace

void startWithoutWaiting(QCoro::Task<> task) {
    // The guard task is eager; once it has started, dropping the handle leaves it running.
    auto running = guarded(std::move(task));
    Q_UNUSED(running);
}

}  // namespace zoda
