// The outbox side of a run: seeding it once per binding, and pushing it batch by batch.
#include "database/app_database.h"
#include "database/change_recorder.h"
#include "sync/account/account_service.h"
#include "sync/cloud/sync_exceptions.h"
#include "sync/engine/sync_change.h"
#include "sync/engine/sync_engine_impl.h"
#include "sync/engine/sync_push_api.h"
#include "sync/hlc/hlc_clock.h"
#include "sync/hlc/random_hex_id.h"
#include "sync/sources/settings_sync_source.h"
#include "sync/sources/sync_source.h"
#include "sync/store/sync_meta_keys.h"

#include <algorithm>

namespace orvanta {

namespace {

// A record above this is never sent.
constexpr std::int64_t kMaxPayloadBytes = 65536;
// A new batch closes before the change that would pass either limit (its first change is
// always taken).
constexpr int kMaxBatchChanges = 100;
constexpr std::int64_t kMaxBatchBytes = 262144;
// Recoveries from "hlc_in_future" in one push; the next one is an ordinary error.
constexpr int kMaxRestamps = 2;

struct OutboxBatch {
    // None: the rows wait for a batch.
    std::optional<QString> batchId;
    QList<OutboxEntry> entries;
};

// The batch in flight when there is one, else up to 500 waiting rows.
QCoro::Task<OutboxBatch> nextBatch(SyncStore& store)
{
    OutboxBatch batch;
    batch.entries = co_await store.inFlightBatch();
    if (!batch.entries.isEmpty()) {
        batch.batchId = batch.entries.front().batchId;
        co_return batch;
    }
    batch.entries = co_await store.nextUnbatched();
    co_return batch;
}

} // namespace

QCoro::Task<void> SyncEngine::Impl::seedOutboxOnFirstSync()
{
    const std::optional<QString> seeded = co_await metaValue(sync_meta::firstSyncDone);
    if (seeded == QStringLiteral("1"))
        co_return;
    const std::optional<QString> adopt = co_await metaValue(sync_meta::settingsAdopt);
    const bool adopting = adopt == QStringLiteral("1");
    for (SyncSource* source : parts.sources.all()) {
        if (!source)
            continue;
        // While the account's settings are adopted, the local ones are not pushed as a whole.
        if (adopting && source == static_cast<SyncSource*>(parts.sources.settings.get()))
            continue;
        const QStringList uids = co_await source->allUids();
        const QString entity = source->entityName();
        const std::int64_t now = nowMs();
        co_await store.enqueueAll(entity, uids, now);
    }
    const std::optional<QString> done = QStringLiteral("1");
    co_await setMetaValue(sync_meta::firstSyncDone, done);
    co_await refreshPendingStrict();
}

QCoro::Task<std::vector<std::optional<SyncChange>>> SyncEngine::Impl::changesForEntries(QList<OutboxEntry> entries)
{
    std::vector<std::optional<SyncChange>> changes(std::size_t(entries.size()));
    std::vector<std::optional<LocalSyncRecord>> records(std::size_t(entries.size()));
    std::vector<bool> known(std::size_t(entries.size()), false);
    // Each source reads its records of these rows in one step.
    std::vector<std::pair<SyncSource*, std::vector<qsizetype>>> groups;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        SyncSource* source = parts.sources.byEntity(entries.at(i).entity);
        if (!source) {
            const OutboxEntry entry = entries.at(i);
            const QString reason = QStringLiteral("entity_unknown");
            co_await rejectEntry(entry, reason);
            continue;
        }
        known[std::size_t(i)] = true;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == source; });
        if (group == groups.end())
            groups.push_back({source, {i}});
        else
            group->second.push_back(i);
    }
    for (const auto& [source, indexes] : groups) {
        QStringList uids;
        for (const qsizetype i : indexes)
            uids << entries.at(i).uid;
        const std::vector<std::optional<LocalSyncRecord>> read = co_await source->readMany(uids);
        for (std::size_t k = 0; k < indexes.size() && k < read.size(); ++k)
            records[std::size_t(indexes[k])] = read[k];
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!known[std::size_t(i)])
            continue;
        SyncChange change;
        change.entity = entries.at(i).entity;
        change.uid = entries.at(i).uid;
        change.schemaVersion = kSupportedSchemaVersion;
        const std::optional<LocalSyncRecord>& record = records[std::size_t(i)];
        if (!record) {
            // Gone locally: pushed as a deletion with a fresh clock value.
            change.hlc = parts.clock->nextText();
            change.deleted = true;
        } else {
            change.hlc = record->hlc;
            change.deleted = record->deleted;
            if (!record->deleted)
                change.payload = record->payload;
        }
        changes[std::size_t(i)] = std::move(change);
    }
    co_return changes;
}

QCoro::Task<void> SyncEngine::Impl::rejectEntry(OutboxEntry entry, QString reason)
{
    co_await store.deleteEntry(entry.entity, entry.uid);
    runError = SyncError::recordRejected(reason);
    qCWarning(lcSyncEngine).noquote() << "sync: registo recusado" << entry.entity + QLatin1Char(':') + entry.uid
                                      << "(" + reason + ")";
    updateStatus({.error = runError});
}

