#pragma once
// Lets asynchronous steps run one at a time, in the order they asked: `co_await gate.enter()`,
// and the returned pass lets the next one in when it goes out of scope (also on failure). The
// next step is resumed from the event loop, never inside the previous step's code.
#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <deque>
#include <utility>

namespace orvanta {

class SerialGate {
public:
    class Pass {
    public:
        explicit Pass(SerialGate* gate) : gate_(gate) {}
        Pass(Pass&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        Pass& operator=(Pass&&) = delete;
        ~Pass()
        {
            if (gate_)
                gate_->leave();
        }

    private:
        SerialGate* gate_;
    };

    class EnterAwaiter {
    public:
        explicit EnterAwaiter(SerialGate& gate) : gate_(gate) {}
        bool await_ready()
        {
            if (gate_.busy_)
                return false;
            gate_.busy_ = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { gate_.waiting_.push_back(handle); }
        Pass await_resume() { return Pass(&gate_); }

    private:
        SerialGate& gate_;
    };

    EnterAwaiter enter() { return EnterAwaiter(*this); }
    bool busy() const { return busy_; }

private:
    void leave()
    {
        if (waiting_.empty()) {
            busy_ = false;
            return;
        }
        // The gate stays taken: it passes straight to the next in line.
        const std::coroutine_handle<> next = waiting_.front();
        waiting_.pop_front();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
    }

    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiting_;
};

} // namespace orvanta
