#pragma once
// SyncEngine: the one sync service of the application. It binds the local sync data to the
// signed-in account, runs sync runs strictly one at a time (seed the outbox on the first sync,
// push, pull or download a snapshot, maintenance), decides when runs happen (local changes after a
// 2 s pause, realtime announcements, retries with back-off, explicit requests) and publishes a
// SyncStatus. No failure of a run reaches a caller: every outcome becomes a status.
//
// Everything runs on the event loop. Time is read from a Clock and waits are armed on a
// TimerFactory, both replaceable, so tests run in virtual time.
#include "sync/engine/realtime_link.h"
#include "sync/engine/sign_out_result.h"
#include "sync/engine/sync_status.h"
#include "sync/sources/sync_source_set.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

class AccountService;
class AppDatabase;
class ChangeRecorder;
class Clock;
class CloudApiClient;
class HlcClock;
class HlcPersistence;
class OneShotTimer;
class SyncStore;
class TimerFactory;
struct AccountUser;
template <typename T> class SharedOutcome;

class SyncEngine : public QObject {
    Q_OBJECT
public:
    // What the engine works with. The recorder, the clock and its persistence are shared with the
    // event store's change tracker, which records and stamps every local edit.
    struct Parts {
        SyncSourceSet sources;
        std::shared_ptr<AppDatabase> database;
        std::shared_ptr<AccountService> account;
        std::shared_ptr<CloudApiClient> cloud;
        std::shared_ptr<ChangeRecorder> recorder;
        std::shared_ptr<HlcClock> clock;
        std::shared_ptr<HlcPersistence> hlc;
        // None: the system clock.
        std::shared_ptr<Clock> now;
        // None: the event loop's timers.
        std::shared_ptr<TimerFactory> timers;
        // None: no realtime link (runs happen on the other triggers only).
        RealtimeLinkFactory realtime;
    };

    // The cloud scope of this app's records.
    static constexpr const char* scope = "orvanta";
    static constexpr std::chrono::seconds localChangeDelay{2};
    static constexpr std::chrono::seconds firstBackoff{2};
    static constexpr std::chrono::seconds longestBackoff{60};
    // Parked records older than this are dropped, at start and then at most once a day.
    static constexpr std::int64_t parkedMaxAgeMs = 7776000000;  // 90 days
    static constexpr std::chrono::hours parkedPurgeInterval{24};
    // A sign-out that keeps unsent changes waits this long at most for its attempt to send them.
    static constexpr std::chrono::seconds signOutSendLimit{5};
    // Deleted events older than this, and no longer waiting to be sent, may be removed for good.
    static constexpr std::int64_t tombstoneMaxAgeMs = 7776000000;  // 90 days

    explicit SyncEngine(Parts parts, QObject* parent = nullptr);
    ~SyncEngine() override;

    // Readies the store, takes the device id when someone is signed in (the keyring is left alone
    // otherwise), loads the cursor and the clock, attaches the sources, starts listening to local
    // changes and to the signed-in user, and binds the current account. Only the first call does
    // anything; a failure of a step reaches the caller, is shown as the error status and makes the
    // next nudge or request start again.
    QCoro::Task<> start();
    bool isStarted() const;

    // Completes when a run that began at or after the request has ended, or at once when no run is
    // allowed (not started, signed out, an update needed, blocked). Never fails. Requests made
    // while a run is under way share one follow-up run.
    QCoro::Task<> requestSync();
    // The app came back to the foreground: reconnect the realtime link at once and ask for a run.
    void nudge();
    // Cancels the local-change and retry timers and waits for the run under way.
    QCoro::Task<> quiesce();

    const SyncStatus& status() const;
    // The highest server sequence number applied here.
    std::int64_t cursor() const;
    // This device's id, read at start when someone is signed in, else at the first binding of a
    // user (32 zeros before).
    const QString& deviceId() const;
    bool runInFlight() const;
    // The delay of the last armed retry (zero after a success).
    std::chrono::milliseconds backoff() const;

    // Of the given deleted events (uid, deletion time), in their order, the uids that may be
    // removed for good. Before any account was bound they all may (and leave the outbox).
    QCoro::Task<QStringList> purgeableTombstones(QList<std::pair<QString, Instant>> deletions);

    // --- The account ---------------------------------------------------------------------------
    // Signs out. With unsent changes and `discard` false it first tries to send them (waiting
    // signOutSendLimit at most); when some remain nothing changes and the result says so. Otherwise
    // the run under way stops, the session ends and the local account data is wiped; a discarding
    // sign-out sends nothing.
    QCoro::Task<SignOutResult> signOut(bool discard);
    // Deletes the cloud account (the confirmation text is passed on unchanged); the deletion job's
    // id. The local events stay on the device, unbound. A failure of the cloud call reaches the
    // caller and nothing changes.
    QCoro::Task<QString> deleteAccount(QString confirmation);
    // The switch of accounts that waits for the user, after the current user's binding ran.
    QCoro::Task<std::optional<PendingAccountSwitch>> readPendingSwitch();
    // The user accepts losing the previous owner's unsent changes: wipe and bind the new user.
    QCoro::Task<void> acceptAccountSwitch();
    // The user refuses: the newly signed-in account signs out; the previous owner's data stays.
    QCoro::Task<void> dropPendingSwitch();

    // What the realtime link reports.
    void onRealtimeHello(qint64 seq, int maxSchemaVersion);
    void onRemoteChanged(qint64 seq);
    void onMediaChanged(qint64 seq);
    void onRealtimeConnected(bool up);

signals:
    // Every published status, delivered after the engine has moved on, in publication order.
    void statusChanges(const orvanta::SyncStatus& status);
    // The sequence numbers of "media_changed" announcements.
    void mediaChanges(qint64 seq);

private:
    struct Impl;
    // Shared with the work under way: a run or binding that is still waiting for the database or
    // the network when the engine goes away finishes on the state it started with.
    std::shared_ptr<Impl> d_;
};

} // namespace orvanta
