/*
 * Pins down, with dates worked out by hand, how calendar events turn into occurrences and
 * reminders. The cases cover the dates derived from a single occurrence, matching a rule against a
 * day, expanding it over a half-open range, walking its starts, finding the next one and listing
 * reminder times. Events come from timedEvent and allDayEvent and get their reminder set
 * afterwards where a test needs one. No state is shared between the tests.
 */
#include "events/occurrences.h"
#include "events_test_support.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::allDayEvent;
using testing::dt;
using testing::timedEvent;
using namespace std::chrono;

// Reduces occurrences to their starts in the order given, so a whole expansion can be compared
// with a plain list of dates.
QList<FloatingDateTime> startsOf(const QList<EventOccurrence>& occurrences)
{
    QList<FloatingDateTime> starts;
    for (const EventOccurrence& o : occurrences)
        starts << o.start;
    return starts;
}

TEST(OccurrenceTest, DerivedValues)
{
    const CalendarEvent timed = timedEvent(1, dt(2025, 5, 10, 22), dt(2025, 5, 11, 0));
    const EventOccurrence o = EventOccurrence::atEventStart(timed);
    EXPECT_EQ(o.startDay(), dt(2025, 5, 10));
    EXPECT_EQ(o.lastDay(), dt(2025, 5, 10)); // ending at midnight does not touch the next day
    EXPECT_EQ(o.endExclusive(), dt(2025, 5, 11));

    // A zero-length event still occupies the day it starts on.
    const CalendarEvent zero = timedEvent(2, dt(2025, 5, 10, 9), dt(2025, 5, 10, 9));
    EXPECT_EQ(EventOccurrence::atEventStart(zero).lastDay(), dt(2025, 5, 10));
    // An end before the start gives a duration of zero, not minus one hour.
    EXPECT_EQ(timedEvent(3, dt(2025, 5, 10, 9), dt(2025, 5, 10, 8)).duration(), FloatingDuration::zero());

    // The 07:00 in the start is ignored: the first occurrence begins at midnight. Both end days
    // count, so 10 to 12 May lasts three days, with the 12th as its end and the 13th as its
    // exclusive end.
    const CalendarEvent allDay = allDayEvent(4, dt(2025, 5, 10, 7), dt(2025, 5, 12));
    EXPECT_EQ(allDay.firstOccurrenceStart(), dt(2025, 5, 10));
    EXPECT_EQ(allDay.duration(), FloatingDuration{days{3}});
    const EventOccurrence a = EventOccurrence::atEventStart(allDay);
    EXPECT_EQ(a.start, dt(2025, 5, 10));
    EXPECT_EQ(a.end, dt(2025, 5, 12));
    EXPECT_EQ(a.lastDay(), dt(2025, 5, 12));
    EXPECT_EQ(a.endExclusive(), dt(2025, 5, 13));
    // An all-day event that ends before it starts shrinks to one day, whereas a timed one shrinks
    // to zero.
    EXPECT_EQ(allDayEvent(5, dt(2025, 5, 10), dt(2025, 5, 8)).duration(), FloatingDuration{days{1}});

    // Occurrences compare (and hash) by value, whether or not they share the event.
    const EventOccurrence copy = EventOccurrence::fromStart(allDay, dt(2025, 5, 10));
    EXPECT_EQ(copy, a);
    // Equal values must hash alike, or lookups in a QHash or QSet would miss them.
    EXPECT_EQ(qHash(copy), qHash(a));
    EXPECT_NE(copy, EventOccurrence::fromStart(allDay, dt(2025, 5, 11)));
}

// A match returns the full start on that day, not just a yes. Weekdays 1 and 5 are Monday and
// Friday, so Monday 12 May matches and Tuesday 13 May does not.
TEST(OccurrenceTest, RuleMatchesDay)
{
    const CalendarEvent weekly = timedEvent(1, dt(2025, 5, 7, 9, 30, 15, 500), dt(2025, 5, 7, 10), WeeklyRepeat({1, 5}));
    EXPECT_EQ(ruleMatchesDay(weekly, dt(2025, 5, 12)), dt(2025, 5, 12, 9, 30, 15)); // sub-seconds dropped
    EXPECT_EQ(ruleMatchesDay(weekly, dt(2025, 5, 13)), std::nullopt);
    const CalendarEvent monthly = allDayEvent(2, dt(2025, 1, 31), dt(2025, 1, 31), MonthlyRepeat{});
    EXPECT_EQ(ruleMatchesDay(monthly, dt(2025, 3, 31)), dt(2025, 3, 31));
    // A series on the 31st does not move to the last day of a shorter month; that month has no
    // match.
    EXPECT_EQ(ruleMatchesDay(monthly, dt(2025, 2, 28)), std::nullopt);
    const CalendarEvent once = timedEvent(3, dt(2025, 5, 7, 9), dt(2025, 5, 7, 10));
    EXPECT_EQ(ruleMatchesDay(once, dt(2025, 5, 7)), dt(2025, 5, 7, 9));
    EXPECT_EQ(ruleMatchesDay(once, dt(2025, 5, 8)), std::nullopt);
}

