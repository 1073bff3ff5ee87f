#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <coroutine>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace zoda::sql {

// The threads on which every SQLite call of the process runs: a few lanes, each file on its own
// lane (the first files opened get one each), so that a long statement on one file does not hold
// up another. Lanes start on first use and stop when the application object goes away, after
// closing every connection still open.
class SqlWorker {
public:
    static constexpr int kLanes = 4;

    static SqlWorker& instance();
    ~SqlWorker();

    // The lane of the file at path (normalized): files take lanes 1.. in turn; in-memory
    // databases share lane 0.
    int laneFor(const QString& path);
    // Queues job on the lane's thread; jobs of one lane run one at a time in the order they were
    // posted. Returns false, and drops the job, once the worker has stopped.
    bool post(std::function<void()> job, int lane = 0);
    static bool isWorkerThread();
    // True once the worker has stopped; safe to ask even while static objects are being destroyed.
    static bool hasStopped();

    // Run on each lane at shutdown, before it stops, with the lane (closes its connections).
    void setShutdownJob(std::function<void(int lane)> job);

private:
    struct Lane {
        std::unique_ptr<QThread> thread;
        std::unique_ptr<QObject> receiver;
    };

    SqlWorker();
    static void stopAtExit();
    void stop();
    Lane& lane(int index);  // with mMutex held

    QMutex mMutex;
    Lane mLanes[kLanes];
    std::map<QString, int> mFileLanes;
    int mNextLane = 0;
    std::function<void(int)> mShutdownJob;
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

// Starts job on the lane now and returns what to co_await for its result (or its exception).
template <typename Fn>
auto startOnWorker(Fn job, int lane = 0) -> PendingCall<std::invoke_result_t<Fn>> {
    using T = std::invoke_result_t<Fn>;
    auto state = std::make_shared<detail::CallState<T>>();
    const bool posted = SqlWorker::instance().post(
        [job = std::move(job), state]() mutable {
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
        },
        lane);
    if (!posted) {
        QMutexLocker lock(&state->mutex);
        state->error = detail::workerStoppedError();
        state->done = true;
    }
    return PendingCall<T>(state);
}

}  // namespace zoda::sql
