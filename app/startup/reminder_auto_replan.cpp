/*
 * Turns bursts of data changes into a single re-plan. While attached, each hub notification starts
 * a new timer in place of the pending one; when it fires, replan() runs the request through the
 * long-task runner and logs a failure instead of passing it on.
 */
#include "app/startup/reminder_auto_replan.h"

#include "app/clock/clock_service.h"
#include "app/startup/data_change_hub.h"
#include "app/host/host_channel_clients.h"
#include "app/host/long_task.h"

#include <QLoggingCategory>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(lcReplan, "orvanta.app.reminders")

} // namespace

ReminderAutoReplan::ReminderAutoReplan(DataChangeHub& hub, RequestReplan requestReplan, LongTaskRunner& longTasks,
                                       TimerFactory* timers)
    : hub_(hub), requestReplan_(std::move(requestReplan)), longTasks_(longTasks), timers_(timers)
{
    if (!timers_) {
        ownTimers_ = std::make_unique<QtTimerFactory>();
        timers_ = ownTimers_.get();
    }
}

ReminderAutoReplan::~ReminderAutoReplan()
{
    *alive_ = false;
    // The hub's listener captures this object, so it has to be removed before the object goes.
    stop();
}

void ReminderAutoReplan::attach()
{
    if (attached_)
        return;
    attached_ = true;
    listener_ = hub_.addListener([this] { onDataChanged(); });
}

void ReminderAutoReplan::stop()
{
    if (!attached_)
        return;
    attached_ = false;
    if (listener_)
        hub_.removeListener(*listener_);
    listener_.reset();
    timer_.reset();
}

void ReminderAutoReplan::onDataChanged()
{
    // Notifications at 0 and 300 ms give one re-plan at about 800 ms, since the second replaces
    // the first timer.
    timer_ = timers_->start(debounce, [this] {
        timer_.reset();
        replan();
    });
}

QCoro::Task<> ReminderAutoReplan::replan()
{
    // The coroutine's own share of the flag stays readable after the object is destroyed; a
    // failure arriving then is not logged.
    const auto alive = alive_;
    std::exception_ptr failure;
    try {
        co_await longTasks_.run([this]() { return requestReplan_(); });
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && *alive)
        qCWarning(lcReplan).noquote() << QStringLiteral("lembretes: o replanejamento falhou: ") + errorTypeName(failure);
}

} // namespace orvanta
