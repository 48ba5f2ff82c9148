#include "events/week_layout.h"

#include <algorithm>
#include <queue>

namespace orvanta {

using ::qHash;

namespace detail {
thread_local std::uint64_t weekBarLaneSteps = 0;
}

namespace {

constexpr int kMinutesPerDay = 1440;

int minuteOfDay(FloatingDateTime t)
{
    const FloatingFields f = fieldsOf(t);
    return f.hour * 60 + f.minute;
}

bool isBar(const EventOccurrence& o)
{
    return o.event().allDay || floatingMinutesBetween(o.start, o.end) >= kMinutesPerDay;
}

QList<TimedItem> timedItemsAmong(const DayItems& dayItems)
{
    QList<TimedItem> result;
    for (const DayItem& item : dayItems.items()) {
        const EventOccurrence& o = item.occurrence;
        if (isBar(o))
            continue;
        const bool startsHere = item.span == EventDaySpan::whole || item.span == EventDaySpan::starts;
        const bool endsHere = item.span == EventDaySpan::whole || item.span == EventDaySpan::ends;
        const int startMinute = startsHere ? minuteOfDay(o.start) : 0;
        int endMinute = kMinutesPerDay;
        // An end at midnight of the following day closes the day instead of opening it.
        if (endsHere && daysBetween(dayItems.day(), o.end) < 1)
            endMinute = minuteOfDay(o.end);
        result.append(TimedItem{item, startMinute, endMinute});
    }
    return result;
}

bool overlaps(const TimedItem& a, const TimedItem& b)
{
    return a.startMinute < b.effectiveEnd() && b.startMinute < a.effectiveEnd();
}

struct Placed {
    TimedItem item;
    int column;
};

void closeCluster(std::vector<Placed>& cluster, int columnCount, QList<TimedSlot>& out)
{
    // The items of a column come by start and never overlap one another, so their ends rise too:
    // the one item of a column that may overlap an item is the first that ends after its start.
    std::vector<std::vector<const TimedItem*>> byColumn(static_cast<size_t>(columnCount));
    for (const Placed& p : cluster)
        byColumn[size_t(p.column)].push_back(&p.item);
    for (const Placed& p : cluster) {
        int span = 1;
        while (p.column + span < columnCount) {
            const auto& inColumn = byColumn[size_t(p.column + span)];
            const auto first = std::partition_point(inColumn.begin(), inColumn.end(), [&](const TimedItem* other) {
                return other->effectiveEnd() <= p.item.startMinute;
            });
            if (first != inColumn.end() && overlaps(p.item, **first))
                break;
            ++span;
        }
        out.append(TimedSlot{p.item, p.column, columnCount, span});
    }
    cluster.clear();
}

OccurrenceKey keyOf(const EventOccurrence& o)
{
    return OccurrenceKey{o.event().id, o.start};
}

} // namespace

QList<TimedItem> timedItemsOfDay(FloatingDateTime day, const std::vector<CalendarEventPtr>& events)
{
    return timedItemsAmong(dayItemsFor(day, events));
}

namespace {

QList<TimedSlot> layoutTimedColumns(const QList<TimedItem>& items, const detail::DayOrder& order)
{
    QList<TimedItem> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [&order](const TimedItem& a, const TimedItem& b) {
        if (a.startMinute != b.startMinute)
            return a.startMinute < b.startMinute;
        if (a.effectiveEnd() != b.effectiveEnd())
            return a.effectiveEnd() > b.effectiveEnd(); // the longer item takes the left column
        return order.compare(a.item.occurrence, b.item.occurrence) < 0;
    });

    QList<TimedSlot> result;
    result.reserve(sorted.size());
    std::vector<Placed> cluster;
    // Each item takes the lowest column that is free at its start. The columns in use wait by
    // their end until an item starts after it, then join the free ones: every item costs a
    // logarithm of the columns, never a pass over them.
    using ColumnEnd = std::pair<int, int>; // (end minute, column)
    std::priority_queue<ColumnEnd, std::vector<ColumnEnd>, std::greater<>> busy;
    std::priority_queue<int, std::vector<int>, std::greater<>> free;
    int columnCount = 0;
    int clusterEnd = 0;
    for (const TimedItem& item : sorted) {
        if (!cluster.empty() && item.startMinute >= clusterEnd) {
            closeCluster(cluster, columnCount, result);
            busy = {};
            free = {};
            columnCount = 0;
        }
        while (!busy.empty() && busy.top().first <= item.startMinute) {
            free.push(busy.top().second);
            busy.pop();
        }
        int column = columnCount;
        if (free.empty()) {
            ++columnCount;
        } else {
            column = free.top();
            free.pop();
        }
        busy.push({item.effectiveEnd(), column});
        clusterEnd = cluster.empty() ? item.effectiveEnd() : std::max(clusterEnd, item.effectiveEnd());
        cluster.push_back(Placed{item, column});
    }
    if (!cluster.empty())
        closeCluster(cluster, columnCount, result);
    return result;
}

} // namespace

