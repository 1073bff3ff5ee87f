#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace zoda::test {

// QCoro::waitFor never returns when the task throws; this runs the task to its end on the
// event loop and then rethrows its error or returns its value.
template <typename T>
T await(QCoro::Task<T> task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto settle = [](QCoro::Task<T> t, std::exception_ptr& e) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (...) {
                e = std::current_exception();
            }
        };
        QCoro::waitFor(settle(std::move(task), error));
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<T> value;
        auto settle = [](QCoro::Task<T> t, std::optional<T>& v,
                         std::exception_ptr& e) -> QCoro::Task<> {
            try {
                v = co_await std::move(t);
            } catch (...) {
                e = std::current_exception();
            }
        };
        QCoro::waitFor(settle(std::move(task), value, error));
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
}

}  // namespace zoda::test
