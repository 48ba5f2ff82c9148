/*
 * Converts between the calendar's enum values and their text names, builds the state before the
 * first load, and looks up the selected occurrence among the loaded events.
 */
#include "calendar/state/calendar_state.h"

namespace orvanta {

QString enumName(CalendarStatus status)
{
    switch (status) {
    case CalendarStatus::loading:
        return QStringLiteral("loading");
    case CalendarStatus::ready:
        return QStringLiteral("ready");
    case CalendarStatus::failed:
        return QStringLiteral("failed");
    }
    return {};
}

CalendarView calendarViewByName(const std::optional<QString>& name)
{
    if (name) {
        for (const CalendarView view : {CalendarView::day, CalendarView::week, CalendarView::month}) {
            if (*name == enumName(view))
                return view;
        }
    }
    return CalendarView::week;
}

CalendarState CalendarState::initial(FloatingDateTime today)
{
    CalendarState state;
    // The time is cut off once and the anchor copies the result, so both start on the same
    // midnight.
    state.today = dateOnly(today);
    state.anchor = state.today;
    return state;
}

std::optional<EventOccurrence> CalendarState::selectedOccurrence() const
{
    if (!selection)
        return std::nullopt;
    // The selection holds only an id and a start, so it can outlive its event: unloaded, or no
    // longer starting then, it yields none.
    for (const CalendarEventPtr& event : events) {
        if (event->id == selection->eventId && event->isOccurrenceStart(selection->start))
            return EventOccurrence::fromStart(event, selection->start);
    }
    return std::nullopt;
}

} // namespace orvanta
