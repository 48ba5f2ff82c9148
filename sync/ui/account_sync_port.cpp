#include "sync/ui/account_sync_port.h"

#include "sync/account/account_service.h"

#include <QPointer>

namespace orvanta {

bool isProblemState(SyncState state)
{
    return state == SyncState::offline || state == SyncState::error || state == SyncState::needsUpdate
        || state == SyncState::accountSwitchPending;
}

namespace {

// Shows the port's status while it is a problem, else nothing.
class ProblemStatusFeed final : public HomeStatusFeed {
public:
    explicit ProblemStatusFeed(AccountSyncPort* port) : port_(port)
    {
        connect(port, &AccountSyncPort::statusChanged, this, &HomeStatusFeed::changed);
    }
    std::optional<SyncStatus> shown() const override
    {
        if (!port_)
            return std::nullopt;
        const SyncStatus status = port_->status();
        if (!isProblemState(status.state))
            return std::nullopt;
        return status;
    }

private:
    QPointer<AccountSyncPort> port_;
};

} // namespace

ServiceAccountSyncPort::ServiceAccountSyncPort(std::shared_ptr<AccountService> account, QObject* parent)
    : AccountSyncPort(parent), account_(std::move(account))
{
    connect(account_.get(), &AccountService::userChanges, this, &AccountSyncPort::statusChanged);
}

SyncStatus ServiceAccountSyncPort::status() const
{
    SyncStatus status;
    status.state = account_->currentSession() ? SyncState::idle : SyncState::signedOut;
    return status;
}

std::unique_ptr<HomeStatusFeed> ServiceAccountSyncPort::homeStatus()
{
    return std::make_unique<ProblemStatusFeed>(this);
}

QCoro::Task<> ServiceAccountSyncPort::requestSync()
{
    co_return;
}

QCoro::Task<SignOutResult> ServiceAccountSyncPort::signOut(bool discard)
{
    if (!account_->currentSession())
        co_return SignOutResult{SignOutStatus::notSignedIn, 0, false, false};
    const std::shared_ptr<AccountService> account = account_;
    QCoro::Task<> signingOut = account->signOut();
    co_await std::move(signingOut);
    co_return SignOutResult{SignOutStatus::signedOut, 0, false, false};
}

QCoro::Task<QString> ServiceAccountSyncPort::deleteAccount(QString confirmation)
{
    const std::shared_ptr<AccountService> account = account_;
    QCoro::Task<QString> deleting = account->deleteAccount(std::move(confirmation));
    const QString job = co_await std::move(deleting);
    co_return job;
}

QCoro::Task<std::optional<PendingAccountSwitch>> ServiceAccountSyncPort::readPendingSwitch()
{
    co_return std::nullopt;
}

QCoro::Task<> ServiceAccountSyncPort::acceptAccountSwitch()
{
    co_return;
}

QCoro::Task<> ServiceAccountSyncPort::dropPendingSwitch()
{
    co_return;
}

} // namespace orvanta
