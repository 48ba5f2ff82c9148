// Which account the local sync data belongs to: binding it to the signed-in user, the switch
// between accounts, signing out and deleting the account. Every wipe of the local account data
// is marked in "clear_pending" before its first destructive step, so one cut short by a crash or
// an error is finished by the next binding of a user.
#include "sync/account/account_service.h"
#include "sync/engine/change_applier.h"
#include "sync/engine/sync_engine_impl.h"
#include "sync/sources/event_sync_source.h"
#include "sync/sources/settings_sync_source.h"
#include "sync/store/sync_meta_keys.h"

#include "engine/one_shot_timer.h"
#include "engine/type_names.h"

namespace orvanta {

namespace {

QString key(const char* name)
{
    return QString::fromLatin1(name);
}

std::optional<QString> idOf(const std::optional<AccountUser>& user)
{
    return user ? std::optional<QString>(user->id) : std::nullopt;
}

} // namespace

// --- Queuing ---------------------------------------------------------------------------------

Completion SyncEngine::Impl::queueBinding(std::optional<AccountUser> user, bool force)
{
    const std::optional<QString> id = idOf(user);
    // Repeated reports of the user of the last queued binding cost nothing.
    if (!force && bindQueued && queuedUserId == id)
        return bindChain;
    bindQueued = true;
    queuedUserId = id;
    const Completion previous = bindChain;
    const Completion done;
    bindChain = done;
    detach(runBinding(previous, std::move(user), done));
    return done;
}

QCoro::Task<void> SyncEngine::Impl::attachAccountQueued(std::optional<AccountUser> user, bool force)
{
    const Completion binding = queueBinding(std::move(user), force);
    co_await binding;
}

QCoro::Task<void> SyncEngine::Impl::runBinding(Completion previous, std::optional<AccountUser> user, Completion done)
{
    co_await previous;
    co_await bindAccount(std::move(user));
    done.resolve(true);
}

// --- Binding ---------------------------------------------------------------------------------

QCoro::Task<void> SyncEngine::Impl::bindAccount(std::optional<AccountUser> user)
{
    if (!started)
        co_return;
    std::exception_ptr failure;
    try {
        // No run starts from here on until the binding ends, and the run under way (of the binding
        // this one replaces) stops at its next step.
        boundUserId.reset();
        supersedeRuns();
        if (!user) {
            pendingSwitch.reset();
            discardAcceptedFor.reset();
            if (realtime)
                realtime->stop();
            cancelTimers();
            const int pending = co_await store.count();
            // The data, the outbox and the owner stay: the same account continues where it left off.
            updateStatus({.state = SyncState::signedOut, .pending = pending, .realtime = false, .clearError = true});
            co_return;
        }
        // The sign-in made the device id by now; the engine takes it at the first binding of a user.
        co_await adoptDeviceId();
        const std::optional<QString> unfinished = co_await metaValue(sync_meta::clearPending);
        if (unfinished) {
            co_await quiesce();
            if (!co_await resetLocalAccountData()) {
                failClear();
                co_return;
            }
        }
        std::optional<QString> owner = co_await readOwner();
        if (owner && *owner != user->id) {
            const int unsent = co_await store.count();
            if (unsent > 0 && discardAcceptedFor != user->id) {
                // Wiping would lose the previous owner's unsent changes: the user decides.
                pendingSwitch = unsent;
                cancelTimers();
                if (realtime)
                    realtime->stop();
                updateStatus({.state = SyncState::accountSwitchPending,
                              .pending = unsent,
                              .realtime = false,
                              .clearError = true});
                co_return;
            }
            co_await quiesce();
            if (!co_await resetLocalAccountData()) {
                failClear();
                co_return;
            }
            owner.reset();
        }
        pendingSwitch.reset();
        discardAcceptedFor.reset();
        if (!owner) {
            // New to this account: the next run seeds the outbox and adopts the account's settings.
            cursor = 0;
            const std::optional<QString> zero = QStringLiteral("0");
            co_await setMetaValue(sync_meta::cursor, zero);
            co_await clearMetaValue(sync_meta::firstSyncDone);
            const std::optional<QString> one = QStringLiteral("1");
            co_await setMetaValue(sync_meta::settingsAdopt, one);
            const std::optional<QString> ownerId = user->id;
            co_await setMetaValue(sync_meta::ownerUserId, ownerId);
        }
        boundUserId = user->id;
        familyDirty = true;
        const int pending = co_await store.count();
        updateStatus({.state = SyncState::idle, .pending = pending, .clearError = true});
        if (realtime)
            realtime->start();
        requestSyncSoon();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qCWarning(lcSyncEngine).noquote() << "sync: a ligação à conta falhou:" << errorTypeName(failure);
        updateStatus({.state = SyncState::error, .error = SyncError::internal(errorTypeName(failure))});
    }
}

QCoro::Task<std::optional<QString>> SyncEngine::Impl::readOwner()
{
    const std::optional<QString> owner = co_await metaValue(sync_meta::ownerUserId);
    if (owner)
        co_return owner;
    const std::optional<QString> legacy = co_await metaValue(sync_meta::legacyUserId);
    if (!legacy)
        co_return std::nullopt;
    // The older name of the owner moves to the current one.
    co_await setMetaValue(sync_meta::ownerUserId, legacy);
    co_await clearMetaValue(sync_meta::legacyUserId);
    co_return legacy;
}

QStringList SyncEngine::Impl::keptMetaKeys() const
{
    // The clock never goes back after a wipe; the settings' last seen values stay with the values.
    QStringList kept{key(sync_meta::hlcLast), key(sync_meta::hlcOffsetMs), key(sync_meta::hlcDevice)};
    if (parts.sources.settings) {
        for (const QString& synced : parts.sources.settings->syncedKeys())
            kept.append(sync_meta::settingsSeenKey(synced));
    }
    return kept;
}

QCoro::Task<bool> SyncEngine::Impl::resetLocalAccountData()
{
    try {
        const std::optional<QString> one = QStringLiteral("1");
        co_await setMetaValue(sync_meta::clearPending, one);
        co_await store.clearOutbox();
        if (parts.sources.events)
            co_await parts.sources.events->clearAll();
        if (parts.sources.settings)
            co_await parts.sources.settings->clearSynced();
        co_await store.clearParked();
        co_await persistHlc();
        QStringList keep = keptMetaKeys();
        keep << key(sync_meta::ownerUserId) << key(sync_meta::legacyUserId) << key(sync_meta::clearPending);
        co_await store.metaDeleteExcept(keep);
        co_await setMetaValue(sync_meta::settingsAdopt, one);
        co_await setMetaValue(sync_meta::settingsLeftByOwner, one);
        co_await setMetaValue(sync_meta::snapshotPending, one);
        co_await clearMetaValue(sync_meta::ownerUserId);
        co_await clearMetaValue(sync_meta::legacyUserId);
        // The marker goes last.
        co_await clearMetaValue(sync_meta::clearPending);
    } catch (...) {
        co_return false;
    }
    cursor = 0;
    snapshotNeeded = false;
    clearFailed = false;
    familyDirty = true;
    applier->takeDeferred();
    updateStatus({.pending = 0, .clearLastSyncAt = true, .clearError = true});
    co_return true;
}

void SyncEngine::Impl::failClear()
{
    clearFailed = true;
    cancelTimers();
    if (realtime)
        realtime->stop();
    updateStatus({.state = SyncState::error, .realtime = false, .error = SyncError::clearFailed()});
}

// --- Sign-out, switch and deletion -----------------------------------------------------------

QCoro::Task<SignOutResult> SyncEngine::signOut(bool discard)
{
    Impl& d = *d_;
    if (!d.signedIn())
        co_return SignOutResult{SignOutStatus::notSignedIn, 0, false, false};
    if (d.pendingSwitch) {
        co_await d.dropPendingSwitch();
        co_return SignOutResult{SignOutStatus::signedOut, 0, false, false};
    }
    int unsent = co_await d.store.count();
    bool offline = false;
    if (unsent >= 1 && discard) {
        // The changes are given up: nothing is sent.
        offline = d.status.state == SyncState::offline;
    } else if (unsent >= 1) {
        // One attempt to send them first, waited for a few seconds at most: a server that does not
        // answer counts as unreachable, and the attempt runs on by itself.
        Completion attempt;
        auto send = [](Impl* d, Completion attempt) -> QCoro::Task<void> {
            co_await d->requestSync();
            attempt.resolve(true);
        };
        d.detach(send(&d, attempt));
        const std::unique_ptr<OneShotTimer> limit =
            d.parts.timers->start(SyncEngine::signOutSendLimit, [attempt]() mutable { attempt.resolve(false); });
        const bool answered = co_await attempt;
        unsent = co_await d.store.count();
        offline = !answered || d.status.state == SyncState::offline;
    }
    if (unsent >= 1 && !discard)
        co_return SignOutResult{SignOutStatus::unsentChanges, unsent, offline, false};

    d.quiescing = true;
    // The run under way (waiting for a silent server, say) stops now instead of being waited for.
    d.supersedeRuns();
    std::exception_ptr failure;
    bool cleared = false;
    try {
        co_await d.quiesce();
        const std::optional<QString> one = QStringLiteral("1");
        co_await d.setMetaValue(sync_meta::clearPending, one);
        std::exception_ptr signOutFailure;
        try {
            co_await d.parts.account->signOut();
        } catch (...) {
            signOutFailure = std::current_exception();
        }
        if (signOutFailure) {
            // Nothing is wiped: the marker goes again.
            co_await d.clearMetaValue(sync_meta::clearPending);
            std::rethrow_exception(signOutFailure);
        }
        const std::optional<AccountUser> nobody;
        co_await d.attachAccountQueued(nobody);
        cleared = co_await d.resetLocalAccountData();
    } catch (...) {
        failure = std::current_exception();
    }
    d.quiescing = false;
    if (failure) {
        // Still signed in: the runs the sign-out stopped go on.
        if (d.signedIn())
            d.requestSyncSoon();
        std::rethrow_exception(failure);
    }
    co_return SignOutResult{SignOutStatus::signedOut, unsent, offline, cleared};
}

QCoro::Task<void> SyncEngine::dropPendingSwitch()
{
    co_await d_->dropPendingSwitch();
}

QCoro::Task<void> SyncEngine::Impl::dropPendingSwitch()
{
    if (!pendingSwitch)
        co_return;
    // The newly signed-in account leaves; the previous owner's data waits for it.
    co_await parts.account->signOut();
    const std::optional<AccountUser> nobody;
    co_await attachAccountQueued(nobody);
    pendingSwitch.reset();
    discardAcceptedFor.reset();
}

QCoro::Task<void> SyncEngine::acceptAccountSwitch()
{
    Impl& d = *d_;
    const std::optional<AccountUser> user = d.currentUser();
    if (!d.pendingSwitch || !user)
        co_return;
    d.discardAcceptedFor = user->id;
    co_await d.attachAccountQueued(user, true);
}

QCoro::Task<std::optional<PendingAccountSwitch>> SyncEngine::readPendingSwitch()
{
    Impl& d = *d_;
    if (!d.started)
        co_return std::nullopt;
    const std::optional<AccountUser> user = d.currentUser();
    co_await d.attachAccountQueued(user, false);
    if (!d.pendingSwitch)
        co_return std::nullopt;
    co_return PendingAccountSwitch{*d.pendingSwitch};
}

QCoro::Task<QString> SyncEngine::deleteAccount(QString confirmation)
{
    Impl& d = *d_;
    d.quiescing = true;
    std::exception_ptr failure;
    QString jobId;
    try {
        co_await d.quiesce();
        jobId = co_await d.parts.account->deleteAccount(confirmation);
        const std::optional<AccountUser> nobody;
        co_await d.attachAccountQueued(nobody);
        co_await d.afterAccountDeleted();
    } catch (...) {
        failure = std::current_exception();
    }
    d.quiescing = false;
    // A deletion that failed at the cloud leaves the account signed in: it goes on syncing.
    if (d.signedIn())
        d.requestSyncSoon();
    if (failure)
        std::rethrow_exception(failure);
    co_return jobId;
}

QCoro::Task<void> SyncEngine::Impl::afterAccountDeleted()
{
    // A wipe left unfinished is completed by the next binding instead.
    const std::optional<QString> unfinished = co_await metaValue(sync_meta::clearPending);
    if (unfinished)
        co_return;
    co_await persistHlc();
    const QStringList kept = keptMetaKeys();
    co_await store.metaDeleteExcept(kept);
    cursor = 0;
    snapshotNeeded = false;
    updateStatus({.clearLastSyncAt = true});
}

} // namespace orvanta
