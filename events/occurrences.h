#pragma once
// Expansion of an event into its occurrences, bounded by fixed caps so that a rule that
// rarely or never matches cannot run away.
#include "events/calendar_event.h"
#include "events/floating_time.h"

#include <QList>
#include <optional>
#include <set>

namespace orvanta {

// At most this many occurrences per event from occurrencesInRange.
inline constexpr int kMaxOccurrencesInRange = 4000;
// nextOccurrenceAfter gives up after examining this many starts.
inline constexpr int kMaxExaminedStarts = 4000;
// reminderFireTimes takes at most this many occurrence steps.
inline constexpr int kMaxReminderSteps = 1000;

// One occurrence of an event. Timed: start and end instants (wall clock). All-day: first
// and last day at midnight, the last day inclusive. The event is shared, not copied.
struct EventOccurrence {
    CalendarEventPtr eventPtr;
    FloatingDateTime start{};
    FloatingDateTime end{};

    EventOccurrence() = default;
    EventOccurrence(CalendarEventPtr event, FloatingDateTime start, FloatingDateTime end);
    EventOccurrence(const CalendarEvent& event, FloatingDateTime start, FloatingDateTime end);

    const CalendarEvent& event() const { return *eventPtr; }

    FloatingDateTime startDay() const;
    // The last day the occurrence touches (an end at exactly midnight does not touch the next day).
    FloatingDateTime lastDay() const;
    // The end used for range tests (all-day: midnight after the last day).
    FloatingDateTime endExclusive() const;

    static EventOccurrence fromStart(const CalendarEventPtr& event, FloatingDateTime start);
    static EventOccurrence fromStart(const CalendarEvent& event, FloatingDateTime start);
    // The occurrence that begins at the event's own start (all-day: its first day).
    static EventOccurrence atEventStart(const CalendarEvent& event);

    bool operator==(const EventOccurrence& other) const;
};

// The lazy, ascending sequence of an event's occurrence starts on or after a day.
class OccurrenceStarts {
public:
    OccurrenceStarts(const CalendarEvent& event, FloatingDateTime from);
    // The next start, or absent when the series has ended.
    std::optional<FloatingDateTime> next();

private:
    const CalendarEvent* event_;
    long long day_ = 0;      // next day to look at (days since the epoch)
    long long lastDay_ = 0;  // last day allowed (inclusive)
    bool done_ = false;
};

// The occurrence starts of `event` on or after the date of `from`, produced lazily.
// The event must outlive the sequence.
OccurrenceStarts occurrenceStarts(const CalendarEvent& event, FloatingDateTime from);

// The occurrence start on `day` when the rule matches that day (start and last date not tested).
std::optional<FloatingDateTime> ruleMatchesDay(const CalendarEvent& event, FloatingDateTime day);

// Whether the occurrence meets [from, to): it starts before `to` and ends after `from`; a
// zero-length one meets the range when it starts in it.
bool occurrenceMeets(const EventOccurrence& occurrence, FloatingDateTime from, FloatingDateTime to);

// The occurrences that meet [from, to), in order, at most kMaxOccurrencesInRange.
QList<EventOccurrence> occurrencesInRange(const CalendarEventPtr& event, FloatingDateTime from, FloatingDateTime to);
QList<EventOccurrence> occurrencesInRange(const CalendarEvent& event, FloatingDateTime from, FloatingDateTime to);
// Whether occurrencesInRange would give any occurrence; stops at the first.
bool occursInRange(const CalendarEvent& event, FloatingDateTime from, FloatingDateTime to);

// The first occurrence whose start is strictly after t, or absent.
std::optional<EventOccurrence> nextOccurrenceAfter(const CalendarEvent& event, FloatingDateTime t);

struct ReminderFire {
    FloatingDateTime fireAt{};
    FloatingDateTime start{};
    bool operator==(const ReminderFire&) const = default;
};

// Up to `count` upcoming (fire time, occurrence start) pairs whose fire time is after `now`,
// considering occurrences from yesterday on and skipping the starts in `skip`.
QList<ReminderFire> reminderFireTimes(const CalendarEvent& event, int allDayReminderMinute, int count,
                                      FloatingDateTime now, const std::set<FloatingDateTime>& skip = {});

size_t qHash(const EventOccurrence& occurrence, size_t seed = 0);
size_t qHash(const ReminderFire& fire, size_t seed = 0);

} // namespace orvanta

// A shared pointer and two time points move as plain bytes; lists of occurrences grow
// without copying (and reference-counting) every element.
Q_DECLARE_TYPEINFO(orvanta::EventOccurrence, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(orvanta::ReminderFire, Q_PRIMITIVE_TYPE);
