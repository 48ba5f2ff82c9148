/*
 * Collects hooks deferred during a batch and, once it has finished, passes them to the enclosing
 * batch or runs them one after another.
 */
#include "database/transaction_runner.h"

namespace orvanta {

bool TransactionRunner::deferHook(DeferredHook hook) {
    const DbContext& context = currentDbContext();
    if (!context.hooks) return false;
    context.hooks->hooks.push_back(std::move(hook));
    return true;
}

QCoro::Task<void> TransactionRunner::finishBatch(DbContext outer, std::shared_ptr<BatchHooks> hooks) {
    if (outer.hooks) {
        for (auto& hook : hooks->hooks) outer.hooks->hooks.push_back(std::move(hook));
        co_return;
    }
    for (std::size_t i = 0; i < hooks->hooks.size(); ++i) {
        DeferredHook hook = hooks->hooks[i];
        QCoro::Task<void> task = [&] {
            // The outer context is set only while the hook is called, and is restored before this
            // coroutine awaits its task.
            DbContextScope scope(outer);
            return hook();
        }();
        co_await task;
    }
}

} // namespace orvanta
