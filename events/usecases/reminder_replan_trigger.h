#pragma once
// Asks for a re-plan of all reminders after an event change. Inside a TransactionRunner batch the
// re-plan waits until the batch has committed; outside one it runs before request() completes.
// The reminders subsystem overrides replanAsLongTask; until then a re-plan does nothing.
#include <QCoro/QCoroTask>

namespace orvanta {

class ReminderReplanTrigger {
public:
    virtual ~ReminderReplanTrigger() = default;

    // Completes when the re-plan has run, or at once when it was deferred to the running batch.
    QCoro::Task<void> request();

    // Runs the planner's re-plan as a long task (keeping the system awake while it runs).
    virtual QCoro::Task<void> replanAsLongTask();
};

} // namespace orvanta
