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
    // Any delay: a negative one counts as zero, and one longer than the underlying timer holds is
    // waited in pieces, so the timer never fires before the delay has passed.
    virtual std::unique_ptr<OneShotTimer> start(std::chrono::microseconds delay, std::function<void()> fire) = 0;
};

// The longest wait one Qt timer holds: its interval is an int of milliseconds (about 24.8 days).
inline constexpr std::chrono::microseconds longestQtTimerPiece = std::chrono::milliseconds(0x7fffffff);

// Arms `delay` on `pieces`, whose timers each hold at most `longestPiece`: a longer delay is
// waited piece after piece, each armed when the one before fires, and `fire` runs once the whole
// delay has passed. A negative delay counts as zero. Destroying the result cancels whichever piece
// is armed.
std::unique_ptr<OneShotTimer> startInPieces(TimerFactory& pieces, std::chrono::microseconds longestPiece,
                                            std::chrono::microseconds delay, std::function<void()> fire);

// Timers of the Qt event loop (precise, rounded up to the millisecond), for delays of any length.
class QtTimerFactory final : public TimerFactory {
public:
    std::unique_ptr<OneShotTimer> start(std::chrono::microseconds delay, std::function<void()> fire) override;
};

} // namespace orvanta
