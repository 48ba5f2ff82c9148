#pragma once
// A result that many coroutines wait for and the first settling decides: a value or a failure,
// set once (later settlings are ignored). Waiters are resumed from the event loop, never inside
// the code that settles it.
#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

template <typename T> class SharedOutcome {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool settled = false;
        std::vector<std::coroutine_handle<>> waiting;
    };

public:
    SharedOutcome() : state_(std::make_shared<State>()) {}

    bool isSettled() const { return state_->settled; }

    // False when it was settled already.
    bool resolve(T value)
    {
        if (state_->settled)
            return false;
        state_->value = std::move(value);
        settle();
        return true;
    }
    bool fail(std::exception_ptr error)
    {
        if (state_->settled)
            return false;
        state_->error = std::move(error);
        settle();
        return true;
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
        bool await_ready() const { return state_->settled; }
        void await_suspend(std::coroutine_handle<> handle) { state_->waiting.push_back(handle); }
        T await_resume() const
        {
            if (state_->error)
                std::rethrow_exception(state_->error);
            return *state_->value;
        }

    private:
        std::shared_ptr<State> state_;
    };

    // A copy of the value for every waiter, or the failure rethrown in each.
    Awaiter operator co_await() const { return Awaiter(state_); }

private:
    void settle()
    {
        state_->settled = true;
        std::vector<std::coroutine_handle<>> waiting;
        waiting.swap(state_->waiting);
        for (const std::coroutine_handle<> handle : waiting)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }

    std::shared_ptr<State> state_;
};

} // namespace orvanta
