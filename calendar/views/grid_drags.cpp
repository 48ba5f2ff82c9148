/*
 * Turns pointer positions into event time ranges and hands the finished result to the view's
 * hooks. Free functions do the arithmetic without any state; the two drag classes map a global
 * position to a day cell, feed it to them and store the result in a notifier they hold by
 * reference, so it must outlive them. A start puts the drag there, updates replace its range, and
 * an end or cancel empties it. Updates that find no drag of their kind do nothing, and ranges are
 * worked out from the untouched occurrence, so rounding never adds up over a long drag.
 */
#include "calendar/views/grid_drags.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace orvanta {

using namespace std::chrono;

int roundToStep(double minutes, int step)
{
    // std::round rounds halves away from zero.
    return step * int(std::round(minutes / step));
}

// The two minutes may come in either order, so dragging upwards works too. With step 5, minutes
// 607 and 600 give 600 to 605, which is then widened to 615.
TimeRange snappedRange(FloatingDateTime day, double minuteA, double minuteB, int step)
{
    // The start stops at 1425 so that the 15 minutes added below can never pass 1440.
    const int start = std::clamp(roundToStep(std::min(minuteA, minuteB), step), 0, 1425);
    int end = std::clamp(roundToStep(std::max(minuteA, minuteB), step), 0, 1440);
    if (end - start < 15)
        end = start + 15;
    return {wallTimeAtMinute(day, start), wallTimeAtMinute(day, end)};
}

TimeRange resizedRange(const EventOccurrence& occurrence, FloatingDateTime day, double minute, int step)
{
    // Negative when the event began before `day`. The shortest end is then held at 0, so the end
    // cannot leave this day: a start at 23:00 the evening before gives -60, and the earliest end
    // is midnight.
    const long long s = floatingMinutesBetween(dateOnly(day), occurrence.start);
    const long long shortest = std::max<long long>(s + 15, 0);
    // A start at 600 with the pointer at 604 and step 5 rounds to 605, but the shortest end, 615,
    // wins.
    const long long end = std::min<long long>(std::max<long long>(roundToStep(minute, step), shortest), 1440);
    return {occurrence.start, wallTimeAtMinute(day, int(end))};
}

TimeRange movedRange(const EventOccurrence& occurrence, FloatingDateTime day, double minute, int step)
{
    const FloatingDuration duration = floatingDifference(occurrence.start, occurrence.end);
    const long long d = floatingMinutesBetween(occurrence.start, occurrence.end);
    // What counts is crossing midnight, not length: 23:00 to 01:00 is multi-day, while an event
    // ending exactly at midnight is not.
    const bool multiDay = floatingMinutesBetween(dateOnly(occurrence.start), occurrence.end) > 1440;
    // A multi-day event must keep at least one step inside `day`. For 120 minutes and step 15 the
    // start may lie between -105 (22:15 the day before) and 1425. A single-day event must fit
    // whole, and that limit beats the step: 50 minutes can start at 1390 at the latest.
    const long long lower = multiDay ? -std::max<long long>(d - step, 0) : 0;
    const long long upper = multiDay ? 1440 - step : std::max<long long>(1440 - d, 0);
    const long long g = std::clamp<long long>(roundToStep(minute, step), lower, upper);
    const FloatingDateTime start =
        g < 0 ? addFloating(dateOnly(day), minutes(g)) : wallTimeAtMinute(day, int(g));
    // Adding the full duration keeps the length unchanged wherever the start was clamped.
    return {start, addFloating(start, duration)};
}

TimeRange shiftedByDays(const EventOccurrence& occurrence, long long n)
{
    if (occurrence.event().allDay)
        return {addDays(dateOnly(occurrence.start), n), addDays(dateOnly(occurrence.end), n)};
    const FloatingFields f = fieldsOf(occurrence.start);
    // The day number may run outside the month here (31 + 1, or 1 - 3), so this relies on
    // floatingDateTime to carry it into the next or previous one.
    const FloatingDateTime start = floatingDateTime(f.year, f.month, f.day + n, f.hour, f.minute);
    return {start, addFloating(start, floatingDifference(occurrence.start, occurrence.end))};
}

