// What the panel's view reads from a state besides its fields: the form's errors and notes, the
// reminder-past test, the occurrence the panel refers to, the reminder choices and the colour rules.
#include "editor/event_panel_readings.h"
#include "tests/editor/panel_printers.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

FloatingDateTime at(int y, int mo, int d, int h = 0, int mi = 0)
{
    return floatingDateTime(y, mo, d, h, mi);
}

EventPanelState readyState(EventDraft draft, FloatingDateTime now)
{
    EventPanelState state(now, draft, draft);
    state.status = PanelStatus::ready;
    return state;
}

EventDraft timed(FloatingDateTime start, FloatingDateTime end, QString title = QStringLiteral("Dentist"))
{
    EventDraft draft;
    draft.title = std::move(title);
    draft.start = start;
    draft.end = end;
    return draft;
}

EventDraft allDay(FloatingDateTime first, FloatingDateTime last)
{
    EventDraft draft = timed(first, last);
    draft.allDay = true;
    return draft;
}

CalendarEvent storedFrom(const EventDraft& draft, int id = 7)
{
    CalendarEvent event;
    event.id = id;
    event.uid = QStringLiteral("0123456789abcdef0123456789abcdef");
    event.title = draft.title;
    event.color = draft.color;
    event.allDay = draft.allDay;
    event.start = draft.start;
    event.end = draft.end;
    event.repeat = draft.repeat;
    event.reminder = draft.reminder;
    return event;
}

TEST(PanelReadings, ExtraDaysCountDatesBetweenStartAndEnd)
{
    const FloatingDateTime now = at(2026, 3, 1, 9);
    EXPECT_EQ(extraDays(readyState(timed(at(2026, 3, 10, 22), at(2026, 3, 11, 1)), now)), 1);
    EXPECT_EQ(extraDays(readyState(timed(at(2026, 3, 10, 22), at(2026, 3, 13, 22)), now)), 3);
    EXPECT_EQ(extraDays(readyState(timed(at(2026, 3, 10, 9), at(2026, 3, 10, 23, 59)), now)), 0);
    // An end at midnight is on the next date.
    EXPECT_EQ(extraDays(readyState(timed(at(2026, 3, 10, 22), at(2026, 3, 11, 0)), now)), 1);
    EXPECT_EQ(extraDays(readyState(allDay(at(2026, 3, 10), at(2026, 3, 12)), now)), 0);
}

TEST(PanelReadings, FormErrorsAndNotes)
{
    const FloatingDateTime now = at(2026, 3, 1, 9);
    EXPECT_FALSE(lastDayBeforeFirst(readyState(allDay(at(2026, 3, 10), at(2026, 3, 10)), now)));
    EXPECT_TRUE(lastDayBeforeFirst(readyState(allDay(at(2026, 3, 10), at(2026, 3, 9)), now)));

    EventDraft weekly = timed(at(2026, 3, 10, 9), at(2026, 3, 10, 10));
    weekly.repeat = WeeklyRepeat{std::set<int>{}};
    EXPECT_TRUE(noWeekdaysChosen(readyState(weekly, now)));
    weekly.repeat = WeeklyRepeat{2};
    EXPECT_FALSE(noWeekdaysChosen(readyState(weekly, now)));

    EventDraft until = timed(at(2026, 3, 10, 9), at(2026, 3, 10, 10));
    until.repeat = DailyRepeat{at(2026, 3, 9)};
    EXPECT_TRUE(untilBeforeStart(readyState(until, now)));
    // The last date may be the start's own day.
    until.repeat = DailyRepeat{at(2026, 3, 10)};
    EXPECT_FALSE(untilBeforeStart(readyState(until, now)));

    struct Case {
        int day;
        RepeatRule rule;
        bool note;
    };
    const Case cases[] = {
        {29, MonthlyRepeat{}, true}, {30, MonthlyRepeat{}, true}, {31, MonthlyRepeat{}, true},
        {28, MonthlyRepeat{}, false}, {31, YearlyRepeat{}, false}, {31, DailyRepeat{}, false},
    };
    for (const Case& c : cases) {
        EventDraft draft = timed(at(2026, 1, c.day, 9), at(2026, 1, c.day, 10));
        draft.repeat = c.rule;
        EXPECT_EQ(showsMonthDayNote(readyState(draft, now)), c.note) << c.day << " " << draft.repeat.toString().toStdString();
    }
}

