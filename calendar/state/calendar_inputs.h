#pragma once
// The inputs of the calendar state holder, one record each.
#include "design/pickers/ov_week_first_day.h"
#include "events/floating_time.h"
#include "events/week_layout.h"

#include <optional>
#include <variant>

namespace orvanta {

// Start-up: subscribe to changes, read the saved view, load around today.
struct CalendarStarted {
    FloatingDateTime today{};
    OvWeekFirstDay weekStart = OvWeekFirstDay::sunday;
};
// Load with this view, on the date or else the current anchor; the view is saved.
struct CalendarViewChanged {
    CalendarView view = CalendarView::week;
    std::optional<FloatingDateTime> date;
};
// Load anchored `delta` periods away.
struct CalendarStepped {
    int delta = 0;
};
// Load anchored on the date; a key becomes the selection and opens the inspector.
struct CalendarDateShown {
    FloatingDateTime date{};
    std::optional<OccurrenceKey> select;
};
struct CalendarTodayRequested {};
// The clock's day changed (see the controller for when the view follows).
struct CalendarDayChanged {
    FloatingDateTime today{};
};
struct CalendarWeekStartChanged {
    OvWeekFirstDay weekStart = OvWeekFirstDay::sunday;
};
// The stored events changed: a silent load.
struct CalendarDataChanged {};
struct CalendarRetryRequested {};
// No load: the selection becomes the given value; openInspector opens the inspector.
struct CalendarSelectionChanged {
    std::optional<OccurrenceKey> selection;
    bool openInspector = false;
};
struct CalendarInspectorClosed {};
struct CalendarInspectorToggled {};

using CalendarInput =
    std::variant<CalendarStarted, CalendarViewChanged, CalendarStepped, CalendarDateShown, CalendarTodayRequested,
                 CalendarDayChanged, CalendarWeekStartChanged, CalendarDataChanged, CalendarRetryRequested,
                 CalendarSelectionChanged, CalendarInspectorClosed, CalendarInspectorToggled>;

} // namespace orvanta