// Ranges include their beginning and exclude their end. An event from 09:00 to 10:00 is therefore
// outside a range that starts at 10:00 and outside one that stops at 09:00.
TEST(OccurrencesInRangeTest, RangeBoundariesOfOneOffEvents)
{
    const CalendarEvent hour = timedEvent(1, dt(2025, 5, 10, 9), dt(2025, 5, 10, 10));
    EXPECT_TRUE(occurrencesInRange(hour, dt(2025, 5, 10, 10), dt(2025, 5, 10, 11)).isEmpty());
    EXPECT_EQ(occurrencesInRange(hour, dt(2025, 5, 10, 9, 59), dt(2025, 5, 10, 10)).size(), 1);
    EXPECT_TRUE(occurrencesInRange(hour, dt(2025, 5, 10, 8), dt(2025, 5, 10, 9)).isEmpty());

    const CalendarEvent zero = timedEvent(2, dt(2025, 5, 10, 9), dt(2025, 5, 10, 9));
    // A zero-length event belongs to the range that begins at its moment, not to the one that ends
    // there, so adjoining ranges do not both report it.
    EXPECT_EQ(occurrencesInRange(zero, dt(2025, 5, 10, 9), dt(2025, 5, 10, 9, 1)).size(), 1);
    EXPECT_TRUE(occurrencesInRange(zero, dt(2025, 5, 10, 8), dt(2025, 5, 10, 9)).isEmpty());

    const CalendarEvent allDay = allDayEvent(3, dt(2025, 5, 10), dt(2025, 5, 12));
    // The last day of an all-day event runs until midnight, so 23:00 on 12 May is still inside and
    // 13 May is outside.
    EXPECT_EQ(occurrencesInRange(allDay, dt(2025, 5, 12, 23), dt(2025, 5, 13)).size(), 1);
    EXPECT_TRUE(occurrencesInRange(allDay, dt(2025, 5, 13), dt(2025, 5, 14)).isEmpty());
    // One second of overlap with the first day is enough.
    EXPECT_EQ(occurrencesInRange(allDay, dt(2025, 5, 9, 23, 59), dt(2025, 5, 10, 0, 0, 1)).size(), 1);

    // A reversed range and an empty one both give nothing, even where the empty one sits exactly
    // on the start of the event.
    EXPECT_TRUE(occurrencesInRange(hour, dt(2025, 5, 10, 11), dt(2025, 5, 10, 8)).isEmpty());
    EXPECT_TRUE(occurrencesInRange(hour, dt(2025, 5, 10, 9), dt(2025, 5, 10, 9)).isEmpty());
}

TEST(OccurrencesInRangeTest, RunningOccurrenceFromThePreviousDay)
{
    // The range 11 to 12 May meets two occurrences: the one that began at 23:00 on the 10th and
    // the one beginning at 23:00 on the 11th. Both keep their full times and are not cut to the
    // range.
    const CalendarEvent night = timedEvent(1, dt(2025, 5, 1, 23), dt(2025, 5, 2, 1), DailyRepeat{});
    const QList<EventOccurrence> found = occurrencesInRange(night, dt(2025, 5, 11), dt(2025, 5, 12));
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].start, dt(2025, 5, 10, 23));
    EXPECT_EQ(found[0].end, dt(2025, 5, 11, 1));
    EXPECT_EQ(found[1].start, dt(2025, 5, 11, 23));
    EXPECT_EQ(found[1].end, dt(2025, 5, 12, 1));

    // A long all-day series item that began days before the range.
    const CalendarEvent week = allDayEvent(2, dt(2025, 5, 1), dt(2025, 5, 7), MonthlyRepeat{});
    // The June occurrence covers the 1st to the 7th, so the expansion has to look back four days
    // from the 5th to find it.
    const QList<EventOccurrence> running = occurrencesInRange(week, dt(2025, 6, 5), dt(2025, 6, 6));
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running[0].start, dt(2025, 6, 1));
    EXPECT_EQ(running[0].end, dt(2025, 6, 7));
}