QList<TimedSlot> layoutTimedColumns(const QList<TimedItem>& items)
{
    return layoutTimedColumns(items, detail::DayOrder());
}

namespace {

QList<WeekBar> barsAmong(const QList<FloatingDateTime>& days, const QList<EventOccurrence>& occurrences,
                         const detail::DayOrder& order)
{
    QList<WeekBar> bars;
    if (days.isEmpty())
        return bars;
    const FloatingDateTime first = dateOnly(days.front());
    const FloatingDateTime afterLast = addDays(days.back(), 1);
    const int dayCount = int(days.size());

    // The bars with their first and last days worked out once, not at every comparison.
    struct Candidate {
        const EventOccurrence* occurrence;
        FloatingDateTime startDay;
        FloatingDateTime lastDay;
        long long span;
    };
    std::vector<Candidate> candidates;
    for (const EventOccurrence& o : occurrences) {
        if (isBar(o)) {
            const FloatingDateTime startDay = o.startDay();
            const FloatingDateTime lastDay = o.lastDay();
            candidates.push_back({&o, startDay, lastDay, daysBetween(startDay, lastDay) + 1});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [&order](const Candidate& a, const Candidate& b) {
        if (a.startDay != b.startDay)
            return a.startDay < b.startDay;
        if (a.span != b.span)
            return a.span > b.span;
        return order.compare(*a.occurrence, *b.occurrence) < 0;
    });

    // Bars come by first day, so a lane is free over a bar's days exactly when it is free on its
    // first day: each lane waits in the bucket of its last day until a later bar starts, then joins
    // the free lanes, of which a bar takes the lowest. Every bar costs a logarithm, never a pass
    // over all the lanes.
    std::priority_queue<int, std::vector<int>, std::greater<>> freeLanes;
    std::vector<std::vector<int>> busyUntil(static_cast<size_t>(dayCount));
    int laneCount = 0;
    int released = 0; // the days whose lanes are back among the free ones
    for (const Candidate& candidate : candidates) {
        const EventOccurrence& o = *candidate.occurrence;
        const FloatingDateTime startDay = candidate.startDay;
        const FloatingDateTime lastDay = candidate.lastDay;
        const int firstColumn = int(std::max<long long>(0, daysBetween(first, startDay)));
        const int lastColumn = int(std::min<long long>(dayCount - 1, daysBetween(first, lastDay)));
        if (lastColumn < firstColumn)
            continue;
        for (; released < firstColumn; ++released) {
            for (const int lane : busyUntil[size_t(released)]) {
                freeLanes.push(lane);
                ++detail::weekBarLaneSteps;
            }
            busyUntil[size_t(released)].clear();
        }
        int lane = laneCount;
        if (!freeLanes.empty()) {
            lane = freeLanes.top();
            freeLanes.pop();
        } else {
            ++laneCount;
        }
        ++detail::weekBarLaneSteps;
        busyUntil[size_t(lastColumn)].push_back(lane);
        bars.append(WeekBar{o, firstColumn, lastColumn, lane, startDay < first, !(lastDay < afterLast)});
    }
    return bars;
}

} // namespace

QList<WeekBar> layoutWeekBars(const QList<FloatingDateTime>& days, const std::vector<CalendarEventPtr>& events)
{
    if (days.isEmpty())
        return {};
    return barsAmong(days, detail::occurrencesOfAll(events, dateOnly(days.front()), addDays(days.back(), 1)),
                     detail::DayOrder());
}

WeekLayout buildWeekLayout(const QList<FloatingDateTime>& days, const std::vector<CalendarEventPtr>& events)
{
    WeekLayout layout;
    if (days.isEmpty())
        return layout;
    // A row is a few consecutive days: expand every event once for the whole row and hand
    // each day its share (an occurrence that meets a day always meets the row).
    const QList<EventOccurrence> occurrences =
        detail::occurrencesOfAll(events, dateOnly(days.front()), addDays(days.back(), 1));

    // One day order for the row: a title folded for one comparison serves all the others.
    const detail::DayOrder order;
    layout.dayColumns.reserve(days.size());
    for (const DayItems& dayItems : detail::dayItemsAmong(days, occurrences, order))
        layout.dayColumns.append(layoutTimedColumns(timedItemsAmong(dayItems), order));
    layout.bars = barsAmong(days, occurrences, order);
    layout.itemOrder = WeekItemOrder(days, layout.dayColumns, layout.bars);
    return layout;
}

struct WeekItemOrder::State {
    QList<FloatingDateTime> days;
    QList<QList<TimedSlot>> dayColumns;
    QList<WeekBar> bars;
    std::once_flag made;
    Map map;
};

WeekItemOrder::WeekItemOrder(QList<FloatingDateTime> days, QList<QList<TimedSlot>> dayColumns, QList<WeekBar> bars)
    : m_state(std::make_shared<State>())
{
    m_state->days = std::move(days);
    m_state->dayColumns = std::move(dayColumns);
    m_state->bars = std::move(bars);
}

const WeekItemOrder::Map& WeekItemOrder::map() const
{
    static const Map none;
    if (!m_state)
        return none;
    State& state = *m_state;
    std::call_once(state.made, [&state] {
        const QList<FloatingDateTime>& days = state.days;
        const detail::DayOrder order;
        // The numbers are given in running order, then the map is filled in key order (each entry
        // at its end, without a search).
        std::vector<std::pair<OccurrenceDayKey, int>> numbered;
        int counter = 0;
        for (const WeekBar& bar : std::as_const(state.bars))
            numbered.push_back({{keyOf(bar.occurrence), dateOnly(days[bar.firstColumn])}, counter++});

        struct DaySlot {
            FloatingDateTime day;
            const TimedSlot* slot;
        };
        std::vector<DaySlot> timed;
        for (qsizetype i = 0; i < days.size() && i < state.dayColumns.size(); ++i) {
            for (const TimedSlot& slot : state.dayColumns[i])
                timed.push_back(DaySlot{dateOnly(days[i]), &slot});
        }
        std::stable_sort(timed.begin(), timed.end(), [&order](const DaySlot& a, const DaySlot& b) {
            const EventOccurrence& x = a.slot->item.item.occurrence;
            const EventOccurrence& y = b.slot->item.item.occurrence;
            if (x.start != y.start)
                return x.start < y.start;
            return order.compare(x, y) < 0;
        });
        for (const DaySlot& entry : timed)
            numbered.push_back({{keyOf(entry.slot->item.item.occurrence), entry.day}, counter++});
        // A key given twice keeps its last number.
        std::stable_sort(numbered.begin(), numbered.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < numbered.size(); ++i)
            if (i + 1 == numbered.size() || numbered[i + 1].first != numbered[i].first)
                state.map.emplace_hint(state.map.end(), numbered[i].first, numbered[i].second);
    });
    return state.map;
}

WeekLayout buildWeekLayout(const QList<FloatingDateTime>& days, const QList<CalendarEvent>& events)
{
    return buildWeekLayout(days, shareEvents(events));
}

size_t qHash(const OccurrenceKey& key, size_t seed)
{
    return qHash(qint64(key.start.time_since_epoch().count()), qHash(key.eventId, seed));
}

size_t qHash(const TimedItem& item, size_t seed)
{
    size_t h = qHash(item.item, seed);
    h = qHash(item.startMinute, h);
    return qHash(item.endMinute, h);
}

size_t qHash(const TimedSlot& slot, size_t seed)
{
    size_t h = qHash(slot.item, seed);
    h = qHash(slot.column, h);
    h = qHash(slot.columnCount, h);
    return qHash(slot.columnSpan, h);
}

size_t qHash(const WeekBar& bar, size_t seed)
{
    size_t h = qHash(bar.occurrence, seed);
    h = qHash(bar.firstColumn, h);
    h = qHash(bar.lastColumn, h);
    h = qHash(bar.lane, h);
    h = qHash(bar.continuesBefore, h);
    return qHash(bar.continuesAfter, h);
}

} // namespace orvanta
