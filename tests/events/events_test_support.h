/*
 * Builds dates and events for the tests and lets googletest print the value types in readable
 * form. Times made by dt go into timedEvent, allDayEvent adds its flag on top of timedEvent, and
 * share wraps finished events in shared pointers. The PrintTo overloads are found through the
 * namespace of their argument, so they have to stay in the namespaces they are in.
 */
#pragma once
// Builders and printers shared by the event tests.
#include "events/calendar_event.h"
#include "events/event_draft.h"
#include "events/floating_time.h"
#include "events/occurrences.h"
#include "tests/support/qt_printers.h"

#include <QString>
#include <ostream>

namespace orvanta::testing {

inline FloatingDateTime dt(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                           int microsecond = 0)
{
    return floatingDateTime(year, month, day, hour, minute, second, microsecond);
}

// With the default empty rule the event happens once. An end before the start is stored as given,
// which lets tests build such events on purpose.
inline CalendarEvent timedEvent(int id, FloatingDateTime start, FloatingDateTime end, RepeatRule repeat = {},
                                QString title = QStringLiteral("Event"))
{
    CalendarEvent e;
    e.id = id;
    e.uid = QStringLiteral("uid-%1").arg(id);
    e.title = std::move(title);
    e.start = start;
    e.end = end;
    e.repeat = std::move(repeat);
    return e;
}

// The last day is inclusive: 10 May to 12 May makes a three-day event. Times of day passed in are
// kept in the fields, not trimmed here.
inline CalendarEvent allDayEvent(int id, FloatingDateTime firstDay, FloatingDateTime lastDay, RepeatRule repeat = {},
                                 QString title = QStringLiteral("Event"))
{
    CalendarEvent e = timedEvent(id, firstDay, lastDay, std::move(repeat), std::move(title));
    e.allDay = true;
    return e;
}

// Elements of an initializer list are const, so each event is copied into its own shared object
// instead of being moved.
inline std::vector<CalendarEventPtr> share(std::initializer_list<CalendarEvent> events)
{
    std::vector<CalendarEventPtr> result;
    for (const CalendarEvent& e : events)
        result.push_back(std::make_shared<const CalendarEvent>(e));
    return result;
}

} // namespace orvanta::testing

// Readable failures for the value types.
namespace std::chrono {
// The date type is a std::chrono time point, so argument-dependent lookup searches this namespace;
// an overload in orvanta would not be picked up.
inline void PrintTo(const orvanta::FloatingDateTime& t, std::ostream* os)
{
    *os << orvanta::floatingIsoText(t).toStdString();
}
} // namespace std::chrono

namespace orvanta {
inline void PrintTo(const EventDraft& d, std::ostream* os) { *os << d.toString().toStdString(); }
inline void PrintTo(const RepeatRule& r, std::ostream* os) { *os << r.toString().toStdString(); }
inline void PrintTo(const EventReminder& r, std::ostream* os) { *os << r.toString().toStdString(); }
inline void PrintTo(const EventColor& c, std::ostream* os) { *os << c.toString().toStdString(); }
inline void PrintTo(EventDraftProblem p, std::ostream* os) { *os << enumText(p).toStdString(); }
// An occurrence without an event prints the id -1, because event() is not called when the pointer
// is null.
inline void PrintTo(const EventOccurrence& o, std::ostream* os)
{
    *os << "EventOccurrence(" << (o.eventPtr ? o.event().id : -1) << ", " << floatingIsoText(o.start).toStdString()
        << " .. " << floatingIsoText(o.end).toStdString() << ")";
}
inline void PrintTo(const ReminderFire& f, std::ostream* os)
{
    *os << "(" << floatingIsoText(f.fireAt).toStdString() << ", " << floatingIsoText(f.start).toStdString() << ")";
}
} // namespace orvanta
