#pragma once
// The asynchronous context of database work: the transaction a chain of awaits belongs to and
// the hook list of the batch it runs in. It travels with the work across every database await:
// each await remembers the context current when it suspended and restores it while the awaiting
// coroutine runs again, so everything a unit of work starts (and awaits on the database) sees it.
//
// Inside a transaction, await only database work (or tasks that do). A coroutine resumed by
// anything else (a timer, a network reply) runs without the context.
#include "database/sql_types.h"

#include <QCoro/QCoroTask>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orvanta {

struct TransactionState {
    std::uint64_t serial = 0;
    int savepoints = 0;
    // Changes announced inside the transaction; told to watchers after the outermost commit.
    std::vector<TableUpdate> pendingUpdates;
    // Callbacks to run once the outermost commit succeeded; dropped on rollback.
    std::vector<std::function<void()>> afterCommit;
};

using DeferredHook = std::function<QCoro::Task<void>()>;

struct BatchHooks {
    std::vector<DeferredHook> hooks;
};

struct DbContext {
    std::shared_ptr<TransactionState> transaction;
    std::shared_ptr<BatchHooks> hooks;
};

// The context of the code running now on this thread.
const DbContext& currentDbContext();

// Makes a context current for the lifetime of the scope.
class DbContextScope {
public:
    explicit DbContextScope(DbContext context);
    ~DbContextScope();
    DbContextScope(const DbContextScope&) = delete;
    DbContextScope& operator=(const DbContextScope&) = delete;

private:
    DbContext previous_;
};

} // namespace orvanta
