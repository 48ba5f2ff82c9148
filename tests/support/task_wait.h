#pragma once
// Waits for a coroutine in a test and passes its failure on. QCoro::waitFor alone never returns
// when the task fails (its loop waits for a completion that never comes).
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>
#include <type_traits>

namespace orvanta::testing {

namespace detail {
// A task's failure (a task cannot carry an exception_ptr as its value).
struct Failure {
    std::exception_ptr error;
};

template <typename T> QCoro::Task<Failure> capture(QCoro::Task<T> task, std::optional<T>* value)
{
    try {
        *value = co_await task;
    } catch (...) {
        co_return Failure{std::current_exception()};
    }
    co_return Failure{};
}
inline QCoro::Task<Failure> capture(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (...) {
        co_return Failure{std::current_exception()};
    }
    co_return Failure{};
}
} // namespace detail

// The task's value, or its failure rethrown.
template <typename T> T waitForTask(QCoro::Task<T>&& task)
{
    if constexpr (std::is_void_v<T>) {
        if (const detail::Failure failure = QCoro::waitFor(detail::capture(std::move(task))); failure.error)
            std::rethrow_exception(failure.error);
    } else {
        std::optional<T> value;
        if (const detail::Failure failure = QCoro::waitFor(detail::capture(std::move(task), &value)); failure.error)
            std::rethrow_exception(failure.error);
        return std::move(*value);
    }
}

} // namespace orvanta::testing
