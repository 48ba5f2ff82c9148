#pragma once
// The ways the screens and the notification handling change and read events. Each applies
// the domain rules (normalisation, validation, same timing, occurrence tests, snooze length)
// around the store and asks for a reminder re-plan after every change without waiting for it.
#include "database/event_store.h"
#include "events/calendar_event.h"
#include "events/clock.h"
#include "events/event_draft.h"
#include "events/usecases/reminder_replan_trigger.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

namespace orvanta {

// A snooze lasts this long from the current minute.
inline constexpr std::chrono::minutes kSnoozeLength{10};

struct SaveEventRequest {
    EventDraft draft;
    std::optional<int> eventId;  // absent for a new event
    bool operator==(const SaveEventRequest&) const = default;
};

struct SaveEventResult {
    std::optional<int> eventId;  // absent when nothing was saved
    bool operator==(const SaveEventResult&) const = default;
};

struct SnoozeRequest {
    int eventId = 0;
    FloatingDateTime occurrenceStart{};
    bool operator==(const SnoozeRequest&) const = default;
};

// Half-open range [from, to) of floating date-times.
struct DateRange {
    FloatingDateTime from{};
    FloatingDateTime to{};
    bool operator==(const DateRange&) const = default;
};

struct LoadOccurrencesResult {
    QList<CalendarEvent> events;
    bool operator==(const LoadOccurrencesResult&) const = default;
};

class SaveEventUseCase {
public:
    SaveEventUseCase(EventStore& store, ReminderReplanTrigger& trigger, const Clock& clock)
        : store_(store), trigger_(trigger), clock_(clock) {}
    // A draft that breaks a rule is not written and gives no id. Editing an event that is gone
    // creates a new one; editing one that was deleted between the look-up and the write gives no
    // id either (the deletion stands, and the caller still holds the draft).
    QCoro::Task<SaveEventResult> call(SaveEventRequest request);

private:
    EventStore& store_;
    ReminderReplanTrigger& trigger_;
    const Clock& clock_;
};

class DeleteEventUseCase {
public:
    DeleteEventUseCase(EventStore& store, ReminderReplanTrigger& trigger, const Clock& clock)
        : store_(store), trigger_(trigger), clock_(clock) {}
    QCoro::Task<void> call(int eventId);

private:
    EventStore& store_;
    ReminderReplanTrigger& trigger_;
    const Clock& clock_;
};

class GetEventUseCase {
public:
    explicit GetEventUseCase(EventStore& store) : store_(store) {}
    // The live event with this id, or absent when it does not exist or is deleted.
    QCoro::Task<std::optional<CalendarEvent>> call(int eventId);

private:
    EventStore& store_;
};

class SnoozeOccurrenceUseCase {
public:
    SnoozeOccurrenceUseCase(EventStore& store, ReminderReplanTrigger& trigger, const Clock& clock)
        : store_(store), trigger_(trigger), clock_(clock) {}
    // The snooze end, or absent when the event is gone or the moment starts no occurrence of it.
    QCoro::Task<std::optional<FloatingDateTime>> call(SnoozeRequest request);

private:
    EventStore& store_;
    ReminderReplanTrigger& trigger_;
    const Clock& clock_;
};

class LoadOccurrencesUseCase {
public:
    explicit LoadOccurrencesUseCase(EventStore& store) : store_(store) {}
    // The events with an occurrence in the range, in start order then id.
    QCoro::Task<LoadOccurrencesResult> call(DateRange range);

private:
    EventStore& store_;
};

class SearchEventsUseCase {
public:
    explicit SearchEventsUseCase(EventStore& store) : store_(store) {}
    // The events matching every term of the query; with a limit only the first ones in start order.
    QCoro::Task<QList<CalendarEvent>> call(QString query, std::optional<int> limit = std::nullopt);

private:
    EventStore& store_;
};

} // namespace orvanta
