/*
 * Keeps one single-shot timer set for the next theme switch; when it runs out, the callback is
 * called and the timer for the following switch is armed, so the chain goes on until cancel().
 */
#include "app/clock/theme_switch_timer.h"

#include "design/theme/ov_theme_mode.h"

#include <QTimer>

namespace orvanta {

ThemeSwitchTimer::ThemeSwitchTimer(Fired fired, Now now, QObject* parent)
    : QObject(parent), fired_(std::move(fired)), now_(now ? std::move(now) : Now([] { return QDateTime::currentDateTime(); }))
{
}

ThemeSwitchTimer::~ThemeSwitchTimer() = default;

void ThemeSwitchTimer::setScheduled(bool scheduled)
{
    if (!scheduled) {
        cancel();
        return;
    }
    if (!isArmed())
        arm();
}

void ThemeSwitchTimer::arm()
{
    cancel();
    const QDateTime now = now_();
    armedFor_ = nextScheduledSwitch(now);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::CoarseTimer);
    connect(timer_, &QTimer::timeout, this, &ThemeSwitchTimer::fire);
    // At 17:59:30 the wait for an 18:00 switch is 30000 ms; a switch time already behind gives 0,
    // which fires as soon as the event loop runs.
    timer_->start(std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(armedFor_))));
}

void ThemeSwitchTimer::cancel()
{
    if (timer_) {
        timer_->stop();
        // fire() gets here through arm() while the old timer is still emitting timeout, so it must
        // not be deleted on the spot.
        timer_->deleteLater();
        timer_ = nullptr;
    }
    armedFor_ = {};
}

bool ThemeSwitchTimer::isArmed() const
{
    return timer_ && timer_->isActive();
}

qint64 ThemeSwitchTimer::armedDelayMs() const
{
    // The full delay the timer was started with, not the time left.
    return isArmed() ? timer_->interval() : -1;
}

void ThemeSwitchTimer::fire()
{
    if (fired_)
        fired_();
    arm();
}

} // namespace orvanta
