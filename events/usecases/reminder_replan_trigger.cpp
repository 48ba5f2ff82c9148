/*
 * Offers the re-plan to TransactionRunner::deferHook first and awaits it here only when that
 * returns false, so one request never does both.
 */
#include "events/usecases/reminder_replan_trigger.h"

#include "database/transaction_runner.h"

namespace orvanta {

QCoro::Task<void> ReminderReplanTrigger::request() {
    if (TransactionRunner::deferHook([this]() { return replanAsLongTask(); })) co_return;
    QCoro::Task<void> task = replanAsLongTask();
    co_await task;
}

QCoro::Task<void> ReminderReplanTrigger::replanAsLongTask() { co_return; }

} // namespace orvanta