// Months without the day are left out rather than clamped, unlike addMonthsClamped. Of the twelve
// months of 2025, the seven with 31 days remain.
TEST(OccurrencesInRangeTest, MonthlyOnThe31stSkipsShortMonths)
{
    const CalendarEvent e = allDayEvent(1, dt(2025, 1, 31), dt(2025, 1, 31), MonthlyRepeat{});
    EXPECT_EQ(startsOf(occurrencesInRange(e, dt(2025, 1, 1), dt(2026, 1, 1))),
              QList<FloatingDateTime>({dt(2025, 1, 31), dt(2025, 3, 31), dt(2025, 5, 31), dt(2025, 7, 31),
                                       dt(2025, 8, 31), dt(2025, 10, 31), dt(2025, 12, 31)}));
    const CalendarEvent on29 = timedEvent(2, dt(2023, 1, 29, 8), dt(2023, 1, 29, 9), MonthlyRepeat{});
    // February 2023 ends on the 28th and gives nothing, while February 2024 has a 29th and gives
    // one start.
    const QList<FloatingDateTime> feb = startsOf(occurrencesInRange(on29, dt(2023, 2, 1), dt(2023, 3, 1)));
    EXPECT_TRUE(feb.isEmpty());
    EXPECT_EQ(startsOf(occurrencesInRange(on29, dt(2024, 2, 1), dt(2024, 3, 1))),
              QList<FloatingDateTime>({dt(2024, 2, 29, 8)}));
}

TEST(OccurrencesInRangeTest, YearlyOnLeapDay)
{
    const CalendarEvent leap = allDayEvent(1, dt(2024, 2, 29), dt(2024, 2, 29), YearlyRepeat{});
    // The search is strict, so the occurrence on the given day itself is passed over and the next
    // leap day follows four years later.
    const std::optional<EventOccurrence> next = nextOccurrenceAfter(leap, dt(2024, 2, 29));
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->start, dt(2028, 2, 29));
    EXPECT_EQ(startsOf(occurrencesInRange(leap, dt(2024, 1, 1), dt(2033, 1, 1))),
              QList<FloatingDateTime>({dt(2024, 2, 29), dt(2028, 2, 29), dt(2032, 2, 29)}));
    // 2100 is not a leap year.
    const CalendarEvent late = allDayEvent(2, dt(2096, 2, 29), dt(2096, 2, 29), YearlyRepeat{});
    // With 2100 left out, the next match is eight years after 2096. Any limit on how far the
    // search looks ahead has to allow for this gap.
    EXPECT_EQ(nextOccurrenceAfter(late, dt(2096, 3, 1))->start, dt(2104, 2, 29));
}

TEST(OccurrencesInRangeTest, WeeklyStartedMidWeek)
{
    // 7 May 2025 is a Wednesday; the rule is Monday and Friday.
    const CalendarEvent e = timedEvent(1, dt(2025, 5, 7, 9), dt(2025, 5, 7, 10), WeeklyRepeat({1, 5}));
    // The rule alone decides the days: Wednesday the 7th, the event's own date, is no occurrence.
    // Monday the 5th matches the rule but lies before the first date, so the list begins on Friday
    // the 9th.
    EXPECT_EQ(startsOf(occurrencesInRange(e, dt(2025, 5, 5), dt(2025, 5, 20))),
              QList<FloatingDateTime>({dt(2025, 5, 9, 9), dt(2025, 5, 12, 9), dt(2025, 5, 16, 9), dt(2025, 5, 19, 9)}));
    EXPECT_EQ(nextOccurrenceAfter(e, dt(2025, 5, 1))->start, dt(2025, 5, 9, 9));
}

