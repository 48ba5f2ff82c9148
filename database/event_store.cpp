/*
 * Serves reads and writes of events on top of the DAO and the change tracker. Most reads forward
 * to a DAO call that already yields events. Create, update, import and delete instead hand a job
 * to the database's transaction, which writes the row first and then reports its uid to the
 * tracker. Drafts become change sets through toCompanion; fields it leaves absent are filled in
 * here or keep their stored values. Snoozing goes straight to the DAO.
 */
#include "database/event_store.h"

#include "database/event_mapping.h"

namespace orvanta {

// Each step below is a plain coroutine function taking its inputs by value or by reference to
// long-lived objects, so nothing it uses can die while it waits.
namespace {

// The companion must already carry the uid that is passed beside it, since insert adds none. If
// insert throws, for example InvalidDataError from its column check, eventChanged is not reached.
QCoro::Task<int> insertAndRecord(EventsDao& dao, LocalChangeTracker& changes, EventModelCompanion companion, QString uid) {
    QCoro::Task<int> insert = dao.insert(std::move(companion));
    const int id = co_await insert;
    QCoro::Task<void> record = changes.eventChanged(uid);
    co_await record;
    co_return id;
}

// Columns absent from the change set, such as uid and createdAt, are left out of the UPDATE and
// keep their stored values.
QCoro::Task<bool> updateAndRecord(EventsDao& dao, LocalChangeTracker& changes, int id, EventDraft draft, bool clearSnooze,
                                  Instant now) {
    // findById skips tombstones, so a deleted id ends here just as a missing one does, before a
    // clock value is drawn. The row also supplies the uid, which the caller does not pass.
    QCoro::Task<std::optional<EventModelData>> lookup = dao.findById(id);
    const std::optional<EventModelData> row = co_await lookup;
    if (!row) co_return false;
    EventModelCompanion companion = toCompanion(draft);
    companion.updatedAt = now;
    companion.hlc = changes.nextHlc();
    if (clearSnooze) {
        // Only a present NULL empties the columns; absent values would keep the old snooze.
        companion.snoozedUntil = Value<FloatingDateTime>::null();
        companion.snoozedOccurrenceStartAt = Value<FloatingDateTime>::null();
    }
    QCoro::Task<void> write = dao.updateById(id, std::move(companion));
    co_await write;
    QCoro::Task<void> record = changes.eventChanged(row->uid);
    co_await record;
    co_return true;
}

// Returns the id of the row that now holds the uid. If a tombstone with id 7 has it, the entry is
// written over that row and 7 comes back.
QCoro::Task<int> importAndRecord(EventsDao& dao, LocalChangeTracker& changes, EventModelCompanion companion, QString uid) {
    // Unlike findById, this lookup also finds tombstones. They still occupy the unique uid, so an
    // insert beside one would fail.
    QCoro::Task<std::optional<EventModelData>> lookup = dao.findByUid(uid);
    const std::optional<EventModelData> row = co_await lookup;
    int id = 0;
    if (!row) {
        // importEvent leaves the uid out of the change set, so it is added for the insert; an
        // existing row has it already.
        companion.uid = uid;
        QCoro::Task<int> insert = dao.insert(std::move(companion));
        id = co_await insert;
    } else {
        // A live row is not expected here (the import plan updates those); writing over it keeps
        // the newer entry rather than failing on the unique uid.
        QCoro::Task<int> upsert = dao.upsertByUid(uid, std::move(companion));
        id = co_await upsert;
    }
    QCoro::Task<void> record = changes.eventChanged(uid);
    co_await record;
    co_return id;
}

QCoro::Task<void> deleteAndRecord(EventsDao& dao, LocalChangeTracker& changes, int id, Instant now) {
    // Read before the delete because the uid is needed afterwards, when findById would no longer
    // find the row.
    QCoro::Task<std::optional<EventModelData>> lookup = dao.findById(id);
    const std::optional<EventModelData> row = co_await lookup;
    if (!row) co_return;
    // Keeps the row and its uid, empties its texts and snooze, and removes the event's
    // completions.
    QCoro::Task<void> write = dao.softDeleteById(id, now, changes.nextHlc());
    co_await write;
    QCoro::Task<void> record = changes.eventChanged(row->uid);
    co_await record;
}

} // namespace

// The rows become events here, after the await, whereas the range, search and reminder reads
// convert them inside the database job.
QCoro::Task<QList<CalendarEvent>> EventStore::all() {
    QCoro::Task<QList<EventModelData>> task = dao_.allLive();
    const QList<EventModelData> rows = co_await task;
    co_return calendarEventsFromRows(rows);
}

QCoro::Task<std::optional<CalendarEvent>> EventStore::findById(int id) {
    QCoro::Task<std::optional<EventModelData>> task = dao_.findById(id);
    const std::optional<EventModelData> row = co_await task;
    if (!row) co_return std::nullopt;
    co_return calendarEventFromRow(*row);
}

QCoro::Task<QList<CalendarEvent>> EventStore::findByIds(QList<int> ids) {
    QCoro::Task<QList<CalendarEvent>> task = dao_.liveEventsByIds(std::move(ids));
    co_return co_await task;
}

QCoro::Task<QList<CalendarEvent>> EventStore::reminderCandidates(FloatingDateTime now) {
    QCoro::Task<QList<CalendarEvent>> task = dao_.reminderCandidates(now);
    co_return co_await task;
}

QCoro::Task<bool> EventStore::hasLiveEvents() {
    QCoro::Task<bool> task = dao_.anyLive();
    co_return co_await task;
}

QCoro::Task<QList<CalendarEvent>> EventStore::inRange(FloatingDateTime from, FloatingDateTime to) {
    QCoro::Task<QList<CalendarEvent>> task = dao_.inRangeEvents(from, to);
    co_return co_await task;
}

QCoro::Task<QList<CalendarEvent>> EventStore::occurringIn(FloatingDateTime from, FloatingDateTime to) {
    QCoro::Task<QList<CalendarEvent>> task = dao_.occurringEvents(from, to);
    co_return co_await task;
}

// An empty term list gives no events rather than all of them, and so does a limit of zero or
// below.
QCoro::Task<QList<CalendarEvent>> EventStore::search(QStringList terms, std::optional<int> limit) {
    QCoro::Task<QList<CalendarEvent>> task = dao_.searchEvents(std::move(terms), limit);
    co_return co_await task;
}

QCoro::Task<int> EventStore::create(EventDraft draft, Instant now) {
    const QString uid = newEventUid();
    EventModelCompanion companion = toCompanion(draft);
    companion.uid = uid;
    companion.createdAt = now;
    companion.updatedAt = now;
    companion.hlc = changes_.nextHlc();
    EventsDao* dao = &dao_;
    LocalChangeTracker* changes = &changes_;
    // The lambda is not a coroutine itself: it passes its captures to one, whose frame holds its
    // own copies, so the function object may go away while the job waits. dao points into this
    // store, which must outlive the transaction.
    std::function<QCoro::Task<int>()> work = [dao, changes, companion, uid]() {
        return insertAndRecord(*dao, *changes, companion, uid);
    };
    QCoro::Task<int> task = dao_.database().transaction<int>(std::move(work));
    co_return co_await task;
}

QCoro::Task<bool> EventStore::update(int id, EventDraft draft, bool clearSnooze, Instant now) {
    EventsDao* dao = &dao_;
    LocalChangeTracker* changes = &changes_;
    // The lookup is part of the job, so the check for a live event and the write share one
    // transaction.
    std::function<QCoro::Task<bool>()> work = [dao, changes, id, draft, clearSnooze, now]() {
        return updateAndRecord(*dao, *changes, id, draft, clearSnooze, now);
    };
    QCoro::Task<bool> task = dao_.database().transaction<bool>(std::move(work));
    co_return co_await task;
}

// The entry keeps both of its own times but gets a fresh clock value. The uid travels beside the
// change set because only the lookup in the job tells whether it has to be written.
QCoro::Task<int> EventStore::importEvent(EventDraft draft, Instant createdAt, QString uid, Instant updatedAt) {
    EventModelCompanion companion = toCompanion(draft);
    companion.createdAt = createdAt;
    companion.updatedAt = updatedAt;
    companion.hlc = changes_.nextHlc();
    EventsDao* dao = &dao_;
    LocalChangeTracker* changes = &changes_;
    std::function<QCoro::Task<int>()> work = [dao, changes, companion, uid]() {
        return importAndRecord(*dao, *changes, companion, uid);
    };
    QCoro::Task<int> task = dao_.database().transaction<int>(std::move(work));
    co_return co_await task;
}

QCoro::Task<void> EventStore::deleteEvent(int id, Instant now) {
    EventsDao* dao = &dao_;
    LocalChangeTracker* changes = &changes_;
    std::function<QCoro::Task<void>()> work = [dao, changes, id, now]() { return deleteAndRecord(*dao, *changes, id, now); };
    QCoro::Task<void> task = dao_.database().transaction<void>(std::move(work));
    co_await task;
}

// An empty optional is written as NULL, so two empty ones clear the snooze. Both times have the
// same type, so the compiler would not notice them being swapped.
QCoro::Task<void> EventStore::setSnooze(int id, std::optional<FloatingDateTime> occurrenceStart,
                                        std::optional<FloatingDateTime> until) {
    QCoro::Task<void> task = dao_.setSnooze(id, occurrenceStart, until);
    co_await task;
}

QCoro::Task<std::optional<CalendarEvent>> findEventById(EventStore& store, int id) {
    QCoro::Task<std::optional<CalendarEvent>> task = store.findById(id);
    co_return co_await task;
}

} // namespace orvanta