TEST(PanelReadings, ReminderInPast)
{
    const FloatingDateTime now = at(2026, 3, 10, 9, 55);
    // 10 minutes before 10:00 was 09:50: past, also while the title is still empty.
    EventDraft soon = timed(at(2026, 3, 10, 10), at(2026, 3, 10, 11), QString());
    soon.reminder = MinutesBeforeReminder{10};
    EXPECT_TRUE(reminderInPast(readyState(soon, now)));
    // Exactly now counts as past; one minute later does not.
    soon.reminder = MinutesBeforeReminder{5};
    EXPECT_TRUE(reminderInPast(readyState(soon, now)));
    soon.start = at(2026, 3, 10, 10, 1);
    EXPECT_FALSE(reminderInPast(readyState(soon, now)));
    // No reminder, nothing past.
    soon.reminder = NoReminder{};
    soon.start = at(2026, 3, 10, 9);
    EXPECT_FALSE(reminderInPast(readyState(soon, now)));

    // All-day: the day before at 08:00 has passed; on the day at 10:00 has not.
    EventDraft day = allDay(at(2026, 3, 10), at(2026, 3, 10));
    day.reminder = DaysBeforeReminder{1};
    EXPECT_TRUE(reminderInPast(readyState(day, now)));
    day.reminder = DaysBeforeReminder{0};
    EventPanelState late = readyState(day, now);
    late.allDayReminderTime = 10 * 60;
    EXPECT_FALSE(reminderInPast(late));

    // A draft that breaks another rule shows no note.
    EventDraft broken = allDay(at(2026, 3, 10), at(2026, 3, 9));
    broken.reminder = DaysBeforeReminder{1};
    EXPECT_FALSE(reminderInPast(readyState(broken, now)));

    // A repeating event is past only when no occurrence starts after now.
    EventDraft daily = timed(at(2026, 3, 1, 10), at(2026, 3, 1, 11));
    daily.reminder = MinutesBeforeReminder{10};
    daily.repeat = DailyRepeat{};
    EXPECT_FALSE(reminderInPast(readyState(daily, now)));
    daily.repeat = DailyRepeat{at(2026, 3, 9)};
    EXPECT_TRUE(reminderInPast(readyState(daily, now)));
}

TEST(PanelReadings, CurrentOccurrenceAndPostpone)
{
    EventDraft daily = timed(at(2026, 3, 1, 10), at(2026, 3, 1, 11));
    daily.reminder = MinutesBeforeReminder{10};
    daily.repeat = DailyRepeat{};
    EventPanelState state = readyState(daily, at(2026, 3, 10, 10, 30));
    EXPECT_FALSE(currentOccurrence(state)) << "a new event has none";

    state.event = storedFrom(daily);
    // The opened occurrence when the event has one starting then.
    state.occurrence = at(2026, 3, 5, 10);
    ASSERT_TRUE(currentOccurrence(state));
    EXPECT_EQ(currentOccurrence(state)->start, at(2026, 3, 5, 10));
    // Otherwise the one in progress (10:00-11:00 at 10:30).
    state.occurrence = at(2026, 3, 5, 12);
    ASSERT_TRUE(currentOccurrence(state));
    EXPECT_EQ(currentOccurrence(state)->start, at(2026, 3, 10, 10));
    // Its reminder fired at 09:50 and it has not ended: postpone is offered.
    EXPECT_TRUE(canPostponeReminder(state));
    // A minute after it ended, the next one is current; its reminder lies ahead.
    state.now = at(2026, 3, 10, 11, 1);
    EXPECT_EQ(currentOccurrence(state)->start, at(2026, 3, 11, 10));
    EXPECT_FALSE(canPostponeReminder(state));

    // Without a reminder never; deleted elsewhere there is no current occurrence.
    state.now = at(2026, 3, 10, 10, 30);
    state.event->reminder = NoReminder{};
    EXPECT_FALSE(canPostponeReminder(state));
    state.notice = PanelNotice::deletedElsewhere;
    EXPECT_FALSE(currentOccurrence(state));

    // A one-off event: its own start, also when it lies in the past.
    EventDraft once = timed(at(2026, 3, 2, 10), at(2026, 3, 2, 11));
    EventPanelState single = readyState(once, at(2026, 3, 10, 10, 30));
    single.event = storedFrom(once);
    EXPECT_EQ(currentOccurrence(single)->start, at(2026, 3, 2, 10));
}

