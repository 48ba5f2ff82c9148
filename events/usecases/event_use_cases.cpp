/*
 * Runs the event operations as coroutines over the store. The changing ones await their write
 * before starting the re-plan, so it never begins ahead of the data it depends on, and an early
 * return or a failing write skips it. The reading ones pass the store's answer on.
 */
#include "events/usecases/event_use_cases.h"

#include "database/event_mapping.h"
#include "events/occurrences.h"

namespace orvanta {

namespace {

// Starts the re-plan and lets it finish on its own.
void requestReplan(ReminderReplanTrigger& trigger) {
    // A QCoro task starts at once and keeps running after its handle is destroyed, so the caller
    // does not wait.
    QCoro::Task<void> task = trigger.request();
    Q_UNUSED(task);
}

} // namespace

QCoro::Task<SaveEventResult> SaveEventUseCase::call(SaveEventRequest request) {
    const EventDraft draft = request.draft.normalized();
    // validateDraft() gives a value when a rule is broken, so a true result here means refusal.
    if (validateDraft(draft)) co_return SaveEventResult{};
    const Instant now = clock_.nowInstant();
    std::optional<CalendarEvent> existing;
    if (request.eventId) {
        QCoro::Task<std::optional<CalendarEvent>> lookup = store_.findById(*request.eventId);
        existing = co_await lookup;
    }
    int id = 0;
    if (!existing) {
        QCoro::Task<int> create = store_.create(draft, now);
        id = co_await create;
    } else {
        // A snooze survives only if both timing and reminder are unchanged: a new title keeps it,
        // a moved start or another reminder clears it.
        const bool clearSnooze = !(existing->sameTiming(draft) && existing->reminder == draft.reminder);
        QCoro::Task<bool> update = store_.update(existing->id, draft, clearSnooze, now);
        const bool written = co_await update;
        if (!written) co_return SaveEventResult{};
        id = existing->id;
    }
    requestReplan(trigger_);
    co_return SaveEventResult{id};
}

QCoro::Task<void> DeleteEventUseCase::call(int eventId) {
    const Instant now = clock_.nowInstant();
    QCoro::Task<void> task = store_.deleteEvent(eventId, now);
    co_await task;
    requestReplan(trigger_);
}

QCoro::Task<std::optional<CalendarEvent>> GetEventUseCase::call(int eventId) {
    QCoro::Task<std::optional<CalendarEvent>> task = findEventById(store_, eventId);
    co_return co_await task;
}

QCoro::Task<std::optional<FloatingDateTime>> SnoozeOccurrenceUseCase::call(SnoozeRequest request) {
    QCoro::Task<std::optional<CalendarEvent>> lookup = store_.findById(request.eventId);
    const std::optional<CalendarEvent> event = co_await lookup;
    if (!event) co_return std::nullopt;
    // Rejects a start that no longer belongs to the event, for example after it was moved while
    // its reminder was showing.
    if (!event->isOccurrenceStart(request.occurrenceStart)) co_return std::nullopt;
    // Seconds are dropped before adding: a snooze at 10:07:40 ends at 10:17:00.
    const FloatingDateTime until = truncateToMinute(clock_.now()) + kSnoozeLength;
    QCoro::Task<void> write = store_.setSnooze(event->id, request.occurrenceStart, until);
    co_await write;
    requestReplan(trigger_);
    co_return until;
}

QCoro::Task<LoadOccurrencesResult> LoadOccurrencesUseCase::call(DateRange range) {
    QCoro::Task<QList<CalendarEvent>> task = store_.occurringIn(range.from, range.to);
    QList<CalendarEvent> events = co_await task;
    co_return LoadOccurrencesResult{std::move(events)};
}

QCoro::Task<QList<CalendarEvent>> SearchEventsUseCase::call(QString query, std::optional<int> limit) {
    const QStringList terms = searchTerms(query);
    // A query without terms gives an empty list and never reaches the store.
    if (terms.isEmpty()) co_return QList<CalendarEvent>{};
    QCoro::Task<QList<CalendarEvent>> task = store_.search(terms, limit);
    co_return co_await task;
}

} // namespace orvanta