TEST(OccurrencesInRangeTest, LastDateIsInclusive)
{
    // The last date is given as midnight, yet the 09:00 start on that day still counts because
    // dates are compared, not moments.
    const CalendarEvent e = timedEvent(1, dt(2025, 5, 1, 9), dt(2025, 5, 1, 10), DailyRepeat{dt(2025, 5, 12)});
    const QList<FloatingDateTime> starts = startsOf(occurrencesInRange(e, dt(2025, 5, 11), dt(2025, 5, 20)));
    EXPECT_EQ(starts, QList<FloatingDateTime>({dt(2025, 5, 11, 9), dt(2025, 5, 12, 9)}));
    // The occurrence at 09:00 on the 12th is the last one, and the search excludes its own moment,
    // so nothing follows.
    EXPECT_FALSE(nextOccurrenceAfter(e, dt(2025, 5, 12, 9)).has_value());
    // A last date before the first day gives nothing.
    const CalendarEvent none = timedEvent(2, dt(2025, 5, 10, 9), dt(2025, 5, 10, 10), DailyRepeat{dt(2025, 5, 1)});
    EXPECT_TRUE(occurrencesInRange(none, dt(2025, 5, 1), dt(2025, 6, 1)).isEmpty());
}

// Twenty years of a daily event would give 7305 occurrences. The list keeps the earliest 4000 and
// drops the later ones.
TEST(OccurrencesInRangeTest, CapsAtFourThousand)
{
    const CalendarEvent daily = timedEvent(1, dt(2020, 1, 1, 9), dt(2020, 1, 1, 10), DailyRepeat{});
    const QList<EventOccurrence> found = occurrencesInRange(daily, dt(2020, 1, 1), dt(2040, 1, 1));
    ASSERT_EQ(found.size(), 4000);
    EXPECT_EQ(found.front().start, dt(2020, 1, 1, 9));
    // The first start has index 0, so the last kept one is 3999 days later. addDays returns
    // midnight, which is why the nine hours are added back.
    EXPECT_EQ(found.back().start, addDays(dt(2020, 1, 1), 3999) + 9h);
}

// Neither 0 nor 9 is a weekday, and the rule has no last date. The search has to notice this up
// front, since walking on day by day would find nothing to stop at.
TEST(OccurrencesInRangeTest, WeeklyWithoutValidWeekdaysProducesNothing)
{
    const CalendarEvent e = timedEvent(1, dt(2025, 5, 7, 9), dt(2025, 5, 7, 10), WeeklyRepeat({0, 9}));
    EXPECT_TRUE(occurrencesInRange(e, dt(2025, 1, 1), dt(2030, 1, 1)).isEmpty());
    EXPECT_FALSE(nextOccurrenceAfter(e, dt(2025, 1, 1)).has_value());
    // The lazy walk must end as well, not just the functions that collect results.
    OccurrenceStarts starts = occurrenceStarts(e, dt(2025, 1, 1));
    EXPECT_FALSE(starts.next().has_value());
}

TEST(OccurrencesInRangeTest, CostDoesNotDependOnSeriesLength)
{
    // The same daily series started 30 years ago and yesterday gives the same occurrences.
    const CalendarEvent old = timedEvent(1, dt(1995, 5, 10, 7, 15), dt(1995, 5, 10, 8), DailyRepeat{});
    const CalendarEvent recent = timedEvent(1, dt(2025, 5, 9, 7, 15), dt(2025, 5, 9, 8), DailyRepeat{});
    // By May 2025 the old series has run for 10,958 days, more than the cap of 4000, so that cap
    // must count the occurrences kept and not the days since the start.
    EXPECT_EQ(startsOf(occurrencesInRange(old, dt(2025, 5, 10), dt(2025, 6, 21))),
              startsOf(occurrencesInRange(recent, dt(2025, 5, 10), dt(2025, 6, 21))));
    // 22 days are left in May and 20 follow in June before the exclusive end, which makes 42.
    EXPECT_EQ(occurrencesInRange(old, dt(2025, 5, 10), dt(2025, 6, 21)).size(), 42);
}

// Some zones move their clocks on these dates. Event times carry no zone, so 01:00 to 04:00 stays
// three hours long and appears once a day.
TEST(OccurrencesInRangeTest, WallClockLengthOnClockChangeDays)
{
    const CalendarEvent e = timedEvent(1, dt(2025, 3, 1, 1), dt(2025, 3, 1, 4), DailyRepeat{});
    for (const FloatingDateTime day : {dt(2025, 3, 30), dt(2025, 10, 26), dt(2025, 4, 6), dt(2025, 10, 5)}) {
        const QList<EventOccurrence> found = occurrencesInRange(e, day, addDays(day, 1));
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].start, day + 1h);
        EXPECT_EQ(found[0].end, day + 4h);
    }
}

