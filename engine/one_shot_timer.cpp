#include "engine/one_shot_timer.h"

#include <QTimer>

#include <algorithm>

namespace orvanta {

namespace {

using namespace std::chrono;

// One Qt timer: the delay must lie within 0 .. longestQtTimerPiece.
class QtOneShotTimer final : public OneShotTimer {
public:
    QtOneShotTimer(microseconds delay, std::function<void()> fire) : timer_(new QTimer)
    {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        // Round up: a timer that fires early would look at the clock before the boundary.
        const milliseconds interval = std::min(ceil<milliseconds>(delay), duration_cast<milliseconds>(longestQtTimerPiece));
        timer_->setInterval(interval);
        QObject::connect(timer_, &QTimer::timeout, std::move(fire));
        timer_->start();
    }
    ~QtOneShotTimer() override
    {
        // The timer may be cancelled from inside its own timeout: delete it from the loop.
        timer_->stop();
        timer_->disconnect();
        timer_->deleteLater();
    }

private:
    QTimer* timer_;
};

class QtPieces final : public TimerFactory {
public:
    std::unique_ptr<OneShotTimer> start(microseconds delay, std::function<void()> fire) override
    {
        return std::make_unique<QtOneShotTimer>(delay, std::move(fire));
    }
};

// Waits out the delay on timers that each hold at most one piece of it.
class PiecewiseTimer final : public OneShotTimer {
public:
    PiecewiseTimer(TimerFactory& pieces, microseconds longestPiece, microseconds remaining, std::function<void()> fire)
        : pieces_(pieces), longestPiece_(std::max(longestPiece, microseconds{1})), remaining_(remaining),
          fire_(std::move(fire))
    {
        armNext();
    }

private:
    void armNext()
    {
        const microseconds piece = std::min(remaining_, longestPiece_);
        remaining_ -= piece;
        armed_ = pieces_.start(piece, [this] {
            if (remaining_ > microseconds{0}) {
                // This piece's timer is replaced from inside its own callback: the factory's
                // timers allow it (the engine's retry does the same).
                armNext();
                return;
            }
            const std::unique_ptr<OneShotTimer> fired = std::move(armed_);
            // `fire` may destroy this timer: call a copy, and touch nothing afterwards.
            const std::function<void()> fire = fire_;
            fire();
        });
    }

    TimerFactory& pieces_;
    microseconds longestPiece_;
    microseconds remaining_;
    std::function<void()> fire_;
    std::unique_ptr<OneShotTimer> armed_;
};

} // namespace

std::unique_ptr<OneShotTimer> startInPieces(TimerFactory& pieces, microseconds longestPiece, microseconds delay,
                                            std::function<void()> fire)
{
    delay = std::max(delay, microseconds{0});
    if (delay <= longestPiece)
        return pieces.start(delay, std::move(fire));
    return std::make_unique<PiecewiseTimer>(pieces, longestPiece, delay, std::move(fire));
}

std::unique_ptr<OneShotTimer> QtTimerFactory::start(microseconds delay, std::function<void()> fire)
{
    static QtPieces pieces;
    return startInPieces(pieces, longestQtTimerPiece, delay, std::move(fire));
}

} // namespace orvanta
