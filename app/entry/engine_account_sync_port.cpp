/*
 * Forwards account requests to the sync engine and relays the change signals of the engine and the
 * first-sync guard as its own. Status and busy state are read through on each call, so no copy
 * here can go stale. The asynchronous methods take their own reference to the engine before
 * calling it, and after suspending they use only their locals, so this object may be destroyed
 * while a request is running.
 */
#include "app/entry/engine_account_sync_port.h"

#include "sync/coordinator/initial_sync_guard.h"
#include "sync/coordinator/sync_status_feed.h"
#include "sync/engine/sync_engine.h"

namespace orvanta {

// The engine must not be null, because it is dereferenced here. engine_ has to stay declared
// before feed_: members initialise in declaration order, and the feed is built from *engine_.
EngineAccountSyncPort::EngineAccountSyncPort(std::shared_ptr<SyncEngine> engine, std::shared_ptr<InitialSyncGuard> guard,
                                             QObject* parent)
    : AccountSyncPort(parent), engine_(std::move(engine)), guard_(std::move(guard)), feed_(engineStatusFeed(*engine_))
{
    // Passing this as the context ends the connection when the port is destroyed, so the lambda
    // cannot run on a dead object.
    connect(engine_.get(), &SyncEngine::statusChanges, this, [this] { emit statusChanged(); });
    connect(guard_.get(), &InitialSyncGuard::busyChanged, this, [this] { emit initialSyncChanged(); });
}

SyncStatus EngineAccountSyncPort::status() const
{
    return engine_->status();
}

bool EngineAccountSyncPort::initialSyncBusy() const
{
    return guard_->busy();
}

QCoro::Task<> EngineAccountSyncPort::requestSync()
{
    const std::shared_ptr<SyncEngine> engine = engine_;
    QCoro::Task<> requesting = engine->requestSync();
    co_await std::move(requesting);
}

QCoro::Task<SignOutResult> EngineAccountSyncPort::signOut(bool discard)
{
    const std::shared_ptr<SyncEngine> engine = engine_;
    QCoro::Task<SignOutResult> signingOut = engine->signOut(discard);
    co_return co_await std::move(signingOut);
}

QCoro::Task<QString> EngineAccountSyncPort::deleteAccount(QString confirmation)
{
    // The confirmation is taken by value, so it lives in the coroutine frame until it is moved
    // into the engine's call.
    const std::shared_ptr<SyncEngine> engine = engine_;
    QCoro::Task<QString> deleting = engine->deleteAccount(std::move(confirmation));
    co_return co_await std::move(deleting);
}

QCoro::Task<std::optional<PendingAccountSwitch>> EngineAccountSyncPort::readPendingSwitch()
{
    const std::shared_ptr<SyncEngine> engine = engine_;
    QCoro::Task<std::optional<PendingAccountSwitch>> reading = engine->readPendingSwitch();
    co_return co_await std::move(reading);
}

QCoro::Task<> EngineAccountSyncPort::acceptAccountSwitch()
{
    const std::shared_ptr<SyncEngine> engine = engine_;
    QCoro::Task<> accepting = engine->acceptAccountSwitch();
    co_await std::move(accepting);
}

QCoro::Task<> EngineAccountSyncPort::dropPendingSwitch()
{
    const std::shared_ptr<SyncEngine> engine = engine_;
    QCoro::Task<> dropping = engine->dropPendingSwitch();
    co_await std::move(dropping);
}

} // namespace orvanta
