/*
 * Computes new drafts from old ones for the panel's date, repeat and all-day edits, and merges
 * interpreted replies. Each edit copies the draft and changes only the fields that depend on it.
 * The lengths of timed events are wall-clock durations: they are measured with floatingDifference
 * and put back with addFloating. The all-day switch also writes to the memories it is handed, so
 * the caller has to pass the same object on every switch of a draft.
 */
#include "editor/event_panel_drafts.h"

#include <algorithm>
#include <chrono>

namespace orvanta {

namespace {

constexpr int kDefaultStartMinute = 9 * 60;
constexpr FloatingDuration kDefaultLength = std::chrono::hours(1);

int minuteOfDay(FloatingDateTime t) {
    const FloatingFields f = fieldsOf(t);
    return f.hour * 60 + f.minute;
}

// These five fields are compared and merged as one, since a start from one draft with an end from
// another could put the end before the start.
bool sameDateGroup(const EventDraft& a, const EventDraft& b) {
    return a.allDay == b.allDay && a.start == b.start && a.end == b.end && a.repeat == b.repeat && a.reminder == b.reminder;
}

} // namespace

// The minute is not split into hours: floatingDateTime carries the excess, so 870 gives 14:30 and
// 1440 midnight of the next day.
FloatingDateTime atMinuteOfDay(FloatingDateTime day, int minute) {
    const FloatingFields f = fieldsOf(day);
    return floatingDateTime(f.year, f.month, f.day, 0, minute);
}

// Today at 14:20 gives 15:00 to 16:00. At 23:10 the hour becomes 24, which carries over to 00:00
// of the next day.
EventDraft newEventDraft(FloatingDateTime day, FloatingDateTime now, const EventReminder& timedDefault) {
    FloatingDateTime start;
    if (daysBetween(now, day) != 0) {
        start = atMinuteOfDay(day, kDefaultStartMinute);
    } else {
        const FloatingFields f = fieldsOf(now);
        start = floatingDateTime(f.year, f.month, f.day, f.hour + 1, 0);
    }
    EventDraft draft;
    draft.start = start;
    draft.end = addFloating(start, kDefaultLength);
    draft.reminder = timedDefault;
    return draft;
}

// The length is taken from the old draft: 10:00 to 11:30 moved to minute 840 becomes 14:00 to
// 15:30.
EventDraft draftWithStartTime(const EventDraft& draft, int minute) {
    EventDraft next = draft;
    next.start = atMinuteOfDay(draft.start, minute);
    next.end = addFloating(next.start, floatingDifference(draft.start, draft.end));
    return next;
}

EventDraft draftWithEndTime(const EventDraft& draft, int minute) {
    // The panel has no control for the end date. An event shorter than a day ends at the first
    // such time after its start (the start's day, else the next); a longer one keeps its days:
    // the new time is set on its last day (an end at midnight belongs to the day before).
    const FloatingDateTime startDay = dateOnly(draft.start);
    EventDraft next = draft;
    // For Monday 10:00 to Wednesday 00:00, taking off a microsecond gives Tuesday as the last day,
    // so minute 1020 ends it on Tuesday at 17:00.
    if (draft.end - draft.start >= std::chrono::hours(24))
        next.end = atMinuteOfDay(dateOnly(draft.end - std::chrono::microseconds(1)), minute);
    else
        next.end = atMinuteOfDay(startDay, minute);
    // An end equal to the start moves on too, so a draft never gets zero length here. From 22:00,
    // minute 60 gives 01:00 on the next day; a midnight-to-midnight event set to minute 0 keeps
    // its 24 hours.
    if (next.end <= draft.start) next.end = atMinuteOfDay(addDays(startDay, 1), minute);
    return next;
}

EventDraft draftWithDay(const EventDraft& draft, FloatingDateTime day) {
    EventDraft next = draft;
    if (draft.allDay) {
        next.start = dateOnly(day);
        // The last day shifts by as many days as the first, backwards too: the 10th to 12th moved
        // to the 8th ends on the 10th.
        next.end = addDays(dateOnly(draft.end), daysBetween(draft.start, day));
    } else {
        next.start = atMinuteOfDay(day, minuteOfDay(draft.start));
        next.end = addFloating(next.start, floatingDifference(draft.start, draft.end));
    }
    if (const auto* weekly = draft.repeat.as<WeeklyRepeat>()) {
        // A rule for Tuesday alone follows a move to Thursday; one for Tuesday and Friday was
        // chosen as a set and stays.
        if (weekly->weekdays() == QList<int>{weekdayOf(draft.start)})
            next.repeat = WeeklyRepeat({weekdayOf(next.start)}, weekly->until());
    }
    return next;
}

RepeatRule repeatRuleFor(RepeatKind kind, const RepeatRule& current, FloatingDateTime start) {
    if (kind != RepeatKind::weekly) return RepeatRule::of(kind, current.until(), {});
    if (const auto* weekly = current.as<WeeklyRepeat>()) return *weekly;
    return WeeklyRepeat({weekdayOf(start)}, current.until());
}

EventDraft draftWithAllDay(const EventDraft& draft, bool allDay, AllDayMemories& memories,
                           const ReminderDefaults& defaults) {
    // Returning early also protects the memories, which a repeated switch would otherwise
    // overwrite.
    if (draft.allDay == allDay) return draft;
    const FloatingDateTime day = dateOnly(draft.start);
    // Defaults replace an existing reminder only, so an event without one doesn't gain one on its
    // first switch. A remembered reminder takes precedence over this.
    const bool hadReminder = !draft.reminder.isNone();
    EventDraft next = draft;
    next.allDay = allDay;
    if (allDay) {
        // The duration is remembered because the all-day side doesn't carry it over: 22:00 to
        // 02:00 first becomes a single day, and switching back restores the four hours.
        memories.timed = AllDayMemories::Timed{minuteOfDay(draft.start), draft.reminder,
                                               floatingDifference(draft.start, draft.end)};
        next.start = day;
        next.end = addDays(day, memories.allDay ? memories.allDay->extraDays : 0);
        if (memories.allDay)
            next.reminder = memories.allDay->reminder;
        else
            next.reminder = hadReminder ? defaults.allDay : EventReminder{};
    } else {
        // The last day may lie before the first, which would give a negative count; it is
        // remembered as zero extra days.
        memories.allDay = AllDayMemories::AllDay{int(std::max<long long>(0, daysBetween(draft.start, draft.end))),
                                                 draft.reminder};
        next.start = atMinuteOfDay(day, memories.timed ? memories.timed->minuteOfDay : kDefaultStartMinute);
        next.end = addFloating(next.start, memories.timed ? memories.timed->duration : kDefaultLength);
        if (memories.timed)
            next.reminder = memories.timed->reminder;
        else
            next.reminder = hadReminder ? defaults.timed : EventReminder{};
    }
    return next;
}

EventDraft mergeInterpretation(const EventDraft& reply, const EventDraft& request, const EventDraft& current) {
    // With no edits since the request the reply is taken whole. Otherwise the merge starts from
    // the current draft, so an edited title stays while an untouched location takes the reply's
    // value.
    if (current == request) return reply;
    EventDraft merged = current;
    if (current.title == request.title) merged.title = reply.title;
    if (current.notes == request.notes) merged.notes = reply.notes;
    if (current.location == request.location) merged.location = reply.location;
    if (current.color == request.color) merged.color = reply.color;
    if (sameDateGroup(current, request)) {
        merged.allDay = reply.allDay;
        merged.start = reply.start;
        merged.end = reply.end;
        merged.repeat = reply.repeat;
        merged.reminder = reply.reminder;
    }
    return merged;
}

} // namespace orvanta
