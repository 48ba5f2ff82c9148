/*
 * Hands the planner's re-plan request to the long-task runner and finishes only once that task has
 * finished.
 */
#include "reminders/planner_replan_trigger.h"

#include "app/host/long_task.h"
#include "reminders/reminder_planner.h"

namespace orvanta {

PlannerReplanTrigger::PlannerReplanTrigger(std::shared_ptr<ReminderPlanner> planner,
                                           std::shared_ptr<LongTaskRunner> longTasks)
    : planner_(std::move(planner)), longTasks_(std::move(longTasks))
{
}

QCoro::Task<void> PlannerReplanTrigger::replanAsLongTask()
{
    // The copies live in the coroutine frame, so planner and runner stay alive across the
    // suspension even if this trigger is destroyed meanwhile.
    const std::shared_ptr<ReminderPlanner> planner = planner_;
    const std::shared_ptr<LongTaskRunner> longTasks = longTasks_;
    // Named first: GCC 12 destroys non-trivial temporaries inside a co_await expression twice.
    QCoro::Task<> run = longTasks->run([planner]() { return planner->requestReplan(); });
    co_await std::move(run);
}

} // namespace orvanta
