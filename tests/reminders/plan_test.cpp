// The plan of one event and of all events: system repeats where the system would fire exactly
// as planned, one-shot reminders otherwise, the snooze, the limit and the 401-day search.
#include "reminders/reminder_environment.h"
#include "reminders/reminder_plan.h"
#include "reminders_test_support.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

namespace orvanta {
namespace {

using testing::allDayEvent;
using testing::dt;
using testing::timedEvent;
using namespace std::chrono;

// Wednesday.
const FloatingDateTime kNow = dt(2024, 3, 6, 12, 0);

// One expected notification without its event. The defaults describe a plain one-shot reminder, so
// the tables spell out a repeat or a snooze where there is one.
struct Want {
    int slot;
    FloatingDateTime fireAt;
    FloatingDateTime occurrence;
    PlannedRepeat repeat = PlannedRepeat::none;
    PlannedKind kind = PlannedKind::reminder;
};

// Turns the short form into complete notifications and sorts them with the planner's own
// comparison. The tables may therefore list entries by slot: in the daily case slot 0 is Monday
// the 11th, although slot 3 fires earlier, on the 7th.
QList<PlannedNotification> expected(int eventId, const QList<Want>& wants)
{
    QList<PlannedNotification> out;
    for (const Want& w : wants)
        out << PlannedNotification{notificationId(eventId, w.slot), eventId, w.kind, w.fireAt, w.occurrence, w.repeat};
    std::sort(out.begin(), out.end(), comparePlanned);
    return out;
}

// One-shot reminders of the occurrences in order, each firing `lead` before its start.
QList<Want> oneShots(const QList<FloatingDateTime>& occurrences, FloatingDuration lead)
{
    // Slots are looked up in oneShotSlots instead of counted, since the position in the list need
    // not equal the slot. The list of occurrences must not be longer than that table.
    QList<Want> out;
    for (int j = 0; j < occurrences.size(); ++j)
        out << Want{oneShotSlots[j], occurrences[j] - lead, occurrences[j]};
    return out;
}

QList<FloatingDateTime> atNine(std::initializer_list<std::array<int, 3>> dates)
{
    QList<FloatingDateTime> out;
    for (const auto& d : dates)
        out << dt(d[0], d[1], d[2], 9, 0);
    return out;
}

// Plans a single event under the rules of one system and sorts the result like expected() does, so
// the two lists can be compared directly. The default all-day minute 480 is 08:00.
QList<PlannedNotification> planOf(const CalendarEvent& event, DesktopReminderSystem system,
                                  FloatingDateTime now = kNow, int allDayMinute = 480)
{
    const ReminderRules rules = reminderRulesFor(system);
    QList<PlannedNotification> plan = planEventReminders(event, allDayMinute, rules.macos, now, rules.allowedRepeats);
    std::sort(plan.begin(), plan.end(), comparePlanned);
    return plan;
}

// Works on a copy, so one base event can serve for several variants in the tables below.
CalendarEvent withReminder(CalendarEvent event, EventReminder reminder)
{
    event.reminder = reminder;
    return event;
}

// Both fields are set together: the occurrence that was put off and the moment until which it is.
// The planner needs the first to leave out the regular reminder and the second to know when to
// fire.
CalendarEvent snoozed(CalendarEvent event, FloatingDateTime occurrence, FloatingDateTime until)
{
    event.snoozedOccurrenceStart = occurrence;
    event.snoozedUntil = until;
    return event;
}

const auto kMacos = DesktopReminderSystem::macos;
const auto kLinux = DesktopReminderSystem::linux;

// Monday and Wednesday at 09:00 from next Monday, ten minutes before.
CalendarEvent mondayWednesday(OptionalDate until = std::nullopt)
{
    // Weekdays are numbered from Monday as 1 to Sunday as 7, so {1, 3} is Monday and Wednesday.
    // The start on 11 March is a Monday and lies after the fixed present.
    return withReminder(timedEvent(42, dt(2024, 3, 11, 9), dt(2024, 3, 11, 10), WeeklyRepeat({1, 3}, until)),
                        MinutesBeforeReminder{10});
}

// Twelve dates over six weeks, the number of one-shot reminders that a series without an end gets
// at a time.
const QList<FloatingDateTime> kMondayWednesdays = atNine({{2024, 3, 11}, {2024, 3, 13}, {2024, 3, 18}, {2024, 3, 20},
                                                          {2024, 3, 25}, {2024, 3, 27}, {2024, 4, 1}, {2024, 4, 3},
                                                          {2024, 4, 8}, {2024, 4, 10}, {2024, 4, 15}, {2024, 4, 17}});

TEST(EventPlan, EdgeCasesUnderEachSystemsRules)
{
    const FloatingDuration tenMinutes = minutes{10};
    // The series began before the fixed present, and today's 09:00 has passed at noon. The first
    // reminder to expect is therefore that of 7 March.
    const CalendarEvent daily = withReminder(timedEvent(7, dt(2024, 3, 1, 9), dt(2024, 3, 1, 10), DailyRepeat{}),
                                             MinutesBeforeReminder{0});
    // 09:00 is minute 540, and 540 - 1440 = -900 lies outside the day. A system repeat cannot
    // express that, so this variant must fall back to one-shot reminders.
    const CalendarEvent dailyDayBefore = withReminder(daily, MinutesBeforeReminder{1440});
    // 30 minutes past midnight less 60 gives 23:30 on Tuesday, while the event is on Wednesday.
    // The reminder leaves the day of its event, so no system repeat is used.
    const CalendarEvent afterMidnight = withReminder(
        timedEvent(8, dt(2024, 3, 13, 0, 30), dt(2024, 3, 13, 1, 0), WeeklyRepeat({3})), MinutesBeforeReminder{60});
    // Months without a 31st have no occurrence, so the planner lists the real dates one by one.
    // The next test event, on the 10th, has a day that every month contains.
    const CalendarEvent on31st =
        withReminder(timedEvent(9, dt(2024, 1, 31, 9), dt(2024, 1, 31, 10), MonthlyRepeat{}), MinutesBeforeReminder{10});
    const CalendarEvent on10th =
        withReminder(timedEvent(10, dt(2024, 1, 10, 9), dt(2024, 1, 10, 10), MonthlyRepeat{}), MinutesBeforeReminder{10});
    // The boundary of the monthly rule: day 28 exists in February of every year, so the system can
    // repeat it by itself.
    const CalendarEvent on28th =
        withReminder(timedEvent(14, dt(2024, 1, 28, 9), dt(2024, 1, 28, 10), MonthlyRepeat{}), MinutesBeforeReminder{10});
    // A day before 4 July is 3 July, a different date from that of the event. The variant for the
    // day itself, made below, can use a yearly repeat.
    const CalendarEvent holidayDayBefore =
        withReminder(allDayEvent(11, dt(2024, 7, 4), dt(2024, 7, 4), YearlyRepeat{}), DaysBeforeReminder{1});
    const CalendarEvent holidayOnTheDay = withReminder(holidayDayBefore, DaysBeforeReminder{0});
    // A weekly system repeat starts at the next matching weekday. For this event that would be 11
    // March, two weeks before the series begins.
    const CalendarEvent threeWeeksAway =
        withReminder(timedEvent(12, dt(2024, 3, 25, 9), dt(2024, 3, 25, 10), WeeklyRepeat({1})), MinutesBeforeReminder{10});
    // Began on 4 March, so its next occurrence is the 11th. Without a snooze it gets a single
    // weekly repeat, which makes the effect of the snoozes below visible.
    const CalendarEvent everyMonday =
        withReminder(timedEvent(13, dt(2024, 3, 4, 9), dt(2024, 3, 4, 10), WeeklyRepeat({1})), MinutesBeforeReminder{10});

    struct Case {
        const char* name;
        DesktopReminderSystem system;
        CalendarEvent event;
        QList<PlannedNotification> want;
    };
    // Each entry pairs an event and a system with the full plan expected at noon on 6 March. A
    // system repeat is expected where its first firing is the planned one and its later firings
    // would all be right. In the other cases one-shot reminders are expected, twelve at most, with
    // a running snooze in addition.
    const Case cases[] = {
        {"weekly without last date on macOS: one system repeat per weekday", kMacos, mondayWednesday(),
         expected(42, {{0, dt(2024, 3, 11, 8, 50), dt(2024, 3, 11, 9), PlannedRepeat::weekly},
                       {1, dt(2024, 3, 13, 8, 50), dt(2024, 3, 13, 9), PlannedRepeat::weekly}})},
        {"the same on Linux: twelve one-shot reminders", kLinux, mondayWednesday(),
         expected(42, oneShots(kMondayWednesdays, tenMinutes))},
        {"weekly with a last date: one-shot reminders", kMacos, mondayWednesday(dt(2024, 12, 31)),
         expected(42, oneShots(kMondayWednesdays, tenMinutes))},
        {"daily at the start on macOS: seven weekly repeats, Monday at slot 0", kMacos, daily,
         expected(7, {{0, dt(2024, 3, 11, 9), dt(2024, 3, 11, 9), PlannedRepeat::weekly},
                      {1, dt(2024, 3, 12, 9), dt(2024, 3, 12, 9), PlannedRepeat::weekly},
                      {2, dt(2024, 3, 13, 9), dt(2024, 3, 13, 9), PlannedRepeat::weekly},
                      {3, dt(2024, 3, 7, 9), dt(2024, 3, 7, 9), PlannedRepeat::weekly},
                      {4, dt(2024, 3, 8, 9), dt(2024, 3, 8, 9), PlannedRepeat::weekly},
                      {5, dt(2024, 3, 9, 9), dt(2024, 3, 9, 9), PlannedRepeat::weekly},
                      {6, dt(2024, 3, 10, 9), dt(2024, 3, 10, 9), PlannedRepeat::weekly}})},
        {"daily on Linux: the next twelve days", kLinux, daily,
         expected(7, oneShots(atNine({{2024, 3, 7}, {2024, 3, 8}, {2024, 3, 9}, {2024, 3, 10}, {2024, 3, 11},
                                      {2024, 3, 12}, {2024, 3, 13}, {2024, 3, 14}, {2024, 3, 15}, {2024, 3, 16},
                                      {2024, 3, 17}, {2024, 3, 18}}),
                              FloatingDuration::zero()))},
        {"daily a day before: the expected minute is negative, one-shots (today's has passed)", kMacos,
         dailyDayBefore,
         expected(7, oneShots(atNine({{2024, 3, 8}, {2024, 3, 9}, {2024, 3, 10}, {2024, 3, 11}, {2024, 3, 12},
                                      {2024, 3, 13}, {2024, 3, 14}, {2024, 3, 15}, {2024, 3, 16}, {2024, 3, 17},
                                      {2024, 3, 18}, {2024, 3, 19}}),
                              days{1}))},
        {"00:30 with an hour's reminder falls on the day before: one-shots", kMacos, afterMidnight,
         expected(8, oneShots({dt(2024, 3, 13, 0, 30), dt(2024, 3, 20, 0, 30), dt(2024, 3, 27, 0, 30),
                               dt(2024, 4, 3, 0, 30), dt(2024, 4, 10, 0, 30), dt(2024, 4, 17, 0, 30),
                               dt(2024, 4, 24, 0, 30), dt(2024, 5, 1, 0, 30), dt(2024, 5, 8, 0, 30),
                               dt(2024, 5, 15, 0, 30), dt(2024, 5, 22, 0, 30), dt(2024, 5, 29, 0, 30)},
                              hours{1}))},
        {"monthly on the 31st: one-shots in the months that have one", kMacos, on31st,
         expected(9, oneShots(atNine({{2024, 3, 31}, {2024, 5, 31}, {2024, 7, 31}, {2024, 8, 31}, {2024, 10, 31},
                                      {2024, 12, 31}, {2025, 1, 31}, {2025, 3, 31}, {2025, 5, 31}, {2025, 7, 31},
                                      {2025, 8, 31}, {2025, 10, 31}}),
                              tenMinutes))},
        {"monthly on the 10th: one system repeat", kMacos, on10th,
         expected(10, {{0, dt(2024, 3, 10, 8, 50), dt(2024, 3, 10, 9), PlannedRepeat::monthly}})},
        {"monthly on the 28th, the last day every month has: one system repeat", kMacos, on28th,
         expected(14, {{0, dt(2024, 3, 28, 8, 50), dt(2024, 3, 28, 9), PlannedRepeat::monthly}})},
        {"all-day yearly a day before: another date, one-shots", kMacos, holidayDayBefore,
         [] {
             // Twelve years from 2024 to 2035, each firing on 3 July at 08:00 for the holiday on
             // the 4th.
             QList<Want> w;
             for (int j = 0; j < 12; ++j)
                 w << Want{oneShotSlots[j], dt(2024 + j, 7, 3, 8), dt(2024 + j, 7, 4)};
             return expected(11, w);
         }()},
        {"all-day yearly on the day at 08:00: one system repeat", kMacos, holidayOnTheDay,
         expected(11, {{0, dt(2024, 7, 4, 8), dt(2024, 7, 4), PlannedRepeat::yearly}})},
        {"a weekly series three weeks away: the system would fire next week, one-shots", kMacos, threeWeeksAway,
         expected(12, oneShots(atNine({{2024, 3, 25}, {2024, 4, 1}, {2024, 4, 8}, {2024, 4, 15}, {2024, 4, 22},
                                       {2024, 4, 29}, {2024, 5, 6}, {2024, 5, 13}, {2024, 5, 20}, {2024, 5, 27},
                                       {2024, 6, 3}, {2024, 6, 10}}),
                               tenMinutes))},
        {"a snoozed occurrence after the next one: the snooze at slot 9, one-shots without it", kMacos,
         snoozed(everyMonday, dt(2024, 3, 18, 9), dt(2024, 3, 6, 12, 5)),
         [] {
             // 18 March is left out because the snooze stands in for it. Its place is not lost:
             // the list goes on to 3 June, so there are still twelve one-shot reminders besides
             // the snooze.
             QList<Want> w = oneShots(atNine({{2024, 3, 11}, {2024, 3, 25}, {2024, 4, 1}, {2024, 4, 8}, {2024, 4, 15},
                                              {2024, 4, 22}, {2024, 4, 29}, {2024, 5, 6}, {2024, 5, 13},
                                              {2024, 5, 20}, {2024, 5, 27}, {2024, 6, 3}}),
                                      minutes{10});
             // Fires when the snooze ends, at 12:05 today, but still names the occurrence of 18
             // March so that the user is led to the right one.
             w << Want{kSnoozeSlot, dt(2024, 3, 6, 12, 5), dt(2024, 3, 18, 9), PlannedRepeat::none,
                       PlannedKind::snoozed};
             return expected(13, w);
         }()},
        {"a snoozed next occurrence: a system repeat would remind of it again, one-shots without it", kMacos,
         snoozed(everyMonday, dt(2024, 3, 11, 9), dt(2024, 3, 6, 12, 5)),
         [] {
             // Here the snoozed occurrence is the next one, the 11th, so the list begins a week
             // later and again holds twelve dates.
             QList<Want> w = oneShots(atNine({{2024, 3, 18}, {2024, 3, 25}, {2024, 4, 1}, {2024, 4, 8}, {2024, 4, 15},
                                              {2024, 4, 22}, {2024, 4, 29}, {2024, 5, 6}, {2024, 5, 13},
                                              {2024, 5, 20}, {2024, 5, 27}, {2024, 6, 3}}),
                                      minutes{10});
             // The same snooze slot as in the case above. It is separate from the one-shot slots,
             // so the thirteenth notification cannot share an id with a regular one.
             w << Want{kSnoozeSlot, dt(2024, 3, 6, 12, 5), dt(2024, 3, 11, 9), PlannedRepeat::none,
                       PlannedKind::snoozed};
             return expected(13, w);
         }()},
        {"an ended snooze is no snooze", kMacos, snoozed(everyMonday, dt(2024, 3, 18, 9), kNow),
         expected(13, {{0, dt(2024, 3, 11, 8, 50), dt(2024, 3, 11, 9), PlannedRepeat::weekly}})},
    };
    // The name is printed with a failure, since the lists alone would not tell which rule was
    // broken.
    for (const Case& c : cases)
        EXPECT_EQ(planOf(c.event, c.system), c.want) << c.name;
}

TEST(EventPlan, SingleEventsFireOnlyAfterNow)
{
    // A single event of one hour with its reminder the given number of minutes before the start.
    const auto once = [](FloatingDateTime start, int minutesBefore) {
        return withReminder(timedEvent(5, start, start + hours{1}), MinutesBeforeReminder{minutesBefore});
    };
    // 13:00 less ten minutes is 12:50, still ahead of the fixed noon, so one reminder is planned.
    EXPECT_EQ(planOf(once(dt(2024, 3, 6, 13), 10), kLinux),
              expected(5, {{0, dt(2024, 3, 6, 12, 50), dt(2024, 3, 6, 13)}}));
    EXPECT_TRUE(planOf(once(dt(2024, 3, 6, 12, 5), 10), kLinux).isEmpty()) << "reminder time passed";
    // The reminder would fall on 12:00 exactly. The comparison with the present is strict, so a
    // moment that has just arrived counts as past.
    EXPECT_TRUE(planOf(once(dt(2024, 3, 6, 12, 10), 10), kLinux).isEmpty()) << "reminder time is now";
    EXPECT_TRUE(planOf(timedEvent(5, dt(2024, 3, 7, 9), dt(2024, 3, 7, 10)), kLinux).isEmpty()) << "no reminder";
    // Snoozed: only the snooze notification, also when the reminder itself would still come.
    EXPECT_EQ(planOf(snoozed(once(dt(2024, 3, 6, 12, 30), 10), dt(2024, 3, 6, 12, 30), dt(2024, 3, 6, 12, 10)), kLinux),
              expected(5, {{kSnoozeSlot, dt(2024, 3, 6, 12, 10), dt(2024, 3, 6, 12, 30), PlannedRepeat::none,
                            PlannedKind::snoozed}}));
    // A snooze of a moment that is no longer an occurrence (the event was moved) is dropped.
    EXPECT_EQ(planOf(snoozed(once(dt(2024, 3, 6, 13), 10), dt(2024, 3, 6, 12, 30), dt(2024, 3, 6, 12, 10)), kLinux),
              expected(5, {{0, dt(2024, 3, 6, 12, 50), dt(2024, 3, 6, 13)}}));
    // An all-day event two days before at the all-day minute.
    EXPECT_EQ(planOf(withReminder(allDayEvent(6, dt(2024, 3, 9), dt(2024, 3, 9)), DaysBeforeReminder{2}), kLinux,
                     kNow, 17 * 60 + 30),
              expected(6, {{0, dt(2024, 3, 7, 17, 30), dt(2024, 3, 9)}}));
}

TEST(EventPlan, SystemRepeatsAreMatchedOnTheWallClockEvenInADaylightSavingGap)
{
    // 01:30 on 2024-03-31 does not exist in Lisbon; the system matches wall-clock fields, and so
    // does the plan, in every zone.
    const CalendarEvent sunday = withReminder(
        timedEvent(3, dt(2024, 3, 31, 1, 30), dt(2024, 3, 31, 2, 30), WeeklyRepeat({7})), MinutesBeforeReminder{0});
    // Seen from Wednesday the 27th, the next Sunday is the 31st. No time zone goes into the plan,
    // so the skipped hour cannot shift the result.
    EXPECT_EQ(planOf(sunday, kMacos, dt(2024, 3, 27, 12)),
              expected(3, {{0, dt(2024, 3, 31, 1, 30), dt(2024, 3, 31, 1, 30), PlannedRepeat::weekly}}));
    // An hour before 02:30 on that day is 00:30 in elapsed time in Lisbon, but the system repeats
    // the wall-clock 01:30 every week: the repeat is anchored there, in every zone.
    const CalendarEvent halfPastTwo = withReminder(
        timedEvent(4, dt(2024, 3, 31, 2, 30), dt(2024, 3, 31, 4), WeeklyRepeat({7})), MinutesBeforeReminder{60});
    // The plan subtracts on the wall clock: 02:30 less 60 minutes is 01:30, the moment the weekly
    // repeat is anchored at.
    EXPECT_EQ(planOf(halfPastTwo, kMacos, dt(2024, 3, 27, 12)),
              expected(4, {{0, dt(2024, 3, 31, 1, 30), dt(2024, 3, 31, 2, 30), PlannedRepeat::weekly}}));
}

TEST(RepeatMatch, TheFirstMatchAfterNowDecides)
{
    // Each case asks whether the first moment after the present that matches the repeat is the
    // planned fire time itself. If an earlier match exists, the system would fire too soon and the
    // repeat must not be used.
    struct Case {
        const char* name;
        FloatingDateTime fire;
        FloatingDateTime now;
        PlannedRepeat repeat;
        bool want;
    };
    // Seen from noon on Wednesday 6 March, a weekly repeat for Monday 08:50 first matches on the
    // 11th. The 11th is therefore accepted, and the 18th is refused because the system would
    // already have fired a week before.
    const Case cases[] = {
        {"weekly, this week", dt(2024, 3, 11, 8, 50), kNow, PlannedRepeat::weekly, true},
        {"weekly, a week too late", dt(2024, 3, 18, 8, 50), kNow, PlannedRepeat::weekly, false},
        {"weekly, today later on", dt(2024, 3, 6, 12, 1), kNow, PlannedRepeat::weekly, true},
        {"weekly, exactly now does not fire", dt(2024, 3, 6, 12, 0), kNow, PlannedRepeat::weekly, false},
        {"weekly, exactly now: next week is the first match", dt(2024, 3, 13, 12, 0), kNow, PlannedRepeat::weekly, true},
        {"daily, tomorrow when today's time has passed", dt(2024, 3, 7, 9), kNow, PlannedRepeat::daily, true},
        {"daily, the day after tomorrow", dt(2024, 3, 8, 9), kNow, PlannedRepeat::daily, false},
        {"monthly, next month's day when this month's passed", dt(2024, 4, 6, 11), kNow, PlannedRepeat::monthly, true},
        {"monthly, two months ahead", dt(2024, 5, 6, 11), kNow, PlannedRepeat::monthly, false},
        {"yearly, almost a year ahead", dt(2025, 3, 6, 11), kNow, PlannedRepeat::yearly, true},
        {"seconds count", dt(2024, 3, 11, 8, 50, 30), kNow, PlannedRepeat::weekly, true},
        {"sub-seconds never match", dt(2024, 3, 11, 8, 50) + microseconds{1}, kNow, PlannedRepeat::weekly, false},
        {"none never matches", dt(2024, 3, 7, 9), kNow, PlannedRepeat::none, false},
        // 29 February 2028 is day 400 after 25 January 2027 (the last day looked at), day 401
        // after 24 January 2027.
        {"yearly on 29 February on the last day searched", dt(2028, 2, 29, 8), dt(2027, 1, 25), PlannedRepeat::yearly,
         true},
        {"yearly on 29 February one day beyond the search", dt(2028, 2, 29, 8), dt(2027, 1, 24), PlannedRepeat::yearly,
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nextMatchIsFireTime(c.fire, c.now, c.repeat), c.want) << c.name;

    // A monthly repeat compares day and time and ignores the month, so 6 May matches 6 March.
    EXPECT_TRUE(matchesRepeatComponents(dt(2024, 5, 6, 9, 5), dt(2024, 3, 6, 9, 5), PlannedRepeat::monthly));
    EXPECT_FALSE(matchesRepeatComponents(dt(2024, 5, 6, 9, 6), dt(2024, 3, 6, 9, 5), PlannedRepeat::monthly));
    // The same pair of dates fails for a yearly repeat, which compares the month as well.
    EXPECT_FALSE(matchesRepeatComponents(dt(2024, 5, 6, 9, 5), dt(2024, 3, 6, 9, 5), PlannedRepeat::yearly));
    // Both dates are Mondays, and the weekly comparison takes no notice of the day of the month.
    EXPECT_TRUE(matchesRepeatComponents(dt(2024, 5, 13, 9, 5), dt(2024, 5, 6, 9, 5), PlannedRepeat::weekly));
}

TEST(AllEventsPlan, SortedByFireTimeThenIdAndCutToTheLimit)
{
    // Events that all fire at 13:00, so their order can come from the ids alone.
    const auto at13 = [](int id) {
        return withReminder(timedEvent(id, dt(2024, 3, 6, 13), dt(2024, 3, 6, 14)), MinutesBeforeReminder{0});
    };
    const CalendarEvent early =
        withReminder(timedEvent(9, dt(2024, 3, 6, 12, 30), dt(2024, 3, 6, 14)), MinutesBeforeReminder{0});
    // Deliberately out of order in both time and id, so that returning the input order would fail.
    const QList<CalendarEvent> events{at13(5), at13(3), early, at13(4)};
    const auto ids = [](const PlanResult& r) {
        QList<NotificationId> out;
        for (const PlannedNotification& n : r.notifications)
            out << n.id;
        return out;
    };
    // The empty set of repeats keeps the planner to one-shot reminders, and each event gives
    // exactly one. Four events against a limit of four must not count as cut.
    const PlanResult all = planAllReminders(480, false, events, 4, kNow, {});
    EXPECT_EQ(ids(all), (QList<NotificationId>{notificationId(9, 0), notificationId(3, 0), notificationId(4, 0),
                                               notificationId(5, 0)}));
    EXPECT_FALSE(all.truncated) << "exactly the limit";
    const PlanResult cut = planAllReminders(480, false, events, 3, kNow, {});
    // The three events at 13:00 compete for the two places after the early one. Event 5 has the
    // largest id and is dropped.
    EXPECT_EQ(ids(cut), ids(all).mid(0, 3)) << "ties keep the smaller id";
    EXPECT_TRUE(cut.truncated);
    // The macOS limit through its rules: 61 upcoming reminders keep the 60 earliest.
    QList<CalendarEvent> many;
    for (int i = 0; i < 61; ++i)
        many << withReminder(timedEvent(100 + i, dt(2024, 3, 7, 0, i), dt(2024, 3, 7, 2)), MinutesBeforeReminder{0});
    // Takes the limit and the repeats from the real rules, so a change of either one there shows
    // up here.
    const ReminderRules macos = reminderRulesFor(kMacos);
    const PlanResult sixty = planAllReminders(480, macos.macos, many, macos.limit, kNow, macos.allowedRepeats);
    ASSERT_EQ(sixty.notifications.size(), 60);
    EXPECT_TRUE(sixty.truncated);
    // The events are numbered from 100 in order of their fire time. Sixty kept notifications end
    // at event 159, and event 160 is the one cut.
    EXPECT_EQ(sixty.notifications.last().eventId, 159);
}

TEST(AllEventsPlan, WindowsRulesStopAtTheHorizonAndTellWhereTheyStopCovering)
{
    PlanInput input;
    const ReminderRules windows = reminderRulesFor(DesktopReminderSystem::windows);
    // Filled from the real Windows rules. planRun gives back the plan and also the moment up to
    // which it is complete, and the checks below are about the latter.
    input.windowsRules = windows.windows;
    input.limit = windows.limit;
    input.horizon = windows.horizon;
    input.allowedRepeats = windows.allowedRepeats;
    input.now = kNow;
    // The reminder would fire at 00:00 on 18 January 2038 and is left out.
    const CalendarEvent beyond =
        withReminder(timedEvent(1, dt(2038, 1, 18, 0, 10), dt(2038, 1, 18, 1)), MinutesBeforeReminder{10});
    // One minute earlier, at 23:59 on 17 January, the reminder is still planned. Together the two
    // events place the horizon exactly between these minutes.
    const CalendarEvent before =
        withReminder(timedEvent(2, dt(2038, 1, 18, 0, 9), dt(2038, 1, 18, 1)), MinutesBeforeReminder{10});
    // Ends on 12 March, which makes six days from the 7th. That is below the twelve one-shot
    // reminders, so the series is covered completely.
    const CalendarEvent dailyShort = withReminder(
        timedEvent(3, dt(2024, 3, 7, 9), dt(2024, 3, 7, 10), DailyRepeat{dt(2024, 3, 12)}), MinutesBeforeReminder{0});
    input.events = {beyond, before, dailyShort};
    PlanRunResult run = planRun(input);
    ASSERT_EQ(run.plan.notifications.size(), 7); // six daily, the one before the horizon
    EXPECT_EQ(run.plan.notifications.last().eventId, 2);
    // Leaving out the event beyond the horizon does not count as a cut, so there is no moment at
    // which the plan would need to be renewed.
    EXPECT_EQ(run.coveredUntil, std::nullopt) << "nothing cut, no event out of one-shots";

    // A daily event without end uses all twelve one-shots and has more: covered until the 12th.
    const CalendarEvent daily =
        withReminder(timedEvent(4, dt(2024, 3, 7, 9), dt(2024, 3, 7, 10), DailyRepeat{}), MinutesBeforeReminder{0});
    input.events = {daily};
    run = planRun(input);
    // Twelve days from 7 March end on the 18th, and the series goes on after that. A new run is
    // needed by then to plan the next ones.
    EXPECT_EQ(run.coveredUntil, dt(2024, 3, 18, 9));
    // A cut plan is covered until its last kept notification, when that is earlier.
    input.limit = 5;
    // With five places the plan keeps the 7th to the 11th. That is earlier than the 18th, where
    // the one-shot reminders run out, so the earlier moment wins.
    run = planRun(input);
    EXPECT_TRUE(run.plan.truncated);
    EXPECT_EQ(run.coveredUntil, dt(2024, 3, 11, 9));
    // Other rules never compute it.
    input.windowsRules = false;
    // The plan is still limited to five notifications, so the empty result comes from the
    // switched-off rules and not from a complete plan.
    EXPECT_EQ(planRun(input).coveredUntil, std::nullopt);
}

} // namespace
} // namespace orvanta