std::optional<GridCell> gridCellAt(QPoint local, QSize rowSize, int days)
{
    const double usable = rowSize.width() - gridmetrics::rulerWidth;
    if (rowSize.isEmpty() || usable <= 0 || days <= 0)
        return std::nullopt;
    // Points over the ruler or outside the row fall into the nearest column. In a row 1152 wide
    // with 7 days, x = 400 gives 344 / 156.57, so column 2.
    const int column = std::clamp(int(std::floor((local.x() - gridmetrics::rulerWidth) / (usable / days))), 0, days - 1);
    return GridCell{column, local.y() / gridmetrics::hourHeight * 60};
}

std::optional<int> bandDayAt(QPoint local, QSize areaSize, int days)
{
    if (areaSize.isEmpty() || areaSize.width() <= 0 || days <= 0)
        return std::nullopt;
    // No ruler is subtracted, since the band area starts at its first day. With a width of 700 and
    // 7 days, x = 250 gives column 2.
    return std::clamp(int(std::floor(local.x() / (double(areaSize.width()) / days))), 0, days - 1);
}

// ---------------------------------------------------------------------------------------------

TimeGridDragState::TimeGridDragState(GridDragNotifier& drag, Areas areas) : drag_(drag), areas_(std::move(areas)) {}

std::optional<GridCell> TimeGridDragState::cellAt(QPoint globalPos) const
{
    QWidget* row = areas_.columns ? areas_.columns() : nullptr;
    if (!row)
        return std::nullopt;
    // The mapping is done afresh on each call, so the cell stays right when the row has moved on
    // screen since the press.
    return gridCellAt(row->mapFromGlobal(globalPos), row->size(), int(areas_.days().size()));
}

std::optional<int> TimeGridDragState::bandColumnAt(QPoint globalPos) const
{
    QWidget* band = areas_.band ? areas_.band() : nullptr;
    if (!band)
        return std::nullopt;
    return bandDayAt(band->mapFromGlobal(globalPos), band->size(), int(areas_.days().size()));
}

// Not a plain query: a refusal is also reported through `refused`, so ask once per start. It reads
// hooks_ unchecked, which is why callers test canMove() first.
bool TimeGridDragState::blocked(const EventOccurrence& occurrence) const
{
    if (!hooks_->dragBlockReason)
        return false;
    const std::optional<QString> reason = hooks_->dragBlockReason(occurrence);
    if (!reason)
        return false;
    if (hooks_->refused)
        hooks_->refused(occurrence, *reason);
    return true;
}

void TimeGridDragState::begin(GridDrag drag, Extra extra)
{
    // Set before the notifier changes, so an update set off by that change already finds the
    // matching values.
    extra_ = extra;
    drag_.set(std::move(drag));
}

// Needs a drag under way, as it copies the current one to keep its kind and occurrence.
void TimeGridDragState::setRange(const TimeRange& range)
{
    GridDrag next = *drag_.value();
    next.range = range;
    drag_.set(std::move(next)); // tells the previews only when the range changed
}

bool TimeGridDragState::active(GridDragKind kind) const
{
    return drag_.value() && drag_.value()->kind == kind;
}

bool TimeGridDragState::startMove(const EventOccurrence& occurrence, QPoint globalPos)
{
    if (!canMove() || blocked(occurrence))
        return false;
    const std::optional<GridCell> cell = cellAt(globalPos);
    if (!cell)
        return false;
    const FloatingDateTime day = areas_.days().value(cell->column);
    // The grab offset keeps the grabbed point under the pointer. An event at 540 pressed at 560
    // has offset 20, so a pointer at 620 moves its start to 600. An event from the day before has
    // a negative start minute, and the offset grows to match.
    const double startMinute = double(floatingMinutesBetween(dateOnly(day), occurrence.start));
    begin(GridDrag{GridDragKind::move, {occurrence.start, occurrence.end}, occurrence},
          Extra{cell->minute - startMinute, day, 0, 0});
    return true;
}

void TimeGridDragState::updateMove(QPoint globalPos, bool shift)
{
    const std::optional<GridCell> cell = cellAt(globalPos);
    if (!active(GridDragKind::move) || !cell)
        return;
    const QList<FloatingDateTime> days = areas_.days();
    const FloatingDateTime day = days.size() == 1 ? days.first() : days.value(cell->column);
    setRange(movedRange(*drag_.value()->occurrence, day, std::round(cell->minute - extra_.grabOffset), shift ? 5 : 15));
}

