#pragma once
// The editable part of an event, its canonical (normalised) form and its validation.
#include "events/event_color.h"
#include "events/event_reminder.h"
#include "events/floating_time.h"
#include "events/repeat_rule.h"

#include <QString>
#include <optional>

namespace orvanta {

struct CalendarEvent;

// Lengths in UTF-16 code units.
inline constexpr int kTitleMaxLength = 120;
inline constexpr int kNotesMaxLength = 2000;
inline constexpr int kLocationMaxLength = 200;

enum class EventDraftProblem {
    emptyTitle,
    endNotAfterStart,
    lastDayBeforeFirst,
    noWeekdays,
    untilBeforeStart,
    invalidReminder,
};

QString enumName(EventDraftProblem problem);
// "EventDraftProblem.emptyTitle"
QString enumText(EventDraftProblem problem);

struct EventDraft {
    QString title;
    std::optional<QString> notes;
    std::optional<QString> location;
    EventColor color;
    bool allDay = false;
    // Timed: start. All-day: first day.
    FloatingDateTime start{};
    // Timed: end. All-day: last day (inclusive).
    FloatingDateTime end{};
    RepeatRule repeat;
    EventReminder reminder;

    bool operator==(const EventDraft&) const = default;

    // Fields to replace in copyWith. For notes and location the outer optional tells
    // whether the field is given at all; a given std::nullopt inside clears the field.
    struct Changes {
        std::optional<QString> title{};
        std::optional<std::optional<QString>> notes{};
        std::optional<std::optional<QString>> location{};
        std::optional<EventColor> color{};
        std::optional<bool> allDay{};
        std::optional<FloatingDateTime> start{};
        std::optional<FloatingDateTime> end{};
        std::optional<RepeatRule> repeat{};
        std::optional<EventReminder> reminder{};
    };
    EventDraft copyWith(const Changes& changes) const;

    // The canonical form: texts trimmed and cut, empty optional texts absent, times reduced
    // to what the kind of event stores, the last date reduced to a date, weekdays within 1..7.
    EventDraft normalized() const;

    // The event's editable fields, unchanged.
    static EventDraft fromEvent(const CalendarEvent& event);

    // "EventDraft(title: ..., ...)" for logs and test failures.
    QString toString() const;
};

// The first rule the draft breaks, or absent when it is valid. Does not normalise.
std::optional<EventDraftProblem> validateDraft(const EventDraft& draft);

// The text itself when at most `max` UTF-16 code units long, else its first `max` units;
// one unit fewer when the cut would split a surrogate pair.
QString clipText(const QString& text, int max);
// Trimmed text (absent counts as empty); empty gives absent, else clipText of the trimmed text.
std::optional<QString> cleanOptionalText(const std::optional<QString>& text, int max);

size_t qHash(const EventDraft& draft, size_t seed = 0);

} // namespace orvanta
