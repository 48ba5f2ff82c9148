#include "events/week_layout.h"
#include "events_test_support.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>

namespace orvanta {
namespace {

using testing::allDayEvent;
using testing::dt;
using testing::share;
using testing::timedEvent;

QList<FloatingDateTime> rowFrom(FloatingDateTime first, int count = 7)
{
    QList<FloatingDateTime> days;
    for (int i = 0; i < count; ++i)
        days << addDays(first, i);
    return days;
}

struct SlotShape {
    int id;
    int column;
    int columnCount;
    int columnSpan;
    bool operator==(const SlotShape&) const = default;
};

void PrintTo(const SlotShape& s, std::ostream* os)
{
    *os << "{id " << s.id << ", col " << s.column << "/" << s.columnCount << ", span " << s.columnSpan << "}";
}

// Slots of one day for events given as (id, start minute, end minute) on 10 May 2025.
QList<SlotShape> layoutOf(std::initializer_list<std::array<int, 3>> items)
{
    std::vector<CalendarEventPtr> events;
    for (const auto& [id, from, to] : items) {
        events.push_back(std::make_shared<const CalendarEvent>(
            timedEvent(id, floatingDateTime(2025, 5, 10, 0, from), floatingDateTime(2025, 5, 10, 0, to), {},
                       QStringLiteral("T%1").arg(id))));
    }
    QList<SlotShape> shapes;
    for (const TimedSlot& s : layoutTimedColumns(timedItemsOfDay(dt(2025, 5, 10), events)))
        shapes << SlotShape{s.item.item.occurrence.event().id, s.column, s.columnCount, s.columnSpan};
    return shapes;
}

TEST(TimedColumnsTest, ChainSharesColumns)
{
    // 09:00-10:00, 09:30-10:30, 10:00-11:00: one cluster of two columns.
    EXPECT_EQ(layoutOf({{1, 540, 600}, {2, 570, 630}, {3, 600, 660}}),
              QList<SlotShape>({{1, 0, 2, 1}, {2, 1, 2, 1}, {3, 0, 2, 1}}));
}

TEST(TimedColumnsTest, ShortItemsCountAsFifteenMinutes)
{
    // 09:00-09:05 is treated as ending at 09:15, so 09:10-09:20 overlaps it.
    EXPECT_EQ(layoutOf({{1, 540, 545}, {2, 550, 560}}), QList<SlotShape>({{1, 0, 2, 1}, {2, 1, 2, 1}}));
    // The 15 minutes are a boundary on both sides: 09:14 still overlaps, 09:15 does not.
    EXPECT_EQ(layoutOf({{1, 540, 545}, {2, 554, 560}}), QList<SlotShape>({{1, 0, 2, 1}, {2, 1, 2, 1}}));
    EXPECT_EQ(layoutOf({{1, 540, 545}, {2, 555, 560}}), QList<SlotShape>({{1, 0, 1, 1}, {2, 0, 1, 1}}));
    // A 14-minute item counts as 15; a 16-minute one keeps its own end.
    EXPECT_EQ(layoutOf({{1, 540, 554}, {2, 554, 560}}), QList<SlotShape>({{1, 0, 2, 1}, {2, 1, 2, 1}}));
    EXPECT_EQ(layoutOf({{1, 540, 556}, {2, 555, 560}}), QList<SlotShape>({{1, 0, 2, 1}, {2, 1, 2, 1}}));
    EXPECT_EQ(layoutOf({{1, 540, 556}, {2, 556, 560}}), QList<SlotShape>({{1, 0, 1, 1}, {2, 0, 1, 1}}));
}

TEST(TimedColumnsTest, ItemSpreadsIntoFreeColumns)
{
    // A 09:00-12:00, B 09:00-10:00, C 09:30-10:30, D 11:00-11:30.
    EXPECT_EQ(layoutOf({{4, 660, 690}, {3, 570, 630}, {2, 540, 600}, {1, 540, 720}}),
              QList<SlotShape>({{1, 0, 3, 1}, {2, 1, 3, 1}, {3, 2, 3, 1}, {4, 1, 3, 2}}));
}

TEST(TimedColumnsTest, TouchingItemsStartNewClusters)
{
    EXPECT_EQ(layoutOf({{1, 540, 600}, {2, 600, 660}}), QList<SlotShape>({{1, 0, 1, 1}, {2, 0, 1, 1}}));
    EXPECT_TRUE(layoutTimedColumns({}).isEmpty());
    // Equal items keep their day order (title, then id).
    EXPECT_EQ(layoutOf({{2, 540, 600}, {1, 540, 600}}), QList<SlotShape>({{1, 0, 2, 1}, {2, 1, 2, 1}}));
}

// Crowded days of many overlapping items: each takes the lowest column free at its start, in
// the day order, and spreads right over the columns that hold nothing overlapping it; one column
// count per cluster of overlapping items. Checked against that rule applied item by item.
TEST(TimedColumnsTest, CrowdedDaysKeepTheLowestFreeColumnRule)
{
    std::mt19937 rng(57);
    for (const int count : {40, 400, 1500}) {
        std::vector<CalendarEventPtr> events;
        for (int id = 1; id <= count; ++id) {
            const int from = 6 * 60 + int(rng() % (14 * 60));
            const int to = from + int(rng() % 4 == 0 ? rng() % 10 : 15 + rng() % 180);
            events.push_back(std::make_shared<const CalendarEvent>(
                timedEvent(id, floatingDateTime(2025, 5, 10, 0, from), floatingDateTime(2025, 5, 10, 0, std::min(to, 1439)),
                           {}, QStringLiteral("T%1").arg(id % 7))));
        }
        const QList<TimedSlot> laidOut = layoutTimedColumns(timedItemsOfDay(dt(2025, 5, 10), events));
        ASSERT_EQ(laidOut.size(), count);
        // The laidOut come in the day order; the rule, one item at a time.
        std::vector<int> columnEnds;
        std::vector<std::vector<const TimedItem*>> inColumn;
        int clusterEnd = 0;
        size_t clusterFrom = 0;
        const auto checkCluster = [&](size_t end) {
            for (size_t i = clusterFrom; i < end; ++i) {
                const TimedSlot& slot = laidOut[qsizetype(i)];
                ASSERT_EQ(slot.columnCount, int(columnEnds.size())) << "item " << i;
                int span = 1;
                while (slot.column + span < int(columnEnds.size())
                       && std::none_of(inColumn[size_t(slot.column + span)].begin(), inColumn[size_t(slot.column + span)].end(),
                                       [&](const TimedItem* other) {
                                           return slot.item.startMinute < other->effectiveEnd()
                                               && other->startMinute < slot.item.effectiveEnd();
                                       }))
                    ++span;
                ASSERT_EQ(slot.columnSpan, span) << "item " << i;
            }
        };
        for (size_t i = 0; i < size_t(laidOut.size()); ++i) {
            const TimedItem& item = laidOut[qsizetype(i)].item;
            if (i > 0 && item.startMinute >= clusterEnd) {
                checkCluster(i);
                columnEnds.clear();
                inColumn.clear();
                clusterFrom = i;
            }
            int column = 0;
            while (column < int(columnEnds.size()) && columnEnds[size_t(column)] > item.startMinute)
                ++column;
            if (column == int(columnEnds.size())) {
                columnEnds.push_back(0);
                inColumn.emplace_back();
            }
            columnEnds[size_t(column)] = item.effectiveEnd();
            inColumn[size_t(column)].push_back(&item);
            clusterEnd = i == clusterFrom ? item.effectiveEnd() : std::max(clusterEnd, item.effectiveEnd());
            ASSERT_EQ(laidOut[qsizetype(i)].column, column) << "item " << i << " of " << count;
        }
        checkCluster(size_t(laidOut.size()));
    }
}

struct BarShape {
    int id;
    int firstColumn;
    int lastColumn;
    int lane;
    bool continuesBefore;
    bool continuesAfter;
    bool operator==(const BarShape&) const = default;
};

void PrintTo(const BarShape& b, std::ostream* os)
{
    *os << "{id " << b.id << ", " << b.firstColumn << ".." << b.lastColumn << ", lane " << b.lane << ", "
        << b.continuesBefore << b.continuesAfter << "}";
}

QList<BarShape> barsOf(const QList<WeekBar>& bars)
{
    QList<BarShape> shapes;
    for (const WeekBar& b : bars)
        shapes << BarShape{b.occurrence.event().id, b.firstColumn, b.lastColumn, b.lane, b.continuesBefore, b.continuesAfter};
    return shapes;
}

TEST(WeekBarsTest, LanesAreFirstFit)
{
    // Monday 12 May 2025 to Sunday 18 May.
    const QList<FloatingDateTime> row = rowFrom(dt(2025, 5, 12));
    const auto events = share({
        allDayEvent(1, dt(2025, 5, 12), dt(2025, 5, 18), {}, QStringLiteral("A")),
        allDayEvent(2, dt(2025, 5, 12), dt(2025, 5, 18), {}, QStringLiteral("B")),
        allDayEvent(3, dt(2025, 5, 14), dt(2025, 5, 14)),
    });
    EXPECT_EQ(barsOf(layoutWeekBars(row, events)),
              QList<BarShape>({{1, 0, 6, 0, false, false}, {2, 0, 6, 1, false, false}, {3, 2, 2, 2, false, false}}));

    const auto other = share({
        allDayEvent(1, dt(2025, 5, 12), dt(2025, 5, 12)),
        allDayEvent(2, dt(2025, 5, 13), dt(2025, 5, 15)),
    });
    EXPECT_EQ(barsOf(layoutWeekBars(row, other)),
              QList<BarShape>({{1, 0, 0, 0, false, false}, {2, 1, 3, 0, false, false}}));
    EXPECT_TRUE(layoutWeekBars({}, events).isEmpty());
}

// The lowest lane free over all of a bar's days, by looking at every lane: what the layout must give.
QList<int> firstFitLanes(const QList<WeekBar>& bars)
{
    std::vector<std::vector<bool>> lanes;
    QList<int> result;
    for (const WeekBar& bar : bars) {
        size_t lane = 0;
        for (; lane < lanes.size(); ++lane) {
            if (std::none_of(lanes[lane].begin() + bar.firstColumn, lanes[lane].begin() + bar.lastColumn + 1,
                             [](bool taken) { return taken; }))
                break;
        }
        if (lane == lanes.size())
            lanes.emplace_back(7, false);
        std::fill(lanes[lane].begin() + bar.firstColumn, lanes[lane].begin() + bar.lastColumn + 1, true);
        result << int(lane);
    }
    return result;
}

TEST(WeekBarsTest, ManyBarsTakeTheFirstFitLaneWithWorkInProportion)
{
    const QList<FloatingDateTime> row = rowFrom(dt(2025, 5, 12));
    for (const int count : {40, 400, 4000}) {
        SCOPED_TRACE(count);
        QList<CalendarEvent> events;
        for (int i = 0; i < count; ++i) {
            // Staggered starts (some before the row) and lengths of one to nine days.
            const FloatingDateTime start = addDays(dt(2025, 5, 10), (i * 5) % 9);
            events << allDayEvent(i + 1, start, addDays(start, (i * 7) % 9));
        }
        detail::weekBarLaneSteps = 0;
        const QList<WeekBar> bars = layoutWeekBars(row, shareEvents(events));
        const std::uint64_t steps = detail::weekBarLaneSteps;
        ASSERT_FALSE(bars.isEmpty());
        QList<int> lanes;
        for (const WeekBar& bar : bars)
            lanes << bar.lane;
        EXPECT_EQ(lanes, firstFitLanes(bars));
        // Each bar is placed once and its lane freed at most once: no pass over all the lanes.
        EXPECT_GE(steps, std::uint64_t(bars.size()));
        EXPECT_LE(steps, std::uint64_t(2 * bars.size()));
    }
}

TEST(WeekBarsTest, BarsCutAtTheRowEdges)
{
    // A Sunday-first row from 11 May 2025; the event runs from Saturday 10 May to Tuesday 13 May.
    const QList<FloatingDateTime> row = rowFrom(dt(2025, 5, 11));
    const auto events = share({
        allDayEvent(1, dt(2025, 5, 10), dt(2025, 5, 13)),
        allDayEvent(2, dt(2025, 5, 16), dt(2025, 5, 20)),
        timedEvent(3, dt(2025, 5, 13, 12), dt(2025, 5, 15, 12)),
    });
    EXPECT_EQ(barsOf(layoutWeekBars(row, events)),
              QList<BarShape>({{1, 0, 2, 0, true, false}, {3, 2, 4, 1, false, false}, {2, 5, 6, 0, false, true}}));
}

TEST(WeekLayoutTest, BuildsColumnsBarsAndOrder)
{
    const QList<FloatingDateTime> row = rowFrom(dt(2025, 5, 12), 3);
    const auto events = share({
        allDayEvent(1, dt(2025, 5, 12), dt(2025, 5, 13)),
        timedEvent(2, dt(2025, 5, 12, 22), dt(2025, 5, 13, 1)),
        timedEvent(3, dt(2025, 5, 12, 9), dt(2025, 5, 12, 10), DailyRepeat{}),
    });
    // The order is worked out when first read: a copy taken before that, outliving the layout it
    // was copied from, still reads it.
    const WeekLayout layout = [&] {
        const WeekLayout built = buildWeekLayout(row, events);
        return WeekLayout(built);
    }();
    ASSERT_EQ(layout.dayColumns.size(), 3);
    for (qsizetype i = 0; i < row.size(); ++i)
        EXPECT_EQ(layout.dayColumns[i], layoutTimedColumns(timedItemsOfDay(row[i], events)));
    EXPECT_EQ(layout.bars, layoutWeekBars(row, events));
    EXPECT_EQ(layout.dayColumns[0].size(), 2);
    EXPECT_EQ(layout.dayColumns[1].size(), 2);
    EXPECT_EQ(layout.dayColumns[2].size(), 1);

    const auto order = [&](int id, FloatingDateTime start, FloatingDateTime day) {
        const auto it = layout.itemOrder.find({OccurrenceKey{id, start}, day});
        return it == layout.itemOrder.end() ? -1 : it->second;
    };
    EXPECT_EQ(layout.itemOrder.size(), 6u);
    EXPECT_EQ(order(1, dt(2025, 5, 12), dt(2025, 5, 12)), 0);
    EXPECT_EQ(order(3, dt(2025, 5, 12, 9), dt(2025, 5, 12)), 1);
    // The night item shows up on two days and has a number for each.
    EXPECT_EQ(order(2, dt(2025, 5, 12, 22), dt(2025, 5, 12)), 2);
    EXPECT_EQ(order(2, dt(2025, 5, 12, 22), dt(2025, 5, 13)), 3);
    EXPECT_EQ(order(3, dt(2025, 5, 13, 9), dt(2025, 5, 13)), 4);
    EXPECT_EQ(order(3, dt(2025, 5, 14, 9), dt(2025, 5, 14)), 5);
    EXPECT_EQ(buildWeekLayout(row, events), layout);
    EXPECT_TRUE(WeekLayout().itemOrder.empty());
    EXPECT_TRUE(buildWeekLayout(rowFrom(dt(2025, 6, 2), 2), events).itemOrder.size() == 2u)
        << "the daily item on each day, nothing else";

    EXPECT_EQ(buildWeekLayout(row, QList<CalendarEvent>{}).dayColumns.size(), 3);
    EXPECT_TRUE(buildWeekLayout({}, events).dayColumns.isEmpty());
}

TEST(WeekLayoutTest, KeysHashAndCompareByValue)
{
    const OccurrenceKey a{1, dt(2025, 5, 12, 9)};
    const OccurrenceKey b{1, dt(2025, 5, 12, 9)};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_LT(a, (OccurrenceKey{1, dt(2025, 5, 12, 10)}));
    EXPECT_LT(a, (OccurrenceKey{2, dt(2025, 5, 12, 8)}));

    // Layouts built twice from separate copies of the same events are equal value by value
    // and hash alike; a moved slot or bar hashes differently.
    const QList<CalendarEvent> events{allDayEvent(1, dt(2025, 5, 12), dt(2025, 5, 13)),
                                      timedEvent(2, dt(2025, 5, 12, 9), dt(2025, 5, 12, 10)),
                                      timedEvent(3, dt(2025, 5, 12, 9, 30), dt(2025, 5, 12, 11))};
    const WeekLayout first = buildWeekLayout(rowFrom(dt(2025, 5, 12), 2), events);
    const WeekLayout second = buildWeekLayout(rowFrom(dt(2025, 5, 12), 2), events);
    ASSERT_EQ(first, second);
    ASSERT_EQ(first.dayColumns[0].size(), 2);
    ASSERT_EQ(first.bars.size(), 1);
    EXPECT_EQ(qHash(first.dayColumns[0][1]), qHash(second.dayColumns[0][1]));
    EXPECT_EQ(qHash(first.dayColumns[0][1].item), qHash(second.dayColumns[0][1].item));
    EXPECT_EQ(qHash(first.bars[0]), qHash(second.bars[0]));
    TimedSlot moved = first.dayColumns[0][1];
    moved.column = 0;
    EXPECT_NE(qHash(moved), qHash(first.dayColumns[0][1]));
    WeekBar lowered = first.bars[0];
    lowered.lane = 1;
    EXPECT_NE(qHash(lowered), qHash(first.bars[0]));

    const DayItems day = dayItemsFor(dt(2025, 5, 12), events);
    EXPECT_EQ(qHash(day), qHash(dayItemsFor(dt(2025, 5, 12), events)));
    EXPECT_NE(qHash(day), qHash(dayItemsFor(dt(2025, 5, 13), events)));
}

} // namespace
} // namespace orvanta
