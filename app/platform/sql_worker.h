#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace zoda::sql {

// The one thread on which every SQLite call of the process runs. It starts on first use and
// stops when the application object goes away, after closing every connection still open.
class SqlWorker {
public:
    static SqlWorker& instance();
    ~SqlWorker();

    // Queues job on the worker thread; jobs run one at a time in the order they were posted.
    // Returns false, and drops the job, once the worker has stopped.
    bool post(std::function<void()> job);
    static bool isWorkerThread();
    // True once the worker has stopped; safe to ask even while static objects are being destroyed.
    static bool hasStopped();

    // Run on the worker at shutdown, before it stops (closes the open connections).
    void setShutdownJob(std::function<void()> job);

private:
    SqlWorker();
    static void stopAtExit();
    void stop();

    QMutex mMutex;
    QThread mThread;
    std::unique_ptr<QObject> mReceiver;
    std::function<void()> mShutdownJob;
    bool mStopped = false;
};

// An object that lives in the calling thread; results are handed back to the caller through it.
QObject* callerContext();

namespace detail {

template <typename T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct CallState {
    QMutex mutex;
    bool done = false;
    std::optional<Stored<T>> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    QObject* context = nullptr;
};

std::exception_ptr workerStoppedError();

}  // namespace detail

// The awaitable result of a job started on the worker. The worker never touches the awaiting
// coroutine: it posts the resumption to the awaiting thread, so the caller resumes there.
template <typename T>
class PendingCall {
public:
    explicit PendingCall(std::shared_ptr<detail::CallState<T>> state) : mState(std::move(state)) {}

    bool await_ready() const {
        QMutexLocker lock(&mState->mutex);
        return mState->done;
    }
    bool await_suspend(std::coroutine_handle<> awaiting) {
        QMutexLocker lock(&mState->mutex);
        if (mState->done) return false;
        mState->waiter = awaiting;
        mState->context = callerContext();
        return true;
    }
    T await_resume() {
        QMutexLocker lock(&mState->mutex);
        if (mState->error) std::rethrow_exception(mState->error);
        if constexpr (!std::is_void_v<T>) return std::move(*mState->value);
    }

private:
    std::shared_ptr<detail::CallState<T>> mState;
};

// Starts job on the worker now and returns what to co_await for its result (or its exception).
template <typename Fn>
auto startOnWorker(Fn job) -> PendingCall<std::invoke_result_t<Fn>> {
    using T = std::invoke_result_t<Fn>;
    auto state = std::make_shared<detail::CallState<T>>();
    const bool posted = SqlWorker::instance().post([job = std::move(job), state]() mutable {
        std::optional<detail::Stored<T>> value;
        std::exception_ptr error;
        try {
            if constexpr (std::is_void_v<T>) {
                job();
                value.emplace();
            } else {
                value.emplace(job());
            }
        } catch (...) {
            error = std::current_exception();
        }
        std::coroutine_handle<> waiter;
        QObject* context = nullptr;
        {
            QMutexLocker lock(&state->mutex);
            state->value = std::move(value);
            state->error = error;
            state->done = true;
            waiter = state->waiter;
            context = state->context;
        }
        if (waiter) {
            QMetaObject::invokeMethod(
                context, [waiter]() { waiter.resume(); }, Qt::QueuedConnection);
        }
    });
    if (!posted) {
        QMutexLocker lock(&state->mutex);
        state->error = detail::workerStoppedError();
        state->done = true;
    }
    return PendingCall<T>(state);
}

}  // namespace zoda::sql
