#include "sync/sources/event_sync_source.h"

#include "app/startup/data_change_hub.h"
#include "database/event_mapping.h"
#include "database/events_dao.h"
#include "database/sql_connection.h"
#include "events/clock.h"
#include "settings/backup/backup_format.h"
#include "sync/hlc/hlc_timestamp.h"
#include "sync/sources/sync_source_log.h"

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

QCoro::Task<void> EventSyncSource::applyRemote(QString uid, bool deleted, QString hlc,
                                               std::optional<nlohmann::json> payload) {
    if (deleted || !payload || payload->is_null()) {
        QCoro::Task<void> remove = dao_.softDeleteByUid(uid, clock_.nowInstant(), hlc);
        co_await remove;
        changes_.notifyChanged();
        co_return;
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
        co_return;
    }
    EventModelCompanion companion = toCompanion(entry->draft);
    companion.hlc = hlc;
    companion.createdAt = entry->createdAt;
    companion.updatedAt = entry->updatedAt;
    // The look at the stored row and the write are one step on the worker: a page of received
    // events costs one round trip per event.
    // (Nothing else runs on the connection between the two; the upsert is atomic by itself.)
    std::function<void(SqlConnection&)> job = [uid, companion, draft = entry->draft](SqlConnection& c) {
        EventModelCompanion written = companion;
        if (snoozeToClear(EventsDao::Sync::findByUid(c, uid), draft)) {
            written.snoozedUntil = Value<FloatingDateTime>::null();
            written.snoozedOccurrenceStartAt = Value<FloatingDateTime>::null();
        }
        EventsDao::Sync::upsertByUid(c, uid, written);
    };
    QCoro::Task<void> upsert = dao_.database().run<void>(std::move(job));
    co_await upsert;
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
