#include "events/day_items.h"

#include "events/text_fold.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace orvanta {

namespace {

const char* const kSpanNames[] = {"whole", "starts", "continues", "ends"};

// Listed days spread wider than this are expanded day by day: one shared expansion would
// mostly walk days nobody asked for.
constexpr long long kMaxSharedSpanDays = 400;

long long dayNumberOf(FloatingDateTime t)
{
    return std::chrono::floor<std::chrono::days>(t).time_since_epoch().count();
}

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

// Whether expanding every event once over a span of `spanDays` keeps all its occurrences:
// the walk for the span starts an event's length before the first day and finds at most one
// start a day, so an event whose occurrences last for years could reach the per-range cap
// where the walk for a single day would not.
bool sharedWalkUncapped(const std::vector<CalendarEventPtr>& events, long long spanDays)
{
    for (const CalendarEventPtr& event : events) {
        const long long lengthDays = std::chrono::ceil<std::chrono::days>(event->duration()).count();
        if (spanDays + lengthDays + 2 > kMaxOccurrencesInRange)
            return false;
    }
    return true;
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

namespace {

// The day order with the titles compared by `titles`.
template <typename TitleOrder>
int compareInDayOrder(const EventOccurrence& a, const EventOccurrence& b, TitleOrder titles)
{
    const CalendarEvent& x = a.event();
    const CalendarEvent& y = b.event();
    if (x.allDay != y.allDay)
        return x.allDay ? -1 : 1;
    if (a.start != b.start)
        return a.start < b.start ? -1 : 1;
    if (const int order = titles(x, y))
        return order;
    if (x.id != y.id)
        return x.id < y.id ? -1 : 1;
    return 0;
}

} // namespace

int compareOccurrences(const EventOccurrence& a, const EventOccurrence& b)
{
    return compareInDayOrder(a, b, [](const CalendarEvent& x, const CalendarEvent& y) { return compareTitles(x.title, y.title); });
}

size_t qHash(const DayItem& item, size_t seed)
{
    size_t h = qHash(item.occurrence, seed);
    h = ::qHash(int(item.span), h);
    h = ::qHash(item.dayNumber, h);
    return ::qHash(item.dayCount, h);
}

size_t qHash(const DayItems& items, size_t seed)
{
    size_t h = ::qHash(qint64(items.day().time_since_epoch().count()), seed);
    for (const DayItem& item : items.items())
        h = qHash(item, h);
    return h;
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

const QString& DayOrder::titleKeyOf(const CalendarEvent& event) const
{
    auto found = titles_.find(&event);
    if (found == titles_.end())
        found = titles_.emplace(&event, titleSortKey(event.title)).first;
    return found->second;
}

int DayOrder::compare(const EventOccurrence& a, const EventOccurrence& b) const
{
    return compareInDayOrder(a, b, [this](const CalendarEvent& x, const CalendarEvent& y) {
        if (&x == &y)
            return 0;
        const int order = QtPrivate::compareStrings(titleKeyOf(x), titleKeyOf(y), Qt::CaseSensitive);
        return (order > 0) - (order < 0);
    });
}

QList<DayItems> dayItemsAmong(const QList<FloatingDateTime>& days, const QList<EventOccurrence>& occurrences)
{
    return dayItemsAmong(days, occurrences, DayOrder());
}

QList<DayItems> dayItemsAmong(const QList<FloatingDateTime>& days, const QList<EventOccurrence>& occurrences,
                              const DayOrder& dayOrder)
{
    return dayItemsAmong(days, occurrences, dayOrder, std::numeric_limits<qsizetype>::max(), nullptr);
}

QList<DayItems> dayItemsAmong(const QList<FloatingDateTime>& days, const QList<EventOccurrence>& occurrences,
                              const DayOrder& dayOrder, qsizetype limit, QList<int>* counts)
{
    QList<DayItems> result;
    if (counts)
        counts->clear();
    if (days.isEmpty())
        return result;
    limit = std::max<qsizetype>(0, limit);
    // Hand every occurrence to the listed days it covers, instead of testing every
    // occurrence against every day.
    std::vector<long long> index(size_t(days.size()));
    for (qsizetype i = 0; i < days.size(); ++i)
        index[size_t(i)] = dayNumberOf(days[i]);
    const auto [lowest, highest] = std::minmax_element(index.begin(), index.end());
    const long long first = *lowest;
    const long long last = *highest;
    std::vector<int> slotOfDay(size_t(last - first + 1), -1);
    for (size_t i = 0; i < index.size(); ++i) {
        int& slot = slotOfDay[size_t(index[i] - first)];
        if (slot < 0)
            slot = int(i);
    }
    // The day order (compareOccurrences) over small keys: sorting these and making the items of
    // the ones kept after moves no shared event around.
    struct SortKey {
        bool timed;
        long long start;
        const EventOccurrence* occurrence;
    };
    const auto byStart = [](const SortKey& a, const SortKey& b) {
        if (a.timed != b.timed)
            return !a.timed;
        return a.start < b.start;
    };
    std::vector<std::vector<SortKey>> keys(size_t(days.size()));
    for (const EventOccurrence& o : occurrences) {
        // An occurrence can only meet the days from its start day to its last day.
        const long long from = std::max(first, dayNumberOf(o.start));
        const long long to = std::min(last, dayNumberOf(o.lastDay()));
        for (long long d = from; d <= to; ++d) {
            const int slot = slotOfDay[size_t(d - first)];
            if (slot < 0)
                continue;
            const FloatingDateTime d0 = dateOnly(days[slot]);
            if (occurrenceMeets(o, d0, addDays(d0, 1)))
                keys[size_t(slot)].push_back({!o.event().allDay, o.start.time_since_epoch().count(), &o});
        }
    }
    result.reserve(days.size());
    if (counts)
        counts->reserve(days.size());
    for (qsizetype i = 0; i < days.size(); ++i) {
        const int slot = slotOfDay[size_t(index[size_t(i)] - first)];
        if (counts)
            counts->append(int(keys[size_t(slot)].size()));
        if (slot != int(i)) {
            result.append(result[slot]); // the same day listed twice
            continue;
        }
        std::vector<SortKey>& order = keys[size_t(slot)];
        auto sortedEnd = order.end();
        if (limit < qsizetype(order.size())) {
            // Only the first `limit` items are wanted: those start no later than the item that
            // comes `limit`-th by start, so only the items up to that start (with every one that
            // starts together with it, which its title may put first) are sorted.
            if (limit == 0) {
                sortedEnd = order.begin();
            } else {
                const auto nth = order.begin() + (limit - 1);
                std::nth_element(order.begin(), nth, order.end(), byStart);
                sortedEnd = std::partition(nth + 1, order.end(), [&](const SortKey& k) { return !byStart(*nth, k); });
            }
        }
        // All-day first, then the start as numbers; only occurrences that start together are
        // told apart by their titles (as texts in title order), then their ids.
        std::sort(order.begin(), sortedEnd, byStart);
        for (auto run = order.begin(); run != sortedEnd;) {
            auto end = std::find_if(run, sortedEnd, [&](const SortKey& k) {
                return k.timed != run->timed || k.start != run->start;
            });
            if (end - run > 1) {
                struct Tied {
                    const QString* title; // the event's title key, looked up once
                    int id;
                    SortKey key;
                };
                std::vector<Tied> tied;
                tied.reserve(size_t(end - run));
                for (auto it = run; it != end; ++it) {
                    const CalendarEvent& event = it->occurrence->event();
                    tied.push_back({&dayOrder.titleKeyOf(event), event.id, *it});
                }
                std::sort(tied.begin(), tied.end(), [](const Tied& a, const Tied& b) {
                    if (a.title != b.title)
                        if (const int c = QtPrivate::compareStrings(*a.title, *b.title, Qt::CaseSensitive))
                            return c < 0;
                    return a.id < b.id;
                });
                for (auto it = run; it != end; ++it)
                    *it = tied[size_t(it - run)].key;
            }
            run = end;
        }
        const FloatingDateTime d0 = dateOnly(days[i]);
        const qsizetype kept = std::min(limit, qsizetype(sortedEnd - order.begin()));
        QList<DayItem> list;
        list.reserve(kept);
        for (qsizetype k = 0; k < kept; ++k)
            list.append(dayItemOf(*order[size_t(k)].occurrence, d0));
        result.append(DayItems(d0, std::move(list)));
    }
    return result;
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
    return detail::dayItemsAmong({d0}, detail::occurrencesOfAll(events, d0, addDays(d0, 1))).front();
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
    if (daysBetween(from, to) > kMaxSharedSpanDays || !sharedWalkUncapped(events, daysBetween(from, to))) {
        for (const FloatingDateTime& day : days)
            result.insert_or_assign(day, dayItemsFor(day, events));
        return result;
    }
    // Expand every event once for the whole span, then hand each day its share.
    const QList<DayItems> perDay = detail::dayItemsAmong(days, detail::occurrencesOfAll(events, from, to));
    for (qsizetype i = 0; i < days.size(); ++i)
        result.insert_or_assign(days[i], perDay[i]);
    return result;
}

std::map<FloatingDateTime, DayItemsHead> dayItemHeadsByDay(const QList<FloatingDateTime>& days,
                                                           const std::vector<CalendarEventPtr>& events,
                                                           qsizetype limit)
{
    std::map<FloatingDateTime, DayItemsHead> result;
    if (days.isEmpty())
        return result;
    limit = std::max<qsizetype>(0, limit);
    const auto [lowest, highest] = std::minmax_element(days.begin(), days.end());
    const FloatingDateTime from = dateOnly(*lowest);
    const FloatingDateTime to = addDays(*highest, 1);
    if (daysBetween(from, to) > kMaxSharedSpanDays || !sharedWalkUncapped(events, daysBetween(from, to))) {
        for (const FloatingDateTime& day : days) {
            const DayItems all = dayItemsFor(day, events);
            const qsizetype kept = std::min(limit, all.items().size());
            result.insert_or_assign(day, DayItemsHead{DayItems(all.day(), all.items().first(kept)), int(all.items().size())});
        }
        return result;
    }
    QList<int> counts;
    const QList<DayItems> perDay =
        detail::dayItemsAmong(days, detail::occurrencesOfAll(events, from, to), detail::DayOrder(), limit, &counts);
    for (qsizetype i = 0; i < days.size(); ++i)
        result.insert_or_assign(days[i], DayItemsHead{perDay[i], counts[i]});
    return result;
}

std::map<FloatingDateTime, DayItems> dayItemsByDay(const QList<FloatingDateTime>& days,
                                                    const QList<CalendarEvent>& events)
{
    return dayItemsByDay(days, shareEvents(events));
}

} // namespace orvanta