// The rule has no last date, so its starts can't be listed in full; next() hands them out one at a
// time in rising order.
TEST(OccurrenceStartsTest, LazyAndOrdered)
{
    const CalendarEvent e = timedEvent(1, dt(2025, 5, 7, 9), dt(2025, 5, 7, 10), WeeklyRepeat({3}));
    // Wednesday 7 May is already before the requested date, so the first start is a week later.
    OccurrenceStarts starts = occurrenceStarts(e, dt(2025, 5, 8));
    EXPECT_EQ(starts.next(), dt(2025, 5, 14, 9));
    EXPECT_EQ(starts.next(), dt(2025, 5, 21, 9));
    EXPECT_EQ(starts.next(), dt(2025, 5, 28, 9));

    const CalendarEvent once = timedEvent(2, dt(2025, 5, 7, 9, 0, 0, 5), dt(2025, 5, 7, 10));
    // The starting point counts by date, so the 09:00 start is delivered although 23:00 was asked
    // for. A one-off event also keeps its five microseconds, which a repeated start would lose.
    OccurrenceStarts single = occurrenceStarts(once, dt(2025, 5, 7, 23));
    EXPECT_EQ(single.next(), dt(2025, 5, 7, 9, 0, 0, 5));
    EXPECT_FALSE(single.next().has_value());
    EXPECT_FALSE(occurrenceStarts(once, dt(2025, 5, 8)).next().has_value());
}

// Asking at 09:00 gives the next day's start, and asking at 08:59 gives the one a minute later. A
// moment before the series gives its first occurrence.
TEST(NextOccurrenceTest, StrictlyAfter)
{
    const CalendarEvent e = timedEvent(1, dt(2025, 5, 1, 9), dt(2025, 5, 1, 10), DailyRepeat{});
    EXPECT_EQ(nextOccurrenceAfter(e, dt(2025, 5, 3, 9))->start, dt(2025, 5, 4, 9));
    EXPECT_EQ(nextOccurrenceAfter(e, dt(2025, 5, 3, 8, 59))->start, dt(2025, 5, 3, 9));
    EXPECT_EQ(nextOccurrenceAfter(e, dt(2025, 4, 1))->start, dt(2025, 5, 1, 9));
    EXPECT_EQ(nextOccurrenceAfter(e, dt(2025, 5, 3, 9))->end, dt(2025, 5, 4, 10));

    const CalendarEvent once = timedEvent(2, dt(2025, 5, 1, 9), dt(2025, 5, 1, 10));
    EXPECT_EQ(nextOccurrenceAfter(once, dt(2025, 5, 1, 8))->start, dt(2025, 5, 1, 9));
    EXPECT_FALSE(nextOccurrenceAfter(once, dt(2025, 5, 1, 9)).has_value());
}

// A moment is a start only if its date lies within the series, the rule matches that date and the
// time agrees to the second; 09:00:01 on a matching Monday fails.
TEST(IsOccurrenceStartTest, BoundsAndExactness)
{
    // Weekly on Mondays from Wednesday 7 May to 26 May 2025.
    const CalendarEvent e = timedEvent(1, dt(2025, 5, 7, 9), dt(2025, 5, 7, 10), WeeklyRepeat({1}, dt(2025, 5, 26)));
    EXPECT_FALSE(e.isOccurrenceStart(dt(2025, 5, 5, 9)));  // a Monday before the first date
    EXPECT_TRUE(e.isOccurrenceStart(dt(2025, 5, 12, 9)));
    EXPECT_TRUE(e.isOccurrenceStart(dt(2025, 5, 26, 9)));  // the last date itself
    EXPECT_FALSE(e.isOccurrenceStart(dt(2025, 6, 2, 9)));  // a Monday after the last date
    EXPECT_FALSE(e.isOccurrenceStart(dt(2025, 5, 12, 9, 0, 1)));
    EXPECT_FALSE(e.isOccurrenceStart(dt(2025, 5, 13, 9)));

    const CalendarEvent once = timedEvent(2, dt(2025, 5, 7, 9), dt(2025, 5, 7, 10));
    EXPECT_TRUE(once.isOccurrenceStart(dt(2025, 5, 7, 9)));
    EXPECT_FALSE(once.isOccurrenceStart(dt(2025, 5, 7, 9, 1)));
    const CalendarEvent allDay = allDayEvent(3, dt(2025, 5, 7), dt(2025, 5, 7), YearlyRepeat{});
    EXPECT_TRUE(allDay.isOccurrenceStart(dt(2026, 5, 7)));
    // Occurrences of an all-day event start at midnight, so 08:00 on the right date is not a
    // start.
    EXPECT_FALSE(allDay.isOccurrenceStart(dt(2026, 5, 7, 8)));
}

