#pragma once
// The sidebar's agenda: the colour dots of the mini month's days, today's events and the events
// of the next 60 days, loaded with three range queries independently of the calendar's visible
// range. Reloads on every change of the stored events; a late answer to an older load is dropped.
// A month step reads only the new month (today's lists stay), and a month seen since the last
// change of the stored events is shown again from what was read for it, without a query.
#include "calendar/state/calendar_screen_ports.h"
#include "design/pickers/ov_week_first_day.h"
#include "events/calendar_event.h"
#include "events/floating_time.h"
#include "events/usecases/watch_event_tables.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class CalendarEventSource;
class Clock;

struct SidebarState {
    FloatingDateTime month{}; // the first day of the month the mini month shows
    FloatingDateTime today{};
    OvWeekFirstDay weekStart = OvWeekFirstDay::sunday;
    // For each grid day with events, the colours of at most three of its occurrences.
    std::map<FloatingDateTime, QList<EventColor>> dayColors;
    QList<CalendarEvent> todayEvents;    // events with an occurrence today
    QList<CalendarEvent> upcomingEvents; // events with an occurrence in the 60 days from today
    int revision = 0;                    // raised by every completed load
    bool operator==(const SidebarState&) const = default;
};

// How far ahead the sidebar looks for the next event.
inline constexpr int kSidebarUpcomingDays = 60;

// The colours of the first three occurrences (in day order) of each day of the month's grid; a
// timed occurrence ending exactly at midnight does not reach the next day.
std::map<FloatingDateTime, QList<EventColor>> dayColorDots(FloatingDateTime month, const QList<CalendarEvent>& events,
                                                            OvWeekFirstDay weekStart);
// The grid days of the month's mini calendar (whole weeks, 28 to 42 days).
QList<FloatingDateTime> sidebarGridDays(FloatingDateTime month, OvWeekFirstDay weekStart);

class SidebarController : public QObject, public ScreenSidebar {
    Q_OBJECT
public:
    // Subscribes to the change source at once; loads nothing before the first month input.
    SidebarController(const Clock& clock, std::shared_ptr<CalendarEventSource> events,
                      std::shared_ptr<EventTableChanges> changes, QObject* parent = nullptr);
    ~SidebarController() override;

    const SidebarState& state() const { return state_; }
    bool isClosed() const { return closed_; }

    // ScreenSidebar: the month, today and first weekday, then a load (not awaited).
    void monthChanged(FloatingDateTime month, FloatingDateTime today, OvWeekFirstDay weekStart) override;
    // The same, completing when its load has finished.
    QCoro::Task<> changeMonth(FloatingDateTime month, FloatingDateTime today, OvWeekFirstDay weekStart);
    // Reads everything again (the stored events changed).
    QCoro::Task<> load();
    void close() override;

    // How many months' dots are kept for months seen again.
    static constexpr size_t kKeptMonths = 12;

signals:
    void stateChanged(const orvanta::SidebarState& state);

private:
    using MonthKey = std::pair<FloatingDateTime, OvWeekFirstDay>;
    using Dots = std::map<FloatingDateTime, QList<EventColor>>;
    // Reads the month's dots, and today's lists when they are not read for today yet.
    QCoro::Task<> loadMonth();

    std::shared_ptr<CalendarEventSource> events_;
    std::map<MonthKey, Dots> keptMonths_; // read since the last change of the stored events
    std::vector<MonthKey> keptOrder_;     // oldest first
    std::optional<FloatingDateTime> agendaDay_; // the day today's lists were read for
    int dataGeneration_ = 0;              // raised by every change of the stored events
    std::shared_ptr<EventTableChanges> changes_;
    SidebarState state_;
    ChangeSubscription subscription_;
    int requests_ = 0;
    bool closed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvanta
