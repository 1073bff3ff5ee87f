/*
 * A mutex guards the taken flag and a first-in, first-out queue of suspended coroutines; unlock()
 * pops the front waiter and keeps the flag set, so ownership passes straight to it.
 */
#include "sql_async_lock.h"

#include <QMetaObject>

#include "sql_worker.h"

namespace zoda::sql {

bool AsyncLock::tryLock() {
    QMutexLocker locker(&mMutex);
    if (mLocked) return false;
    mLocked = true;
    return true;
}

// Rechecks under the mutex: the lock may have been freed between await_ready and await_suspend,
// and returning false lets the coroutine go on without suspending.
bool AsyncLock::enqueue(std::coroutine_handle<> awaiting) {
    QMutexLocker locker(&mMutex);
    if (!mLocked) {
        mLocked = true;
        return false;
    }
    mWaiters.push_back({awaiting, callerContext()});
    return true;
}

void AsyncLock::unlock() {
    Waiter next;
    {
        QMutexLocker locker(&mMutex);
        if (mWaiters.empty()) {
            mLocked = false;
            return;
        }
        // The lock stays taken: it passes to the waiter.
        next = mWaiters.front();
        mWaiters.pop_front();
    }
    QMetaObject::invokeMethod(
        next.context, [handle = next.handle]() { handle.resume(); }, Qt::QueuedConnection);
}

}  // namespace zoda::sql
