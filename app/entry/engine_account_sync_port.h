#pragma once
// The account screens' view of the sync side, over the application's sync engine and its
// first-sync guard: the engine's status and requests, its sign-out, deletion and account switch.
#include "sync/ui/account_sync_port.h"

#include <memory>

namespace orvanta {

class InitialSyncGuard;
class SyncEngine;

class EngineAccountSyncPort final : public AccountSyncPort {
    Q_OBJECT
public:
    EngineAccountSyncPort(std::shared_ptr<SyncEngine> engine, std::shared_ptr<InitialSyncGuard> guard,
                          QObject* parent = nullptr);

    SyncStatus status() const override;
    bool initialSyncBusy() const override;
    std::shared_ptr<SyncStatusFeed> statusFeed() override { return feed_; }
    QCoro::Task<> requestSync() override;
    QCoro::Task<SignOutResult> signOut(bool discard) override;
    QCoro::Task<QString> deleteAccount(QString confirmation) override;
    QCoro::Task<std::optional<PendingAccountSwitch>> readPendingSwitch() override;
    QCoro::Task<> acceptAccountSwitch() override;
    QCoro::Task<> dropPendingSwitch() override;

private:
    std::shared_ptr<SyncEngine> engine_;
    std::shared_ptr<InitialSyncGuard> guard_;
    std::shared_ptr<SyncStatusFeed> feed_;
};

} // namespace orvanta
