// Costs of occurrence expansion, week layout and reminder planning on realistic loads.
#include "events/day_items.h"
#include "events/occurrences.h"
#include "events/week_layout.h"

#include <benchmark/benchmark.h>
#include <random>

namespace orvanta {
namespace {

using namespace std::chrono;

FloatingDateTime dt(int y, int m, int d, int h = 0, int mi = 0)
{
    return floatingDateTime(y, m, d, h, mi);
}

// The 42 days of a month grid: Monday 28 April 2025 to Sunday 8 June 2025.
const FloatingDateTime kGridFirst = dt(2025, 4, 28);
// Midnight of Monday 9 June, just after the last grid day. It is computed from kGridFirst, so it
// must stay below it: constants of one file are initialised in the order they are written.
const FloatingDateTime kGridEnd = addDays(kGridFirst, 42);

// Builds an event from the varying parts and derives the rest from the id and allDay. The uid is
// the id padded with zeros to 32 digits, so distinct ids give distinct uids. Both reminder
// branches are wrapped in EventReminder because the conditional operator needs a common type.
CalendarEvent makeEvent(int id, bool allDay, FloatingDateTime start, FloatingDateTime end, RepeatRule repeat)
{
    CalendarEvent e;
    e.id = id;
    e.uid = QStringLiteral("%1").arg(id, 32, 10, QLatin1Char('0'));
    e.title = QStringLiteral("Event %1").arg(id);
    e.allDay = allDay;
    e.start = start;
    e.end = end;
    e.repeat = std::move(repeat);
    e.reminder = allDay ? EventReminder(DaysBeforeReminder{1}) : EventReminder(MinutesBeforeReminder{10});
    return e;
}

// Draws a rule of one of four kinds with equal chance. The number of draws taken from rng depends
// on the result, so a change here also shifts all events generated afterwards. A last date, when
// there is one, lies 400 to 4,399 days after the start.
RepeatRule repeatingRule(std::mt19937& rng, FloatingDateTime start)
{
    std::uniform_int_distribution<int> kind(1, 4);
    std::uniform_int_distribution<int> coin(0, 2);
    // Two in three have no last date; the rest end somewhere within a few years of the start.
    const OptionalDate until = coin(rng) == 0 ? OptionalDate(addDays(start, 400 + int(rng() % 4000))) : std::nullopt;
    switch (kind(rng)) {
    case 1:
        return DailyRepeat{until};
    case 2: {
        QList<int> days;
        // Each weekday gets in with a chance of one in three.
        for (int w = 1; w <= 7; ++w) {
            if (rng() % 3 == 0)
                days << w;
        }
        // All seven draws miss in about 6 % of cases, (2/3)^7, and one day is then picked so that
        // the weekly rule has a day to fall on.
        if (days.isEmpty())
            days << 1 + int(rng() % 7);
        return WeeklyRepeat(days, until);
    }
    case 3:
        return MonthlyRepeat{until};
    default:
        return YearlyRepeat{until};
    }
}

// 10,000 events: 70 % one-off around the grid, 30 % repeating of every kind, some started
// decades ago, some without a last date.
std::vector<CalendarEventPtr> monthGridEvents()
{
    // The fixed seed gives the same events on every run of a build, which keeps timings
    // comparable.
    std::mt19937 rng(42);
    std::vector<CalendarEventPtr> events;
    events.reserve(10000);
    for (int id = 1; id <= 10000; ++id) {
        // Ids ending in 0, 1 or 2 repeat, which makes exactly 3,000 of the 10,000.
        const bool repeating = id % 10 < 3;
        const bool allDay = rng() % 5 == 0;
        // Repeating events start 0 to 10,949 days before the grid, one-off events from 365 days
        // before to 364 days after its first day. The cast to int comes before the minus sign
        // because rng() returns an unsigned number, whose negation would wrap around.
        const int dayOffset = repeating ? -int(rng() % (30 * 365)) : int(rng() % 730) - 365;
        const FloatingDateTime day = addDays(kGridFirst, dayOffset);
        // Timed events start between 06:00 and 19:59 and last 15 to 194 minutes, so the latest
        // possible end is 23:13 and none crosses midnight.
        const int minute = 6 * 60 + int(rng() % (14 * 60));
        const FloatingDateTime start = allDay ? day : day + minutes{minute};
        const FloatingDateTime end = allDay ? addDays(day, int(rng() % 3)) : start + minutes{15 + int(rng() % 180)};
        events.push_back(std::make_shared<const CalendarEvent>(
            makeEvent(id, allDay, start, end, repeating ? repeatingRule(rng, start) : RepeatRule())));
    }
    return events;
}

void BM_OccurrencesInRange_MonthGrid_10000Events(benchmark::State& state)
{
    const std::vector<CalendarEventPtr> events = monthGridEvents();
    qsizetype found = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports the occurrences of one pass and not a sum
        // over all iterations.
        found = 0;
        for (const CalendarEventPtr& e : events)
            found += occurrencesInRange(e, kGridFirst, kGridEnd).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["occurrences"] = double(found);
}
BENCHMARK(BM_OccurrencesInRange_MonthGrid_10000Events)->Unit(benchmark::kMillisecond);

void BM_DayItemsByDay_MonthGrid_10000Events(benchmark::State& state)
{
    // Same events as in the range benchmark above, but handed over in one call together with the
    // 42 grid days.
    const std::vector<CalendarEventPtr> events = monthGridEvents();
    QList<FloatingDateTime> days;
    for (int i = 0; i < 42; ++i)
        days << addDays(kGridFirst, i);
    for (auto _ : state)
        benchmark::DoNotOptimize(dayItemsByDay(days, events));
}
BENCHMARK(BM_DayItemsByDay_MonthGrid_10000Events)->Unit(benchmark::kMillisecond);

// A week holding 1,000 occurrences: 850 ordinary timed items, one cluster of 50 overlapping
// items and 100 multi-day bars.
std::vector<CalendarEventPtr> busyWeekEvents(const QList<FloatingDateTime>& week)
{
    std::mt19937 rng(7);
    std::vector<CalendarEventPtr> events;
    int id = 1;
    for (int i = 0; i < 850; ++i, ++id) {
        const FloatingDateTime day = week[i % 7];
        // Starts run up to 22:59 and lengths from 15 to 104 minutes, so a few late items run past
        // midnight into the next day.
        const FloatingDateTime start = day + minutes{int(rng() % (23 * 60))};
        events.push_back(std::make_shared<const CalendarEvent>(
            makeEvent(id, false, start, start + minutes{15 + int(rng() % 90)}, RepeatRule())));
    }
    for (int i = 0; i < 50; ++i, ++id) {
        // Starts are one minute apart, from 10:00 to 10:49 on the third day. Each item lasts two
        // hours, so all 50 overlap between 10:49 and 12:00.
        const FloatingDateTime start = week[2] + hours{10} + minutes{i};
        events.push_back(std::make_shared<const CalendarEvent>(makeEvent(id, false, start, start + hours{2}, RepeatRule())));
    }
    for (int i = 0; i < 100; ++i, ++id) {
        // The offset runs from -2 to 6 days, so some bars begin before the week does.
        const FloatingDateTime first = addDays(week[0], int(rng() % 9) - 2);
        const bool allDay = i % 2 == 0;
        const FloatingDateTime start = allDay ? first : first + hours{9};
        // All-day bars end one to four days after their first day. Timed ones run 24 to 95 hours
        // from 09:00, so each crosses at least one midnight.
        const FloatingDateTime end = allDay ? addDays(first, 1 + int(rng() % 4)) : start + hours{24 + int(rng() % 72)};
        events.push_back(std::make_shared<const CalendarEvent>(makeEvent(id, allDay, start, end, RepeatRule())));
    }
    return events;
}

void BM_BuildWeekLayout_1000Occurrences(benchmark::State& state)
{
    QList<FloatingDateTime> week;
    for (int i = 0; i < 7; ++i)
        week << addDays(dt(2025, 5, 12), i);
    // The events are placed relative to this week, which starts on Monday 12 May 2025, so both
    // calls must get the same list of days.
    const std::vector<CalendarEventPtr> events = busyWeekEvents(week);
    std::size_t ordered = 0;
    for (auto _ : state) {
        const WeekLayout layout = buildWeekLayout(week, events);
        // The layout is built and destroyed within each iteration, so freeing it is part of the
        // measured time.
        ordered = layout.itemOrder.size();
        benchmark::DoNotOptimize(ordered);
    }
    state.counters["ordered_items"] = double(ordered);
}
BENCHMARK(BM_BuildWeekLayout_1000Occurrences)->Unit(benchmark::kMillisecond);

void BM_ReminderFireTimes_12Pairs_1000RepeatingEvents(benchmark::State& state)
{
    std::mt19937 rng(3);
    std::vector<CalendarEvent> events;
    for (int id = 1; id <= 1000; ++id) {
        const bool allDay = id % 4 == 0;
        const FloatingDateTime day = addDays(dt(2025, 5, 10), -int(rng() % 3650));
        const FloatingDateTime start = allDay ? day : day + minutes{6 * 60 + int(rng() % 720)};
        const FloatingDateTime end = allDay ? day : start + hours{1};
        // The last date is removed so that no series has run out before `now`, which would leave
        // it with nothing to plan.
        CalendarEvent e = makeEvent(id, allDay, start, end, repeatingRule(rng, start).withUntil(std::nullopt));
        // Applies to 250 of the 750 timed events. 1,440 minutes is a full day, so their reminders
        // fire on the day before the occurrence.
        if (!allDay && id % 3 == 0)
            e.reminder = MinutesBeforeReminder{1440};
        events.push_back(std::move(e));
    }
    const FloatingDateTime now = dt(2025, 5, 10, 12, 0);
    qsizetype pairs = 0;
    for (auto _ : state) {
        pairs = 0;
        for (const CalendarEvent& e : events)
            pairs += reminderFireTimes(e, 480, 12, now).size();
        benchmark::DoNotOptimize(pairs);
    }
    state.counters["pairs"] = double(pairs);
}
BENCHMARK(BM_ReminderFireTimes_12Pairs_1000RepeatingEvents)->Unit(benchmark::kMillisecond);

// A daily series started `range(0)` days before the grid: the cost must not grow with it.
void BM_DailySeriesAge_OccurrencesInRange(benchmark::State& state)
{
    // The series has no last date and starts before the grid for every argument, so each run asks
    // for the same 42 occurrences and only the age differs.
    const FloatingDateTime start = addDays(kGridFirst, -state.range(0)) + hours{8};
    const auto event = std::make_shared<const CalendarEvent>(makeEvent(1, false, start, start + hours{1}, DailyRepeat{}));
    for (auto _ : state)
        benchmark::DoNotOptimize(occurrencesInRange(event, kGridFirst, kGridEnd));
}
BENCHMARK(BM_DailySeriesAge_OccurrencesInRange)->Arg(1)->Arg(365)->Arg(30 * 365)->Unit(benchmark::kMicrosecond);

void BM_DailySeriesAge_ReminderFireTimes(benchmark::State& state)
{
    const FloatingDateTime now = dt(2025, 5, 10, 12);
    // `now` is noon, so adding eight hours puts the daily occurrence at 20:00. With argument 1 the
    // series starts on 9 May at 20:00, and the next occurrence after `now` is on 10 May at 20:00.
    const FloatingDateTime start = addDays(now, -state.range(0)) + hours{8};
    const CalendarEvent event = makeEvent(1, false, start, start + hours{1}, DailyRepeat{});
    for (auto _ : state)
        benchmark::DoNotOptimize(reminderFireTimes(event, 480, 12, now));
}
BENCHMARK(BM_DailySeriesAge_ReminderFireTimes)->Arg(1)->Arg(365)->Arg(30 * 365)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvanta

// This main creates no Qt application object, so benchmarks added here must do without widgets and
// an event loop.
BENCHMARK_MAIN();
