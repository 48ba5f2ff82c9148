#include "sync/sources/event_sync_source.h"

#include "app/startup/data_change_hub.h"
#include "database/event_mapping.h"
#include "database/events_dao.h"
#include "database/sql_connection.h"
#include "events/clock.h"
#include "settings/backup/backup_format.h"
#include "sync/hlc/hlc_timestamp.h"
#include "sync/sources/sync_source_log.h"

#include <QSet>

Q_LOGGING_CATEGORY(lcSyncSources, "orvanta.sync")

namespace orvanta {

LocalSyncRecord eventSyncRecord(const EventModelData& row) {
    LocalSyncRecord record;
    record.hlc = row.hlc.isEmpty()
                     ? HlcTimestamp::fromTime(std::chrono::floor<std::chrono::milliseconds>(row.updatedAt)).toString()
                     : row.hlc;
    record.deleted = row.deletedAt.has_value();
    if (!record.deleted) record.payload = nlohmann::json(eventToBackupJson(calendarEventFromRow(row)));
    return record;
}

namespace {

// A revived tombstone starts without a snooze; a live row keeps its snooze unless the received
// version moved its timing (all-day flag, start, end, repeat) or changed its reminder.
bool snoozeToClear(const std::optional<EventModelData>& existing, const EventDraft& received) {
    if (!existing) return false;
    if (existing->deletedAt) return true;
    if (!existing->snoozedUntil) return false;
    const CalendarEvent current = calendarEventFromRow(*existing);
    return !current.sameTiming(received) || !(current.reminder == received.reminder);
}

} // namespace

QString EventSyncSource::entityName() const { return QStringLiteral("event"); }

QCoro::Task<void> EventSyncSource::attach(SyncSourceAttachment) { co_return; }

QCoro::Task<std::optional<LocalSyncRecord>> EventSyncSource::read(QString uid) {
    QCoro::Task<std::optional<EventModelData>> lookup = dao_.findByUid(uid);
    const std::optional<EventModelData> row = co_await lookup;
    if (!row) co_return std::nullopt;
    co_return eventSyncRecord(*row);
}

namespace {

// One received version as the worker writes it: a tombstone, or a readable event with its columns.
struct EventWrite {
    QString uid;
    QString hlc;
    bool tombstone = false;
    EventModelCompanion companion;
    EventDraft draft;
};

// The write of one version, or none when its payload cannot be read as an event (logged here).
std::optional<EventWrite> prepareWrite(const QString& uid, bool deleted, const QString& hlc,
                                       const std::optional<nlohmann::json>& payload) {
    EventWrite write;
    write.uid = uid;
    write.hlc = hlc;
    if (deleted || !payload || payload->is_null()) {
        write.tombstone = true;
        return write;
    }
    // The uid of the change wins over the payload's.
    nlohmann::json json = *payload;
    if (json.is_object()) json["uid"] = uid.toStdString();  // anything else is refused as unreadable below
    std::optional<BackupEntry> entry;
    try {
        entry = eventEntryFromJson(json);
    } catch (const BackupFormatException& e) {
        qCWarning(lcSyncSources).noquote() << QStringLiteral("sync: compromisso recebido ilegível (") + enumName(e.error()) +
                                                  QStringLiteral(")");
        return std::nullopt;
    }
    write.companion = toCompanion(entry->draft);
    write.companion.hlc = hlc;
    write.companion.createdAt = entry->createdAt;
    write.companion.updatedAt = entry->updatedAt;
    write.draft = entry->draft;
    return write;
}

// On the worker: the versions written in order. New rows and changed rows are gathered and
// written together (what is gathered is written before anything touches one of its uids again),
// so a page of events costs a few statements instead of one or two per event.
void writeOnWorker(SqlConnection& c, const std::vector<EventWrite>& writes, Instant deletedAt) {
    std::vector<EventModelCompanion> inserts;
    std::vector<std::pair<int, EventModelCompanion>> updates;
    QSet<QString> gathered;
    auto flush = [&] {
        EventsDao::Sync::insertMany(c, inserts);
        EventsDao::Sync::updateMany(c, updates);
        inserts.clear();
        updates.clear();
        gathered.clear();
    };
    for (const EventWrite& write : writes) {
        if (gathered.contains(write.uid)) flush();
        if (write.tombstone) {
            EventsDao::Sync::softDeleteByUid(c, write.uid, deletedAt, write.hlc);
            continue;
        }
        EventModelCompanion written = write.companion;
        const std::optional<EventModelData> existing = EventsDao::Sync::findByUid(c, write.uid);
        if (snoozeToClear(existing, write.draft)) {
            written.snoozedUntil = Value<FloatingDateTime>::null();
            written.snoozedOccurrenceStartAt = Value<FloatingDateTime>::null();
        }
        if (!existing) {
            written.uid = write.uid;
            inserts.push_back(std::move(written));
        } else {
            written.deletedAt = Value<Instant>::null();  // a received live version revives a tombstone
            updates.emplace_back(existing->id, std::move(written));
        }
        gathered.insert(write.uid);
    }
    flush();
}

} // namespace

QCoro::Task<void> EventSyncSource::applyRemote(QString uid, bool deleted, QString hlc,
                                               std::optional<nlohmann::json> payload) {
    std::optional<EventWrite> write = prepareWrite(uid, deleted, hlc, payload);
    if (!write) co_return;
    if (write->tombstone) {
        QCoro::Task<void> remove = dao_.softDeleteByUid(uid, clock_.nowInstant(), hlc);
        co_await remove;
        changes_.notifyChanged();
        co_return;
    }
    // A page of received events costs one round trip per event here; applyRemoteMany writes a
    // page in one.
    std::function<void(SqlConnection&)> job = [writes = std::vector<EventWrite>{std::move(*write)}](SqlConnection& c) {
        writeOnWorker(c, writes, Instant{});
    };
    QCoro::Task<void> upsert = dao_.database().run<void>(std::move(job));
    co_await upsert;
    changes_.notifyChanged();
}

QCoro::Task<std::vector<std::optional<LocalSyncRecord>>> EventSyncSource::readMany(QStringList uids) {
    std::function<std::vector<std::optional<LocalSyncRecord>>(SqlConnection&)> job = [uids](SqlConnection& c) {
        std::vector<std::optional<LocalSyncRecord>> records;
        records.reserve(uids.size());
        for (const QString& uid : uids) {
            const std::optional<EventModelData> row = EventsDao::Sync::findByUid(c, uid);
            records.push_back(row ? std::optional<LocalSyncRecord>(eventSyncRecord(*row)) : std::nullopt);
        }
        return records;
    };
    QCoro::Task<std::vector<std::optional<LocalSyncRecord>>> lookup =
        dao_.database().run<std::vector<std::optional<LocalSyncRecord>>>(std::move(job));
    co_return co_await lookup;
}

QCoro::Task<void> EventSyncSource::applyRemoteMany(std::vector<RemoteVersion> versions) {
    std::vector<EventWrite> writes;
    writes.reserve(versions.size());
    for (const RemoteVersion& version : versions)
        if (auto write = prepareWrite(version.uid, version.deleted, version.hlc, version.payload))
            writes.push_back(std::move(*write));
    if (writes.empty()) co_return;
    std::function<void(SqlConnection&)> job = [writes = std::move(writes), deletedAt = clock_.nowInstant()](SqlConnection& c) {
        c.atomically([&] { writeOnWorker(c, writes, deletedAt); });
    };
    QCoro::Task<void> store = dao_.database().run<void>(std::move(job));
    co_await store;
    changes_.notifyChanged();
}

QCoro::Task<QStringList> EventSyncSource::allUids() {
    QCoro::Task<QStringList> uids = dao_.allEventUids();
    co_return co_await uids;
}

QCoro::Task<void> EventSyncSource::clearAll() {
    QCoro::Task<void> clear = dao_.deleteAll();
    co_await clear;
    changes_.notifyChanged();
}

QCoro::Task<void> DatabaseEventSyncSource::clearAll() {
    QCoro::Task<void> clear = dao().deleteAll();
    co_await clear;
    QCoro::Task<bool> compact = dao().database().compactDatabase();
    co_await compact;
    changes().notifyChanged();
}

} // namespace orvanta
