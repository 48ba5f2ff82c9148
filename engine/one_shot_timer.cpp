#include "engine/one_shot_timer.h"

#include <QTimer>

namespace orvanta {

namespace {

using namespace std::chrono;

class QtOneShotTimer final : public OneShotTimer {
public:
    QtOneShotTimer(microseconds delay, std::function<void()> fire) : timer_(new QTimer)
    {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        // Round up: a timer that fires early would look at the clock before the boundary.
        timer_->setInterval(duration_cast<milliseconds>(delay + microseconds{999}));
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

} // namespace

std::unique_ptr<OneShotTimer> QtTimerFactory::start(microseconds delay, std::function<void()> fire)
{
    return std::make_unique<QtOneShotTimer>(delay, std::move(fire));
}

} // namespace orvanta
