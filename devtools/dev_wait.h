#pragma once
// Waiting in a coroutine for the next emission of a signal, with a time-out. The coroutine is
// resumed from the event loop (never inside the emission), and once resumed nothing of the wait
// is left connected, however often the signal fires afterwards.
#include <QMetaObject>
#include <QObject>
#include <coroutine>
#include <functional>

namespace orvanta {

class DevEmissionWait {
public:
    // `connect` connects the given callback to the signal and answers the connection.
    using Connector = std::function<QMetaObject::Connection(std::function<void()>)>;
    DevEmissionWait(Connector connect, int timeoutMs) : connect_(std::move(connect)), timeoutMs_(timeoutMs) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const noexcept {}

private:
    Connector connect_;
    int timeoutMs_;
};

// co_await nextEmission(object, &Class::signal, 2000): the next emission or 2 s, whichever first.
template <typename Sender, typename Signal> DevEmissionWait nextEmission(Sender* sender, Signal signal, int timeoutMs)
{
    return DevEmissionWait(
        [sender, signal](std::function<void()> fire) {
            return QObject::connect(sender, signal, [fire](auto&&...) { fire(); });
        },
        timeoutMs);
}

} // namespace orvanta
