/*
 * Runs a fixed set of worker threads, called lanes; each lane has a receiver QObject whose queued
 * calls run jobs in posting order. laneFor maps each file path to a lane and puts in-memory
 * databases on lane 0. post queues a job unless the worker has stopped. stop runs the shutdown job
 * on each started lane, waiting until it ends, then quits and joins that thread. The mutex guards
 * the lanes, the path map and the stopped state, and an atomic copy of the stopped flag answers
 * hasStopped without touching the object.
 */
#include "sql_worker.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <atomic>

#include "sql_exception.h"

namespace zoda::sql {

namespace {
// Trivially destructible, so it can be read after the worker object itself has gone.
std::atomic<bool> gStopped{false};
}  // namespace

SqlWorker& SqlWorker::instance() {
    static SqlWorker worker;
    return worker;
}

// Without an application object no post routine is registered, and stop then runs only from the
// destructor.
SqlWorker::SqlWorker() {
    // The threads must end before the static objects go, and with the connections closed.
    if (QCoreApplication::instance()) qAddPostRoutine(&SqlWorker::stopAtExit);
}

SqlWorker::~SqlWorker() {
    stop();
}

void SqlWorker::stopAtExit() {
    instance().stop();
}

// Lanes start lazily: the first call for an index creates its thread and moves its receiver there,
// so calls invoked on the receiver run on that thread.
SqlWorker::Lane& SqlWorker::lane(int index) {
    Lane& lane = mLanes[index];
    if (!lane.thread) {
        lane.thread = std::make_unique<QThread>();
        lane.thread->setObjectName(QStringLiteral("sql worker %1").arg(index));
        lane.receiver = std::make_unique<QObject>();
        lane.receiver->moveToThread(lane.thread.get());
        lane.thread->start();
    }
    return lane;
}

// Lanes 1 to kLanes-1 are handed out in turn and remembered per path; with kLanes 4 the first
// three files get lanes 1, 2 and 3, and the fourth gets lane 1 again.
int SqlWorker::laneFor(const QString& path) {
    if (path.isEmpty() || path == QStringLiteral(":memory:")) return 0;
    QMutexLocker lock(&mMutex);
    auto found = mFileLanes.find(path);
    if (found == mFileLanes.end())
        found = mFileLanes.emplace(path, 1 + mNextLane++ % (kLanes - 1)).first;
    return found->second;
}

// The stopped flags are set and the shutdown job is taken under the mutex. The mutex is released
// before the blocking calls, so a lane job that calls post or isWorkerThread does not block on it
// while stop waits for that lane. Once mStopped is set, post refuses new jobs.
void SqlWorker::stop() {
    std::function<void(int)> shutdown;
    {
        QMutexLocker lock(&mMutex);
        if (mStopped) return;
        mStopped = true;
        gStopped = true;
        shutdown = std::move(mShutdownJob);
    }
    for (int index = 0; index < kLanes; ++index) {
        Lane& lane = mLanes[index];
        if (!lane.thread) continue;
        if (shutdown) {
            // BlockingQueuedConnection makes stop wait until the job has run on the lane's thread,
            // which keeps the by-reference capture of shutdown valid.
            QMetaObject::invokeMethod(
                lane.receiver.get(), [&shutdown, index]() { shutdown(index); },
                Qt::BlockingQueuedConnection);
        }
        lane.thread->quit();
        lane.thread->wait();
    }
}

bool SqlWorker::post(std::function<void()> job, int index) {
    QMutexLocker lock(&mMutex);
    if (mStopped) return false;
    // Only queues the job; it runs later on the lane's thread, which is started here if needed.
    QMetaObject::invokeMethod(lane(index).receiver.get(), std::move(job), Qt::QueuedConnection);
    return true;
}

bool SqlWorker::hasStopped() {
    return gStopped;
}

bool SqlWorker::isWorkerThread() {
    SqlWorker& worker = instance();
    QMutexLocker lock(&worker.mMutex);
    for (const Lane& lane : worker.mLanes) {
        if (lane.thread && QThread::currentThread() == lane.thread.get()) return true;
    }
    return false;
}

void SqlWorker::setShutdownJob(std::function<void(int)> job) {
    QMutexLocker lock(&mMutex);
    mShutdownJob = std::move(job);
}

// On the application's main thread the application object is the context. Any other thread gets a
// QObject of its own, created there on first use, so results are delivered in that thread.
QObject* callerContext() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread()) return app;
    thread_local QObject context;
    return &context;
}

namespace detail {

// Uses SQLITE_MISUSE as both codes; it is the error given to jobs that are refused or dropped
// unrun after stop.
std::exception_ptr workerStoppedError() {
    return std::make_exception_ptr(SqlException(SQLITE_MISUSE, SQLITE_MISUSE,
                                                QStringLiteral("the database worker has stopped")));
}

}  // namespace detail

}  // namespace zoda::sql
