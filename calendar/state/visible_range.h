#pragma once
// Which days a view shows for an anchor and a first weekday.
#include "design/pickers/ov_week_first_day.h"
#include "events/floating_time.h"
#include "events/usecases/event_use_cases.h"

#include <QList>

namespace orvanta {

struct VisibleRange {
    CalendarView view = CalendarView::week;
    FloatingDateTime anchor{};      // the anchor's date, at midnight
    QList<FloatingDateTime> days;   // ascending dates at midnight
    bool operator==(const VisibleRange&) const = default;
};

// Day: the anchor alone. Week: the seven days from the week start on or before the anchor.
// Month: the whole weeks around the anchor's month (28, 35 or 42 days).
VisibleRange visibleRangeFor(CalendarView view, FloatingDateTime anchor, OvWeekFirstDay weekStart);

// The 1st of the anchor's month.
FloatingDateTime firstDayOfRangeMonth(const VisibleRange& range);

// [first day, last day + 1 day): what one load asks the store for.
DateRange loadRangeOf(const VisibleRange& range);

// Whether the moment falls on one of the range's days.
bool rangeContains(const VisibleRange& range, FloatingDateTime moment);

} // namespace orvanta