bool TimeGridDragState::startResize(const EventOccurrence& occurrence, FloatingDateTime day, QPoint)
{
    if (!canMove() || blocked(occurrence))
        return false;
    // The day is fixed here; later updates take only the minute from the pointer, whatever column
    // it is over.
    begin(GridDrag{GridDragKind::resize, {occurrence.start, occurrence.end}, occurrence}, Extra{0, day, 0, 0});
    return true;
}

void TimeGridDragState::updateResize(QPoint globalPos, bool shift)
{
    const std::optional<GridCell> cell = cellAt(globalPos);
    if (!active(GridDragKind::resize) || !cell)
        return;
    setRange(resizedRange(*drag_.value()->occurrence, extra_.day, std::round(cell->minute), shift ? 5 : 15));
}

bool TimeGridDragState::startCreate(FloatingDateTime day, QPoint globalPos)
{
    if (!canCreate())
        return false;
    const std::optional<GridCell> cell = cellAt(globalPos);
    if (!cell)
        return false;
    // The first preview uses the 15-minute step, but the unrounded press minute is kept so that
    // Shift can snap it again. A press at 607 shows 600 to 615; with Shift and the pointer at 650
    // it becomes 605 to 650.
    const int m = roundToStep(cell->minute, 15);
    begin(GridDrag{GridDragKind::create, snappedRange(day, m, m), std::nullopt}, Extra{0, day, cell->minute, 0});
    return true;
}

void TimeGridDragState::updateCreate(QPoint globalPos, bool shift)
{
    const std::optional<GridCell> cell = cellAt(globalPos);
    if (!active(GridDragKind::create) || !cell)
        return;
    // The pointer's column does not matter: a create stays in its day.
    setRange(snappedRange(extra_.day, std::round(extra_.pressMinute), std::round(cell->minute), shift ? 5 : 15));
}

bool TimeGridDragState::startBandMove(const EventOccurrence& occurrence, QPoint globalPos)
{
    if (!canMove() || blocked(occurrence))
        return false;
    const std::optional<int> column = bandColumnAt(globalPos);
    if (!column)
        return false;
    // The pressed column is the anchor, not the event's first day, so a long bar can be grabbed
    // anywhere. Pressed in column 4 and taken to column 1, it moves by -3 days.
    begin(GridDrag{GridDragKind::bandMove, {occurrence.start, occurrence.end}, occurrence}, Extra{0, {}, 0, *column});
    return true;
}

void TimeGridDragState::updateBandMove(QPoint globalPos, bool)
{
    const std::optional<int> column = bandColumnAt(globalPos);
    if (!active(GridDragKind::bandMove) || !column)
        return;
    setRange(shiftedByDays(*drag_.value()->occurrence, *column - extra_.anchorColumn));
}

bool TimeGridDragState::startBandCreate(QPoint globalPos)
{
    if (!canCreate())
        return false;
    const std::optional<int> column = bandColumnAt(globalPos);
    if (!column)
        return false;
    const FloatingDateTime day = dateOnly(areas_.days().value(*column));
    // Both ends name days that belong to the range, so a single day has the same start and end.
    begin(GridDrag{GridDragKind::bandCreate, {day, day}, std::nullopt}, Extra{0, day, 0, *column});
    return true;
}

void TimeGridDragState::updateBandCreate(QPoint globalPos, bool)
{
    const std::optional<int> column = bandColumnAt(globalPos);
    if (!active(GridDragKind::bandCreate) || !column)
        return;
    const QList<FloatingDateTime> days = areas_.days();
    // Ordering the columns lets the range grow to either side of the pressed day.
    setRange({dateOnly(days.value(std::min(*column, extra_.anchorColumn))),
              dateOnly(days.value(std::max(*column, extra_.anchorColumn)))});
}

