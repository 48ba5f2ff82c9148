/*
 * Wraps a user's first download in one long task whose length is set by the engine's statuses.
 * begin() creates a shared outcome and starts a coroutine whose long task does nothing but wait
 * for it; end() resolves the outcome, which lets that task finish. A non-null running_ means a
 * first sync is under way, and it keeps repeated syncing statuses from starting a second one.
 */
#include "sync/coordinator/initial_sync_guard.h"

#include "app/host/long_task.h"
#include "engine/type_names.h"
#include "sync/account/account_service.h"
#include "sync/account/shared_outcome.h"
#include "sync/coordinator/sync_status_feed.h"

#include <QLoggingCategory>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(lcGuard, "orvanta.sync.coordinator")

// Holds the long task until the first sync ends; a failure of the long task itself is logged.
QCoro::Task<> guardFirstSync(LongTaskRunner& longTasks, SharedOutcome<bool> done)
{
    try {
        QCoro::Task<> holding = longTasks.run([done]() -> QCoro::Task<> { co_await done; });
        co_await std::move(holding);
    } catch (...) {
        qCWarning(lcGuard).noquote() << QStringLiteral("sync: a primeira descida terminou com erro: ") +
                                            errorTypeName(std::current_exception());
    }
}

} // namespace

InitialSyncGuard::InitialSyncGuard(std::shared_ptr<SyncStatusFeed> feed, AccountService& account,
                                   LongTaskRunner& longTasks, QObject* parent)
    : QObject(parent), feed_(std::move(feed)), account_(account), longTasks_(longTasks)
{
}

InitialSyncGuard::~InitialSyncGuard()
{
    // Resolving without a busyChanged signal releases the waiting long task, which would otherwise
    // stay held after this object is gone.
    if (subscription_)
        QObject::disconnect(*subscription_);
    // A guard still held ends with the process's last owner of it.
    if (running_)
        running_->resolve(false);
}

void InitialSyncGuard::start()
{
    if (subscription_)
        return;
    subscription_ = feed_->subscribe(this, [this](const SyncStatus& status) { onStatus(status); });
}

void InitialSyncGuard::onStatus(const SyncStatus& status)
{
    const auto& session = account_.currentSession();
    const std::optional<QString> userId = session ? std::optional<QString>(session->user.id) : std::nullopt;
    if (status.state == SyncState::syncing) {
        if (running_ || feed_->cursor() != 0 || !userId)
            return;
        // A user whose cursor is still 0 after a completed first sync, as with an account that has
        // no data, is not guarded again.
        if (userId != lastDoneUserId_)
            begin();
        return;
    }
    // Must come before end(), which clears running_. A run that ends offline leaves the user
    // unmarked, so the next syncing status at cursor 0 begins again and count_ goes from 1 to 2.
    if (status.state == SyncState::idle && running_)
        lastDoneUserId_ = userId;
    if (status.state == SyncState::signedOut)
        lastDoneUserId_.reset();
    end();
}

void InitialSyncGuard::begin()
{
    running_ = std::make_unique<SharedOutcome<bool>>();
    ++count_;
    busy_ = true;
    // The coroutine takes its own copy of the outcome, so it can go on waiting after end() has
    // destroyed the one in running_.
    guardFirstSync(longTasks_, *running_); // runs on until end()
    emit busyChanged(true);
}

void InitialSyncGuard::end()
{
    if (!running_)
        return;
    // Moved out before anything is resolved or emitted, so a listener that causes another call to
    // end() finds nothing left to do.
    const std::unique_ptr<SharedOutcome<bool>> running = std::move(running_);
    busy_ = false;
    running->resolve(true);
    emit busyChanged(false);
}

} // namespace orvanta