// The reminder for an event at 00:10 fires at 23:40 on the day before. At 23:50 on 10 May the
// reminder for the 11th has already passed, so the first pair belongs to the 12th.
TEST(ReminderFireTimesTest, PairsAcrossMidnight)
{
    CalendarEvent e = timedEvent(1, dt(2025, 5, 1, 0, 10), dt(2025, 5, 1, 0, 40), DailyRepeat{});
    e.reminder = MinutesBeforeReminder{30};
    const QList<ReminderFire> pairs = reminderFireTimes(e, 480, 2, dt(2025, 5, 10, 23, 50));
    ASSERT_EQ(pairs.size(), 2);
    EXPECT_EQ(pairs[0], (ReminderFire{dt(2025, 5, 11, 23, 40), dt(2025, 5, 12, 0, 10)}));
    EXPECT_EQ(pairs[1], (ReminderFire{dt(2025, 5, 12, 23, 40), dt(2025, 5, 13, 0, 10)}));
}

TEST(ReminderFireTimesTest, CountsSkipsAndKinds)
{
    CalendarEvent e = timedEvent(1, dt(2025, 5, 1, 9), dt(2025, 5, 1, 10), DailyRepeat{});
    e.reminder = MinutesBeforeReminder{10};
    const FloatingDateTime now = dt(2025, 5, 10, 12);
    const QList<ReminderFire> twelve = reminderFireTimes(e, 480, 12, now);
    ASSERT_EQ(twelve.size(), 12);
    EXPECT_EQ(twelve.front(), (ReminderFire{dt(2025, 5, 11, 8, 50), dt(2025, 5, 11, 9)}));
    // Twelve daily occurrences from the 11th end on the 22nd.
    EXPECT_EQ(twelve.back().start, dt(2025, 5, 22, 9));

    // Skipped occurrences do not use up the requested count: with the 11th and 12th left out, the
    // single result is the 13th.
    const QList<ReminderFire> skipped = reminderFireTimes(e, 480, 1, now, {dt(2025, 5, 11, 9), dt(2025, 5, 12, 9)});
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_EQ(skipped[0].start, dt(2025, 5, 13, 9));

    // An occurrence today whose reminder is still ahead is included.
    const QList<ReminderFire> early = reminderFireTimes(e, 480, 1, dt(2025, 5, 10, 8));
    EXPECT_EQ(early[0].start, dt(2025, 5, 10, 9));
    // A reminder due exactly now is not ahead; one due a microsecond later is.
    const QList<ReminderFire> dueNow = reminderFireTimes(e, 480, 1, dt(2025, 5, 10, 8, 50));
    ASSERT_EQ(dueNow.size(), 1);
    EXPECT_EQ(dueNow[0].start, dt(2025, 5, 11, 9));
    const QList<ReminderFire> justBefore = reminderFireTimes(e, 480, 1, dt(2025, 5, 10, 8, 50) - 1us);
    ASSERT_EQ(justBefore.size(), 1);
    EXPECT_EQ(justBefore[0].start, dt(2025, 5, 10, 9));

    CalendarEvent allDay = allDayEvent(2, dt(2025, 3, 1), dt(2025, 3, 1), YearlyRepeat{});
    allDay.reminder = DaysBeforeReminder{2};
    // For all-day events the minute argument sets the time of day, and 540 is 09:00. Two days
    // before 1 March is 27 February in both years, since neither is a leap year.
    const QList<ReminderFire> yearly = reminderFireTimes(allDay, 540, 2, dt(2025, 1, 1));
    ASSERT_EQ(yearly.size(), 2);
    EXPECT_EQ(yearly[0], (ReminderFire{dt(2025, 2, 27, 9), dt(2025, 3, 1)}));
    EXPECT_EQ(yearly[1], (ReminderFire{dt(2026, 2, 27, 9), dt(2026, 3, 1)}));

    // Without a reminder the result is empty, however many occurrences lie ahead.
    CalendarEvent silent = e;
    silent.reminder = NoReminder{};
    EXPECT_TRUE(reminderFireTimes(silent, 480, 12, now).isEmpty());

    // The single occurrence and its reminder are over by `now`, so nothing is returned.
    CalendarEvent past = timedEvent(3, dt(2025, 5, 1, 9), dt(2025, 5, 1, 10));
    past.reminder = MinutesBeforeReminder{10};
    EXPECT_TRUE(reminderFireTimes(past, 480, 1, now).isEmpty());
}

