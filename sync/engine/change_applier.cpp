/*
 * Decides in memory what a page of received versions changes, then writes the result. applyAll is
 * the core: it observes the clock values, loads the local and parked state of the uids concerned,
 * settles the changes in order against that state and writes at the end. apply wraps it for one
 * change; the pull and snapshot methods pass their pages through it, then hand the local winners
 * of ties to finishPage, which re-stamps them before replaying parked rows. The flag
 * appliedSinceReplay_ carries across calls whether such a replay is due.
 */
#include "sync/engine/change_applier.h"

#include "database/app_database.h"
#include "database/change_recorder.h"
#include "sync/engine/sync_pull_api.h"
#include "sync/hlc/canonical_json.h"
#include "sync/hlc/hlc_clock.h"
#include "sync/hlc/hlc_timestamp.h"
#include "sync/sources/sync_source.h"
#include "sync/sources/sync_source_set.h"
#include "sync/store/parked_record.h"
#include "sync/store/sync_store.h"

#include <QHash>
#include <chrono>
#include <utility>

namespace orvanta {

namespace {

// The node is the last 32 characters of an HLC text; hasZeroNode looks at these alone.
constexpr qsizetype kNodeLength = 32;

// What is known of one record while a page is decided: the local record and the parked row,
// updated as the page's versions are applied.
struct KnownRecord {
    std::optional<LocalSyncRecord> local;
    std::optional<ParkedRecord> parked;
    // The parked row as it was before the page, so only changed rows are written.
    std::optional<ParkedRecord> parkedBefore;
};

// Everything decided for one source while a page is applied.
struct SourcePage {
    SyncSource* source = nullptr;
    QStringList uids;  // each once, in the order of first appearance
    QHash<QString, KnownRecord> known;
    // In order of arrival; one uid can appear several times, when successive versions of it in the
    // page each win.
    std::vector<RemoteVersion> writes;
};

// A missing payload reads as "null", which sorts below any object text: 'n' is code unit 110 and
// '{' is 123.
QString canonicalText(const std::optional<nlohmann::json>& payload) {
    return QString::fromStdString(payload ? canonicalJson(*payload) : std::string("null"));
}

} // namespace

QString applyOutcomeName(ApplyOutcome outcome) {
    switch (outcome) {
    case ApplyOutcome::applied: return QStringLiteral("applied");
    case ApplyOutcome::parked: return QStringLiteral("parked");
    case ApplyOutcome::skippedOlder: return QStringLiteral("skippedOlder");
    case ApplyOutcome::skippedUnknownEntity: return QStringLiteral("skippedUnknownEntity");
    case ApplyOutcome::tieKeptLocal: return QStringLiteral("tieKeptLocal");
    }
    return {};
}

int tieComparison(bool deletedA, const std::optional<nlohmann::json>& payloadA, bool deletedB,
                  const std::optional<nlohmann::json>& payloadB) {
    // Exactly one side is deleted: a deleted against b live gives 1, the reverse gives -1,
    // whatever the payloads hold.
    if (deletedA != deletedB) return deletedA ? 1 : -1;
    if (deletedA) return 0;
    // QString compares UTF-16 code units, the order every device uses for these texts.
    const int order = QString::compare(canonicalText(payloadA), canonicalText(payloadB), Qt::CaseSensitive);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool hasZeroNode(const QString& hlc) {
    // Without this check the loop would start at a negative index for a text shorter than 32
    // characters. A short or empty text therefore counts as having no zero node.
    if (hlc.size() < kNodeLength) return false;
    for (qsizetype i = hlc.size() - kNodeLength; i < hlc.size(); ++i)
        if (hlc[i] != QLatin1Char('0')) return false;
    return true;
}

ChangeApplier::ChangeApplier(const SyncSourceSet& sources, HlcClock& clock, SyncStore& store, NowMillis nowMillis)
    : sources_(sources), clock_(clock), store_(store), nowMillis_(std::move(nowMillis)) {}

std::int64_t ChangeApplier::nowMs() const {
    if (nowMillis_) return nowMillis_();
    using namespace std::chrono;
    return floor<milliseconds>(system_clock::now()).time_since_epoch().count();
}

QCoro::Task<ApplyOutcome> ChangeApplier::apply(SyncChange change) {
    std::vector<SyncChange> one;
    one.push_back(std::move(change));
    QCoro::Task<std::vector<ApplyOutcome>> task = applyAll(std::move(one));
    const std::vector<ApplyOutcome> outcomes = co_await task;
    // applyAll gives exactly one outcome per change, so front() exists. A tieKeptLocal result is
    // only reported: re-stamping and replay are left to the caller.
    co_return outcomes.front();
}

QCoro::Task<std::vector<ApplyOutcome>> ChangeApplier::applyAll(std::vector<SyncChange> changes) {
    // Every value is witnessed, whatever happens to its change. Observing them all before any
    // local record is read keeps a value a source stamps while reading above all of them, as it
    // would be had the changes come one at a time.
    for (const SyncChange& change : changes) clock_.observe(change.hlc);

    // The sources' records of the page, read once per source; their parked rows likewise.
    std::vector<SourcePage> pages;
    // An entry left null marks a change whose entity has no source; it is reported as
    // skippedUnknownEntity below.
    std::vector<SourcePage*> pageOfChange(changes.size(), nullptr);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SyncSource* source = sources_.byEntity(changes[i].entity);
        if (!source) continue;
        auto page = std::find_if(pages.begin(), pages.end(), [&](const SourcePage& p) { return p.source == source; });
        if (page == pages.end()) {
            pages.push_back(SourcePage{source, {}, {}, {}});
            page = pages.end() - 1;
        }
        // A uid repeated in the page shares one KnownRecord, so a later change is judged against
        // the result of the earlier one.
        if (!page->known.contains(changes[i].uid)) {
            page->known.insert(changes[i].uid, KnownRecord{});
            page->uids << changes[i].uid;
        }
    }
    // A second pass, because push_back above can reallocate pages and would leave pointers taken
    // during the first pass dangling. From here on pages no longer grows.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SyncSource* source = sources_.byEntity(changes[i].entity);
        if (!source) continue;
        for (SourcePage& page : pages)
            if (page.source == source) pageOfChange[i] = &page;
    }
    for (SourcePage& page : pages) {
        QCoro::Task<std::vector<std::optional<LocalSyncRecord>>> read = keepingDbContext(page.source->readMany(page.uids));
        std::vector<std::optional<LocalSyncRecord>> records = co_await read;
        // Results are matched to uids by position, so readMany has to answer in the order of
        // page.uids.
        for (qsizetype i = 0; i < page.uids.size() && std::size_t(i) < records.size(); ++i)
            page.known[page.uids[i]].local = std::move(records[std::size_t(i)]);
        QCoro::Task<std::vector<ParkedRecord>> parked = store_.getParkedMany(page.source->entityName(), page.uids);
        for (ParkedRecord& row : co_await parked) {
            KnownRecord& known = page.known[row.uid];
            known.parkedBefore = row;
            known.parked = std::move(row);
        }
    }

