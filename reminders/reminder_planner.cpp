/*
 * Brings the device's notifications in line with the events, one run at a time. A request joins
 * the run that is still waiting or queues a new one behind the last, and returns when that run has
 * ended. A run reads settings and events, computes the plan on a worker, cancels what is outdated,
 * schedules the plan and publishes a report. Runs form a chain in which each awaits its
 * predecessor's completion, so two runs do not interleave their cancellations and schedules. The
 * test notification bypasses this chain.
 */
#include "reminders/reminder_planner.h"

#include "database/event_store.h"
#include "events/clock.h"
#include "reminders/notification_payload.h"
#include "reminders/notification_service.h"
#include "reminders/reminder_environment.h"
#include "reminders/reminder_settings.h"
#include "reminders/reminders_log.h"

#include <QCoro/QCoroFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <climits>
#include <coroutine>
#include <vector>

namespace orvanta {

// GCC 12 destroys non-trivial temporaries inside a co_await expression twice, so every call
// that takes such an argument is made into a named task first.

// The end of one run, awaited by every request it serves and by the run queued behind it.
class ReminderPlanner::RunCompletion {
public:
    bool done() const { return done_; }

    void finish()
    {
        // Set before the waiters resume, so code they run that awaits this completion again goes
        // straight on instead of suspending after the list was emptied.
        done_ = true;
        // The handles are moved to a local list because resumed code runs inside the loop and must
        // not be able to change the list being walked.
        const std::vector<std::coroutine_handle<>> waiters = std::exchange(waiters_, {});
        for (const std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

    auto operator co_await() noexcept
    {
        // The awaiter only refers to the completion, so whoever waits must keep it alive;
        // requestReplan and runAfter do so with shared pointers in their frames.
        struct Awaiter {
            RunCompletion& completion;
            bool await_ready() const noexcept { return completion.done_; }
            void await_suspend(std::coroutine_handle<> waiter) { completion.waiters_.push_back(waiter); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }

private:
    bool done_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

// runAfter calls shared_from_this(), which works only while a shared_ptr owns the planner, hence
// this factory.
std::shared_ptr<ReminderPlanner> ReminderPlanner::create(std::shared_ptr<EventStore> store,
                                                         std::shared_ptr<ReminderSettings> settings,
                                                         std::shared_ptr<NotificationScheduler> notifications,
                                                         std::shared_ptr<const Clock> clock,
                                                         std::shared_ptr<ReminderEnvironment> environment,
                                                         PlanWorker worker)
{
    return std::shared_ptr<ReminderPlanner>(new ReminderPlanner(std::move(store), std::move(settings),
                                                                std::move(notifications), std::move(clock),
                                                                std::move(environment), std::move(worker)));
}

ReminderPlanner::ReminderPlanner(std::shared_ptr<EventStore> store, std::shared_ptr<ReminderSettings> settings,
                                 std::shared_ptr<NotificationScheduler> notifications,
                                 std::shared_ptr<const Clock> clock, std::shared_ptr<ReminderEnvironment> environment,
                                 PlanWorker worker)
    : store_(std::move(store)),
      settings_(std::move(settings)),
      notifications_(std::move(notifications)),
      clock_(std::move(clock)),
      environment_(std::move(environment)),
      worker_(worker ? std::move(worker) : backgroundPlanWorker()),
      last_(std::make_shared<RunCompletion>())
{
    // The chain starts with a completion that is already finished, so the first run has nothing to
    // wait for.
    last_->finish();
}

ReminderPlanner::PlanWorker ReminderPlanner::backgroundPlanWorker()
{
    // planRun executes on Qt's global thread pool. The input is moved into the closure, so the
    // computation uses no planner state.
    return [](PlanInput input) -> QCoro::Task<PlanRunResult> {
        QFuture<PlanRunResult> computation = QtConcurrent::run([input = std::move(input)] { return planRun(input); });
        co_return co_await computation;
    };
}

QCoro::Task<> ReminderPlanner::requestReplan()
{
    // While one run is working, the first new request queues a second run and later requests share
    // it. That run has not read anything yet, so it will see the changes behind all of them.
    std::shared_ptr<RunCompletion> run = waiting_;
    if (!run) {
        run = std::make_shared<RunCompletion>();
        // The new run becomes the tail of the chain and takes the old tail as its predecessor.
        std::shared_ptr<RunCompletion> previous = std::exchange(last_, run);
        // Must be set before runAfter is called: a QCoro task starts at once, and with a finished
        // predecessor it reaches its reset of waiting_ within the call. Set afterwards, waiting_
        // could keep a run that has already started or ended, and later requests would join it
        // without their changes being planned.
        waiting_ = run;
        runAfter(std::move(previous), run); // runs on by itself
    }
    co_await *run;
}

QCoro::Task<> ReminderPlanner::runAfter(std::shared_ptr<RunCompletion> previous, std::shared_ptr<RunCompletion> run)
{
    // The planner lives at least until its last run has ended.
    const std::shared_ptr<ReminderPlanner> self = shared_from_this();
    co_await *previous;
    // Done before replan() reads anything, so a change made during the reading gets a run of its
    // own.
    if (waiting_ == run)
        waiting_.reset(); // from now on a request queues another run behind this one
    // replan() catches failures of its steps, so finish() is still reached. Without it the
    // requesters and the next run would wait forever.
    co_await replan();
    run->finish();
}

QCoro::Task<> ReminderPlanner::replan()
{
    std::exception_ptr failure;
    try {
        co_await notifications_->prepareTimeZone();
        // This one moment serves the event query, the plan and the check of shown notifications,
        // so they agree on what is past.
        const FloatingDateTime now = clock_->now();
        const DesktopReminderSystem system = environment_->system();
        // Only the events that may still remind: a plan never holds any other, whatever the
        // length of the calendar's history.
        QList<CalendarEvent> events;
        // When reminders are off here, the event list stays empty. The run still goes through all
        // its steps, and the empty plan makes it cancel the planner's pending and shown reminders.
        const bool remindOnThisDevice = co_await settings_->readRemindOnThisDevice();
        if (remindOnThisDevice)
            events = co_await store_->reminderCandidates(now);
        const int allDayMinute = co_await settings_->readAllDayReminderTime();
        const ReminderRules rules = reminderRulesFor(system);

        PlanInput input;
        input.allDayReminderMinute = allDayMinute;
        input.windowsRules = rules.windows;
        input.macosRules = rules.macos;
        // Copied, not moved: the events are needed again below for the lookup and the texts.
        input.events = events;
        input.limit = rules.limit;
        input.horizon = rules.horizon;
        input.now = now;
        input.allowedRepeats = rules.allowedRepeats;
        input.checkTimeOfDay = true;
        PlanRunResult result;
        if (events.isEmpty())
            result = planRun(input); // no worker for nothing to plan
        else {
            QCoro::Task<PlanRunResult> computation = worker_(std::move(input));
            result = co_await std::move(computation);
        }

        // Pointers into `events`, which stays unchanged until the run ends.
        QHash<qint64, const CalendarEvent*> eventsById;
        eventsById.reserve(events.size());
        for (const CalendarEvent& event : std::as_const(events))
            eventsById.insert(event.id, &event);
        QSet<NotificationId> plannedIds;
        plannedIds.reserve(result.plan.notifications.size());
        for (const PlannedNotification& planned : result.plan.notifications)
            plannedIds.insert(planned.id);

        const QList<DeliveredNotification> delivered = co_await notifications_->delivered();
        // A notification still shown may be of an event that no longer reminds (its occurrence
        // has begun): such events are read by their ids, so each notification is judged against
        // every live event. Pointers into `shownEvents`, which stays unchanged too.
        QList<CalendarEvent> shownEvents;
        if (remindOnThisDevice) {
            QList<int> missing;
            for (const DeliveredNotification& shown : delivered) {
                if (!isPlannerNotificationId(shown.id))
                    continue;
                const std::optional<NotificationPayload> payload = parseNotificationPayload(shown.payload);
                const EventReminderPayload* reminder = payload ? std::get_if<EventReminderPayload>(&*payload) : nullptr;
                // Payload ids are 64-bit while the store is asked with int, so ids outside the int
                // range are left out before the cast. They find no event later and count as
                // obsolete. Several notifications of one event add its id once.
                if (reminder && !eventsById.contains(reminder->eventId) && reminder->eventId >= INT_MIN
                    && reminder->eventId <= INT_MAX && !missing.contains(int(reminder->eventId)))
                    missing.append(int(reminder->eventId));
            }
            if (!missing.isEmpty()) {
                QCoro::Task<QList<CalendarEvent>> reading = store_->findByIds(std::move(missing));
                shownEvents = co_await std::move(reading);
            }
            for (const CalendarEvent& event : std::as_const(shownEvents))
                eventsById.insert(event.id, &event);
        }
        // Ids the planner cannot have given, such as the test notification's, are left alone.
        // Events that were looked up but not found are absent from the map, so their notifications
        // are removed.
        for (const DeliveredNotification& shown : delivered) {
            if (isPlannerNotificationId(shown.id) && isObsoleteDelivered(shown, eventsById, allDayMinute, now))
                co_await notifications_->cancel(shown.id);
        }
        const QSet<NotificationId> pending = co_await notifications_->pendingIds();
        // Removes what an earlier plan left behind. Ids that are planned again stay pending and
        // are scheduled anew below.
        for (const NotificationId id : pending) {
            if (isPlannerNotificationId(id) && !plannedIds.contains(id))
                co_await notifications_->cancel(id);
        }

        co_await notifications_->ensureStarted();
        // Loaded once per run, so all requests are built from the same context.
        const ReminderTextContext texts = co_await ReminderTextContext::load(*settings_);
        for (const PlannedNotification& planned : result.plan.notifications) {
            const auto event = eventsById.constFind(planned.eventId);
            if (event == eventsById.constEnd())
                continue;
            QCoro::Task<> scheduling = notifications_->schedule(buildReminderRequest(texts, planned, **event));
            co_await std::move(scheduling);
        }

        int notScheduled = 0;
        // Compares the plan with what the system really holds: with 60 planned ids of which 58 are
        // pending, the report says 2.
        if (system == DesktopReminderSystem::macos && !plannedIds.isEmpty()) {
            const QSet<NotificationId> after = co_await notifications_->pendingIds();
            for (const NotificationId id : plannedIds)
                notScheduled += after.contains(id) ? 0 : 1;
        }
        ReplanOutcome outcome;
        // Read again, so the report carries the end of the run and not the moment the plan was
        // based on.
        outcome.at = clock_->now();
        outcome.planned = int(result.plan.notifications.size());
        outcome.notScheduled = notScheduled;
        outcome.truncated = result.plan.truncated;
        outcome.coveredUntil = result.coveredUntil;
        // Still inside the try block: a listener that throws turns the run into a failed one, and
        // a second report follows.
        environment_->publishOutcome(outcome);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Cancellations and schedules already made stay made.
    qCWarning(lcReminders).noquote() << QStringLiteral("notificações: falha ao replanejar: ") + reminderErrorText(failure);
    try {
        // The counts keep their defaults, so a failed report shows 0 planned even if some
        // notifications were already scheduled.
        ReplanOutcome outcome;
        outcome.failed = true;
        outcome.at = clock_->now();
        environment_->publishOutcome(outcome);
    } catch (...) {
        // A failing clock or listener leaves the last report as it was.
    }
}

// Does not wait for a running re-plan and may interleave with it. Failures are logged and returned
// as false, so the caller needs no exception handling for them.
QCoro::Task<bool> ReminderPlanner::showTest()
{
    std::exception_ptr failure;
    try {
        const ReminderTextContext texts = co_await ReminderTextContext::load(*settings_);
        QCoro::Task<bool> showing = notifications_->showNow(testReminderRequest(texts));
        co_return co_await std::move(showing);
    } catch (...) {
        failure = std::current_exception();
    }
    qCWarning(lcReminders).noquote() << QStringLiteral("notificações: falha ao mostrar o teste: ")
            + reminderErrorText(failure);
    co_return false;
}

// Decides whether a shown notification has lost its meaning. The map must hold every live event
// the notifications refer to, since a missing entry is taken as a deleted event.
bool isObsoleteDelivered(const DeliveredNotification& delivered,
                         const QHash<qint64, const CalendarEvent*>& eventsById, int allDayReminderMinute,
                         FloatingDateTime now)
{
    const std::optional<NotificationPayload> payload = parseNotificationPayload(delivered.payload);
    const EventReminderPayload* reminder = payload ? std::get_if<EventReminderPayload>(&*payload) : nullptr;
    // A payload that cannot be parsed or is of another kind is no evidence against the
    // notification, so it stays.
    if (!reminder)
        return false;
    const CalendarEvent* event = eventsById.value(reminder->eventId);
    if (!event)
        return true;
    const std::optional<FloatingDateTime> occurrence =
        resolvePayloadOccurrence(*event, *reminder, allDayReminderMinute, now);
    // The event exists but the payload no longer resolves to one of its occurrences.
    if (!occurrence)
        return true;
    const bool snoozeRunning = event->snoozedUntil && *event->snoozedUntil > now;
    // Once an occurrence is snoozed, its ordinary reminder is outdated while the snooze's own
    // notification stays. For event 42 that means id 1000840 (slot 0) goes and 1000849 (slot 9)
    // remains.
    return snoozeRunning && event->snoozedOccurrenceStart == occurrence
        && notificationSlot(delivered.id) != kSnoozeSlot;
}

} // namespace orvanta
