#pragma once
// One-shot timers behind a factory, so that tests put a fake in place of the event loop's timers
// and fire them when they choose.
#include <chrono>
#include <functional>
#include <memory>

namespace orvanta {

class OneShotTimer {
public:
    virtual ~OneShotTimer() = default; // destroying a timer cancels it
};

class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<OneShotTimer> start(std::chrono::microseconds delay, std::function<void()> fire) = 0;
};

// Timers of the Qt event loop (precise, rounded up to the millisecond).
class QtTimerFactory final : public TimerFactory {
public:
    std::unique_ptr<OneShotTimer> start(std::chrono::microseconds delay, std::function<void()> fire) override;
};

} // namespace orvanta
