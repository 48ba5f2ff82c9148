/*
 * Checks the zone-free date arithmetic that the calendar code rests on: building a value from
 * loose fields, splitting it again, stepping by days, months and views, converting to and from
 * UTC, and printing. Expected values come from dt, which passes its fields on to floatingDateTime,
 * so the other tests rely on that function being right for fields in range. The tests share no
 * state and may run in any order.
 */
#include "events/floating_time.h"
#include "events_test_support.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::dt;
using namespace std::chrono;

// The left side gets fields outside their usual range, the right side the same moment in ordinary
// fields. Month 0 of 2025 is December 2024, so month -11 is January 2024; minute 1500 is 25 hours,
// which carries into the next day at 01:00. Reminder and month arithmetic can therefore subtract
// from a field without checking for underflow.
TEST(FloatingDateTimeTest, NormalisesOutOfRangeFields)
{
    struct Case {
        FloatingDateTime built;
        FloatingDateTime expected;
    };
    const Case cases[] = {
        {floatingDateTime(2025, 3, 0), dt(2025, 2, 28)},            // day 0 = last day of the previous month
        {floatingDateTime(2024, 3, 0), dt(2024, 2, 29)},
        {floatingDateTime(2025, 13, 1), dt(2026, 1, 1)},            // month 13 = January of the next year
        {floatingDateTime(2025, 0, 15), dt(2024, 12, 15)},
        {floatingDateTime(2025, -11, 1), dt(2024, 1, 1)},
        {floatingDateTime(2025, 5, 10, 0, 540), dt(2025, 5, 10, 9, 0)}, // minute 540 = 09:00
        {floatingDateTime(2025, 5, 10, 0, 1500), dt(2025, 5, 11, 1, 0)},
        {floatingDateTime(2025, 3, 1 - 2), dt(2025, 2, 27)},
        {floatingDateTime(2025, 1, 1, 0, -1), dt(2024, 12, 31, 23, 59)},
        {floatingDateTime(2025, 1, 32), dt(2025, 2, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.built, c.expected);
}

// Weekdays run from 1 for Monday to 7 for Sunday.
TEST(FloatingDateTimeTest, FieldsAndWeekday)
{
    const FloatingFields f = fieldsOf(dt(2025, 5, 12, 13, 45, 7, 250));
    EXPECT_EQ(f.year, 2025);
    EXPECT_EQ(f.month, 5);
    EXPECT_EQ(f.day, 12);
    EXPECT_EQ(f.hour, 13);
    EXPECT_EQ(f.minute, 45);
    EXPECT_EQ(f.second, 7);
    EXPECT_EQ(f.microsecond, 250);
    EXPECT_EQ(f.weekday, 1); // a Monday
    EXPECT_EQ(weekdayOf(dt(2025, 5, 18)), 7);
    // This moment is one minute before the epoch, a negative count. Rounding towards zero would
    // land on Thursday 1 January 1970; rounding down gives Wednesday, 3.
    EXPECT_EQ(weekdayOf(dt(1969, 12, 31, 23, 59)), 3); // before the epoch too
    const FloatingFields old = fieldsOf(dt(1960, 2, 29, 6, 30));
    EXPECT_EQ(old.year, 1960);
    EXPECT_EQ(old.month, 2);
    EXPECT_EQ(old.day, 29);
    EXPECT_EQ(old.hour, 6);
}

// Both times are cut to their dates before subtracting, so two minutes across midnight count as 1
// and almost 24 hours within one date count as 0. Swapping the arguments flips the sign.
TEST(FloatingDateTimeTest, DaysBetweenCountsCalendarDates)
{
    EXPECT_EQ(daysBetween(dt(2025, 5, 10, 23, 59), dt(2025, 5, 11, 0, 1)), 1);
    EXPECT_EQ(daysBetween(dt(2025, 5, 11, 0, 1), dt(2025, 5, 10, 23, 59)), -1);
    EXPECT_EQ(daysBetween(dt(2025, 5, 10, 0, 0), dt(2025, 5, 10, 23, 59)), 0);
    // Days on which some zone's clock jumps (Lisbon, Lord Howe, Sao Paulo's missing midnight)
    // and the day Apia skipped entirely: still plain calendar arithmetic.
    EXPECT_EQ(daysBetween(dt(2025, 3, 30, 0, 30), dt(2025, 3, 30, 23, 30)), 0);
    EXPECT_EQ(daysBetween(dt(2025, 10, 26, 0, 30), dt(2025, 10, 26, 23, 30)), 0);
    EXPECT_EQ(daysBetween(dt(2025, 4, 6, 0, 0), dt(2025, 4, 6, 23, 59)), 0);
    EXPECT_EQ(daysBetween(dt(2018, 11, 3, 12), dt(2018, 11, 5, 12)), 2);
    EXPECT_EQ(daysBetween(dt(2011, 12, 29), dt(2011, 12, 31)), 2);
    // 2024 has a 29 February, so the year spans 366 dates.
    EXPECT_EQ(daysBetween(dt(2024, 1, 1), dt(2025, 1, 1)), 366);
}

TEST(FloatingDateTimeTest, DayAndMonthHelpers)
{
    // The result is midnight of the new date: the 15:20 of the input is dropped. Code that needs
    // the time has to add it back.
    EXPECT_EQ(addDays(dt(2025, 1, 31, 15, 20), 1), dt(2025, 2, 1));
    EXPECT_EQ(addDays(dt(2025, 1, 31), -31), dt(2024, 12, 31));
    EXPECT_EQ(addDays(dt(2011, 12, 29, 10), 1), dt(2011, 12, 30));
    EXPECT_EQ(dateOnly(dt(2025, 5, 10, 23, 59, 59, 999999)), dt(2025, 5, 10));
    EXPECT_EQ(truncateToMinute(dt(2025, 5, 10, 9, 41, 59, 999)), dt(2025, 5, 10, 9, 41));
    EXPECT_EQ(monthStart(dt(2025, 5, 31, 18, 5)), dt(2025, 5, 1));

    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(2023, 2), 28);
    // Century years are leap years only when divisible by 400, so 2100 has 28 days in February and
    // 2000 has 29.
    EXPECT_EQ(daysInMonth(2100, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(2025, 4), 30);
    EXPECT_EQ(daysInMonth(2025, 12), 31);
    EXPECT_EQ(daysInMonth(2025, 13), 31); // January of the next year

    EXPECT_FALSE(isValidWeekday(0));
    EXPECT_TRUE(isValidWeekday(1));
    EXPECT_TRUE(isValidWeekday(7));
    EXPECT_FALSE(isValidWeekday(8));
}

// A day missing from the target month becomes that month's last day instead of spilling over: 31
// January plus one month is 28 February, not 3 March. Thirteen months back from January 2025
// crosses two year ends and lands in December 2023.
TEST(FloatingDateTimeTest, AddMonthsClampsTheDay)
{
    struct Case {
        FloatingDateTime from;
        int months;
        FloatingDateTime expected;
    };
    const Case cases[] = {
        {dt(2025, 1, 31), 1, dt(2025, 2, 28)},
        {dt(2024, 1, 31), 1, dt(2024, 2, 29)},
        {dt(2024, 2, 29), 12, dt(2025, 2, 28)},
        {dt(2025, 3, 31), -1, dt(2025, 2, 28)},
        {dt(2024, 3, 31), -1, dt(2024, 2, 29)},
        {dt(2025, 5, 15, 14, 30), 1, dt(2025, 6, 15)}, // time of day dropped
        {dt(2025, 11, 30), 3, dt(2026, 2, 28)},
        {dt(2025, 1, 15), -13, dt(2023, 12, 15)},
        {dt(2025, 1, 15), 0, dt(2025, 1, 15)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(addMonthsClamped(c.from, c.months), c.expected) << floatingIsoText(c.from).toStdString();
}

// Day and week views step by 1 and 7 days, while the month view steps by clamped months, so 31
// August moves to 30 September.
TEST(FloatingDateTimeTest, StepDateByView)
{
    EXPECT_EQ(stepDate(CalendarView::day, dt(2025, 5, 31), 1), dt(2025, 6, 1));
    EXPECT_EQ(stepDate(CalendarView::week, dt(2025, 5, 10), -1), dt(2025, 5, 3));
    EXPECT_EQ(stepDate(CalendarView::week, dt(2025, 12, 29), 1), dt(2026, 1, 5));
    EXPECT_EQ(stepDate(CalendarView::month, dt(2025, 8, 31), 1), dt(2025, 9, 30));
    EXPECT_EQ(stepDate(CalendarView::month, dt(2025, 1, 10), -2), dt(2024, 11, 10));
    EXPECT_EQ(enumText(CalendarView::week), QStringLiteral("CalendarView.week"));
    EXPECT_EQ(enumName(CalendarView::month), QStringLiteral("month"));
}

TEST(FloatingDateTimeTest, WallClockArithmeticIgnoresSubSecondsAndZones)
{
    // The gap is 61 seconds, which gives one whole minute. Cutting both times to the minute first
    // would give 2.
    EXPECT_EQ(floatingMinutesBetween(dt(2025, 5, 10, 10, 0, 59), dt(2025, 5, 10, 10, 2, 0)), 1);
    EXPECT_EQ(floatingMinutesBetween(dt(2025, 5, 10, 10, 2), dt(2025, 5, 10, 10, 0)), -2);
    EXPECT_EQ(floatingMinutesBetween(dt(2025, 5, 10, 10, 0, 0), dt(2025, 5, 10, 10, 0, 59)), 0);

    // Both directions keep the wall-clock reading and drop the fraction of a second: 10:00:00.75
    // becomes 10:00:00 UTC, and 999 ms on the way back vanish as well.
    const UtcDateTime utc = toFloatingUtc(dt(2025, 5, 10, 10, 0, 0, 750000));
    EXPECT_EQ(utc, UtcDateTime{sys_days{2025y / May / 10} + 10h});
    EXPECT_EQ(fromFloatingUtc(UtcDateTime{sys_days{2025y / May / 10} + 10h + 999ms}), dt(2025, 5, 10, 10));

    // 01:00 to 04:00 lasts three hours on every day, including days whose clock jumps.
    for (const FloatingDateTime day : {dt(2025, 3, 30), dt(2025, 10, 26), dt(2025, 4, 6), dt(2025, 10, 5),
                                       dt(2018, 11, 4), dt(2011, 12, 30)}) {
        // Built by plain addition to midnight, so the expected gap of three hours owes nothing to
        // the functions being checked.
        const FloatingDateTime start = day + 1h;
        EXPECT_EQ(floatingDifference(start, day + 4h), FloatingDuration{3h});
        EXPECT_EQ(addFloating(start, 3h), day + 4h);
    }
    EXPECT_EQ(addFloating(dt(2025, 5, 10, 23, 30), 1h), dt(2025, 5, 11, 0, 30));
    // The 400 microseconds of the start are dropped, so the sum lands exactly on 08:30.
    EXPECT_EQ(addFloating(dt(2025, 5, 10, 9, 0, 0, 400), negateDuration(30min)), dt(2025, 5, 10, 8, 30));
    EXPECT_EQ(negateDuration(FloatingDuration{5}), FloatingDuration{-5});
}

// The fraction is left out when it is zero and otherwise padded to six digits, so 42 microseconds
// read as .000042.
TEST(FloatingDateTimeTest, IsoText)
{
    EXPECT_EQ(floatingIsoText(dt(2025, 5, 1, 9, 5)), QStringLiteral("2025-05-01T09:05:00"));
    EXPECT_EQ(floatingIsoText(dt(2025, 5, 1, 9, 5, 1, 42)), QStringLiteral("2025-05-01T09:05:01.000042"));
}

} // namespace
} // namespace orvanta
