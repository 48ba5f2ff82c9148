#pragma once
// The time arithmetic of the grid drags (snapping a pointer minute to a step, the ranges of a
// create, a move, a resize and a shift by days) and the two drag states that turn pointer
// positions into those ranges: TimeGridDragState for the day and week views (time columns and the
// all-day band) and MonthGridDragState for the month grid. Nothing is saved here: a finished move
// goes to the hooks' move, a finished create to their create.
#include "calendar/views/grid_types.h"

#include <QPoint>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvanta {

// step × round(minutes / step), halves away from zero.
int roundToStep(double minutes, int step);
// A create between two pointer minutes of a day: at least 15 minutes, starting by 23:45 at the
// latest and ending by the next midnight.
TimeRange snappedRange(FloatingDateTime day, double minuteA, double minuteB, int step = 15);
// The occurrence with its end dragged to a minute of `day`: never shorter than 15 minutes and
// never past the next midnight of that day.
TimeRange resizedRange(const EventOccurrence& occurrence, FloatingDateTime day, double minute, int step);
// The occurrence moved so that it starts at a minute of `day`, kept inside the day (an event
// longer than a day may start before it).
TimeRange movedRange(const EventOccurrence& occurrence, FloatingDateTime day, double minute, int step);
// The occurrence moved by whole days; timed ones keep their wall-clock time.
TimeRange shiftedByDays(const EventOccurrence& occurrence, long long days);

// A day column and the (unclamped) minute under a point of the columns row, whose first 56 px
// are the hour ruler; none while the row has no usable width.
struct GridCell {
    int column = 0;
    double minute = 0;
    bool operator==(const GridCell&) const = default;
};
std::optional<GridCell> gridCellAt(QPoint local, QSize rowSize, int days);
// The band column under a point of the band area; none while it has no width.
std::optional<int> bandDayAt(QPoint local, QSize areaSize, int days);

// The time grid's drags. The view gives the days and the two areas whose on-screen boxes map
// global pointer positions; every start refuses without its action or while its area has no size.
class TimeGridDragState {
public:
    struct Areas {
        std::function<QList<FloatingDateTime>()> days;
        std::function<QWidget*()> columns; // the 1152-px row: ruler and day columns
        std::function<QWidget*()> band;    // the bars area right of the band's caption
    };
    TimeGridDragState(GridDragNotifier& drag, Areas areas);

    void setHooks(std::shared_ptr<const GridHooks> hooks) { hooks_ = std::move(hooks); }

    bool startMove(const EventOccurrence& occurrence, QPoint globalPos);
    void updateMove(QPoint globalPos, bool shift);
    bool startResize(const EventOccurrence& occurrence, FloatingDateTime day, QPoint globalPos);
    void updateResize(QPoint globalPos, bool shift);
    bool startCreate(FloatingDateTime day, QPoint globalPos);
    void updateCreate(QPoint globalPos, bool shift);
    bool startBandMove(const EventOccurrence& occurrence, QPoint globalPos);
    void updateBandMove(QPoint globalPos, bool shift);
    bool startBandCreate(QPoint globalPos);
    void updateBandCreate(QPoint globalPos, bool shift);
    // Clears the drag first, then hands a changed move or any create to the hooks.
    void endDrag();
    void cancelDrag();

    // Runs the update that belongs to the drag under way.
    void update(QPoint globalPos, bool shift);
    const std::optional<GridDrag>& current() const { return drag_.value(); }

private:
    // What the notifier's value does not carry.
    struct Extra {
        double grabOffset = 0;
        FloatingDateTime day{};
        double pressMinute = 0;
        int anchorColumn = 0;
    };
    std::optional<GridCell> cellAt(QPoint globalPos) const;
    std::optional<int> bandColumnAt(QPoint globalPos) const;
    bool blocked(const EventOccurrence& occurrence) const;
    bool canMove() const { return hooks_ && bool(hooks_->move); }
    bool canCreate() const { return hooks_ && bool(hooks_->create); }
    void begin(GridDrag drag, Extra extra);
    void setRange(const TimeRange& range);
    bool active(GridDragKind kind) const;

    GridDragNotifier& drag_;
    Areas areas_;
    std::shared_ptr<const GridHooks> hooks_;
    Extra extra_;
};

// The month grid's drag: an item taken to another day moves by whole days.
class MonthGridDragState {
public:
    // The weeks area (seven columns of equal width, rows of equal height) and its visible days.
    MonthGridDragState(MonthDragNotifier& drag, std::function<QWidget*()> weeks,
                       std::function<QList<FloatingDateTime>()> days);
    void setHooks(std::shared_ptr<const GridHooks> hooks) { hooks_ = std::move(hooks); }

    bool start(const EventOccurrence& occurrence, FloatingDateTime day);
    void update(QPoint globalPos);
    void end();
    void cancel();

private:
    MonthDragNotifier& drag_;
    std::function<QWidget*()> weeks_;
    std::function<QList<FloatingDateTime>()> days_;
    std::shared_ptr<const GridHooks> hooks_;
};

} // namespace orvanta
