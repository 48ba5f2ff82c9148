/*
 * Serves the account page's sync port from the account service alone. The status follows from
 * whether a session exists, sign-out and deletion go on to the service, and sync requests and
 * account switches complete at once with nothing done. When the service reports a user change, the
 * port signals it, and the feed reads the status anew for its listeners.
 */
#include "sync/ui/account_sync_port.h"

#include "sync/account/account_service.h"

#include <QPointer>

namespace orvanta {

namespace {

// The port's statuses for the status views: every change of who is signed in is a new status.
class PortStatusFeed final : public SyncStatusFeed {
public:
    explicit PortStatusFeed(AccountSyncPort* port) : port_(port) {}
    SyncStatus status() const override { return port_ ? port_->status() : SyncStatus{}; }
    std::int64_t cursor() const override { return 0; }
    QMetaObject::Connection subscribe(QObject* context, std::function<void(const SyncStatus&)> listener) override
    {
        if (!port_)
            return {};
        // The lambda captures its own guarded pointer instead of this, so a subscription still
        // works after the feed object is gone. It ends with the context or the port.
        const QPointer<AccountSyncPort> port = port_;
        return QObject::connect(port_, &AccountSyncPort::statusChanged, context, [port, listener] {
            if (port)
                listener(port->status());
        });
    }

private:
    QPointer<AccountSyncPort> port_;
};

} // namespace

std::shared_ptr<SyncStatusFeed> portStatusFeed(AccountSyncPort& port)
{
    return std::make_shared<PortStatusFeed>(&port);
}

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

std::shared_ptr<SyncStatusFeed> ServiceAccountSyncPort::statusFeed()
{
    // Created on the first call and shared afterwards. The feed points back to the port only
    // weakly, so the two don't keep each other alive.
    if (!feed_)
        feed_ = portStatusFeed(*this);
    return feed_;
}

QCoro::Task<> ServiceAccountSyncPort::requestSync()
{
    co_return;
}

QCoro::Task<SignOutResult> ServiceAccountSyncPort::signOut(bool discard)
{
    if (!account_->currentSession())
        co_return SignOutResult{SignOutStatus::notSignedIn, 0, false, false};
    // The local copy keeps the service alive while the coroutine is suspended, even if the port is
    // destroyed meanwhile; no member is touched after the await.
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
    // No value means that no switch is waiting.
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
