/*
 * Turns an anchor date and a view into the list of days to show, and that list into the half-open
 * span used for loading and for membership tests. The list is built in ascending order, and
 * loadRangeOf relies on this when it takes the first and last entries as its bounds.
 */
#include "calendar/state/visible_range.h"

#include "design/pickers/ov_month_grid_days.h"

namespace orvanta {

using namespace std::chrono;

VisibleRange visibleRangeFor(CalendarView view, FloatingDateTime anchor, OvWeekFirstDay weekStart)
{
    VisibleRange range;
    range.view = view;
    range.anchor = dateOnly(anchor);
    switch (view) {
    case CalendarView::day:
        range.days = {range.anchor};
        break;
    case CalendarView::week: {
        const local_days start = weekStartOf(floor<days>(range.anchor), weekStart);
        range.days.reserve(7);
        for (int j = 0; j < 7; ++j)
            range.days.append(FloatingDateTime{start + days{j}});
        break;
    }
    case CalendarView::month: {
        const year_month_day ymd{floor<days>(range.anchor)};
        const QList<local_days> grid = monthGridDays(ymd.year() / ymd.month(), weekStart);
        range.days.reserve(grid.size());
        for (const local_days d : grid)
            range.days.append(FloatingDateTime{d});
        break;
    }
    }
    return range;
}

FloatingDateTime firstDayOfRangeMonth(const VisibleRange& range)
{
    return monthStart(range.anchor);
}

DateRange loadRangeOf(const VisibleRange& range)
{
    if (range.days.isEmpty())
        return DateRange{range.anchor, range.anchor};
    return DateRange{range.days.front(), addDays(range.days.back(), 1)};
}

bool rangeContains(const VisibleRange& range, FloatingDateTime moment)
{
    const DateRange span = loadRangeOf(range);
    // The end is exclusive: with 7 June as the last day, 23:59 on the 7th is inside and 00:00 on
    // the 8th is not.
    return !(moment < span.from) && moment < span.to;
}

} // namespace orvanta
