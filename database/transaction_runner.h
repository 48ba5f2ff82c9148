#pragma once
// Runs a batch of writes in one transaction. Work started inside the batch can defer hooks
// (reminder re-plans) that run once, in order, after the outermost batch has committed, and never
// when it fails.
#include "database/app_database.h"
#include "database/db_context.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

namespace orvanta {

class TransactionRunner {
public:
    explicit TransactionRunner(AppDatabase& database) : database_(database) {}

    // True when the hook joined the running batch's list; false outside any batch.
    static bool deferHook(DeferredHook hook);

    template <typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> work);

private:
    // Runs the collected hooks, or hands them to the enclosing batch.
    static QCoro::Task<void> finishBatch(DbContext outer, std::shared_ptr<BatchHooks> hooks);

    AppDatabase& database_;
};

template <typename T>
QCoro::Task<T> TransactionRunner::run(std::function<QCoro::Task<T>()> work) {
    const DbContext outer = currentDbContext();
    auto hooks = std::make_shared<BatchHooks>();
    if constexpr (std::is_void_v<T>) {
        QCoro::Task<void> task = database_.transaction<void>(std::move(work), hooks);
        co_await task;
        QCoro::Task<void> finish = finishBatch(outer, hooks);
        co_await finish;
    } else {
        QCoro::Task<T> task = database_.transaction<T>(std::move(work), hooks);
        T result = co_await task;
        QCoro::Task<void> finish = finishBatch(outer, hooks);
        co_await finish;
        co_return result;
    }
}

} // namespace orvanta
