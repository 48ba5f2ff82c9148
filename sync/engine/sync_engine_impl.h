#pragma once
// The engine's state and steps, shared by its source files (the run loop, the push, the account
// binding). Not for use outside the engine.
#include "sync/account/shared_outcome.h"
#include "sync/engine/sync_engine.h"
#include "sync/store/sync_store.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcSyncEngine)

namespace orvanta {

class ChangeApplier;
class SyncReceiver;
class SyncSource;
struct SyncChange;

// A completion many callers wait for; resolved once.
using Completion = SharedOutcome<bool>;

struct SyncEngine::Impl : std::enable_shared_from_this<SyncEngine::Impl> {
    Impl(SyncEngine* engine, Parts given);
    ~Impl();

    // Null once the engine is gone; signals go out through it.
    QPointer<SyncEngine> owner;
    Parts parts;
    SyncStore store;
    std::unique_ptr<ChangeApplier> applier;
    std::unique_ptr<SyncReceiver> receiver;
    std::unique_ptr<RealtimeLink> realtime;
    // Queued steps and deliveries die with this object.
    QObject context;

    // --- What the engine shows ---------------------------------------------------------------
    SyncStatus status;
    bool started = false;
    QString deviceId = QString(32, QLatin1Char('0'));
    std::int64_t cursor = 0;
    std::chrono::milliseconds backoff{0};

    // --- Start -------------------------------------------------------------------------------
    bool startFailed = false;
    bool listening = false;
    QSet<QString> attachedSources;

    // --- Runs --------------------------------------------------------------------------------
    std::optional<Completion> runInFlight;
    bool followUpRequested = false;
    std::optional<Completion> followUpWaiters;
    std::optional<SyncError> runError;
    std::unique_ptr<OneShotTimer> retryTimer;
    std::unique_ptr<OneShotTimer> debounceTimer;
    bool snapshotNeeded = false;
    std::optional<std::int64_t> lastParkedPurgeMs;
    bool familyDirty = true;

    // --- Account binding ---------------------------------------------------------------------
    bool quiescing = false;
    bool clearFailed = false;
    std::optional<int> pendingSwitch;  // the unsent count of a switch that waits for the user
    std::optional<QString> discardAcceptedFor;
    std::optional<QString> boundUserId;
    Completion bindChain;
    bool bindQueued = false;
    std::optional<QString> queuedUserId;

    // Lets `task` finish on its own, keeping this state alive until it has.
    void detach(QCoro::Task<void> task);
    // The engine is going away: nothing new starts, work under way finishes quietly.
    void shutDown();

    // --- Time --------------------------------------------------------------------------------
    Instant nowInstant() const;
    std::int64_t nowMs() const;

    // --- Meta values (no temporaries inside co_await: GCC 12 may destroy them twice) --------
    QCoro::Task<std::optional<QString>> metaValue(const char* name);
    QCoro::Task<void> setMetaValue(const char* name, std::optional<QString> value);
    QCoro::Task<void> clearMetaValue(const char* name);

    // --- Status ------------------------------------------------------------------------------
    void setStatus(const SyncStatus& next);
    void updateStatus(const SyncStatusChange& change) { setStatus(status.copyWith(change)); }
    // Publishes the outbox count; a failure is ignored.
    QCoro::Task<void> refreshPending();
    // The same inside a run, where a failure of the store fails the run.
    QCoro::Task<void> refreshPendingStrict();

    // --- Lifecycle and runs (sync_engine.cpp) ------------------------------------------------
    QCoro::Task<void> start();
    QCoro::Task<void> loadState();
    QCoro::Task<void> purgeOldParked();
    bool signedIn() const;
    std::optional<AccountUser> currentUser() const;
    bool isBlocked() const;
    QCoro::Task<void> requestSync();
    // Starts requestSync without waiting for it.
    void requestSyncSoon();
    Completion startRun();
    QCoro::Task<void> runAndFinish(std::optional<Completion> taken, Completion done);
    void onRunFinished(std::optional<Completion> taken);
    QCoro::Task<void> runGuarded();
    // Maps a failed run of the binding to `runFor` to its status and retry.
    QCoro::Task<void> onRunFailed(std::exception_ptr failure, std::optional<QString> runFor);
    QCoro::Task<void> syncCycle();
    QCoro::Task<void> pull();
    QCoro::Task<void> runMaintenance();
    void scheduleRetry(std::optional<std::chrono::milliseconds> delay = std::nullopt);
    void cancelTimers();
    void onLocalChange();
    QCoro::Task<void> quiesce();
    QCoro::Task<void> persistHlc();

    // --- Push (sync_push.cpp) ----------------------------------------------------------------
    QCoro::Task<void> seedOutboxOnFirstSync();
    QCoro::Task<bool> push();
    // The change each row sends, in the rows' order; none for a row of an unknown entity, which
    // is rejected.
    QCoro::Task<std::vector<std::optional<SyncChange>>> changesForEntries(QList<OutboxEntry> entries);
    QCoro::Task<void> rejectEntry(OutboxEntry entry, QString reason);
    QCoro::Task<void> restampBatch(QList<OutboxEntry> entries);

    // --- Account binding (sync_account_binding.cpp) ------------------------------------------
    Completion queueBinding(std::optional<AccountUser> user, bool force);
    QCoro::Task<void> attachAccountQueued(std::optional<AccountUser> user, bool force = false);
    QCoro::Task<void> runBinding(Completion previous, std::optional<AccountUser> user, Completion done);
    QCoro::Task<void> bindAccount(std::optional<AccountUser> user);
    QCoro::Task<std::optional<QString>> readOwner();
    QCoro::Task<bool> resetLocalAccountData();
    void failClear();
    QStringList keptMetaKeys() const;
    QCoro::Task<void> afterAccountDeleted();
    QCoro::Task<void> dropPendingSwitch();
};

} // namespace orvanta
