#pragma once
// Turns the reminders of all live events into the notifications this device holds. A run
// computes the whole plan afresh, cancels the planner's notifications that are no longer wanted,
// schedules every planned one and publishes a ReplanOutcome. Runs never overlap: a request made
// while a run waits to start joins it, so a burst of requests costs at most two runs.
#include "events/floating_time.h"
#include "reminders/notification_request.h"
#include "reminders/reminder_plan.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <functional>
#include <memory>

namespace orvanta {

class Clock;
class EventStore;
class NotificationScheduler;
class ReminderEnvironment;
class ReminderSettings;

class ReminderPlanner : public std::enable_shared_from_this<ReminderPlanner> {
public:
    // Computes a plan away from the UI thread from a copy of its input.
    using PlanWorker = std::function<QCoro::Task<PlanRunResult>(PlanInput)>;

    static std::shared_ptr<ReminderPlanner> create(std::shared_ptr<EventStore> store,
                                                   std::shared_ptr<ReminderSettings> settings,
                                                   std::shared_ptr<NotificationScheduler> notifications,
                                                   std::shared_ptr<const Clock> clock,
                                                   std::shared_ptr<ReminderEnvironment> environment,
                                                   PlanWorker worker = backgroundPlanWorker());

    // Completes when the run serving this request has ended. Never fails: a run catches its own
    // errors and reports them in the outcome. The run goes on when the caller does not wait.
    QCoro::Task<> requestReplan();

    // Shows the test notification at once; true when the system took it. A failure is logged.
    QCoro::Task<bool> showTest();

    // A thread of the shared pool per run.
    static PlanWorker backgroundPlanWorker();

private:
    class RunCompletion;

    ReminderPlanner(std::shared_ptr<EventStore> store, std::shared_ptr<ReminderSettings> settings,
                    std::shared_ptr<NotificationScheduler> notifications, std::shared_ptr<const Clock> clock,
                    std::shared_ptr<ReminderEnvironment> environment, PlanWorker worker);

    QCoro::Task<> runAfter(std::shared_ptr<RunCompletion> previous, std::shared_ptr<RunCompletion> run);
    QCoro::Task<> replan();

    std::shared_ptr<EventStore> store_;
    std::shared_ptr<ReminderSettings> settings_;
    std::shared_ptr<NotificationScheduler> notifications_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<ReminderEnvironment> environment_;
    PlanWorker worker_;
    // The most recently requested run (a completed one at first), and the run that was
    // requested but has not started yet.
    std::shared_ptr<RunCompletion> last_;
    std::shared_ptr<RunCompletion> waiting_;
};

// Whether a notification still shown no longer belongs there: its event is gone, its
// occurrence is gone, or it is a regular reminder of an occurrence that is now snoozed. Shown
// notifications that carry no event payload (the test notification, unreadable ones) stay.
bool isObsoleteDelivered(const DeliveredNotification& delivered,
                         const QHash<qint64, const CalendarEvent*>& eventsById, int allDayReminderMinute,
                         FloatingDateTime now);

} // namespace orvanta
