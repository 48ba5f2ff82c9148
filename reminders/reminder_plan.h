#pragma once
// The pure computation of a planning run: from the live events, the all-day reminder minute,
// the platform's rules and the current time, the ordered notifications this device should hold.
// Civil-date arithmetic only; it reads nothing and writes nothing, so it runs on a worker thread.
#include "events/calendar_event.h"
#include "events/floating_time.h"
#include "events/occurrences.h"
#include "reminders/planned_notification.h"

#include <QList>
#include <initializer_list>
#include <optional>

namespace orvanta {

// A set of PlannedRepeat values.
class PlannedRepeatSet {
public:
    PlannedRepeatSet() = default;
    PlannedRepeatSet(std::initializer_list<PlannedRepeat> repeats);
    bool contains(PlannedRepeat repeat) const { return (bits_ >> unsigned(repeat)) & 1u; }
    bool operator==(const PlannedRepeatSet&) const = default;

private:
    unsigned bits_ = 0;
};

// Everything one planning computation reads, copied to the worker as one value.
struct PlanInput {
    int allDayReminderMinute = 480;
    bool windowsRules = false;
    bool macosRules = false;
    QList<CalendarEvent> events;
    int limit = 200;
    // Only notifications firing before it are planned; none: no bound.
    std::optional<FloatingDateTime> horizon;
    FloatingDateTime now{};
    PlannedRepeatSet allowedRepeats;
    // A system repeat must fire at the reminder's expected minute of the day.
    bool checkTimeOfDay = true;
    bool operator==(const PlanInput&) const = default;
};

struct PlanRunResult {
    // Windows rules only: the earliest moment after which reminders are missing from the plan.
    std::optional<FloatingDateTime> coveredUntil;
    PlanResult plan;
    bool operator==(const PlanRunResult&) const = default;
};

// At most this many notifications per event: the snooze and up to 12 one-shot reminders.
inline constexpr int kOneShotReminders = 12;
// How many days nextMatchIsFireTime looks at, today included.
inline constexpr int kRepeatMatchDays = 401;

PlanRunResult planRun(const PlanInput& input);

// All events' notifications in plan order, cut to `limit`.
PlanResult planAllReminders(int allDayReminderMinute, bool macosRules, const QList<CalendarEvent>& events, int limit,
                            FloatingDateTime now, PlannedRepeatSet allowedRepeats,
                            std::optional<FloatingDateTime> horizon = std::nullopt, bool checkTimeOfDay = true);

// One event's notifications, unsorted.
QList<PlannedNotification> planEventReminders(const CalendarEvent& event, int allDayReminderMinute, bool macosRules,
                                              FloatingDateTime now, PlannedRepeatSet allowedRepeats,
                                              bool checkTimeOfDay = true);

// Whether the system, repeating on the fire time's components, would first fire exactly at the
// fire time: the first of the 401 days from now's date on whose moment at the fire time's
// hour, minute and second is after now and matches the components decides.
bool nextMatchIsFireTime(FloatingDateTime fireTime, FloatingDateTime now, PlannedRepeat repeat);
// Hour and minute always; weekly the weekday, monthly the day, yearly month and day; none never.
bool matchesRepeatComponents(FloatingDateTime candidate, FloatingDateTime fireTime, PlannedRepeat repeat);

// The snoozed occurrence start when the event's snooze is still running at `now` and still
// names one of its occurrences.
std::optional<FloatingDateTime> activeSnoozedOccurrence(const CalendarEvent& event, FloatingDateTime now);

} // namespace orvanta