    std::vector<ApplyOutcome> outcomes;
    outcomes.reserve(changes.size());
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SyncChange& change = changes[i];
        SourcePage* page = pageOfChange[i];
        if (!page) {
            outcomes.push_back(ApplyOutcome::skippedUnknownEntity);
            continue;
        }
        KnownRecord& known = page->known[change.uid];
        // The version to beat is the larger of the local and the parked value. A parked deletion
        // above the local record thus still holds back versions that fall between the two.
        const std::optional<QString> knownHlc = maxHlcText(known.local ? std::optional<QString>(known.local->hlc) : std::nullopt,
                                                           known.parked ? std::optional<QString>(known.parked->hlc) : std::nullopt);
        if (knownHlc) {
            if (change.hlc < *knownHlc) {
                outcomes.push_back(ApplyOutcome::skippedOlder);
                continue;
            }
            if (change.hlc == *knownHlc) {
                // The same value from a real device is the same version.
                if (!hasZeroNode(change.hlc)) {
                    outcomes.push_back(ApplyOutcome::skippedOlder);
                    continue;
                }
                // Both sides derived from an update time: settle by content.
                const bool knownIsLocal = known.local && known.local->hlc == *knownHlc;
                // A parked row has no deleted flag; its missing payload says the same. When local
                // and parked hold equal values, the local one is compared.
                const bool knownDeleted = knownIsLocal ? known.local->deleted : !known.parked->payload;
                const std::optional<nlohmann::json>& knownPayload = knownIsLocal ? known.local->payload : known.parked->payload;
                // The received version is side a, so a positive result falls through and is taken.
                // A received deletion against a live local record gives 1 and wins; a received
                // live version against a local deletion gives -1 and the deletion stays.
                const int tie = tieComparison(change.deleted, change.payload, knownDeleted, knownPayload);
                if (tie == 0) {
                    outcomes.push_back(ApplyOutcome::skippedOlder);
                    continue;
                }
                if (tie < 0) {
                    // Only a local winner is reported as tieKeptLocal, since that outcome makes
                    // the page methods re-stamp and enqueue the source's record. A parked winner
                    // is not the source's current version.
                    outcomes.push_back(knownIsLocal ? ApplyOutcome::tieKeptLocal : ApplyOutcome::skippedOlder);
                    continue;
                }
            }
        }
        // A deletion drops its payload here, which keeps the rule that a parked row without a
        // payload is a deletion. The time 0 is a placeholder, replaced when the row is written.
        const ParkedRecord asParked{change.entity, change.uid, change.hlc,
                                    change.deleted ? std::nullopt : change.payload, 0};
        if (!change.deleted) {
            const DependencyCheck dependencies = checkDependencies(*page->source);
            if (dependencies.blocked) {
                // The source is not written, but the parked version becomes the one to beat for
                // later changes of this uid.
                known.parked = asParked;
                outcomes.push_back(ApplyOutcome::parked);
                continue;
            }
            page->writes.push_back(RemoteVersion{change.uid, false, change.hlc, change.payload});
            // Keeps the in-memory state in step with the queued write. If a new uid arrives with
            // values ordered 5, 7, 6, then 5 and 7 are both queued and 6 is skipped as older than
            // 7.
            known.local = LocalSyncRecord{change.hlc, !change.payload, change.payload};
            if (dependencies.keepParked)
                known.parked = asParked;
            else
                known.parked.reset();
            // A live version may be what a parked record was waiting for; the deletion branch
            // below leaves the flag alone.
            appliedSinceReplay_ = true;
            outcomes.push_back(ApplyOutcome::applied);
            continue;
        }
        // Also taken when the local record is already a deletion: the newer clock value still
        // replaces the older one.
        if (known.local) {
            page->writes.push_back(RemoteVersion{change.uid, true, change.hlc, std::nullopt});
            known.local = LocalSyncRecord{change.hlc, true, std::nullopt};
            known.parked.reset();
            noteDeleted(change.entity, change.uid);
            outcomes.push_back(ApplyOutcome::applied);
            continue;
        }
        // A deletion of a record never seen here: it becomes the known version of that uid.
        known.parked = asParked;
        outcomes.push_back(ApplyOutcome::parked);
    }

    // The page's writes, a source at a time in the sources' order, then its parked rows.
    std::vector<ParkedRecord> park;
    std::vector<std::pair<QString, QString>> unpark;
    // Read once, so all rows parked by this page share one time.
    const std::int64_t parkedAt = nowMs();
    for (SyncSource* source : sources_.all()) {
        for (SourcePage& page : pages) {
            if (page.source != source) continue;
            if (!page.writes.empty()) {
                QCoro::Task<void> write = keepingDbContext(page.source->applyRemoteMany(std::move(page.writes)));
                co_await write;
            }
            for (const QString& uid : page.uids) {
                const KnownRecord& known = page.known[uid];
                if (known.parked == known.parkedBefore) continue;
                if (known.parked) {
                    ParkedRecord row = *known.parked;
                    row.parkedAt = parkedAt;
                    park.push_back(std::move(row));
                } else {
                    unpark.emplace_back(source->entityName(), uid);
                }
            }
        }
    }
    QCoro::Task<void> settle = store_.settleParked(std::move(park), std::move(unpark));
    co_await settle;
    co_return outcomes;
}

QCoro::Task<void> ChangeApplier::applyPullPage(const PullPage& page, const QString& ownDeviceId, ChangeRecorder& recorder,
                                               const std::function<void()>& markFamilyDirty) {
    std::vector<SyncChange> changes;
    changes.reserve(page.changes.size());
    for (const PulledChange& change : page.changes) {
        // This device's own push coming back.
        if (change.deviceId == ownDeviceId) continue;
        changes.push_back(static_cast<const SyncChange&>(change));
    }
    // Collected before changes is moved into applyAll; keys[i] then belongs to outcomes[i].
    std::vector<RecordKey> keys;
    keys.reserve(changes.size());
    for (const SyncChange& change : changes) keys.push_back(RecordKey{change.entity, change.uid});
    QCoro::Task<std::vector<ApplyOutcome>> applying = applyAll(std::move(changes));
    const std::vector<ApplyOutcome> outcomes = co_await applying;
    std::vector<RecordKey> ties;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        // Runs for each applied settings record, so possibly several times in a page; an empty
        // function is allowed.
        if (outcomes[i] == ApplyOutcome::applied && keys[i].entity == QLatin1String("settings") && markFamilyDirty)
            markFamilyDirty();
        if (outcomes[i] == ApplyOutcome::tieKeptLocal) ties.push_back(keys[i]);
    }
    QCoro::Task<void> finish = finishPage(std::move(ties), recorder);
    co_await finish;
}

QCoro::Task<void> ChangeApplier::applySnapshotPage(const SnapshotPage& page, EntityUids& seen, ChangeRecorder& recorder) {
    std::vector<RecordKey> keys;
    keys.reserve(page.state.size());
    for (const SyncChange& record : page.state) {
        // Filled before anything is decided, so skipped records and those of unknown entities
        // count as seen too.
        seen[record.entity].insert(record.uid);
        keys.push_back(RecordKey{record.entity, record.uid});
    }
    QCoro::Task<std::vector<ApplyOutcome>> applying = applyAll(page.state);
    const std::vector<ApplyOutcome> outcomes = co_await applying;
    std::vector<RecordKey> ties;
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        if (outcomes[i] == ApplyOutcome::tieKeptLocal) ties.push_back(keys[i]);
    QCoro::Task<void> finish = finishPage(std::move(ties), recorder);
    co_await finish;
}

