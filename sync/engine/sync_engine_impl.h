#pragma once
// The engine's state and steps, shared by its source files (the run loop, the push, the account
// binding). Not for use outside the engine.
#include "sync/account/shared_outcome.h"
#include "sync/engine/sync_engine.h"
#include "sync/store/sync_store.h"

#include "sync/account/account_service.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <exception>
#include <map>

Q_DECLARE_LOGGING_CATEGORY(lcSyncEngine)

namespace orvanta {

class ChangeApplier;
class SyncReceiver;
class SyncSource;
struct SyncChange;

// A completion many callers wait for; resolved once.
using Completion = SharedOutcome<bool>;

// Ends a run whose account binding is no longer current: the run stops where it is, writes nothing
// more and shows nothing (the binding that replaced it shows its own state).
class RunSuperseded : public std::exception {
public:
    const char* what() const noexcept override { return "the run's account binding is no longer current"; }
};

// The account binding a run started under.
struct RunScope {
    std::uint64_t epoch = 0;
    QString userId;
};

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
    // The device id was read from the account (at start when someone was signed in, else at the
    // first binding of a user).
    bool deviceIdKnown = false;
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

    // --- The binding of the run under way ----------------------------------------------------
    // Advances with every binding (and with a sign-out): a run started under an older value is
    // over at its next step, and its request waiting for an answer is abandoned.
    std::uint64_t bindingEpoch = 0;
    std::optional<RunScope> runScope;
    // Abandons each request of the run that waits for its answer, by its number.
    std::map<std::uint64_t, std::function<void()>> runRequests;
    std::uint64_t lastRunRequest = 0;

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

    // --- The run's binding (sync_engine.cpp) ------------------------------------------------
    // The run under way still belongs to the current binding and to the signed-in user.
    bool runCurrent() const;
    // Throws RunSuperseded when it does not.
    void ensureRunCurrent() const;
    // Ends the runs of the current binding (see bindingEpoch).
    void supersedeRuns();
    // One request of the run under way, with a token of the session of the run's user: refused
    // (RunSuperseded) before it goes out and after its answer once the run's binding is no longer
    // current, and abandoned at once when that happens while it waits.
    template <typename T> QCoro::Task<T> runRequest(std::function<QCoro::Task<T>(QString)> call);

    // --- Lifecycle and runs (sync_engine.cpp) ------------------------------------------------
    QCoro::Task<void> start();
    // `id`: the device id when it was read; none: the clock keeps the node it last ran on.
    QCoro::Task<void> loadState(std::optional<QString> id);
    // Reads the device id from the account once and makes it the clock's node.
    QCoro::Task<void> adoptDeviceId();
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
    // Maps a failed run to its status and retry while its binding is current (see runCurrent).
    QCoro::Task<void> onRunFailed(std::exception_ptr failure);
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

template <typename T> QCoro::Task<T> SyncEngine::Impl::runRequest(std::function<QCoro::Task<T>(QString)> call)
{
    ensureRunCurrent();
    // The answer goes through a shared outcome, so a change of binding can end the wait at once
    // while the request itself runs out on its own (its answer is then dropped).
    SharedOutcome<std::shared_ptr<T>> answer;
    const std::uint64_t number = ++lastRunRequest;
    // Abandoned from the event loop: a failure that ends the binding from inside the request (a
    // refused session signs out locally, then throws) settles first and is the one shown.
    runRequests.emplace(number, [this, answer]() mutable {
        QMetaObject::invokeMethod(
            &context, [answer]() mutable { answer.fail(std::make_exception_ptr(RunSuperseded())); },
            Qt::QueuedConnection);
    });
    auto send = [](std::shared_ptr<AccountService> account, std::function<QCoro::Task<T>(QString)> call,
                   SharedOutcome<std::shared_ptr<T>> answer) -> QCoro::Task<void> {
        try {
            QCoro::Task<T> sending = account->authorizedSync<T>(std::move(call));
            T value = co_await sending;
            answer.resolve(std::make_shared<T>(std::move(value)));
        } catch (...) {
            answer.fail(std::current_exception());
        }
    };
    detach(send(parts.account, std::move(call), answer));
    std::shared_ptr<T> value;
    std::exception_ptr failure;
    try {
        value = co_await answer;
    } catch (...) {
        failure = std::current_exception();
    }
    runRequests.erase(number);
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const SyncApiException&) {
            // A refusal leads to writes (a batch released, a record dropped): not for another binding.
            ensureRunCurrent();
            throw;
        }
    }
    ensureRunCurrent();
    co_return std::move(*value);
}

} // namespace orvanta
