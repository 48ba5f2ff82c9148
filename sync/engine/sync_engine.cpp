/*
 * Drives the synchronisation of the local store with the cloud for the signed-in account. Local
 * changes, realtime announcements, nudges and retry timers all end in requestSync, which starts a
 * run or asks for one follow-up to the run under way. A run seeds, pushes, pulls and does
 * maintenance; its outcome becomes the published status and, after some failures, a retry timer.
 * start must come first, as it loads the cursor and the clock and then binds the current user. The
 * state sits in a shared Impl that detached coroutines keep alive, and bindingEpoch tells a
 * resumed run that its binding has gone.
 */
#include "sync/engine/sync_engine.h"

#include "database/change_recorder.h"
#include "engine/one_shot_timer.h"
#include "engine/type_names.h"
#include "events/clock.h"
#include "sync/account/account_service.h"
#include "sync/cloud/sync_exceptions.h"
#include "sync/engine/change_applier.h"
#include "sync/engine/sync_change.h"
#include "sync/engine/sync_engine_impl.h"
#include "sync/engine/sync_receiver.h"
#include "sync/hlc/hlc_clock.h"
#include "sync/hlc/hlc_persistence.h"
#include "sync/hlc/random_hex_id.h"
#include "sync/sources/settings_sync_source.h"
#include "sync/sources/sync_source.h"
#include "sync/store/sync_meta_keys.h"

#include <QMetaObject>
#include <QPointer>

Q_LOGGING_CATEGORY(lcSyncEngine, "orvanta.sync.engine")

