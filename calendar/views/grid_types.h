#pragma once
// What the day, week and month grids share: their metrics, the callbacks of the main window that
// their elements call (GridHooks), the drag record that previews and dimmed blocks follow, and the
// hit-test answer through which the drag engine finds what lies under the pointer.
#include "design/overlays/qv_menu_model.h"
#include "events/occurrences.h"
#include "events/week_layout.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace orvanta {

namespace gridmetrics {
inline constexpr double hourHeight = 48;            // a minute is 0.8 px
inline constexpr double dayHeight = 24 * hourHeight; // 1152
inline constexpr double rulerWidth = 56;             // ruler, band caption, header spacer
inline constexpr int shortestMinutes = 15;           // shortest drawn duration
inline constexpr double compactHeight = 24;          // blocks naturally lower than this are one line
inline constexpr double columnGutter = 4;            // free at the right edge of a day column
inline constexpr double resizeStripHeight = 6;
inline constexpr double headerHeight = 44;           // the time grid's day headers
inline constexpr double monthWeekdayHeight = 28;     // the month grid's weekday header
} // namespace gridmetrics

// A span of wall-clock time handed to a drop or to a new event.
struct TimeRange {
    FloatingDateTime start{};
    FloatingDateTime end{};
    bool operator==(const TimeRange&) const = default;
};

enum class GridDragKind { create, move, resize, bandCreate, bandMove };
QString enumName(GridDragKind kind);

// The drag under way in a time grid: what it is, the range it would give now, and the occurrence
// it moves or resizes (none while creating).
struct GridDrag {
    GridDragKind kind = GridDragKind::create;
    TimeRange range;
    std::optional<EventOccurrence> occurrence;
    bool operator==(const GridDrag&) const = default;
};

// A month-grid drag: the occurrence, the day it was taken from and the day under the pointer.
struct MonthDrag {
    EventOccurrence occurrence;
    FloatingDateTime sourceDay{};
    FloatingDateTime targetDay{};
    bool operator==(const MonthDrag&) const = default;
};

// The current drag of one grid. Only the small elements that draw it (previews, dimmed blocks,
// drop-target rings) listen, so a pointer move during a drag repaints nothing else.
template <typename Drag> class DragValue {
public:
    const std::optional<Drag>& value() const { return value_; }
    // True when the value changed (listeners were told).
    bool set(std::optional<Drag> value)
    {
        if (value == value_)
            return false;
        value_ = std::move(value);
        const auto listeners = listeners_;
        for (const auto& listener : listeners)
            listener.second();
        return true;
    }
    int listen(std::function<void()> listener)
    {
        listeners_.emplace_back(++lastId_, std::move(listener));
        return lastId_;
    }
    void unlisten(int id)
    {
        std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
    }
    int listenerCount() const { return int(listeners_.size()); }

private:
    std::optional<Drag> value_;
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int lastId_ = 0;
};
using GridDragNotifier = DragValue<GridDrag>;
using MonthDragNotifier = DragValue<MonthDrag>;

// The callbacks of the main window that grid elements call; one record per window. An absent
// move disables dragging, an absent create disables creating by pointer.
struct GridHooks {
    std::function<void(const EventOccurrence&)> open;
    std::function<void(const EventOccurrence&)> select;
    std::function<std::vector<MenuEntry>(const EventOccurrence&)> contextMenu;
    std::function<void(const EventOccurrence&, TimeRange)> move;
    std::function<std::optional<QString>(const EventOccurrence&)> dragBlockReason;
    std::function<void(const EventOccurrence&, const QString&)> refused;
    std::function<void(TimeRange, bool allDay)> create;
    // The items of the empty-time menu for a moment (one item: a new event from that moment).
    std::function<std::vector<MenuEntry>(FloatingDateTime)> emptySlotMenu;
};

// Whether the hooks can move the occurrence now: a move exists and nothing blocks it.
bool canDragOccurrence(const GridHooks& hooks, const EventOccurrence& occurrence);

// The first existing local time (in the system zone) at or after the minute of the day, looking
// up to 180 minutes ahead across a daylight-saving gap; minute 1440 is the next midnight.
FloatingDateTime wallTimeAtMinute(FloatingDateTime day, int minute);
// The hour around a minute of the day (hours clamped to 0..23): from its start, one hour long.
TimeRange hourRangeAt(FloatingDateTime day, int minute);

// What lies under a point of a grid: the drag engine starts its drags from this answer.
enum class GridHitKind { none, block, resizeStrip, emptyTime, bandBar, bandEmpty, monthChip, monthCell };
struct GridHit {
    GridHitKind kind = GridHitKind::none;
    FloatingDateTime day{};                 // the day under the point
    int minute = 0;                         // time grid only: the minute under the point (0..1439)
    std::optional<EventOccurrence> occurrence;
    bool operator==(const GridHit&) const = default;
};

// Shows a context menu of grid entries at a global position (nothing for an empty list).
void showGridContextMenu(QWidget* context, const std::vector<MenuEntry>& entries, QPoint globalPos);

} // namespace orvanta
