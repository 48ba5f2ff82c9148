#pragma once
// The event panel's rules for building and editing a draft: new-event times, time and day edits,
// the repeat choice, the all-day switch with its two memories, and the merge of an interpreted
// reply into a draft the user may have edited meanwhile. Pure functions of their inputs.
#include "events/event_draft.h"
#include "events/event_reminder.h"
#include "events/floating_time.h"
#include "events/repeat_rule.h"

#include <optional>

namespace orvanta {

// The reminders new events get.
struct ReminderDefaults {
    EventReminder timed = MinutesBeforeReminder{10};
    EventReminder allDay = DaysBeforeReminder{1};
    bool operator==(const ReminderDefaults&) const = default;
};

// A timed draft for the day: 09:00 on any other day, the next whole hour today (00:00 of the next
// day at 23:xx); one hour long, with the timed default reminder.
EventDraft newEventDraft(FloatingDateTime day, FloatingDateTime now, const EventReminder& timedDefault);

// The date of `day` at `minuteOfDay` minutes after midnight (1440 is the next midnight).
FloatingDateTime atMinuteOfDay(FloatingDateTime day, int minuteOfDay);

// Start at the minute on the start's date; the end keeps the wall-clock duration.
EventDraft draftWithStartTime(const EventDraft& draft, int minuteOfDay);
// End at the minute on the start's date, or on the next date when that is not after the start.
// There is no end-date control: an event longer than a day is cut to less than one.
EventDraft draftWithEndTime(const EventDraft& draft, int minuteOfDay);
// The draft moved to another first day, its length kept; a weekly rule that only held the old
// start's weekday follows to the new one.
EventDraft draftWithDay(const EventDraft& draft, FloatingDateTime day);
// The rule of the kind chosen in the repeat menu, keeping the current last date; weekly keeps the
// weekday set of a weekly rule, else takes the start's weekday.
RepeatRule repeatRuleFor(RepeatKind kind, const RepeatRule& current, FloatingDateTime start);

// What the all-day switch remembers of the draft it last switched, so that switching back
// restores it.
struct AllDayMemories {
    struct Timed {
        int minuteOfDay = 0;
        EventReminder reminder;
        FloatingDuration duration{};
        bool operator==(const Timed&) const = default;
    };
    struct AllDay {
        int extraDays = 0;
        EventReminder reminder;
        bool operator==(const AllDay&) const = default;
    };
    // Of the draft when it was last switched from timed to all-day.
    std::optional<Timed> timed;
    // Of the draft when it was last switched from all-day to timed.
    std::optional<AllDay> allDay;
    bool operator==(const AllDayMemories&) const = default;
};

// The draft switched to `allDay` (unchanged when it already is); the side it leaves is
// remembered in `memories`, the side it enters comes from them or from the defaults.
EventDraft draftWithAllDay(const EventDraft& draft, bool allDay, AllDayMemories& memories,
                           const ReminderDefaults& defaults);

// The reply R to a request made with draft Q, merged into the current draft C: R whole when C
// still equals Q; otherwise title, notes, location and colour each from R only when C kept Q's
// value, and the date group (all-day flag, start, end, repeat, reminder) from R only when C kept
// all five of Q's values.
EventDraft mergeInterpretation(const EventDraft& reply, const EventDraft& request, const EventDraft& current);

} // namespace orvanta
