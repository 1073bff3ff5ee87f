#pragma once

#include <qcoro/qcorofuture.h>

#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>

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

std::exception_ptr workerStoppedError();

// The promise of one job. A job dropped unrun (its lane stopped first) fails with
// workerStoppedError, so its caller does not wait for ever.
template <typename T>
struct JobPromise {
    QPromise<T> promise;
    std::atomic_bool finished = false;

    JobPromise() { promise.start(); }
    ~JobPromise() {
        if (!finished) fail(workerStoppedError());
    }
    void fail(std::exception_ptr error) {
        promise.setException(error);
        promise.finish();
        finished = true;
    }
};

}  // namespace detail

// Starts job on the lane now and returns the future of its result (or of its exception). The
// worker never touches the awaiting coroutine: co_await on the future (QCoro) resumes the caller
// in its own thread, through its event loop.
template <typename Fn>
auto startOnWorker(Fn job, int lane = 0) -> QFuture<std::invoke_result_t<Fn>> {
    using T = std::invoke_result_t<Fn>;
    auto state = std::make_shared<detail::JobPromise<T>>();
    QFuture<T> future = state->promise.future();
    const bool posted = SqlWorker::instance().post(
        [job = std::move(job), state]() mutable {
            try {
                if constexpr (std::is_void_v<T>) {
                    job();
                } else {
                    state->promise.addResult(job());
                }
            } catch (...) {
                state->fail(std::current_exception());
                return;
            }
            state->promise.finish();
            state->finished = true;
        },
        lane);
    if (!posted) state->fail(detail::workerStoppedError());
    return future;
}

}  // namespace zoda::sql
