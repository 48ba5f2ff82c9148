// The fast expansion (which jumps straight to the next matching day) checked against a
// plain day-by-day walk of the rules on many generated events.
#include "events/day_items.h"
#include "events/occurrences.h"
#include "events/week_layout.h"
#include "events_test_support.h"

#include <gtest/gtest.h>
#include <functional>
#include <random>

namespace orvanta {
namespace {

using testing::dt;
using namespace std::chrono;

// ---- The rules walked one day at a time -------------------------------------------------

std::optional<FloatingDateTime> modelMatch(const CalendarEvent& e, FloatingDateTime day)
{
    // Gives the start the rule puts on this day, or nothing. The first date and the last date of
    // the series are not looked at here; modelStarts and modelIsOccurrenceStart apply those bounds
    // themselves.
    const FloatingFields d = fieldsOf(day);
    const FloatingFields s = fieldsOf(e.start);
    bool matches = false;
    switch (e.repeat.kind()) {
    case RepeatKind::none:
        matches = daysBetween(e.start, day) == 0;
        break;
    case RepeatKind::daily:
        matches = true;
        break;
    case RepeatKind::weekly:
        // The pointer can be used unchecked because kind() has just said that the rule is weekly.
        matches = e.repeat.as<WeeklyRepeat>()->weekdays().contains(d.weekday);
        break;
    case RepeatKind::monthly:
        // Comparing day numbers makes short months drop out by themselves: a series on the 31st
        // finds no match in April or February.
        matches = d.day == s.day;
        break;
    case RepeatKind::yearly:
        matches = d.month == s.month && d.day == s.day;
        break;
    }
    if (!matches)
        return std::nullopt;
    if (e.allDay)
        return dateOnly(day);
    // Repeated starts are rebuilt from whole seconds, so an event starting at 09:30:15.000500
    // recurs at 09:30:15.
    return floatingDateTime(d.year, d.month, d.day, s.hour, s.minute, s.second);
}

// Calls `take` with each start on or after the date of `from` until it returns false.
void modelStarts(const CalendarEvent& e, FloatingDateTime from, const std::function<bool(FloatingDateTime)>& take)
{
    // A one-off event hands over its own first start without passing through modelMatch, so its
    // microseconds survive. Dates are compared, not times: a start earlier on the same day as
    // `from` is still delivered, and callers filter it if they need to.
    if (!e.repeat.repeats()) {
        if (!(dateOnly(e.start) < dateOnly(from)))
            take(e.firstOccurrenceStart());
        return;
    }
    // With no valid weekday, no day ever matches and `take` is never asked to stop, so without a
    // last date the loop below would not end.
    if (const WeeklyRepeat* weekly = e.repeat.as<WeeklyRepeat>()) {
        if (std::none_of(weekly->weekdays().begin(), weekly->weekdays().end(), isValidWeekday))
            return;
    }
    // The last date counts as a whole day. If it carries a time such as 13:00, a start at 18:00
    // that day still belongs to the series.
    const OptionalDate last = e.repeat.until() ? OptionalDate(dateOnly(*e.repeat.until())) : std::nullopt;
    // The walk begins at the later of the two dates, so nothing is produced before the event's
    // first date.
    FloatingDateTime day = !(from < dateOnly(e.start)) ? dateOnly(from) : dateOnly(e.start);
    // An open-ended rule leaves this loop only when `take` returns false, so every callback needs
    // a condition that is reached in the end.
    for (; !last || !(day > *last); day = addDays(day, 1)) {
        if (const auto s = modelMatch(e, day); s && !take(*s))
            return;
    }
}

EventOccurrence modelFromStart(const CalendarEvent& e, FloatingDateTime s)
{
    if (e.allDay) {
        const long long n = daysBetween(e.start, e.end);
        // Both end days count, so 10 to 12 May is 2 + 1 = 3 days; an end before the start counts
        // as one day. The occurrence then ends on its last day, start plus length minus one, not
        // on the day after.
        const long long length = n < 0 ? 1 : n + 1;
        return EventOccurrence(e, dateOnly(s), addDays(dateOnly(s), length - 1));
    }
    // An end before the start is treated as zero length, not as a negative one.
    const FloatingDuration d = std::max(floatingDifference(e.start, e.end), FloatingDuration::zero());
    return EventOccurrence(e, s, addFloating(s, d));
}

QList<EventOccurrence> modelInRange(const CalendarEvent& e, FloatingDateTime from, FloatingDateTime to)
{
    QList<EventOccurrence> kept;
    if (!(from < to))
        return kept;
    // An occurrence still running at `from` began at most one duration earlier, so the walk starts
    // that far back. For a daily 23:00 to 01:00 event and a range from 11 May, going back two
    // hours reaches 10 May and finds the occurrence that runs past midnight.
    modelStarts(e, addFloating(dateOnly(from), -e.duration()), [&](FloatingDateTime s) {
        // Starts arrive in rising order, so the first one at or after `to` ends the walk.
        if (!(s < to))
            return false;
        const EventOccurrence o = modelFromStart(e, s);
        // An all-day end names the last day itself, so one day is added before comparing it with a
        // half-open range.
        const FloatingDateTime endExclusive = e.allDay ? addDays(dateOnly(o.end), 1) : o.end;
        if (o.start < to) {
            // An occurrence with length must end after `from`; ending exactly there is not enough.
            // One of zero length has no end beyond its start, so it counts when it lies at or
            // after `from`.
            const bool meets = endExclusive > o.start ? endExclusive > from : !(o.start < from);
            if (meets)
                kept.append(o);
        }
        // The walk stops once 4000 occurrences are kept, the same cap that occurrencesInRange
        // applies.
        return kept.size() < 4000;
    });
    return kept;
}

std::optional<FloatingDateTime> modelNextAfter(const CalendarEvent& e, FloatingDateTime t)
{
    std::optional<FloatingDateTime> found;
    int count = 0;
    modelStarts(e, t, [&](FloatingDateTime s) {
        if (++count > 4000)
            return false;
        // Strictly later: the walk begins on the date of `t`, so a start earlier that day, or
        // exactly at `t`, is passed over.
        if (s > t) {
            found = s;
            return false;
        }
        return true;
    });
    return found;
}

bool modelIsOccurrenceStart(const CalendarEvent& e, FloatingDateTime t)
{
    // The series bounds are checked by date here, since modelMatch would accept a matching weekday
    // before the first date or after the last one.
    if (dateOnly(t) < dateOnly(e.start))
        return false;
    if (e.repeat.until() && dateOnly(t) > dateOnly(*e.repeat.until()))
        return false;
    if (!e.repeat.repeats())
        return t == e.firstOccurrenceStart();
    // An empty result compares unequal to `t`, so a day that does not match gives false. On a
    // matching day the time must agree too: 08:00 is no start of an all-day event.
    return modelMatch(e, dateOnly(t)) == t;
}

QList<ReminderFire> modelFireTimes(const CalendarEvent& e, int allDayMinute, int n, FloatingDateTime now,
                                   const std::set<FloatingDateTime>& skip)
{
    QList<ReminderFire> pairs;
    // The search begins with yesterday's occurrences. One microsecond is taken off because
    // modelNextAfter is strict and would otherwise miss a start at yesterday's midnight.
    FloatingDateTime s = addDays(dateOnly(now), -1) - microseconds{1};
    // Skipped occurrences and those whose reminder has passed use up steps as well, so at most
    // 1000 are examined even if fewer than `n` pairs are found.
    for (int step = 0; step < 1000 && pairs.size() < n; ++step) {
        const std::optional<FloatingDateTime> next = modelNextAfter(e, s);
        if (!next)
            break;
        // The position moves on before the skip test; otherwise a skipped start would be found
        // again on each step.
        s = *next;
        if (skip.count(s))
            continue;
        std::optional<FloatingDateTime> fire;
        if (const auto* days = e.reminder.as<DaysBeforeReminder>()) {
            const FloatingFields f = fieldsOf(s);
            // The day may drop below 1 and is normalised: two days before 1 March 2025 is day -1
            // of March, which is 27 February. The minute counts from midnight, so 480 means 08:00.
            fire = floatingDateTime(f.year, f.month, f.day - days->days, 0, allDayMinute);
        } else if (e.reminder.is<MinutesBeforeReminder>()) {
            // fireTime supplies the moment here, so for these reminders the comparison is about
            // which occurrences are chosen and in what order.
            fire = e.reminder.fireTime(s, allDayMinute);
        }
        // A reminder due exactly at `now` is left out. With no reminder set, `fire` stays empty
        // and the list does too.
        if (fire && *fire > now)
            pairs.append(ReminderFire{*fire, s});
    }
    return pairs;
}

// ---- Generated events ----------------------------------------------------------------------

class Generator {
public:
    // The seed fixes the engine's sequence, so a failing round can be run again. Each pick
    // advances the engine, and adding or removing one changes the events generated after it.
    explicit Generator(unsigned seed) : rng_(seed) {}