QCoro::Task<void> ChangeApplier::finishPage(std::vector<RecordKey> ties, ChangeRecorder& recorder) {
    QCoro::Task<void> restamp = restampTies(std::move(ties), recorder);
    co_await restamp;
    QCoro::Task<int> replay = replayParked();
    co_await replay;
}

QCoro::Task<void> ChangeApplier::restampTies(std::vector<RecordKey> ties, ChangeRecorder& recorder) {
    for (const RecordKey& tie : ties) {
        SyncSource* source = sources_.byEntity(tie.entity);
        if (!source) continue;
        // Read afresh from the source, because the in-memory state of applyAll is gone and the
        // page's writes are done by now.
        QCoro::Task<std::optional<LocalSyncRecord>> read = keepingDbContext(source->read(tie.uid));
        const std::optional<LocalSyncRecord> local = co_await read;
        if (!local) continue;
        // Above the received value, which was observed: the same content, newly stamped.
        const QString hlc = clock_.nextText();
        QCoro::Task<void> write = keepingDbContext(
            source->applyRemote(tie.uid, local->deleted, hlc, local->deleted ? std::nullopt : local->payload));
        co_await write;
        QCoro::Task<void> record = recorder.record(tie.entity, tie.uid);
        co_await record;
    }
}

QCoro::Task<int> ChangeApplier::replayParked() {
    if (!appliedSinceReplay_) co_return 0;
    // Cleared before the first suspension, so a live version applied or a replay requested while
    // this one waits makes another due.
    appliedSinceReplay_ = false;
    int applied = 0;
    // Rounds repeat because a record applied in one may free others in the next. With two rows
    // free at the start and none keeping its place, round one applies and unparks both, round two
    // applies nothing and the result is 2.
    for (;;) {
        int round = 0;
        QCoro::Task<std::vector<ParkedRecord>> alive = store_.parkedAlive();
        const std::vector<ParkedRecord> rows = co_await alive;
        for (const ParkedRecord& row : rows) {
            SyncSource* source = sources_.byEntity(row.entity);
            if (!source) continue;  // stays parked
            QCoro::Task<std::optional<LocalSyncRecord>> read = keepingDbContext(source->read(row.uid));
            const std::optional<LocalSyncRecord> local = co_await read;
            // A newer local version makes the parked row obsolete: it is dropped without a write
            // to the source and not counted in the round.
            if (local && local->hlc > row.hlc) {
                QCoro::Task<void> unpark = store_.unpark(row.entity, row.uid);
                co_await unpark;
                continue;
            }
            const DependencyCheck dependencies = checkDependencies(*source);
            if (dependencies.blocked) continue;
            // Without this check a row that stays parked once applied would be applied again in
            // every round, and the loop would not end.
            if (local && local->hlc == row.hlc && dependencies.keepParked) continue;
            QCoro::Task<void> write = keepingDbContext(source->applyRemote(row.uid, false, row.hlc, row.payload));
            co_await write;
            if (!dependencies.keepParked) {
                QCoro::Task<void> unpark = store_.unpark(row.entity, row.uid);
                co_await unpark;
            }
            ++round;
        }
        applied += round;
        if (round == 0) break;
    }
    co_return applied;
}

QCoro::Task<void> ChangeApplier::park(QString entity, QString uid, QString hlc, std::optional<nlohmann::json> payload) {
    // Stores the row without comparing it with the local or parked version; that is left to the
    // caller. A missing payload parks a deletion.
    QCoro::Task<void> write = store_.park(ParkedRecord{entity, uid, hlc, std::move(payload), nowMs()});
    co_await write;
}

void ChangeApplier::noteDeleted(const QString& entity, const QString& uid) {
    // Only kinds that other records depend on are remembered; no kind of this build has dependants.
    static const QSet<QString> kindsWithDependants;
    if (kindsWithDependants.contains(entity)) deferredDeletions_[entity].insert(uid);
}

EntityUids ChangeApplier::takeDeferred() {
    EntityUids taken = std::move(deferredDeletions_);
    // A moved-from map is only guaranteed to be valid, not empty, so it is cleared explicitly.
    deferredDeletions_.clear();
    return taken;
}

// Both flags come back false, so applyAll parks no live version and replayParked unparks each row
// it applies.
DependencyCheck ChangeApplier::checkDependencies(const SyncSource&) const { return {}; }

} // namespace orvanta
