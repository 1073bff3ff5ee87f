#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <exception>
#include <functional>

#include "object_coroutine.h"

namespace zoda {

// The text of an escaped exception, as the logs show it.
QString describeException(std::exception_ptr error);

// The call stack at this point, for the "Stack: " lines.
QString currentStackTrace();

// The top-level guard: logs an error that no task handled, as two lines, and goes on.
void reportUnhandledError(std::exception_ptr error);

// Starts task without waiting for it. What escapes it reaches the top-level guard, except
// ObjectGone: a task that ended with its object went as it should.
void startWithoutWaiting(QCoro::Task<> task);

// The same for an operation with a result that nobody reads.
template <typename T>
void startWithoutWaiting(QCoro::Task<T> task) {
    startWithoutWaiting(
        [](QCoro::Task<T> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task)));
}

}  // namespace zoda
