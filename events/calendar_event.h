#pragma once
// One stored, live event: an immutable value handed between every layer.
#include "events/event_color.h"
#include "events/event_reminder.h"
#include "events/floating_time.h"
#include "events/repeat_rule.h"

#include <QString>
#include <memory>
#include <optional>

namespace orvanta {

struct EventDraft;

struct CalendarEvent {
    int id = 0;
    QString uid;
    QString title;
    std::optional<QString> notes;
    std::optional<QString> location;
    EventColor color;
    bool allDay = false;
    // Timed: the start. All-day: the first day at midnight.
    FloatingDateTime start{};
    // Timed: the end. All-day: the last day at midnight (inclusive).
    FloatingDateTime end{};
    RepeatRule repeat;
    EventReminder reminder;
    std::optional<FloatingDateTime> snoozedUntil;
    std::optional<FloatingDateTime> snoozedOccurrenceStart;
    Instant createdAt{};
    Instant updatedAt{};

    bool operator==(const CalendarEvent&) const = default;

    // True when the draft has the same all-day flag, start, end and repeat rule.
    bool sameTiming(const EventDraft& draft) const;

    // Timed: start. All-day: the date of start.
    FloatingDateTime firstOccurrenceStart() const;
    // Timed: wall-clock length (zero when negative). All-day: whole days covered (at least one).
    FloatingDuration duration() const;
    // Whether t is exactly the start of one of this event's occurrences.
    bool isOccurrenceStart(FloatingDateTime t) const;
};

using CalendarEventPtr = std::shared_ptr<const CalendarEvent>;

// 32 lower-case hex digits from 16 bytes of the system's secure random source.
QString newEventUid();

size_t qHash(const CalendarEvent& event, size_t seed = 0);

} // namespace orvanta
