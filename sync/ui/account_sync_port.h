#pragma once
// What the account screens ask of the sync side: the sync status shown to the user, whether the
// first sync of an account runs, a sync on request, and the sign-out, deletion and account-switch
// steps that must stop the sync runs first. One small interface, so the screens do not care
// whether a sync engine stands behind it or only the account service (ServiceAccountSyncPort,
// the form without an engine: nothing to send, no runs, never an account switch).
#include "sync/coordinator/sync_status_feed.h"
#include "sync/engine/sign_out_result.h"
#include "sync/engine/sync_status.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace orvanta {

class AccountService;

class AccountSyncPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual SyncStatus status() const = 0;
    // The first sync of the signed-in account is bringing its events in.
    virtual bool initialSyncBusy() const = 0;
    // The statuses as the main window's status views follow them.
    virtual std::shared_ptr<SyncStatusFeed> statusFeed() = 0;

    // Completes when a run that began at or after the call has ended; never fails.
    virtual QCoro::Task<> requestSync() = 0;
    virtual QCoro::Task<SignOutResult> signOut(bool discard) = 0;
    // The deletion job's id; the session stays when it fails.
    virtual QCoro::Task<QString> deleteAccount(QString confirmation) = 0;
    virtual QCoro::Task<std::optional<PendingAccountSwitch>> readPendingSwitch() = 0;
    virtual QCoro::Task<> acceptAccountSwitch() = 0;
    virtual QCoro::Task<> dropPendingSwitch() = 0;

signals:
    void statusChanged();
    void initialSyncChanged();
};

// The port's statuses as a feed for the status views (a new status on every statusChanged).
std::shared_ptr<SyncStatusFeed> portStatusFeed(AccountSyncPort& port);

// The port over the account service alone: signed in reads as idle and never synced, signed out
// as signed out; a sign-out and a deletion go straight to the service.
class ServiceAccountSyncPort final : public AccountSyncPort {
    Q_OBJECT
public:
    explicit ServiceAccountSyncPort(std::shared_ptr<AccountService> account, QObject* parent = nullptr);

    SyncStatus status() const override;
    bool initialSyncBusy() const override { return false; }
    std::shared_ptr<SyncStatusFeed> statusFeed() override;
    QCoro::Task<> requestSync() override;
    QCoro::Task<SignOutResult> signOut(bool discard) override;
    QCoro::Task<QString> deleteAccount(QString confirmation) override;
    QCoro::Task<std::optional<PendingAccountSwitch>> readPendingSwitch() override;
    QCoro::Task<> acceptAccountSwitch() override;
    QCoro::Task<> dropPendingSwitch() override;

private:
    std::shared_ptr<AccountService> account_;
    std::shared_ptr<SyncStatusFeed> feed_;
};

} // namespace orvanta