TEST(PanelReadings, ReminderChoices)
{
    const QList<EventReminder> timedChoices = reminderOptions(false);
    ASSERT_EQ(timedChoices.size(), 9);
    EXPECT_EQ(timedChoices.first(), EventReminder(NoReminder{}));
    EXPECT_EQ(timedChoices.last(), EventReminder(MinutesBeforeReminder{1440}));
    const QList<EventReminder> allDayChoices = reminderOptions(true);
    EXPECT_EQ(allDayChoices, (QList<EventReminder>{NoReminder{}, DaysBeforeReminder{0}, DaysBeforeReminder{1},
                                                   DaysBeforeReminder{2}}));
}

TEST(PanelReadings, ColorChoices)
{
    const EventColor blue = EventColor::fromKey(QStringLiteral("blue"));
    const ColorArgb blueSwatch = *blue.accent();
    const ColorArgb green = ColorArgb::fromRgb(0x33AA55);

    // The event's own palette swatch: the key stays, the recent colours too.
    const ColorChoiceOutcome own = chooseColorOutcome(blue, false, blueSwatch, {QStringLiteral("#112233")});
    EXPECT_EQ(own, ColorChoiceOutcome{});
    // In a dark theme the swatch is the dark accent.
    EXPECT_EQ(chooseColorOutcome(blue, true, *blue.darkAccent(), {}), ColorChoiceOutcome{});
    EXPECT_TRUE(chooseColorOutcome(blue, true, blueSwatch, {}).send) << "the light swatch is another colour in dark";

    // Another colour becomes "#RRGGBB" and moves to the front of the recent colours.
    const ColorChoiceOutcome other =
        chooseColorOutcome(blue, false, green, {QStringLiteral("#112233"), QStringLiteral("#33aa55"), QStringLiteral("junk")});
    ASSERT_TRUE(other.send);
    EXPECT_EQ(other.send->key(), QStringLiteral("#33AA55"));
    EXPECT_EQ(other.recentColors, (QStringList{QStringLiteral("#33AA55"), QStringLiteral("#112233")}));

    // A custom colour chosen again sends nothing but moves to the front.
    const EventColor custom = EventColor::custom(green);
    const ColorChoiceOutcome again = chooseColorOutcome(custom, false, green, {QStringLiteral("#112233")});
    EXPECT_FALSE(again.send);
    EXPECT_EQ(again.recentColors, (QStringList{QStringLiteral("#33AA55"), QStringLiteral("#112233")}));

    // Never more than 8 recent colours.
    QStringList many;
    for (int i = 0; i < 10; ++i)
        many << colorHexText(ColorArgb::fromRgb(0x100000 * (i + 1)));
    const QStringList recent = recentColorsWith(green, many);
    ASSERT_EQ(recent.size(), kMaxRecentColors);
    EXPECT_EQ(recent.first(), QStringLiteral("#33AA55"));
    EXPECT_EQ(recent.last(), many.at(6));

    // The event's own colour is offered when neither list holds it.
    EXPECT_EQ(offeredRecentColors(blue, false, {QStringLiteral("#112233")}, {}),
              (QList<ColorArgb>{blueSwatch, ColorArgb::fromRgb(0x112233)}));
    EXPECT_EQ(offeredRecentColors(blue, false, {}, {colorHexText(blueSwatch)}), QList<ColorArgb>{});
    EXPECT_EQ(offeredRecentColors(EventColor(), false, {}, {}), QList<ColorArgb>{});

    // The custom dialog starts at the draft's colour, else the first saved one, else #CDE3FF.
    EXPECT_EQ(customDialogStartColor(EventColor(), false, {}), ColorArgb::fromRgb(0xCDE3FF));
    EXPECT_EQ(customDialogStartColor(EventColor(), false, {QStringLiteral("x"), QStringLiteral("#010203")}),
              ColorArgb::fromRgb(0x010203));
    EXPECT_EQ(customDialogStartColor(custom, false, {QStringLiteral("#010203")}), green);
}

} // namespace
} // namespace orvanta