TEST(ReminderFireTimesTest, StepsAreCapped)
{
    // Every occurrence is skipped: the walk stops after its step budget instead of running on.
    CalendarEvent e = timedEvent(1, dt(2025, 5, 1, 9), dt(2025, 5, 1, 10), DailyRepeat{});
    e.reminder = MinutesBeforeReminder{10};
    std::set<FloatingDateTime> skip;
    // The search begins with the day before `now`, 9 May, so these 1000 dates are the first 1000
    // occurrences it examines. With all of them skipped, the budget is used up before the next
    // start is reached.
    for (int i = 0; i < 1000; ++i)
        skip.insert(addDays(dt(2025, 5, 9), i) + 9h);
    EXPECT_TRUE(reminderFireTimes(e, 480, 1, dt(2025, 5, 10, 12), skip).isEmpty());
    // Freeing the last of the 1000 dates gives one result, so step 1000 is still taken. Together
    // the two checks fix the budget at exactly 1000: one step fewer would fail here, one more
    // would fail above.
    skip.erase(addDays(dt(2025, 5, 9), 999) + 9h);
    EXPECT_EQ(reminderFireTimes(e, 480, 1, dt(2025, 5, 10, 12), skip).size(), 1);
}

TEST(OccurrencesInRangeTest, OccursInRangeAnswersWhetherAnyOccurrenceMeetsTheRange)
{
    const CalendarEvent events[] = {
        timedEvent(1, dt(2025, 5, 9, 23), dt(2025, 5, 10, 0)),            // ends where the range begins
        timedEvent(2, dt(2025, 5, 9, 23), dt(2025, 5, 10, 0, 1)),         // runs into it
        timedEvent(3, dt(2025, 5, 11, 0), dt(2025, 5, 11, 1)),            // starts at its end
        timedEvent(4, dt(2025, 1, 6, 8), dt(2025, 1, 6, 9), WeeklyRepeat({6})),  // Saturdays: the 10th
        timedEvent(5, dt(2025, 1, 6, 8), dt(2025, 1, 6, 9), WeeklyRepeat({7})),  // Sundays only
        allDayEvent(6, dt(2025, 5, 8), dt(2025, 5, 10)),
        timedEvent(7, dt(2025, 1, 1, 8), dt(2025, 1, 1, 9), DailyRepeat{dt(2025, 5, 9)}),
        timedEvent(8, dt(2025, 5, 10, 12), dt(2025, 5, 10, 12)),          // zero length inside
    };
    for (const CalendarEvent& e : events) {
        // The yes-or-no query must agree with the full expansion for every event in the list,
        // including the all-day one and the zero-length one.
        const bool expected = !occurrencesInRange(e, dt(2025, 5, 10), dt(2025, 5, 11)).isEmpty();
        EXPECT_EQ(occursInRange(e, dt(2025, 5, 10), dt(2025, 5, 11)), expected) << e.id;
    }
    // Fixed answers for selected events, so that a mistake shared by both functions still shows.
    // Indexes count from 0 and ids from 1: events[3] is the Saturday series with id 4.
    EXPECT_FALSE(occursInRange(events[0], dt(2025, 5, 10), dt(2025, 5, 11)));
    EXPECT_TRUE(occursInRange(events[1], dt(2025, 5, 10), dt(2025, 5, 11)));
    EXPECT_TRUE(occursInRange(events[3], dt(2025, 5, 10), dt(2025, 5, 11)));
    EXPECT_FALSE(occursInRange(events[4], dt(2025, 5, 10), dt(2025, 5, 11)));
    // This daily series ends on 9 May, one day before the range.
    EXPECT_FALSE(occursInRange(events[6], dt(2025, 5, 10), dt(2025, 5, 11)));
    EXPECT_FALSE(occursInRange(events[1], dt(2025, 5, 11), dt(2025, 5, 10))); // an empty range
}

} // namespace
} // namespace orvanta
