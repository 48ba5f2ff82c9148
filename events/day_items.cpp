#include "events/day_items.h"

#include "events/text_fold.h"

#include <algorithm>

namespace orvanta {

namespace {

const char* const kSpanNames[] = {"whole", "starts", "continues", "ends"};

// Rows of listed days wider than this are expanded day by day, so the per-event cap on a
// range can never cut off occurrences of a listed day.
constexpr long long kMaxSharedSpanDays = 400;

DayItem dayItemOf(const EventOccurrence& o, FloatingDateTime d0)
{
    const FloatingDateTime startDay = o.startDay();
    const FloatingDateTime lastDay = o.lastDay();
    const bool startsHere = !(startDay < d0);
    const bool endsHere = !(lastDay > d0);
    EventDaySpan span = EventDaySpan::continues;
    if (startsHere && endsHere)
        span = EventDaySpan::whole;
    else if (startsHere)
        span = EventDaySpan::starts;
    else if (endsHere)
        span = EventDaySpan::ends;
    return DayItem{o, span, int(daysBetween(startDay, d0) + 1), int(daysBetween(startDay, lastDay) + 1)};
}

} // namespace

QString enumName(EventDaySpan span)
{
    return QString::fromLatin1(kSpanNames[int(span)]);
}

QString enumText(EventDaySpan span)
{
    return QStringLiteral("EventDaySpan.") + enumName(span);
}

int compareOccurrences(const EventOccurrence& a, const EventOccurrence& b)
{
    const CalendarEvent& x = a.event();
    const CalendarEvent& y = b.event();
    if (x.allDay != y.allDay)
        return x.allDay ? -1 : 1;
    if (a.start != b.start)
        return a.start < b.start ? -1 : 1;
    if (const int titles = compareTitles(x.title, y.title))
        return titles;
    if (x.id != y.id)
        return x.id < y.id ? -1 : 1;
    return 0;
}

std::vector<CalendarEventPtr> shareEvents(const QList<CalendarEvent>& events)
{
    std::vector<CalendarEventPtr> shared;
    shared.reserve(size_t(events.size()));
    for (const CalendarEvent& event : events)
        shared.push_back(std::make_shared<const CalendarEvent>(event));
    return shared;
}

namespace detail {

DayItems dayItemsAmong(FloatingDateTime d0, const QList<EventOccurrence>& occurrences)
{
    const FloatingDateTime d1 = addDays(d0, 1);
    QList<DayItem> items;
    for (const EventOccurrence& o : occurrences) {
        if (occurrenceMeets(o, d0, d1))
            items.append(dayItemOf(o, d0));
    }
    std::stable_sort(items.begin(), items.end(), [](const DayItem& a, const DayItem& b) {
        return compareOccurrences(a.occurrence, b.occurrence) < 0;
    });
    return DayItems(d0, std::move(items));
}

QList<EventOccurrence> occurrencesOfAll(const std::vector<CalendarEventPtr>& events, FloatingDateTime from,
                                        FloatingDateTime to)
{
    QList<EventOccurrence> all;
    for (const CalendarEventPtr& event : events)
        all.append(occurrencesInRange(event, from, to));
    return all;
}

} // namespace detail

DayItems dayItemsFor(FloatingDateTime day, const std::vector<CalendarEventPtr>& events)
{
    const FloatingDateTime d0 = dateOnly(day);
    return detail::dayItemsAmong(d0, detail::occurrencesOfAll(events, d0, addDays(d0, 1)));
}

DayItems dayItemsFor(FloatingDateTime day, const QList<CalendarEvent>& events)
{
    return dayItemsFor(day, shareEvents(events));
}

std::map<FloatingDateTime, DayItems> dayItemsByDay(const QList<FloatingDateTime>& days,
                                                    const std::vector<CalendarEventPtr>& events)
{
    std::map<FloatingDateTime, DayItems> result;
    if (days.isEmpty())
        return result;
    const auto [lowest, highest] = std::minmax_element(days.begin(), days.end());
    const FloatingDateTime from = dateOnly(*lowest);
    const FloatingDateTime to = addDays(*highest, 1);
    if (daysBetween(from, to) > kMaxSharedSpanDays) {
        for (const FloatingDateTime& day : days)
            result.insert_or_assign(day, dayItemsFor(day, events));
        return result;
    }
    // Expand every event once for the whole span, then hand each day its share.
    const QList<EventOccurrence> occurrences = detail::occurrencesOfAll(events, from, to);
    for (const FloatingDateTime& day : days)
        result.insert_or_assign(day, detail::dayItemsAmong(dateOnly(day), occurrences));
    return result;
}

std::map<FloatingDateTime, DayItems> dayItemsByDay(const QList<FloatingDateTime>& days,
                                                    const QList<CalendarEvent>& events)
{
    return dayItemsByDay(days, shareEvents(events));
}

} // namespace orvanta
