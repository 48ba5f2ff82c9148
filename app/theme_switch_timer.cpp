/*
 * Calls a callback at 08:00 and 18:00 local time for as long as it is scheduled. Each wait is a
 * fresh single-shot timer: arm() computes the next switch and starts it, and fire() runs the
 * callback and arms again.
 */
#include "app/theme_switch_timer.h"

#include <QTimer>

namespace orvanta {

QDateTime nextThemeSwitch(const QDateTime& now)
{
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    const int hour = local.time().hour();
    // The result lies after the given time, even on the boundary: 07:59 gives 08:00 today, 08:00
    // gives 18:00 today, and 18:00 gives 08:00 tomorrow.
    if (hour < 8)
        return QDateTime(today, QTime(8, 0));
    if (hour < 18)
        return QDateTime(today, QTime(18, 0));
    return QDateTime(today.addDays(1), QTime(8, 0));
}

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
    // Asking again while a timer runs keeps that timer and its target.
    if (!isArmed())
        arm();
}

void ThemeSwitchTimer::arm()
{
    cancel();
    const QDateTime now = now_();
    armedFor_ = nextThemeSwitch(now);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::CoarseTimer);
    connect(timer_, &QTimer::timeout, this, &ThemeSwitchTimer::fire);
    // At 07:30 this is 1,800,000 ms. A negative difference is raised to zero, since a timer
    // interval cannot be negative.
    timer_->start(std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(armedFor_))));
}

void ThemeSwitchTimer::cancel()
{
    if (timer_) {
        timer_->stop();
        // Deleted later and not at once, because fire() reaches this through arm() while the
        // timer's own timeout signal is still being delivered.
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
    return isArmed() ? timer_->interval() : -1;
}

void ThemeSwitchTimer::fire()
{
    if (fired_)
        fired_();
    arm();
}

} // namespace orvanta
