#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <functional>
#include <memory>

namespace zoda::plugins {

// Awaits a value that an engine call hands to a callback (runJavaScript, toHtml). When guard is
// destroyed before the callback comes, the awaiting coroutine resumes with a default T. It always
// resumes from the event loop, never from inside the engine's call or the guard's destructor.
// Written here because QCoro 0.8 awaits signals and futures, not a callback handed to a call.
template <typename T>
class CallbackAwaiter {
public:
    using Callback = std::function<void(const T&)>;
    using Starter = std::function<void(Callback)>;

    CallbackAwaiter(QObject* guard, Starter start)
        : guard_(guard), start_(std::move(start)), state_(std::make_shared<State>()) {}

    bool await_ready() const noexcept { return guard_.isNull(); }

    void await_suspend(std::coroutine_handle<> handle) {
        state_->handle = handle;
        std::weak_ptr<State> weak = state_;
        state_->guardConnection =
            QObject::connect(guard_.data(), &QObject::destroyed, [weak] { finish(weak, T{}); });
        start_([weak](const T& value) { finish(weak, value); });
    }

    T await_resume() { return std::move(state_->value); }

private:
    struct State {
        std::coroutine_handle<> handle;
        QMetaObject::Connection guardConnection;
        T value{};
        bool done = false;
    };

    static void finish(const std::weak_ptr<State>& weak, const T& value) {
        const auto state = weak.lock();
        if (!state || state->done) return;
        state->done = true;
        state->value = value;
        QObject::disconnect(state->guardConnection);
        // The state lives in the awaiter, inside the suspended frame: it stays until resume.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle = state->handle] { handle.resume(); },
            Qt::QueuedConnection);
    }

    QPointer<QObject> guard_;
    Starter start_;
    std::shared_ptr<State> state_;
};

}  // namespace zoda::plugins