namespace orvanta {

using namespace std::chrono;

namespace {

// A decimal integer, or none when the text is missing or unreadable.
std::optional<std::int64_t> parseDecimal(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    // ok turns false for an empty text, for 12x and for a number beyond 64 bits, so each of these
    // yields none instead of 0.
    const qlonglong value = text->toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

// --- Construction ----------------------------------------------------------------------------

SyncEngine::Impl::Impl(SyncEngine* engine, Parts given)
    : owner(engine), parts(std::move(given)), store(*parts.database)
{
    if (!parts.now)
        parts.now = std::make_shared<SystemClock>();
    if (!parts.timers)
        parts.timers = std::make_shared<QtTimerFactory>();
    applier = std::make_unique<ChangeApplier>(parts.sources, *parts.clock, store);
    receiver = std::make_unique<SyncReceiver>();
    if (parts.realtime) {
        // The callbacks hold a QPointer, so one that arrives after the engine is destroyed does
        // nothing. The factory must not call back before it returns: d_ is assigned only once this
        // constructor is done, and the hello, change and connection handlers use it.
        QPointer<SyncEngine> self(engine);
        RealtimeCallbacks callbacks;
        callbacks.onHello = [self](qint64 seq, int maxSchemaVersion) {
            if (self)
                self->onRealtimeHello(seq, maxSchemaVersion);
        };
        callbacks.onChanged = [self](qint64 seq) {
            if (self)
                self->onRemoteChanged(seq);
        };
        callbacks.onMediaChanged = [self](qint64 seq) {
            if (self)
                self->onMediaChanged(seq);
        };
        callbacks.onConnected = [self](bool up) {
            if (self)
                self->onRealtimeConnected(up);
        };
        realtime = parts.realtime(std::move(callbacks));
    }
    bindChain.resolve(true);
}

SyncEngine::Impl::~Impl() = default;

SyncEngine::SyncEngine(Parts parts, QObject* parent) : QObject(parent)
{
    d_ = std::make_shared<Impl>(this, std::move(parts));
}

SyncEngine::~SyncEngine()
{
    // Detached coroutines may still hold Impl after this, so timers, signals and the realtime link
    // are ended explicitly instead of being left to its destructor.
    d_->shutDown();
}

void SyncEngine::Impl::shutDown()
{
    started = false;
    startFailed = false;
    cancelTimers();
    QObject::disconnect(parts.recorder.get(), nullptr, &context, nullptr);
    QObject::disconnect(parts.account.get(), nullptr, &context, nullptr);
    // The link reports through callbacks into the engine: stop and drop it while the rest is whole.
    if (realtime) {
        realtime->stop();
        realtime.reset();
    }
}

void SyncEngine::Impl::detach(QCoro::Task<void> task)
{
    // The lambda must not capture: captures would die with the closure when detach returns, while
    // parameters live in the coroutine frame until the work ends. That is how alive holds Impl for
    // the whole time. Nobody is left to receive an exception, so tasks passed in have to deal with
    // their own failures.
    auto keep = [](std::shared_ptr<Impl> alive, QCoro::Task<void> work) -> QCoro::Task<void> {
        co_await std::move(work);
        Q_UNUSED(alive);
    };
    QCoro::Task<void> detached = keep(shared_from_this(), std::move(task));
    Q_UNUSED(detached);
}

bool SyncEngine::isStarted() const
{
    return d_->started;
}

const SyncStatus& SyncEngine::status() const
{
    return d_->status;
}

std::int64_t SyncEngine::cursor() const
{
    return d_->cursor;
}

const QString& SyncEngine::deviceId() const
{
    return d_->deviceId;
}

std::chrono::milliseconds SyncEngine::backoff() const
{
    return d_->backoff;
}

// --- Time and status -------------------------------------------------------------------------

Instant SyncEngine::Impl::nowInstant() const
{
    return parts.now->nowInstant();
}

std::int64_t SyncEngine::Impl::nowMs() const
{
    return floor<milliseconds>(nowInstant().time_since_epoch()).count();
}

void SyncEngine::Impl::setStatus(const SyncStatus& next)
{
    if (next == status)
        return;
    // status() gives the new value at once, while the signal carries its own copy through the
    // event loop. If syncing and then idle are set in one turn, the listener told of syncing
    // already reads idle from status().
    status = next;
    // Listeners hear of it after the engine has moved on, in publication order.
    QPointer<SyncEngine> self = owner;
    QMetaObject::invokeMethod(
        &context,
        [self, next] {
            if (self)
                emit self->statusChanges(next);
        },
        Qt::QueuedConnection);
}

QCoro::Task<std::optional<QString>> SyncEngine::Impl::metaValue(const char* name)
{
    const QString key = QString::fromLatin1(name);
    std::optional<QString> value = co_await store.metaGet(key);
    co_return value;
}

QCoro::Task<void> SyncEngine::Impl::setMetaValue(const char* name, std::optional<QString> value)
{
    const QString key = QString::fromLatin1(name);
    co_await store.metaSet(key, value);
}

QCoro::Task<void> SyncEngine::Impl::clearMetaValue(const char* name)
{
    const QString key = QString::fromLatin1(name);
    const std::optional<QString> none;
    co_await store.metaSet(key, none);
}

QCoro::Task<void> SyncEngine::Impl::refreshPending()
{
    try {
        const int pending = co_await store.count();
        updateStatus({.pending = pending});
    } catch (...) {
        // Refreshed again by the next change or run.
    }
}

QCoro::Task<void> SyncEngine::Impl::refreshPendingStrict()
{
    const int pending = co_await store.count();
    updateStatus({.pending = pending});
}

// --- Start -----------------------------------------------------------------------------------

QCoro::Task<void> SyncEngine::start()
{
    co_await d_->start();
}

QCoro::Task<void> SyncEngine::Impl::start()
{
    if (started)
        co_return;
    // Set before the first suspension, so a second call made while this one waits returns at once
    // instead of loading the state twice.
    started = true;
    startFailed = false;
    std::exception_ptr failure;
    try {
        co_await store.ensureReady();
        // The device id lives in the keyring, which nothing touches before someone signs in (a
        // desktop without a keyring would ask for one over the window): until the first binding
        // of a user the clock runs on the node it last ran on.
        std::optional<QString> id;
        if (signedIn())
            id = co_await parts.account->deviceId();
        co_await loadState(id);
        co_await purgeOldParked();
        applier->requestReplay();
        for (SyncSource* source : parts.sources.all()) {
            if (!source)
                continue;
            const QString name = source->entityName();
            // A name is recorded only after its attach succeeded, so a start repeated after a
            // failure attaches just the sources that are left.
            if (attachedSources.contains(name))
                continue;
            SyncSourceAttachment attachment;
            attachment.clock = parts.clock.get();
            attachment.recorder = parts.recorder.get();
            attachment.store = &store;
            co_await source->attach(attachment);
            attachedSources.insert(name);
        }
        if (!listening) {
            listening = true;
            QObject::connect(parts.recorder.get(), &ChangeRecorder::localChange, &context, [this] { onLocalChange(); });
            QObject::connect(parts.account.get(), &AccountService::userChanges, &context,
                             [this](const std::optional<AccountUser>& user) { queueBinding(user, false); });
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Not left half-started: shown as an error, and the next nudge starts again.
        started = false;
        // Lets nudge tell an engine whose start broke, which it starts again, from one that was
        // never started, which it leaves alone.
        startFailed = true;
        updateStatus({.state = SyncState::error, .error = SyncError::internal(errorTypeName(failure))});
        std::rethrow_exception(failure);
    }
    const std::optional<AccountUser> user = currentUser();
    co_await attachAccountQueued(user, false);
}

QCoro::Task<void> SyncEngine::Impl::loadState(std::optional<QString> id)
{
    const std::optional<QString> storedCursor = co_await metaValue(sync_meta::cursor);
    cursor = parseDecimal(storedCursor).value_or(0);
    QString node;
    // The clock's node comes from the account's device id if it was read, else from the HLC
    // persistence, else from the stored value, and from a fresh random id only if that value is
    // missing or not a device id. deviceId itself is set in the first case alone; otherwise
    // adoptDeviceId supplies it later.
    if (id) {
        deviceId = *id;
        deviceIdKnown = true;
        node = *id;
    } else if (parts.hlc) {
        node = co_await parts.hlc->lastDeviceId();
    } else {
        const std::optional<QString> last = co_await metaValue(sync_meta::hlcDevice);
        node = last && isDeviceId(*last) ? *last : randomHexId();
    }
    if (parts.hlc) {
        // Restores the clock's last value and offset and records the node the clock runs on.
        co_await parts.hlc->loadState(node);
    } else {
        // Without HLC persistence the clock is restored by hand, and the node is stored under
        // hlcDevice so that the next start without a device id finds the same one instead of
        // drawing another.
        parts.clock->setNode(node);
        const std::optional<QString> last = co_await metaValue(sync_meta::hlcLast);
        const std::optional<QString> offset = co_await metaValue(sync_meta::hlcOffsetMs);
        const HlcStoredState state = parseHlcState(last, offset);
        parts.clock->restore(state.lastMillis, state.counter, state.offsetMs);
        const std::optional<QString> device = node;
        co_await setMetaValue(sync_meta::hlcDevice, device);
    }
    const std::optional<QString> lastText = co_await metaValue(sync_meta::lastSyncAt);
    const std::optional<std::int64_t> lastMs = parseDecimal(lastText);
    const int pending = co_await store.count();
    SyncStatusChange change{.pending = pending};
    if (lastMs)
        change.lastSyncAt = instantToLocal(Instant(milliseconds(*lastMs)));
    else
        change.clearLastSyncAt = true;
    updateStatus(change);
}

QCoro::Task<void> SyncEngine::Impl::adoptDeviceId()
{
    // Does its work once per engine. deviceIdKnown turns true only after the account has answered,
    // so a failed read can be tried again by the next call. The clock then moves from its
    // provisional node to the real id.
    if (deviceIdKnown)
        co_return;
    const QString id = co_await parts.account->deviceId();
    deviceId = id;
    deviceIdKnown = true;
    parts.clock->setNode(id);
    const std::optional<QString> device = id;
    co_await setMetaValue(sync_meta::hlcDevice, device);
}

QCoro::Task<void> SyncEngine::Impl::purgeOldParked()
{
    const std::int64_t now = nowMs();
    // Noted before the attempt, so a purge that fails also waits out the interval instead of being
    // repeated by every run.
    lastParkedPurgeMs = now;
    try {
        const std::int64_t cutoff = now - SyncEngine::parkedMaxAgeMs;
        co_await store.purgeParkedBefore(cutoff);
    } catch (...) {
        // Purged again at the next start or a day later.
    }
}

// --- Whether runs may happen -----------------------------------------------------------------

bool SyncEngine::Impl::signedIn() const
{
    return parts.account->currentSession().has_value();
}

std::optional<AccountUser> SyncEngine::Impl::currentUser() const
{
    const auto& session = parts.account->currentSession();
    if (!session)
        return std::nullopt;
    return session->user;
}

bool SyncEngine::Impl::isBlocked() const
{
    if (quiescing || pendingSwitch || clearFailed)
        return true;
    const std::optional<AccountUser> user = currentUser();
    // Compared as optionals: nobody signed in and nobody bound are equal, so that case is not
    // blocked and callers check signedIn themselves. A session for one user while another or
    // nobody is bound stays blocked until the binding catches up.
    const std::optional<QString> userId = user ? std::optional<QString>(user->id) : std::nullopt;
    return userId != boundUserId;
}

bool SyncEngine::runInFlight() const
{
    return d_->runInFlight.has_value();
}

// --- The binding of the run under way --------------------------------------------------------

bool SyncEngine::Impl::runCurrent() const
{
    // The epoch catches what the ids cannot: a user who was unbound and bound again has the same
    // id, but a run begun at epoch 4 no longer matches once supersedeRuns has made it 5.
    if (!runScope || runScope->epoch != bindingEpoch || boundUserId != runScope->userId)
        return false;
    const std::optional<AccountUser> user = currentUser();
    return user && user->id == runScope->userId;
}

void SyncEngine::Impl::ensureRunCurrent() const
{
    if (!runCurrent())
        throw RunSuperseded();
}

void SyncEngine::Impl::supersedeRuns()
{
    // The epoch moves first, so code resumed by an abandon call already sees its run as outdated.
    // The map is emptied into a local before the loop, because such code could add or remove
    // runRequests entries while the loop goes on.
    ++bindingEpoch;
    const std::map<std::uint64_t, std::function<void()>> waiting = std::exchange(runRequests, {});
    for (const auto& [number, abandon] : waiting)
        abandon();
}

// --- Runs ------------------------------------------------------------------------------------

QCoro::Task<void> SyncEngine::requestSync()
{
    co_await d_->requestSync();
}

QCoro::Task<void> SyncEngine::Impl::requestSync()
{
    // While the status is needsUpdate, requests return without a run, so the same schema refusal
    // is not fetched again and again.
    if (!started || !signedIn() || status.state == SyncState::needsUpdate)
        co_return;
    if (clearFailed && !quiescing) {
        // The unfinished wipe is redone by binding the user again.
        const std::optional<AccountUser> user = currentUser();
        co_await attachAccountQueued(user, true);
        co_return;
    }
    if (isBlocked())
        co_return;
    if (!runInFlight) {
        const Completion run = startRun();
        co_await run;
        co_return;
    }
    // The run under way may already be past its push, so this request needs another one. Requests
    // made meanwhile share one Completion: five calls during a run lead to one follow-up, and all
    // five resume when it ends, or earlier if onRunFinished finds that no follow-up is allowed.
    followUpRequested = true;
    if (!followUpWaiters)
        followUpWaiters = Completion();
    const Completion followUp = *followUpWaiters;
    co_await followUp;
}

void SyncEngine::Impl::requestSyncSoon()
{
    // Nobody waits for this request. While a run is out with its follow-up already asked for, the
    // flag is all a request would set: a flood of realtime announcements during a long pull then
    // costs nothing per message instead of one suspended request each.
    if (runInFlight && followUpRequested)
        return;
    // Runs on its own; requestSync never fails.
    detach(requestSync());
}

Completion SyncEngine::Impl::startRun()
{
    // The waiters taken here are resolved when this run ends. Requests that arrive during it get a
    // new Completion and so wait for the next run.
    std::optional<Completion> taken = std::exchange(followUpWaiters, std::nullopt);
    const Completion done;
    // Must be set before detach: a QCoro task starts at once, and if it finished without
    // suspending, a later assignment would leave a finished run marked as in flight.
    runInFlight = done;
    detach(runAndFinish(std::move(taken), done));
    return done;
}

QCoro::Task<void> SyncEngine::Impl::runAndFinish(std::optional<Completion> taken, Completion done)
{
    // runGuarded turns a run's failure into a status, so waiters are released after failed runs
    // too. done resolves last, when runInFlight is already clear, so whoever awaited the run can
    // start a new one.
    co_await runGuarded();
    onRunFinished(std::move(taken));
    done.resolve(true);
}

void SyncEngine::Impl::onRunFinished(std::optional<Completion> taken)
{
    runInFlight.reset();
    if (taken)
        taken->resolve(true);
    if (!followUpRequested)
        return;
    followUpRequested = false;
    // A follow-up runs only where a request could start one: never while an update is needed.
    auto followUpAllowed = [this] {
        return started && signedIn() && !isBlocked() && status.state != SyncState::needsUpdate;
    };
    // Has to be called on each path that gives up the follow-up, or the requestSync calls waiting
    // for it would stay suspended.
    auto releaseWaiters = [this] {
        if (followUpWaiters) {
            followUpWaiters->resolve(true);
            followUpWaiters.reset();
        }
    };
    if (!followUpAllowed()) {
        releaseWaiters();
        return;
    }
    // After the finished run's completion has been delivered.
    QMetaObject::invokeMethod(
        &context,
        [this, followUpAllowed, releaseWaiters] {
            // Another request may have started a run between the queuing and this call, and that
            // run took the waiters along. The flag goes up again so that a follow-up comes after
            // it.
            if (runInFlight) {
                followUpRequested = true;
                return;
            }
            if (!followUpAllowed()) {
                releaseWaiters();
                return;
            }
            startRun();
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> SyncEngine::Impl::runGuarded()
{
    retryTimer.reset();
    runError.reset();
    updateStatus({.state = SyncState::syncing, .clearError = true});
    // Runs start only while the signed-in user is the bound one.
    runScope = RunScope{bindingEpoch, boundUserId.value_or(QString())};
    std::exception_ptr failure;
    try {
        co_await syncCycle();
        ensureRunCurrent();
        const Instant now = nowInstant();
        const std::int64_t ms = floor<milliseconds>(now.time_since_epoch()).count();
        const std::optional<QString> stamp = QString::number(ms);
        co_await setMetaValue(sync_meta::lastSyncAt, stamp);
        backoff = milliseconds(0);
        const int pending = co_await store.count();
        SyncStatusChange change{.lastSyncAt = instantToLocal(now), .pending = pending};
        // A binding made while the run was out (a sign-out, another account) has shown its own state.
        if (runCurrent()) {
            change.state = SyncState::idle;
            if (runError)
                change.error = runError;
            else
                change.clearError = true;
        }
        updateStatus(change);
    } catch (...) {
        failure = std::current_exception();
    }
    // Handled out here because C++ allows no co_await inside a catch handler.
    if (failure)
        co_await onRunFailed(failure);
}

QCoro::Task<void> SyncEngine::Impl::onRunFailed(std::exception_ptr failure)
{
    // A binding made while the run was out (a sign-out, another account) shows its own state and
    // asks for its own runs: the old binding's failure neither covers that state nor arms a retry.
    // The end of the session is still shown while nobody is signed in, as it is why the binding went.
    const bool sameBinding = runCurrent();
    const bool showsSignedOut = sameBinding || !signedIn();
    bool schema = false;
    try {
        std::rethrow_exception(failure);
    } catch (const RunSuperseded&) {
        // Its binding went while it was out; nothing of it is shown.
    } catch (const SyncSignedOutException&) {
        if (showsSignedOut)
            updateStatus({.state = SyncState::signedOut, .realtime = false});
    } catch (const SyncSessionLostException& error) {
        if (showsSignedOut)
            updateStatus(
                {.state = SyncState::signedOut, .realtime = false, .error = SyncError::sessionLost(error.message())});
    } catch (const SyncNetworkException& error) {
        if (sameBinding) {
            updateStatus({.state = SyncState::offline, .error = SyncError::network(error.reason())});
            scheduleRetry();
        }
    } catch (const SyncApiException& error) {
        if (sameBinding) {
            updateStatus({.state = SyncState::error, .error = SyncError::api(error.message(), error.status())});
            // Among service answers, 429 and 5xx are tried again by timer: a 503 is rescheduled,
            // after the server's own wait if it gave one. A 400 stays shown as an error until
            // something else asks for a run.
            if (error.status() == 429 || error.status() >= 500) {
                std::optional<milliseconds> delay;
                if (error.retryAfter())
                    delay = duration_cast<milliseconds>(*error.retryAfter());
                scheduleRetry(delay);
            }
        }
    } catch (const SyncSchemaException&) {
        schema = sameBinding;
    } catch (...) {
        qCWarning(lcSyncEngine).noquote() << "sync: a sincronização falhou:" << errorTypeName(failure);
        if (sameBinding) {
            updateStatus({.state = SyncState::error, .error = SyncError::internal(errorTypeName(failure))});
            scheduleRetry();
        }
    }
    if (schema) {
        // The last known count is used if the store cannot be read, so the need for an update is
        // shown either way. No retry is armed.
        int pending = status.pending;
        try {
            pending = co_await store.count();
        } catch (...) {
        }
        updateStatus({.state = SyncState::needsUpdate, .pending = pending, .clearError = true});
    }
}

QCoro::Task<void> SyncEngine::Impl::syncCycle()
{
    // Each step only while the run's binding is current.
    ensureRunCurrent();
    co_await seedOutboxOnFirstSync();
    ensureRunCurrent();
    co_await push();
    ensureRunCurrent();
    co_await pull();
    ensureRunCurrent();
    co_await runMaintenance();
}

QCoro::Task<void> SyncEngine::Impl::pull()
{
    // The receiver works on the engine's parts through this context and reports back by callback:
    // ensureCurrent throws once the binding has gone, and both fetches go through runRequest. The
    // callbacks hold a bare this, which stays valid because the run's detached task keeps Impl
    // alive.
    ReceiveContext context{
        .cursor = cursor,
        .snapshotNeeded = snapshotNeeded,
        .deviceId = deviceId,
        .markFamilyDirty = [this] { familyDirty = true; },
        .store = store,
        .clock = *parts.clock,
        .sources = parts.sources,
        .recorder = *parts.recorder,
        .applier = *applier,
        .account = *parts.account,
        .api = *parts.cloud,
        .persistence = parts.hlc.get(),
        .scope = QString::fromLatin1(SyncEngine::scope),
        .ensureCurrent = [this] { ensureRunCurrent(); },
        .fetchPage =
            [this](std::function<QCoro::Task<PullPage>(QString)> call) {
                return runRequest<PullPage>(std::move(call));
            },
        .fetchSnapshot =
            [this](std::function<QCoro::Task<SnapshotPage>(QString)> call) {
                return runRequest<SnapshotPage>(std::move(call));
            },
    };
    co_await receiver->pull(context);
}

QCoro::Task<void> SyncEngine::Impl::runMaintenance()
{
    // No source of this app defers deletions; drained so none would outlive the pull.
    applier->takeDeferred();
    if (parts.sources.settings)
        co_await parts.sources.settings->finishAdoption();
    if (!lastParkedPurgeMs || nowMs() - *lastParkedPurgeMs >= duration_cast<milliseconds>(parkedPurgeInterval).count())
        co_await purgeOldParked();
}

// --- Timers ----------------------------------------------------------------------------------

void SyncEngine::Impl::scheduleRetry(std::optional<milliseconds> delay)
{
    if (!started || isBlocked())
        return;
    if (delay) {
        // A server's wait replaces the backoff, however long (the timers hold any delay), but never
        // goes below the first step: a retry-after of 0 must not turn into a tight loop of runs.
        backoff = std::max(*delay, duration_cast<milliseconds>(firstBackoff));
    } else {
        // Doubles with each failure in a row: from a first step f the waits are f, 2f, 4f and so
        // on, up to longestBackoff. After a server wait of 600 s, the next failure without one
        // gives 1200 s or the cap, whichever is smaller. A successful run sets it back to 0.
        backoff = backoff == milliseconds(0) ? duration_cast<milliseconds>(firstBackoff) : backoff * 2;
        backoff = std::min(backoff, duration_cast<milliseconds>(longestBackoff));
    }
    retryTimer = parts.timers->start(backoff, [this] {
        // The timer moves into a local first: requestSyncSoon may start a run at once, whose
        // retryTimer.reset() would otherwise destroy the timer inside its own callback.
        const std::unique_ptr<OneShotTimer> fired = std::move(retryTimer);
        requestSyncSoon();
    });
}

void SyncEngine::Impl::cancelTimers()
{
    debounceTimer.reset();
    retryTimer.reset();
}

void SyncEngine::Impl::onLocalChange()
{
    if (started && signedIn() && !isBlocked()) {
        // Each change replaces the waiting timer and so restarts the delay; a burst of edits ends
        // in one request.
        debounceTimer = parts.timers->start(localChangeDelay, [this] {
            const std::unique_ptr<OneShotTimer> fired = std::move(debounceTimer);
            requestSyncSoon();
        });
    }
    // Done even when no run may follow, so the pending count keeps up with edits made while signed
    // out.
    detach(refreshPending());
}

QCoro::Task<void> SyncEngine::quiesce()
{
    co_await d_->quiesce();
}

QCoro::Task<void> SyncEngine::Impl::quiesce()
{
    // The timers go first, so neither can start a run during the wait. The Completion is copied
    // because onRunFinished clears runInFlight before it is resolved.
    cancelTimers();
    if (runInFlight) {
        const Completion run = *runInFlight;
        co_await run;
    }
}

QCoro::Task<void> SyncEngine::Impl::persistHlc()
{
    if (parts.hlc) {
        co_await parts.hlc->persistHlc();
        co_return;
    }
    try {
        const std::optional<QString> last = hlcLastText(parts.clock->lastMillis(), parts.clock->counter());
        const std::optional<QString> offset = QString::number(parts.clock->offsetMs());
        co_await setMetaValue(sync_meta::hlcLast, last);
        co_await setMetaValue(sync_meta::hlcOffsetMs, offset);
    } catch (...) {
        // Written again after the clock's next change.
    }
}

// --- Nudge and realtime ----------------------------------------------------------------------

void SyncEngine::nudge()
{
    if (!d_->started) {
        if (d_->startFailed) {
            auto retry = [](Impl* d) -> QCoro::Task<void> {
                try {
                    co_await d->start();
                } catch (...) {
                    // Shown as the error status; the next nudge tries again.
                }
            };
            d_->detach(retry(d_.get()));
        }
        return;
    }
    if (!d_->signedIn())
        return;
    // A blocked engine still passes the request on below, since after a failed clear it is
    // requestSync that binds the user again. familyDirty is set before that, as the run may begin
    // inside requestSyncSoon.
    if (!d_->isBlocked()) {
        if (d_->realtime)
            d_->realtime->reconnectNow();
        d_->familyDirty = true;
    }
    d_->requestSyncSoon();
}

void SyncEngine::onRealtimeHello(qint64 seq, int maxSchemaVersion)
{
    // Nothing is pulled in this case; the status alone makes requestSync turn later requests away.
    if (maxSchemaVersion > kSupportedSchemaVersion) {
        d_->updateStatus({.state = SyncState::needsUpdate});
        return;
    }
    // Equal means up to date: at cursor 40, a seq of 40 asks for nothing and 41 asks for a run.
    if (d_->cursor < seq)
        d_->requestSyncSoon();
}

void SyncEngine::onRemoteChanged(qint64 seq)
{
    if (d_->cursor < seq)
        d_->requestSyncSoon();
}

void SyncEngine::onMediaChanged(qint64 seq)
{
    emit mediaChanges(seq);
}

void SyncEngine::onRealtimeConnected(bool up)
{
    d_->updateStatus({.realtime = up});
}

// --- Deleted events --------------------------------------------------------------------------

QCoro::Task<QStringList> SyncEngine::purgeableTombstones(QList<std::pair<QString, Instant>> deletions)
{
    QStringList purgeable;
    if (deletions.isEmpty())
        co_return purgeable;
    SyncStore& store = d_->store;
    const std::optional<QString> owner = co_await d_->metaValue(sync_meta::ownerUserId);
    const std::optional<QString> legacy = co_await d_->metaValue(sync_meta::legacyUserId);
    const QString event = QStringLiteral("event");
    if (!owner && !legacy) {
        // No account ever saw this data: nothing needs the tombstones.
        for (const auto& [uid, deletedAt] : deletions) {
            co_await store.deleteEntry(event, uid);
            purgeable.append(uid);
        }
        co_return purgeable;
    }
    const QSet<QString> waiting = co_await store.outboxUids(event);
    const Instant cutoff = d_->nowInstant() - milliseconds(tombstoneMaxAgeMs);
    for (const auto& [uid, deletedAt] : deletions) {
        // A deletion still in the outbox has yet to be pushed, so its tombstone stays whatever its
        // age. The comparison is strict, so one exactly tombstoneMaxAgeMs old is kept as well.
        if (!waiting.contains(uid) && deletedAt < cutoff)
            purgeable.append(uid);
    }
    co_return purgeable;
}

} // namespace orvanta