    // Both bounds are included.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // Dates that stress the rules: month ends, leap days, around the turn of the year.
    FloatingDateTime day()
    {
        switch (pick(0, 3)) {
        case 0:
            return dt(pick(2023, 2026), pick(1, 12), pick(28, 31)); // the 31st of a short month spills over
        case 1:
            return dt(2024, 2, 29);
        default:
            // About half of the picks land here. 1460 days after 1 January 2023 is 31 December
            // 2026, so this covers four whole years.
            return addDays(dt(2023, 1, 1), pick(0, 4 * 365));
        }
    }

    FloatingDateTime moment() { return day() + minutes{pick(0, 1439)} + seconds{pick(0, 2) == 0 ? pick(0, 59) : 0}; }

    CalendarEvent event(int id)
    {
        CalendarEvent e;
        e.id = id;
        e.title = QStringLiteral("E%1").arg(pick(0, 5));
        e.allDay = pick(0, 2) == 0;
        const FloatingDateTime first = day();
        if (e.allDay) {
            // Some all-day events carry a time of day, which the expansion has to ignore.
            e.start = first + minutes{pick(0, 3) == 0 ? pick(0, 1439) : 0};
            // The last day can lie before the first, which exercises the one-day minimum length.
            e.end = addDays(first, pick(-2, 9));
            e.reminder = pick(0, 2) == 0 ? EventReminder() : EventReminder(DaysBeforeReminder{pick(0, 2)});
        } else {
            e.start = first + minutes{pick(0, 1439)} + seconds{pick(0, 3) == 0 ? pick(1, 59) : 0}
                + microseconds{pick(0, 5) == 0 ? pick(1, 999999) : 0};
            const int kind = pick(0, 9);
            // One in ten events has zero length and one in ten ends before it starts. Half last up
            // to ten hours, and the rest run from ten hours to four days, so they cross midnight.
            const int length = kind == 0 ? 0 : kind == 1 ? -pick(1, 120) : kind < 7 ? pick(1, 600) : pick(600, 4 * 1440);
            e.end = e.start + minutes{length};
            static const int choices[] = {0, 5, 10, 30, 120, 1440, 2880, 45};
            e.reminder = pick(0, 2) == 0 ? EventReminder() : EventReminder(MinutesBeforeReminder{choices[pick(0, 7)]});
        }
        // The last date may fall up to three days before the first, which leaves an empty series,
        // and may carry a 13:00 that must not matter. It is drawn for one-off events too, which
        // make no use of it.
        const OptionalDate until =
            pick(0, 1) == 0 ? std::nullopt : OptionalDate(addDays(first, pick(-3, 900)) + hours{pick(0, 3) == 0 ? 13 : 0});
        switch (pick(0, 4)) {
        case 0:
            break;
        case 1:
            e.repeat = DailyRepeat{until};
            break;
        case 2: {
            QList<int> days;
            // 0 and 8 lie outside the valid weekdays 1 to 7 and must match nothing. The list can
            // also end up empty.
            for (int w = 0; w <= 8; ++w) {
                if (pick(0, 3) == 0)
                    days << w;
            }
            e.repeat = WeeklyRepeat(days, until);
            break;
        }
        case 3:
            e.repeat = MonthlyRepeat{until};
            break;
        default:
            e.repeat = YearlyRepeat{until};
            break;
        }
        return e;
    }

private:
    std::mt19937 rng_;
};

// Goes into the trace message, so a failure shows which generated event caused it.
QString describe(const CalendarEvent& e)
{
    return QStringLiteral("event %1 %2 %3 .. %4 %5").arg(e.id).arg(e.allDay ? "all-day" : "timed", floatingIsoText(e.start),
                                                       floatingIsoText(e.end), e.repeat.toString());
}

// Each of the 400 events meets four ranges. For the same event and range, the expansion, the next
// start and the start test are compared with their models, followed by one comparison of reminder
// times.
TEST(OccurrenceModelTest, ExpansionAgreesWithTheDayByDayWalk)
{
    Generator gen(20250510);
    for (int i = 0; i < 400; ++i) {
        const CalendarEvent e = gen.event(i);
        SCOPED_TRACE(describe(e).toStdString());
        for (int r = 0; r < 4; ++r) {
            // Round 0 gives an empty or reversed range, rounds 1 and 2 reach up to three days, and
            // round 3 up to 200 days.
            const FloatingDateTime from = gen.moment();
            const FloatingDateTime to = r == 0 ? from - minutes{gen.pick(0, 60)}
                                               : from + minutes{gen.pick(1, r == 3 ? 200 * 1440 : 3 * 1440)};
            const QList<EventOccurrence> expected = modelInRange(e, from, to);
            ASSERT_EQ(occurrencesInRange(e, from, to), expected)
                << floatingIsoText(from).toStdString() << " .. " << floatingIsoText(to).toStdString();

            const std::optional<EventOccurrence> next = nextOccurrenceAfter(e, from);
            const std::optional<FloatingDateTime> modelNext = modelNextAfter(e, from);
            // Presence is compared first, so that both values exist when they are read below.
            ASSERT_EQ(next.has_value(), modelNext.has_value()) << floatingIsoText(from).toStdString();
            if (next) {
                ASSERT_EQ(next->start, *modelNext);
                ASSERT_EQ(*next, modelFromStart(e, *modelNext));
            }

            ASSERT_EQ(e.isOccurrenceStart(from), modelIsOccurrenceStart(e, from)) << floatingIsoText(from).toStdString();
            // A random moment is rarely a start, so the starts just found are tried as well to
            // exercise the positive answer.
            for (const EventOccurrence& o : expected) {
                ASSERT_EQ(e.isOccurrenceStart(o.start), modelIsOccurrenceStart(e, o.start))
                    << floatingIsoText(o.start).toStdString();
            }
        }
        const FloatingDateTime now = gen.moment();
        const int count = gen.pick(0, 1) == 0 ? 1 : 12;
        std::set<FloatingDateTime> skip;
        // The next occurrence after `now` is put on the skip list, so leaving it out makes a
        // difference to the result.
        if (const std::optional<FloatingDateTime> s = modelNextAfter(e, now))
            skip.insert(*s);
        ASSERT_EQ(reminderFireTimes(e, 480, count, now, skip), modelFireTimes(e, 480, count, now, skip))
            << floatingIsoText(now).toStdString();
    }
}

// Asking for 42 days at once must give the same lists as expanding the events for one day at a
// time, and the combined week layout must equal its separately computed parts.
TEST(OccurrenceModelTest, DayListsAndRowsAgreeWithSingleDays)
{
    Generator gen(1105);
    for (int round = 0; round < 12; ++round) {
        std::vector<CalendarEventPtr> events;
        // With 25 events a round, the ids stay distinct across rounds.
        for (int i = 0; i < 25; ++i)
            events.push_back(std::make_shared<const CalendarEvent>(gen.event(round * 100 + i)));
        QList<FloatingDateTime> days;
        const FloatingDateTime first = dateOnly(gen.moment());
        for (int i = 0; i < 42; ++i)
            days << addDays(first, i);
        const std::map<FloatingDateTime, DayItems> byDay = dayItemsByDay(days, events);
        for (const FloatingDateTime& day : days) {
            const FloatingDateTime next = addDays(day, 1);
            QList<EventOccurrence> expected;
            for (const CalendarEventPtr& e : events)
                expected.append(modelInRange(*e, day, next));
            // The sort is stable, so occurrences that compare equal keep the order of the event
            // list, and dayItemsByDay has to do the same.
            std::stable_sort(expected.begin(), expected.end(), [](const EventOccurrence& a, const EventOccurrence& b) {
                return compareOccurrences(a, b) < 0;
            });
            QList<EventOccurrence> listed;
            for (const DayItem& item : byDay.at(day).items())
                listed << item.occurrence;
            ASSERT_EQ(listed, expected) << floatingIsoText(day).toStdString();
        }
        // The row starts at index 35 at the latest and has at most seven days, so it fits into the
        // 42 days without being cut short.
        const QList<FloatingDateTime> row = days.mid(gen.pick(0, 35), gen.pick(1, 7));
        const WeekLayout layout = buildWeekLayout(row, events);
        ASSERT_EQ(layout.bars, layoutWeekBars(row, events));
        // Columns belong to the row by position: entry i holds the timed items of day i.
        for (qsizetype i = 0; i < row.size(); ++i)
            ASSERT_EQ(layout.dayColumns[i], layoutTimedColumns(timedItemsOfDay(row[i], events)));
    }
}

} // namespace
} // namespace orvanta