QCoro::Task<void> SyncEngine::Impl::restampBatch(QList<OutboxEntry> entries)
{
    for (const OutboxEntry& entry : entries) {
        SyncSource* source = parts.sources.byEntity(entry.entity);
        if (!source)
            continue;
        const std::optional<LocalSyncRecord> record = co_await source->read(entry.uid);
        if (!record)
            continue;
        const QString hlc = parts.clock->tick().toString();
        std::optional<nlohmann::json> payload;
        if (!record->deleted)
            payload = record->payload;
        co_await source->applyRemote(entry.uid, record->deleted, hlc, payload);
    }
}

QCoro::Task<bool> SyncEngine::Impl::push()
{
    bool cursorHeld = false;
    int restamps = 0;
    const QString scope = QString::fromLatin1(SyncEngine::scope);
    for (;;) {
        ensureRunCurrent();
        const OutboxBatch next = co_await nextBatch(store);
        if (next.entries.isEmpty())
            co_return cursorHeld;
        const bool fresh = !next.batchId.has_value();
        const QString id = fresh ? randomHexId() : *next.batchId;

        std::vector<SyncChange> changes;
        QList<OutboxEntry> included;
        std::int64_t bytes = 0;
        // The records are read a batch's worth at a time, each source's in one step; a new batch
        // rarely needs more than its first hundred rows.
        std::vector<std::optional<SyncChange>> built;
        qsizetype builtFrom = 0;
        for (qsizetype i = 0; i < next.entries.size(); ++i) {
            const OutboxEntry& entry = next.entries.at(i);
            if (i == builtFrom + qsizetype(built.size())) {
                builtFrom = i;
                const qsizetype count = fresh ? std::min<qsizetype>(kMaxBatchChanges, next.entries.size() - i)
                                              : next.entries.size() - i;
                const QList<OutboxEntry> chunk = next.entries.mid(i, count);
                built = co_await changesForEntries(chunk);
            }
            const std::optional<SyncChange>& change = built[std::size_t(i - builtFrom)];
            if (!change)
                continue;
            const std::int64_t size = payloadByteSize(*change);
            if (size > kMaxPayloadBytes) {
                const QString reason = QStringLiteral("payload_too_large");
                co_await rejectEntry(entry, reason);
                continue;
            }
            if (fresh && !included.isEmpty()
                && (int(changes.size()) >= kMaxBatchChanges || bytes + size > kMaxBatchBytes))
                break;  // the rest wait for a later batch
            changes.push_back(*change);
            included.append(entry);
            bytes += size;
            if (change->entity == QStringLiteral("settings"))
                familyDirty = true;
        }
        if (changes.empty()) {
            if (!fresh)
                co_await store.releaseBatch(id);
            continue;
        }
        if (fresh) {
            // The id is on disk before anything is sent: an interrupted batch goes again under it.
            co_await store.assignBatch(id, included);
            continue;
        }

        PushBatch batch{id, cursor, std::move(changes)};
        std::optional<PushResult> answer;
        std::optional<SyncApiException> refusal;
        try {
            const std::function<QCoro::Task<PushResult>(QString)> send = [this, scope, batch](QString token) {
                return sendPush(*parts.cloud, scope, batch, token);
            };
            answer = co_await runRequest<PushResult>(send);
        } catch (const SyncApiException& error) {
            refusal = error;
        }
        if (refusal) {
            const SyncApiException& error = *refusal;
            if (error.status() == 400 && error.message() == QStringLiteral("hlc_in_future") && restamps < kMaxRestamps) {
                const std::int64_t serverMs = error.integerDetail("server_time").value_or(nowMs());
                parts.clock->adjustToServer(serverMs);
                co_await restampBatch(included);
                ++restamps;
                continue;
            }
            if (error.status() == 409) {
                co_await store.releaseBatch(id);
                cursorHeld = true;
                continue;
            }
            if (error.status() == 400 || error.status() == 413) {
                const std::optional<qint64> index = error.integerDetail("index");
                if (index && *index >= 0 && *index < included.size()) {
                    co_await store.releaseBatch(id);
                    const OutboxEntry rejected = included.at(int(*index));
                    const QString reason = error.message();
                    co_await rejectEntry(rejected, reason);
                    continue;
                }
            }
            throw error;
        }

        const PushResult& result = *answer;
        for (const std::int64_t index : result.rejected) {
            if (index >= 0 && index < included.size())
            {
                const OutboxEntry rejected = included.at(int(index));
                const QString reason = QStringLiteral("rejected");
                co_await rejectEntry(rejected, reason);
            }
        }
        // The server's numbering does not continue this device's cursor: the pull downloads a
        // snapshot instead.
        if (!result.replayed && result.firstSeq <= cursor)
            snapshotNeeded = true;
        // Only a batch that continues the cursor moves it; once held, it stays for this push.
        const bool moveCursor = !cursorHeld && result.firstSeq == cursor + 1;
        if (!moveCursor)
            cursorHeld = true;
        // The acknowledgement and the cursor it moves are one transaction: neither is kept
        // without the other.
        const std::int64_t until = result.acceptedUntilSeq;
        std::function<QCoro::Task<void>()> settle = [this, id, moveCursor, until]() -> QCoro::Task<void> {
            ensureRunCurrent();
            co_await store.ackBatch(id);
            if (moveCursor) {
                const std::optional<QString> text = QString::number(until);
                co_await setMetaValue(sync_meta::cursor, text);
            }
        };
        co_await parts.database->transaction<void>(settle);
        if (moveCursor)
            cursor = until;
        co_await refreshPendingStrict();
        if (result.maxSchemaVersion > kSupportedSchemaVersion)
            throw SyncSchemaException(int(result.maxSchemaVersion));
    }
}

} // namespace orvanta