void TimeGridDragState::update(QPoint globalPos, bool shift)
{
    if (!drag_.value())
        return;
    switch (drag_.value()->kind) {
    case GridDragKind::create: return updateCreate(globalPos, shift);
    case GridDragKind::move: return updateMove(globalPos, shift);
    case GridDragKind::resize: return updateResize(globalPos, shift);
    case GridDragKind::bandCreate: return updateBandCreate(globalPos, shift);
    case GridDragKind::bandMove: return updateBandMove(globalPos, shift);
    }
}

void TimeGridDragState::endDrag()
{
    // Copied because the next line empties the notifier; the hooks then run with no drag showing.
    const std::optional<GridDrag> drag = drag_.value();
    drag_.set(std::nullopt);
    if (!drag || !hooks_)
        return;
    switch (drag->kind) {
    case GridDragKind::move:
    case GridDragKind::resize:
    case GridDragKind::bandMove: {
        const EventOccurrence& occurrence = *drag->occurrence;
        // Compares the ranges, not the pointer travel. An event at 9:07 let go where it was
        // grabbed has already snapped to 9:00 if an update ran, and counts as moved.
        if (drag->range == TimeRange{occurrence.start, occurrence.end})
            return; // dropped where it was
        if (hooks_->move)
            hooks_->move(occurrence, drag->range);
        return;
    }
    case GridDragKind::create:
    case GridDragKind::bandCreate:
        // The flag tells the hook whether the range is whole days from the band or times from the
        // columns.
        if (hooks_->create)
            hooks_->create(drag->range, drag->kind == GridDragKind::bandCreate);
        return;
    }
}

// No hook is called, so the event stays as it was.
void TimeGridDragState::cancelDrag()
{
    drag_.set(std::nullopt);
}

// ---------------------------------------------------------------------------------------------

MonthGridDragState::MonthGridDragState(MonthDragNotifier& drag, std::function<QWidget*()> weeks,
                                       std::function<QList<FloatingDateTime>()> days)
    : drag_(drag), weeks_(std::move(weeks)), days_(std::move(days))
{
}

bool MonthGridDragState::start(const EventOccurrence& occurrence, FloatingDateTime day)
{
    if (!hooks_ || !hooks_->move)
        return false;
    if (hooks_->dragBlockReason) {
        if (const std::optional<QString> reason = hooks_->dragBlockReason(occurrence)) {
            if (hooks_->refused)
                hooks_->refused(occurrence, *reason);
            return false;
        }
    }
    // The source is the day the item was grabbed on, which may be later than its start. The target
    // begins equal to it, so a drop without an update changes nothing.
    drag_.set(MonthDrag{occurrence, dateOnly(day), dateOnly(day)});
    return true;
}

void MonthGridDragState::update(QPoint globalPos)
{
    QWidget* weeks = weeks_ ? weeks_() : nullptr;
    const QList<FloatingDateTime> days = days_();
    const int rows = int(days.size()) / 7;
    if (!drag_.value() || !weeks || weeks->width() <= 0 || weeks->height() <= 0 || rows == 0)
        return;
    const QPoint local = weeks->mapFromGlobal(globalPos);
    const int column = std::clamp(int(std::floor(local.x() / (weeks->width() / 7.0))), 0, 6);
    const int row = std::clamp(int(std::floor(local.y() / (double(weeks->height()) / rows))), 0, rows - 1);
    // Days run row by row, seven to a row: column 2 of row 1 is index 9.
    const FloatingDateTime day = dateOnly(days.value(row * 7 + column));
    // Moves within one day cell leave the notifier alone.
    if (day == drag_.value()->targetDay)
        return;
    MonthDrag next = *drag_.value();
    next.targetDay = day;
    drag_.set(std::move(next));
}

void MonthGridDragState::end()
{
    const std::optional<MonthDrag> drag = drag_.value();
    drag_.set(std::nullopt);
    if (!drag || !hooks_ || !hooks_->move)
        return;
    const long long n = daysBetween(drag->sourceDay, drag->targetDay);
    if (n == 0)
        return;
    // The shift applies to the whole occurrence: one from Monday to Wednesday, grabbed on Tuesday
    // and dropped on Friday, moves by 3 days to Thursday to Saturday.
    hooks_->move(drag->occurrence, shiftedByDays(drag->occurrence, n));
}

void MonthGridDragState::cancel()
{
    drag_.set(std::nullopt);
}

} // namespace orvanta
