#pragma once

#include <QMutex>
#include <QObject>
#include <coroutine>
#include <deque>

namespace zoda::sql {

// A lock for coroutines: lock() suspends the awaiting coroutine, without blocking its thread,
// until the lock is free; unlock() hands it to the longest waiter, which resumes in its own
// thread through the event loop. Written here because QCoro 0.8 has no lock for coroutines.
class AsyncLock {
public:
    class Awaiter {
    public:
        explicit Awaiter(AsyncLock& lock) : mLock(lock) {}
        bool await_ready() { return mLock.tryLock(); }
        bool await_suspend(std::coroutine_handle<> awaiting) { return mLock.enqueue(awaiting); }
        void await_resume() const noexcept {}

    private:
        AsyncLock& mLock;
    };

    // Unlocks on destruction; `co_await lock.lock(); AsyncLock::Guard guard(lock);`
    class Guard {
    public:
        explicit Guard(AsyncLock& lock) : mLock(&lock) {}
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() {
            if (mLock) mLock->unlock();
        }
        void release() {
            if (mLock) mLock->unlock();
            mLock = nullptr;
        }

    private:
        AsyncLock* mLock;
    };

    Awaiter lock() { return Awaiter(*this); }
    bool tryLock();
    void unlock();

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        QObject* context;
    };

    // False when the lock was free and is now taken (no need to suspend).
    bool enqueue(std::coroutine_handle<> awaiting);

    mutable QMutex mMutex;
    bool mLocked = false;
    std::deque<Waiter> mWaiters;
};

}  // namespace zoda::sql
