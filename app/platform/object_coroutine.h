#pragma once

// A member coroutine of a QObject resumes only while its object lives.
//
// Every QCoro::Task<T> coroutine whose first parameter (for a member function: the object
// itself) is a QObject gets the promise below instead of QCoro's own. It watches the object
// through a QPointer and hands each awaited operation a relay in place of the coroutine: when
// the operation completes and the object is gone, the relay ends the coroutine without running
// a line of its body. Its locals are destroyed, and a coroutine awaiting it sees the error
// ObjectGone. startWithoutWaiting() drops that error silently.
//
// "Gone" is what QPointer sees: from the start of ~QWidget (for a widget) or ~QObject on. A
// coroutine resumed from inside the destructor of the derived class itself still runs on.
//
// Lambdas and classes that are not QObjects keep QCoro's promise: a lambda coroutine holds
// what it needs by value or through its own QPointer.
//
// The promise keeps QCoro's task promise as its first member, so the QCoro::Task it returns
// reads and completes it as its own (the static_asserts below hold the layout to that).

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace zoda {

// The error a coroutine awaiting a member coroutine sees when that coroutine's object went
// away. Deliberately no std::exception: handlers for failures pass it on.
struct ObjectGone {};

namespace coroutine_detail {

// The awaiter behind an awaitable, as a co_await expression finds it.
template <typename A>
decltype(auto) awaiterOf(A&& awaitable) {
    if constexpr (requires { std::forward<A>(awaitable).operator co_await(); }) {
        return std::forward<A>(awaitable).operator co_await();
    } else if constexpr (requires { operator co_await(std::forward<A>(awaitable)); }) {
        return operator co_await(std::forward<A>(awaitable));
    } else {
        return std::forward<A>(awaitable);
    }
}

// What the object's coroutine needs from its promise, as plain data so the promise keeps its
// layout: whether the object lives, the coroutine, and how to end it.
struct Owner {
    const QPointer<const QObject>* object = nullptr;
    std::coroutine_handle<> coroutine;
    void (*abandon)(std::coroutine_handle<>) = nullptr;

    // The coroutine to run next once an awaited operation completed.
    std::coroutine_handle<> next() const {
        if (!object->isNull()) return coroutine;
        abandon(coroutine);  // may destroy the caller's frame, and the relay with it
        return std::noop_coroutine();
    }
};

// A coroutine of its own that the awaited operations resume instead of the object's
// coroutine: each resumption passes on to it, or ends it when the object is gone.
class Relay {
public:
    struct promise_type {
        Owner owner;
        Relay get_return_object() noexcept {
            return Relay(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        std::suspend_always final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept { std::terminate(); }
    };

    struct PassOn {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> relay) noexcept {
            return relay.promise().owner.next();
        }
        void await_resume() const noexcept {}
    };

    explicit Relay(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;
    Relay(Relay&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Relay& operator=(Relay&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~Relay() {
        if (handle_) handle_.destroy();
    }

    std::coroutine_handle<promise_type> handle() const { return handle_; }

private:
    std::coroutine_handle<promise_type> handle_;
};

inline Relay makeRelay() {
    for (;;) co_await Relay::PassOn{};
}

// One awaited operation of the object's coroutine: QCoro's own awaiter, resumed through the
// relay. An operation that completes at once while the object is already gone (an awaited
// coroutine that deleted it) ends the coroutine as well.
template <typename Awaitable>
class GuardedAwaiter {
    using Held =
        std::conditional_t<std::is_reference_v<Awaitable>, Awaitable, std::remove_cv_t<Awaitable>>;
    using Inner = decltype(awaiterOf(std::declval<Awaitable&&>()));
    using HeldInner =
        std::conditional_t<std::is_reference_v<Inner>, Inner, std::remove_cv_t<Inner>>;

public:
    template <typename Make>
    GuardedAwaiter(Make&& make, const Owner& owner, std::coroutine_handle<> relay)
        : awaitable_(make()),
          inner_(awaiterOf(static_cast<Awaitable&&>(awaitable_))),
          owner_(owner),
          relay_(relay) {}
    GuardedAwaiter(const GuardedAwaiter&) = delete;
    GuardedAwaiter& operator=(const GuardedAwaiter&) = delete;

    bool await_ready() {
        if (owner_.object->isNull()) return false;
        return inner_.await_ready();
    }

    std::coroutine_handle<> await_suspend(std::coroutine_handle<> self) {
        if (owner_.object->isNull()) return owner_.next();
        using Result = decltype(inner_.await_suspend(relay_));
        if constexpr (std::is_void_v<Result>) {
            inner_.await_suspend(relay_);
            return std::noop_coroutine();
        } else if constexpr (std::is_same_v<Result, bool>) {
            if (inner_.await_suspend(relay_)) return std::noop_coroutine();
            return self;
        } else {
            return inner_.await_suspend(relay_);
        }
    }

    decltype(auto) await_resume() { return inner_.await_resume(); }

private:
    Held awaitable_;
    HeldInner inner_;
    const Owner& owner_;
    std::coroutine_handle<> relay_;
};

template <typename T>
struct ReturnTo {
    QCoro::detail::TaskPromise<T> task;
    template <typename U = T>
    void return_value(U&& value) {
        task.return_value(std::forward<U>(value));
    }
};

template <>
struct ReturnTo<void> {
    QCoro::detail::TaskPromise<void> task;
    void return_void() { task.return_void(); }
};

template <typename T>
class ObjectTaskPromise : public ReturnTo<T> {
    using Handle = std::coroutine_handle<ObjectTaskPromise>;

public:
    template <typename Object, typename... Args>
    explicit ObjectTaskPromise(Object& object, Args&&...) : object_(&object) {
        Q_ASSERT(static_cast<void*>(this) == static_cast<void*>(&this->task));
    }

    QCoro::Task<T> get_return_object() noexcept {
        // The handle finds the promise by its alignment: QCoro's promise sits where this one is.
        static_assert(alignof(ObjectTaskPromise) == alignof(QCoro::detail::TaskPromise<T>));
        using TaskHandle = std::coroutine_handle<QCoro::detail::TaskPromise<T>>;
        return QCoro::Task<T>(TaskHandle::from_address(Handle::from_promise(*this).address()));
    }
    auto initial_suspend() const noexcept { return this->task.initial_suspend(); }
    auto final_suspend() const noexcept { return this->task.final_suspend(); }
    void unhandled_exception() { this->task.unhandled_exception(); }
    // Called by QCoro's final awaiter with this promise's handle.
    bool setDestroyHandle() noexcept { return this->task.setDestroyHandle(); }

    template <typename A>
    auto await_transform(A&& awaitable) {
        using Transformed = decltype(this->task.await_transform(std::forward<A>(awaitable)));
        return GuardedAwaiter<Transformed>(
            [&]() -> Transformed { return this->task.await_transform(std::forward<A>(awaitable)); },
            owner(), relay());
    }

private:
    const Owner& owner() {
        if (!owner_.coroutine)
            owner_ = Owner{&object_, Handle::from_promise(*this), &ObjectTaskPromise::abandon};
        return owner_;
    }

    std::coroutine_handle<> relay() {
        if (!relay_.handle()) {
            relay_ = makeRelay();
            relay_.handle().promise().owner = owner();
        }
        return relay_.handle();
    }

    // Ends the coroutine at its suspension: the awaiting coroutines see ObjectGone, and the
    // frame goes as at the end of the body (at once when nobody holds the task any more).
    static void abandon(std::coroutine_handle<> coroutine) {
        const Handle self = Handle::from_address(coroutine.address());
        ObjectTaskPromise& promise = self.promise();
        try {
            throw ObjectGone{};
        } catch (...) {
            promise.task.unhandled_exception();
        }
        // Ended before anyone awaited it (during its eager start): the caller that holds the
        // task awaits it once it has it, so the end waits for the event loop.
        if (!promise.task.hasAwaitingCoroutine()) {
            promise.finisher_ = std::make_unique<QObject>();
            QMetaObject::invokeMethod(
                promise.finisher_.get(), [self] { finish(self); }, Qt::QueuedConnection);
            return;
        }
        finish(self);
    }

    static void finish(Handle self) {
        if (QObject* finisher = self.promise().finisher_.release()) finisher->deleteLater();
        self.promise().task.final_suspend().await_suspend(self);
    }

    QPointer<const QObject> object_;
    Owner owner_;
    Relay relay_{{}};
    std::unique_ptr<QObject> finisher_;
};

}  // namespace coroutine_detail
}  // namespace zoda

// The first test keeps a lambda's closure, still incomplete inside its own body, out of the
// second.
template <typename T, typename Object, typename... Args>
requires requires {
    Object::staticMetaObject;
} && std::derived_from<std::remove_cv_t<Object>, QObject>
struct std::coroutine_traits<QCoro::Task<T>, Object&, Args...> {
    using promise_type = zoda::coroutine_detail::ObjectTaskPromise<T>;
};
