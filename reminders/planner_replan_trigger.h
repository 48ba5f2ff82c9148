#pragma once
// The re-plan that the event use cases ask for after every change: one planner request, run as
// a long task so the machine stays awake until the run has ended.
#include "events/usecases/reminder_replan_trigger.h"

#include <memory>

namespace orvanta {

class LongTaskRunner;
class ReminderPlanner;

class PlannerReplanTrigger final : public ReminderReplanTrigger {
public:
    PlannerReplanTrigger(std::shared_ptr<ReminderPlanner> planner, std::shared_ptr<LongTaskRunner> longTasks);
    QCoro::Task<void> replanAsLongTask() override;

private:
    std::shared_ptr<ReminderPlanner> planner_;
    std::shared_ptr<LongTaskRunner> longTasks_;
};

} // namespace orvanta
