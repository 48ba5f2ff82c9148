#pragma once
// The application's event store: reads and writes events as CalendarEvent records and drafts,
// never as rows. Every write stamps what sync needs (update time, next clock value) and records
// the uid in the sync outbox in the same transaction as the row, so an edit is never saved
// without being queued for sync and a failed write leaves neither.
#include "database/events_dao.h"
#include "database/local_change_tracker.h"
#include "events/calendar_event.h"
#include "events/event_draft.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <optional>

namespace orvanta {

class EventStore {
public:
    EventStore(EventsDao dao, LocalChangeTracker& changes) : dao_(dao), changes_(changes) {}

    // Live events in start order, then id.
    QCoro::Task<QList<CalendarEvent>> all();
    // Whether all() would give any event, without reading them.
    QCoro::Task<bool> hasLiveEvents();
    QCoro::Task<std::optional<CalendarEvent>> findById(int id);
    // The live events of the ids that exist, in any order.
    QCoro::Task<QList<CalendarEvent>> findByIds(QList<int> ids);
    // Every live event that may still remind at or after `now` (a reminder or a snooze of it may
    // fire then), and a few that no longer do, in start order, then id: what a planning run
    // needs of a calendar whatever the length of its history.
    QCoro::Task<QList<CalendarEvent>> reminderCandidates(FloatingDateTime now);
    // Live events that may have an occurrence in [from, to) (a pre-filter), in start order, then id.
    QCoro::Task<QList<CalendarEvent>> inRange(FloatingDateTime from, FloatingDateTime to);
    // Of those, the events with an occurrence in [from, to), tested away from the caller's thread.
    QCoro::Task<QList<CalendarEvent>> occurringIn(FloatingDateTime from, FloatingDateTime to);
    // Live events matching every term, in start order, then id; with a limit only the first ones.
    QCoro::Task<QList<CalendarEvent>> search(QStringList terms, std::optional<int> limit = std::nullopt);

    // A new event with a fresh uid; created and updated at now. Returns the new id.
    QCoro::Task<int> create(EventDraft draft, Instant now);
    // Writes the draft over the live event; clearSnooze also drops its snooze. Returns false and
    // writes nothing when the id names no live event (missing, or deleted meanwhile).
    QCoro::Task<bool> update(int id, EventDraft draft, bool clearSnooze, Instant now);
    // Writes an entry with its own times; a tombstone of the uid is revived under its old id.
    QCoro::Task<int> importEvent(EventDraft draft, Instant createdAt, QString uid, Instant updatedAt);
    // Turns the live event into a tombstone; nothing happens for an id without a live event.
    QCoro::Task<void> deleteEvent(int id, Instant now);
    // Only the snooze columns: no update time, no clock value, nothing recorded for sync.
    QCoro::Task<void> setSnooze(int id, std::optional<FloatingDateTime> occurrenceStart,
                                std::optional<FloatingDateTime> until);

    // The database whose tableUpdated signal announces changes of the event tables.
    AppDatabase* eventTableUpdates() const { return &dao_.database(); }
    EventsDao& dao() { return dao_; }

private:
    EventsDao dao_;
    LocalChangeTracker& changes_;
};

// The one read of GetEventUseCase.
QCoro::Task<std::optional<CalendarEvent>> findEventById(EventStore& store, int id);

} // namespace orvanta
