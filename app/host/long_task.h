#pragma once
// Runs work that can take long inside a host activity, so the machine does not cut it short.
#include "app/host/keep_awake.h"

#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace orvanta {

class LongTaskRunner {
public:
    explicit LongTaskRunner(KeepAwakeService& keepAwake) : keepAwake_(keepAwake) {}

    // The reason the host is given for every long task.
    static QString reason() { return QStringLiteral("Orvanta: trabalho longo"); }

    // Runs `task` (a callable returning QCoro::Task<T>) between begin and end of an activity;
    // the activity is ended also when the task fails, and the failure then reaches the caller.
    template <typename F> auto run(F task) -> std::invoke_result_t<F>
    {
        using T = typename std::invoke_result_t<F>::value_type;
        return runTask<T>(std::function<QCoro::Task<T>()>(std::move(task)));
    }

private:
    template <typename T> QCoro::Task<T> runTask(std::function<QCoro::Task<T>()> task)
    {
        const std::optional<std::int64_t> token = co_await keepAwake_.begin(reason());
        std::exception_ptr failure;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await task();
            } catch (...) {
                failure = std::current_exception();
            }
            co_await finish(token, failure);
        } else {
            std::optional<T> result;
            try {
                result.emplace(co_await task());
            } catch (...) {
                failure = std::current_exception();
            }
            co_await finish(token, failure);
            co_return std::move(*result);
        }
    }

    // Ends the activity, then lets the task's failure (which wins over one of "end") continue.
    QCoro::Task<> finish(std::optional<std::int64_t> token, std::exception_ptr failure);

    KeepAwakeService& keepAwake_;
};

} // namespace orvanta
