#pragma once
// The receiving side of a sync run: pulls the changes other devices pushed since the cursor, page
// by page, or downloads a snapshot of the account's whole state when the server no longer has
// them (or the local data was wiped), and applies each page in one database transaction.
#include "sync/engine/sync_pull_api.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <functional>

namespace orvanta {

class AccountService;
class ChangeApplier;
class ChangeRecorder;
class CloudApiClient;
class HlcClock;
class HlcPersistence;
class SyncStore;
struct SyncSourceSet;

// What the receiver reads and writes of the engine: references to its state and parts, all of
// which outlive the receive.
struct ReceiveContext {
    // The highest server sequence number applied here; the receiver also stores it as "cursor".
    std::int64_t& cursor;
    // Set by the push when the server's numbering does not continue the cursor; the pull clears it.
    bool& snapshotNeeded;
    // This device's id: pulled changes it pushed itself are skipped.
    const QString& deviceId;
    // Sets the engine's familyDirty (an applied settings change).
    std::function<void()> markFamilyDirty;
    SyncStore& store;
    HlcClock& clock;
    const SyncSourceSet& sources;
    // Re-enqueues a local version that won a tie.
    ChangeRecorder& recorder;
    // The engine's one applier (its replay request and deferred deletions live across runs).
    ChangeApplier& applier;
    AccountService& account;
    CloudApiClient& api;
    // Holds the clock's persistence back while a page is applied (inReceiveBatch); without it the
    // pages are applied directly.
    HlcPersistence* persistence = nullptr;
    // The records' scope at the cloud service.
    QString scope = QStringLiteral("orvanta");
    // Throws when the run this receive belongs to may no longer write (its account binding
    // went); asked before each page is written, inside the page's transaction. None: always may.
    std::function<void()> ensureCurrent;
    // Send one page's request with a token of the run's session (and drop the answer when the
    // run's binding went meanwhile). None: through the account's authorised sync calls.
    std::function<QCoro::Task<PullPage>(std::function<QCoro::Task<PullPage>(QString)>)> fetchPage;
    std::function<QCoro::Task<SnapshotPage>(std::function<QCoro::Task<SnapshotPage>(QString)>)> fetchSnapshot;
};

class SyncReceiver {
public:
    // One receiving pass of a sync run: a snapshot first when one is due, then pull pages until
    // the server has no more. A 410 answer leads to one snapshot per pull; a page of a newer
    // schema throws SyncSchemaException before anything of it is applied. Every other failure of
    // the cloud or the database reaches the caller; pages applied before it stay applied.
    QCoro::Task<void> pull(ReceiveContext& context);
    // Downloads the account's whole state page by page, then turns local records the server does
    // not know (and that have no unsent change) into tombstones, drops parked records it does not
    // mention, and moves the cursor to the snapshot's.
    QCoro::Task<void> downloadSnapshot(ReceiveContext& context);
};

} // namespace orvanta
