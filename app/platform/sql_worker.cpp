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

SqlWorker::SqlWorker() : mReceiver(std::make_unique<QObject>()) {
    mThread.setObjectName(QStringLiteral("sql worker"));
    mReceiver->moveToThread(&mThread);
    mThread.start();
    // The thread must end before the static objects go, and with the connections closed.
    if (QCoreApplication::instance()) qAddPostRoutine(&SqlWorker::stopAtExit);
}

SqlWorker::~SqlWorker() {
    stop();
}

void SqlWorker::stopAtExit() {
    instance().stop();
}

void SqlWorker::stop() {
    std::function<void()> shutdown;
    {
        QMutexLocker lock(&mMutex);
        if (mStopped) return;
        mStopped = true;
        gStopped = true;
        shutdown = std::move(mShutdownJob);
    }
    if (shutdown) {
        QMetaObject::invokeMethod(mReceiver.get(), shutdown, Qt::BlockingQueuedConnection);
    }
    mThread.quit();
    mThread.wait();
}

bool SqlWorker::post(std::function<void()> job) {
    QMutexLocker lock(&mMutex);
    if (mStopped) return false;
    QMetaObject::invokeMethod(mReceiver.get(), std::move(job), Qt::QueuedConnection);
    return true;
}

bool SqlWorker::hasStopped() {
    return gStopped;
}

bool SqlWorker::isWorkerThread() {
    return QThread::currentThread() == &instance().mThread;
}

void SqlWorker::setShutdownJob(std::function<void()> job) {
    QMutexLocker lock(&mMutex);
    mShutdownJob = std::move(job);
}

QObject* callerContext() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread()) return app;
    thread_local QObject context;
    return &context;
}

namespace detail {

std::exception_ptr workerStoppedError() {
    return std::make_exception_ptr(SqlException(SQLITE_MISUSE, SQLITE_MISUSE,
                                                QStringLiteral("the database worker has stopped")));
}

}  // namespace detail

}  // namespace zoda::sql
