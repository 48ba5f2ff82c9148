#pragma once
// The only code that reads and writes "event_model" and "event_completion_model" (apart from the
// upgrade's back-fill). Each operation is one statement, or one atomic step of several, on the
// database worker. A row whose "deleted_at" is NULL is live; any other row is a tombstone.
#include "database/app_database.h"
#include "database/event_rows.h"
#include "events/calendar_event.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <optional>
#include <utility>

namespace orvanta {

class EventsDao {
public:
    static constexpr int kPurgeChunk = 500;

    explicit EventsDao(AppDatabase& database) : database_(database) {}

    AppDatabase& database() const { return database_; }

    // Live rows in start order, then id.
    QCoro::Task<QList<EventModelData>> allLive();
    // Whether any live row exists (reads at most one index entry).
    QCoro::Task<bool> anyLive();
    QCoro::Task<std::optional<EventModelData>> findById(int id);
    // Live or tombstone.
    QCoro::Task<std::optional<EventModelData>> findByUid(QString uid);
    // Live rows that may have an occurrence in [from, to): a pre-filter on the indexed columns.
    QCoro::Task<QList<EventModelData>> inRange(FloatingDateTime from, FloatingDateTime to);
    // Live rows whose search text contains every term literally, in start order; no query for no
    // terms. With a limit, only the first `limit` of them.
    QCoro::Task<QList<EventModelData>> search(QStringList terms, std::optional<int> limit = std::nullopt);
    // Live events that may still remind at or after `now` (a reminder or a snooze of theirs may
    // fire then): a superset of those, read through the index of reminderReachExpression, in
    // start order, then id. Made into events on the worker.
    QCoro::Task<QList<CalendarEvent>> reminderCandidates(FloatingDateTime now);
    // The live events of the ids (any order, at most one per id; missing ids give nothing).
    QCoro::Task<QList<CalendarEvent>> liveEventsByIds(QList<int> ids);
    // inRange and search made into events on the worker.
    QCoro::Task<QList<CalendarEvent>> inRangeEvents(FloatingDateTime from, FloatingDateTime to);
    // Of inRangeEvents, those with an occurrence in [from, to) (tested on the worker too).
    QCoro::Task<QList<CalendarEvent>> occurringEvents(FloatingDateTime from, FloatingDateTime to);
    QCoro::Task<QList<CalendarEvent>> searchEvents(QStringList terms, std::optional<int> limit = std::nullopt);
    // Every uid, tombstones included, in id order.
    QCoro::Task<QStringList> allEventUids();
    QCoro::Task<QList<std::pair<QString, Instant>>> listTombstones();

    QCoro::Task<int> insert(EventModelCompanion companion);
    QCoro::Task<void> updateById(int id, EventModelCompanion companion);
    // Only the two snooze columns change; the update time and the clock text stay.
    QCoro::Task<void> setSnooze(int id, std::optional<FloatingDateTime> occurrenceStart,
                                std::optional<FloatingDateTime> until);
    // Inserts, or updates the row of the uid and clears its deletion (reviving a tombstone).
    QCoro::Task<int> upsertByUid(QString uid, EventModelCompanion companion);
    QCoro::Task<void> softDeleteById(int id, Instant deletedAt, QString hlc);
    // A tombstone keeps its first deletion time and takes the new clock text.
    QCoro::Task<void> softDeleteByUid(QString uid, Instant deletedAt, QString hlc);
    // Removes the tombstones among the uids (500 per statement); live rows are never purged.
    QCoro::Task<int> purgeByUids(QStringList uids);
    QCoro::Task<void> deleteAll();

    static EventModelCompanion tombstoneCompanion(Instant deletedAt, const QString& hlc);

    // The same operations on the worker's connection, for jobs that combine them in one step.
    struct Sync {
        static std::optional<EventModelData> findById(SqlConnection& c, int id);
        static std::optional<EventModelData> findByUid(SqlConnection& c, const QString& uid);
        static int insert(SqlConnection& c, const EventModelCompanion& companion);
        // Inserts the rows in order, as few statements as their columns allow.
        static void insertMany(SqlConnection& c, const std::vector<EventModelCompanion>& companions);
        static void updateById(SqlConnection& c, int id, const EventModelCompanion& companion);
        // updateById of each (id, companion), in as few statements as their columns allow.
        static void updateMany(SqlConnection& c, const std::vector<std::pair<int, EventModelCompanion>>& updates);
        static void softDeleteById(SqlConnection& c, int id, Instant deletedAt, const QString& hlc);
        static int upsertByUid(SqlConnection& c, const QString& uid, const EventModelCompanion& companion);
        static void softDeleteByUid(SqlConnection& c, const QString& uid, Instant deletedAt, const QString& hlc);
    };

private:
    AppDatabase& database_;
};

} // namespace orvanta
