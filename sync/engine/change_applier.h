#pragma once
// ChangeApplier decides, record by record, whether a version received from the cloud replaces
// the local one: the larger HLC text wins; equal texts of a real device are the same version;
// equal zero-node values (derived from an update time) are settled by content, a deletion first,
// then the larger canonical JSON text. A deletion of a record this device never had is parked
// and remembered, so an older version arriving later cannot bring the record back.
//
// The records are read and written through the sync sources; a page of changes is read and
// written a source at a time (one database step for the events), with the same outcome as
// applying the changes one after the other.
#include "sync/engine/sync_change.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace orvanta {

class ChangeRecorder;
class HlcClock;
class SyncSource;
class SyncStore;
struct PullPage;
struct SnapshotPage;
struct SyncSourceSet;

enum class ApplyOutcome { applied, parked, skippedOlder, skippedUnknownEntity, tieKeptLocal };

// "applied", "parked", ...
QString applyOutcomeName(ApplyOutcome outcome);

// Uids per entity name.
using EntityUids = std::map<QString, QSet<QString>>;

struct RecordKey {
    QString entity;
    QString uid;

    bool operator==(const RecordKey&) const = default;
};

// Whether a record of a source must wait for records it depends on, and whether it stays parked
// once applied.
struct DependencyCheck {
    bool blocked = false;
    bool keepParked = false;
};

// The tie rule between two versions with equal zero-node clock values: +1 when a wins, -1 when b
// wins, 0 for the same content. A deletion beats a live version; between live versions the larger
// canonical JSON text (by UTF-16 code units, as every device compares) wins.
int tieComparison(bool deletedA, const std::optional<nlohmann::json>& payloadA, bool deletedB,
                  const std::optional<nlohmann::json>& payloadB);

// Whether the text ends in the 32 zero digits of values no device issued.
bool hasZeroNode(const QString& hlc);

class ChangeApplier {
public:
    using NowMillis = std::function<std::int64_t()>;

    // All three outlive the applier. Without nowMillis the system clock stamps parked records.
    ChangeApplier(const SyncSourceSet& sources, HlcClock& clock, SyncStore& store, NowMillis nowMillis = {});

    // One received change: observes its clock value, then applies, parks or skips it.
    QCoro::Task<ApplyOutcome> apply(SyncChange change);
    // The changes in order, with the outcomes apply would give one after the other. Every clock
    // value is observed first; each source's records are then read, and written, in one call.
    QCoro::Task<std::vector<ApplyOutcome>> applyAll(std::vector<SyncChange> changes);

    // A pull page, inside the page's transaction: changes pushed by `ownDeviceId` are skipped
    // (not even observed), an applied settings change calls markFamilyDirty, local winners of a
    // tie are re-stamped and re-enqueued, and parked records are replayed when due. The cursor is
    // the caller's.
    QCoro::Task<void> applyPullPage(const PullPage& page, const QString& ownDeviceId, ChangeRecorder& recorder,
                                    const std::function<void()>& markFamilyDirty);
    // A snapshot page, inside the page's transaction: every uid goes into `seen`, nothing is
    // filtered by device; ties and replay as for a pull page.
    QCoro::Task<void> applySnapshotPage(const SnapshotPage& page, EntityUids& seen, ChangeRecorder& recorder);

    // Gives each local winner of a tie a fresh clock value (same content) and enqueues it, so
    // the other devices take it over.
    QCoro::Task<void> restampTies(std::vector<RecordKey> ties, ChangeRecorder& recorder);
    // When a live version was applied (or a replay requested) since the last replay: applies the
    // parked live versions that can be applied now, round after round; the number applied.
    QCoro::Task<int> replayParked();
    // Parks a version with the current time.
    QCoro::Task<void> park(QString entity, QString uid, QString hlc, std::optional<nlohmann::json> payload);

    // Remembers a deletion for the entity kinds other records depend on (none here).
    void noteDeleted(const QString& entity, const QString& uid);
    // The remembered deletions, emptied.
    EntityUids takeDeferred();
    // The next page applied also replays the parked records.
    void requestReplay() { appliedSinceReplay_ = true; }
    bool replayDue() const { return appliedSinceReplay_; }
    // Neither source of this build declares dependencies.
    DependencyCheck checkDependencies(const SyncSource& source) const;

private:
    // Ties, then replay: the end of every page.
    QCoro::Task<void> finishPage(std::vector<RecordKey> ties, ChangeRecorder& recorder);
    std::int64_t nowMs() const;

    const SyncSourceSet& sources_;
    HlcClock& clock_;
    SyncStore& store_;
    NowMillis nowMillis_;
    EntityUids deferredDeletions_;
    bool appliedSinceReplay_ = false;
};

} // namespace orvanta
