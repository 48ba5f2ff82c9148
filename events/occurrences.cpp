#include "events/occurrences.h"

#include <algorithm>
#include <climits>

namespace orvanta {

namespace {

using namespace std::chrono;

long long dayIndex(FloatingDateTime t)
{
    return floor<days>(t).time_since_epoch().count();
}

FloatingDateTime dayAt(long long index)
{
    return FloatingDateTime{local_days{days{index}}};
}

year_month_day ymdOf(long long index)
{
    return year_month_day{local_days{days{index}}};
}

long long indexOf(int y, unsigned m, unsigned d)
{
    return local_days{year{y} / month{m} / day{d}}.time_since_epoch().count();
}

// Monday = 1 .. Sunday = 7 of a day index.
int weekdayOfIndex(long long index)
{
    return int(weekday{local_days{days{index}}}.iso_encoding());
}

// The wall-clock time of day of the event's start, whole seconds.
FloatingDuration startTimeOfDay(const CalendarEvent& event)
{
    return floor<seconds>(event.start - floor<days>(event.start));
}

FloatingDateTime startOnDay(const CalendarEvent& event, long long index)
{
    const FloatingDateTime day = dayAt(index);
    return event.allDay ? day : day + startTimeOfDay(event);
}

// The first day on or after `index` that the event's (repeating) rule matches; the rule's
// start and last date are not considered. Jumps straight to the candidate instead of
// walking day by day, so the cost never depends on how far apart matches are.
long long nextMatchingDay(const CalendarEvent& event, long long index)
{
    switch (event.repeat.kind()) {
    case RepeatKind::none:
    case RepeatKind::daily:
        return index;
    case RepeatKind::weekly: {
        const unsigned mask = event.repeat.as<WeeklyRepeat>()->validWeekdayMask();
        const int wd = weekdayOfIndex(index);
        for (int k = 0; k < 7; ++k) {
            if (mask & (1u << ((wd - 1 + k) % 7)))
                return index + k;
        }
        return LLONG_MAX;
    }
    case RepeatKind::monthly: {
        const unsigned wanted = unsigned(ymdOf(dayIndex(event.start)).day());
        const year_month_day ymd = ymdOf(index);
        year_month ym = ymd.year() / ymd.month();
        if (unsigned(ymd.day()) > wanted)
            ym += months{1};
        for (int i = 0; i < 24; ++i, ym += months{1}) {
            if (unsigned((ym / last).day()) >= wanted)
                return indexOf(int(ym.year()), unsigned(ym.month()), wanted);
        }
        return LLONG_MAX;
    }
    case RepeatKind::yearly: {
        const year_month_day start = ymdOf(dayIndex(event.start));
        int y = int(ymdOf(index).year());
        for (int i = 0; i < 16; ++i, ++y) {
            const year_month_day candidate = year{y} / start.month() / start.day();
            if (!candidate.ok())
                continue;
            const long long c = local_days{candidate}.time_since_epoch().count();
            if (c >= index)
                return c;
        }
        return LLONG_MAX;
    }
    }
    return LLONG_MAX;
}

} // namespace

FloatingDateTime CalendarEvent::firstOccurrenceStart() const
{
    return allDay ? dateOnly(start) : start;
}

FloatingDuration CalendarEvent::duration() const
{
    if (allDay) {
        const long long n = daysBetween(start, end);
        return n < 0 ? FloatingDuration{days{1}} : FloatingDuration{days{n + 1}};
    }
    const FloatingDuration d = floatingDifference(start, end);
    return d < FloatingDuration::zero() ? FloatingDuration::zero() : d;
}

bool CalendarEvent::isOccurrenceStart(FloatingDateTime t) const
{
    if (daysBetween(start, t) < 0)
        return false;
    if (const OptionalDate until = repeat.until(); until && daysBetween(*until, t) > 0)
        return false;
    if (!repeat.repeats())
        return t == firstOccurrenceStart();
    const std::optional<FloatingDateTime> match = ruleMatchesDay(*this, dateOnly(t));
    return match && *match == t;
}

EventOccurrence::EventOccurrence(CalendarEventPtr event, FloatingDateTime start, FloatingDateTime end)
    : eventPtr(std::move(event)), start(start), end(end)
{
}

EventOccurrence::EventOccurrence(const CalendarEvent& event, FloatingDateTime start, FloatingDateTime end)
    : eventPtr(std::make_shared<const CalendarEvent>(event)), start(start), end(end)
{
}

FloatingDateTime EventOccurrence::startDay() const
{
    return dateOnly(start);
}

FloatingDateTime EventOccurrence::lastDay() const
{
    if (event().allDay)
        return dateOnly(end);
    if (end > start)
        return dateOnly(end - microseconds{1});
    return startDay();
}

FloatingDateTime EventOccurrence::endExclusive() const
{
    return event().allDay ? addDays(dateOnly(end), 1) : end;
}

EventOccurrence EventOccurrence::fromStart(const CalendarEventPtr& event, FloatingDateTime s)
{
    const FloatingDuration duration = event->duration();
    if (event->allDay) {
        const FloatingDateTime first = dateOnly(s);
        return EventOccurrence(event, first, addDays(first, duration_cast<days>(duration).count() - 1));
    }
    return EventOccurrence(event, s, addFloating(s, duration));
}

EventOccurrence EventOccurrence::fromStart(const CalendarEvent& event, FloatingDateTime s)
{
    return fromStart(std::make_shared<const CalendarEvent>(event), s);
}

EventOccurrence EventOccurrence::atEventStart(const CalendarEvent& event)
{
    return fromStart(event, event.firstOccurrenceStart());
}

bool EventOccurrence::operator==(const EventOccurrence& other) const
{
    const bool sameEvent = eventPtr == other.eventPtr || (eventPtr && other.eventPtr && *eventPtr == *other.eventPtr);
    return sameEvent && start == other.start && end == other.end;
}

OccurrenceStarts::OccurrenceStarts(const CalendarEvent& event, FloatingDateTime from) : event_(&event)
{
    const long long startDay = dayIndex(event.start);
    const long long fromDay = dayIndex(from);
    if (!event.repeat.repeats()) {
        done_ = startDay < fromDay;
        day_ = startDay;
        lastDay_ = startDay;
        return;
    }
    if (const WeeklyRepeat* weekly = event.repeat.as<WeeklyRepeat>(); weekly && weekly->validWeekdayMask() == 0) {
        done_ = true; // no weekday could ever match
        return;
    }
    const OptionalDate until = event.repeat.until();
    lastDay_ = until ? dayIndex(*until) : LLONG_MAX;
    day_ = std::max(startDay, fromDay);
}

std::optional<FloatingDateTime> OccurrenceStarts::next()
{
    if (done_)
        return std::nullopt;
    if (!event_->repeat.repeats()) {
        done_ = true;
        return event_->firstOccurrenceStart();
    }
    const long long match = day_ > lastDay_ ? LLONG_MAX : nextMatchingDay(*event_, day_);
    if (match == LLONG_MAX || match > lastDay_) {
        done_ = true;
        return std::nullopt;
    }
    day_ = match + 1;
    return startOnDay(*event_, match);
}

OccurrenceStarts occurrenceStarts(const CalendarEvent& event, FloatingDateTime from)
{
    return OccurrenceStarts(event, from);
}

std::optional<FloatingDateTime> ruleMatchesDay(const CalendarEvent& event, FloatingDateTime day)
{
    const long long index = dayIndex(day);
    bool matches = false;
    switch (event.repeat.kind()) {
    case RepeatKind::none:
        matches = daysBetween(event.start, day) == 0;
        break;
    case RepeatKind::daily:
        matches = true;
        break;
    case RepeatKind::weekly:
        matches = event.repeat.as<WeeklyRepeat>()->hasWeekday(weekdayOfIndex(index));
        break;
    case RepeatKind::monthly:
        matches = ymdOf(index).day() == ymdOf(dayIndex(event.start)).day();
        break;
    case RepeatKind::yearly: {
        const year_month_day d = ymdOf(index);
        const year_month_day s = ymdOf(dayIndex(event.start));
        matches = d.month() == s.month() && d.day() == s.day();
        break;
    }
    }
    if (!matches)
        return std::nullopt;
    return startOnDay(event, index);
}

bool occurrenceMeets(const EventOccurrence& o, FloatingDateTime from, FloatingDateTime to)
{
    if (!(o.start < to))
        return false;
    const FloatingDateTime endExclusive = o.endExclusive();
    return endExclusive > o.start ? endExclusive > from : !(o.start < from);
}

namespace {

// Hands the occurrences of `event` that meet [from, to) to `take`, in order, until it answers false.
template <typename Take>
void walkOccurrencesInRange(const CalendarEventPtr& event, FloatingDateTime from, FloatingDateTime to, Take take)
{
    if (!(from < to))
        return;
    // Start early enough to find an occurrence that began before `from` and still runs.
    const FloatingDateTime walkFrom = addFloating(dateOnly(from), -event->duration());
    OccurrenceStarts starts(*event, walkFrom);
    while (const std::optional<FloatingDateTime> s = starts.next()) {
        if (!(*s < to))
            break;
        EventOccurrence o = EventOccurrence::fromStart(event, *s);
        if (occurrenceMeets(o, from, to) && !take(std::move(o)))
            break;
    }
}

} // namespace

QList<EventOccurrence> occurrencesInRange(const CalendarEventPtr& event, FloatingDateTime from, FloatingDateTime to)
{
    QList<EventOccurrence> result;
    walkOccurrencesInRange(event, from, to, [&result](EventOccurrence&& o) {
        result.append(std::move(o));
        return result.size() < kMaxOccurrencesInRange;
    });
    return result;
}

bool occursInRange(const CalendarEvent& event, FloatingDateTime from, FloatingDateTime to)
{
    // The occurrences only borrow the event while they are tested: no copy, no count.
    const CalendarEventPtr borrowed(CalendarEventPtr(), &event);
    bool found = false;
    walkOccurrencesInRange(borrowed, from, to, [&found](EventOccurrence&&) {
        found = true;
        return false;
    });
    return found;
}

QList<EventOccurrence> occurrencesInRange(const CalendarEvent& event, FloatingDateTime from, FloatingDateTime to)
{
    if (!(from < to))
        return {};
    return occurrencesInRange(std::make_shared<const CalendarEvent>(event), from, to);
}

namespace {

// The first occurrence start strictly after t, examining at most kMaxExaminedStarts starts.
std::optional<FloatingDateTime> nextStartAfter(const CalendarEvent& event, FloatingDateTime t)
{
    OccurrenceStarts starts(event, t);
    int examined = 0;
    while (const std::optional<FloatingDateTime> s = starts.next()) {
        if (++examined > kMaxExaminedStarts)
            return std::nullopt;
        if (*s > t)
            return s;
    }
    return std::nullopt;
}

} // namespace

std::optional<EventOccurrence> nextOccurrenceAfter(const CalendarEvent& event, FloatingDateTime t)
{
    const std::optional<FloatingDateTime> s = nextStartAfter(event, t);
    if (!s)
        return std::nullopt;
    return EventOccurrence::fromStart(event, *s);
}

QList<ReminderFire> reminderFireTimes(const CalendarEvent& event, int allDayReminderMinute, int count,
                                      FloatingDateTime now, const std::set<FloatingDateTime>& skip)
{
    QList<ReminderFire> result;
    if (event.reminder.isNone() || count <= 0)
        return result; // nothing could ever fire
    // Occurrences from yesterday on are considered.
    FloatingDateTime s = addDays(now, -1) - microseconds{1};
    for (int step = 0; step < kMaxReminderSteps && result.size() < count; ++step) {
        const std::optional<FloatingDateTime> next = nextStartAfter(event, s);
        if (!next)
            break;
        s = *next;
        if (skip.count(s))
            continue;
        std::optional<FloatingDateTime> fireAt;
        if (const auto* before = event.reminder.as<DaysBeforeReminder>()) {
            const FloatingFields f = fieldsOf(s);
            fireAt = floatingDateTime(f.year, f.month, f.day - before->days, 0, allDayReminderMinute);
        } else {
            fireAt = event.reminder.fireTime(s, allDayReminderMinute);
        }
        if (fireAt && *fireAt > now)
            result.append(ReminderFire{*fireAt, s});
    }
    return result;
}

size_t qHash(const EventOccurrence& o, size_t seed)
{
    size_t h = o.eventPtr ? qHash(*o.eventPtr, seed) : ::qHash(-1, seed);
    h = ::qHash(qint64(o.start.time_since_epoch().count()), h);
    return ::qHash(qint64(o.end.time_since_epoch().count()), h);
}

size_t qHash(const ReminderFire& fire, size_t seed)
{
    const size_t h = ::qHash(qint64(fire.fireAt.time_since_epoch().count()), seed);
    return ::qHash(qint64(fire.start.time_since_epoch().count()), h);
}

} // namespace orvanta
