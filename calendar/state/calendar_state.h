#pragma once
// What the main window's calendar shows: the view, the day it is built around, today, the first
// weekday, the events that can appear in the visible days, the selection and the inspector.
// Views expand and lay out the events themselves.
#include "design/pickers/ov_week_first_day.h"
#include "events/calendar_event.h"
#include "events/floating_time.h"
#include "events/occurrences.h"
#include "events/week_layout.h"

#include <QString>
#include <optional>
#include <vector>

namespace orvanta {

enum class CalendarStatus { loading, ready, failed };
QString enumName(CalendarStatus status);

// The view whose name equals the text exactly; anything else (absent, empty, other letter case,
// another word) gives week.
CalendarView calendarViewByName(const std::optional<QString>& name);

struct CalendarState {
    CalendarStatus status = CalendarStatus::loading;
    CalendarView view = CalendarView::week;
    FloatingDateTime anchor{};   // a date at midnight
    FloatingDateTime today{};    // a date at midnight
    OvWeekFirstDay weekStart = OvWeekFirstDay::sunday;
    // The events with at least one occurrence in the visible days, in the loader's order. Shared,
    // so the views expand them without copying; two states compare their events by identity.
    std::vector<CalendarEventPtr> events;
    int revision = 0;            // raised by every completed load
    bool calendarEmpty = false;  // no event in the visible days and none stored at all
    std::optional<OccurrenceKey> selection;
    bool inspectorOpen = false;

    bool operator==(const CalendarState&) const = default;

    // The state before the first load: today and the anchor on `today`'s date.
    static CalendarState initial(FloatingDateTime today);

    // The occurrence of the selection when its event is loaded and occurs at the selected start.
    std::optional<EventOccurrence> selectedOccurrence() const;
};

} // namespace orvanta
