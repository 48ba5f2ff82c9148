#pragma once
// The layout of a row of days: timed items in columns inside each day, multi-day bars in
// lanes above the time grid, and a running order of all items for keyboard navigation.
#include "events/day_items.h"

#include <QList>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace orvanta {

// Identifies one occurrence in maps and selections.
struct OccurrenceKey {
    int eventId = 0;
    FloatingDateTime start{};
    bool operator==(const OccurrenceKey&) const = default;
    auto operator<=>(const OccurrenceKey&) const = default;
};

struct TimedItem {
    DayItem item;
    int startMinute = 0; // 0 when the occurrence began on an earlier day
    int endMinute = 0;   // 1440 when it ends on a later day
    // Every item counts as at least 15 minutes tall when overlaps are decided.
    int effectiveEnd() const { return std::max(endMinute, startMinute + 15); }
    bool operator==(const TimedItem&) const = default;
};

struct TimedSlot {
    TimedItem item;
    int column = 0;
    int columnCount = 1;
    int columnSpan = 1;
    bool operator==(const TimedSlot&) const = default;
};

struct WeekBar {
    EventOccurrence occurrence;
    int firstColumn = 0;
    int lastColumn = 0;
    int lane = 0; // 0 is the top lane
    bool continuesBefore = false;
    bool continuesAfter = false;
    bool operator==(const WeekBar&) const = default;
};

using OccurrenceDayKey = std::pair<OccurrenceKey, FloatingDateTime>;

// The running number of each piece of a row (a bar under its first day, a timed piece under its
// day) in the order the keyboard walks them: the bars in bar order, then the timed pieces by start
// and the day order. A grid lays a row out on every step and reads this far less often, so it is
// worked out the first time it is read; copies share it.
class WeekItemOrder {
public:
    using Map = std::map<OccurrenceDayKey, int>;
    WeekItemOrder() = default;
    WeekItemOrder(QList<FloatingDateTime> days, QList<QList<TimedSlot>> dayColumns, QList<WeekBar> bars);

    const Map& map() const;
    Map::const_iterator find(const OccurrenceDayKey& key) const { return map().find(key); }
    Map::const_iterator begin() const { return map().begin(); }
    Map::const_iterator end() const { return map().end(); }
    size_t size() const { return map().size(); }
    bool empty() const { return map().empty(); }
    bool operator==(const WeekItemOrder& other) const { return map() == other.map(); }

private:
    struct State;
    std::shared_ptr<State> m_state;
};

struct WeekLayout {
    QList<QList<TimedSlot>> dayColumns; // one list per day of the row
    QList<WeekBar> bars;
    WeekItemOrder itemOrder;
    bool operator==(const WeekLayout&) const = default;
};

QList<TimedItem> timedItemsOfDay(FloatingDateTime day, const std::vector<CalendarEventPtr>& events);
QList<TimedSlot> layoutTimedColumns(const QList<TimedItem>& items);
QList<WeekBar> layoutWeekBars(const QList<FloatingDateTime>& days, const std::vector<CalendarEventPtr>& events);

namespace detail {
// The steps the bar lanes took on this thread (a bar placed, a lane freed): what a layout costs,
// for tests that its work grows with the bars and not with their square.
extern thread_local std::uint64_t weekBarLaneSteps;
} // namespace detail
WeekLayout buildWeekLayout(const QList<FloatingDateTime>& days, const std::vector<CalendarEventPtr>& events);
WeekLayout buildWeekLayout(const QList<FloatingDateTime>& days, const QList<CalendarEvent>& events);

size_t qHash(const OccurrenceKey& key, size_t seed = 0);
size_t qHash(const TimedItem& item, size_t seed = 0);
size_t qHash(const TimedSlot& slot, size_t seed = 0);
size_t qHash(const WeekBar& bar, size_t seed = 0);

} // namespace orvanta

Q_DECLARE_TYPEINFO(orvanta::TimedItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(orvanta::TimedSlot, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(orvanta::WeekBar, Q_RELOCATABLE_TYPE);
