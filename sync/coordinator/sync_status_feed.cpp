/*
 * Adapts the sync engine to the feed interface and gives the status controller and the first-sync
 * guard their engine-taking constructors. Each of these wraps its engine with engineStatusFeed and
 * delegates to the constructor that takes a feed. Status and cursor are asked of the engine on
 * every call, and nothing is cached here.
 */
#include "sync/coordinator/sync_status_feed.h"

#include "sync/coordinator/home_sync_status_controller.h"
#include "sync/coordinator/initial_sync_guard.h"
#include "sync/engine/sync_engine.h"

namespace orvanta {

namespace {

class EngineStatusFeed final : public SyncStatusFeed {
public:
    explicit EngineStatusFeed(SyncEngine& engine) : engine_(engine) {}
    SyncStatus status() const override { return engine_.status(); }
    std::int64_t cursor() const override { return engine_.cursor(); }
    QMetaObject::Connection subscribe(QObject* context, std::function<void(const SyncStatus&)> listener) override
    {
        return QObject::connect(&engine_, &SyncEngine::statusChanges, context, std::move(listener));
    }

private:
    // Held by reference, so the engine must outlive every shared owner of the feed.
    SyncEngine& engine_;
};

} // namespace

std::shared_ptr<SyncStatusFeed> engineStatusFeed(SyncEngine& engine)
{
    return std::make_shared<EngineStatusFeed>(engine);
}

// The engine's own constructors live here, apart from the state machines, which follow any feed.

HomeSyncStatusController::HomeSyncStatusController(SyncEngine& engine, std::shared_ptr<TimerFactory> timers,
                                                   QObject* parent)
    : HomeSyncStatusController(engineStatusFeed(engine), std::move(timers), parent)
{
}

InitialSyncGuard::InitialSyncGuard(SyncEngine& engine, AccountService& account, LongTaskRunner& longTasks,
                                   QObject* parent)
    : InitialSyncGuard(engineStatusFeed(engine), account, longTasks, parent)
{
}

} // namespace orvanta
