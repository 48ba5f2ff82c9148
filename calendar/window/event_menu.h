#pragma once
// The context menu of an event in the views: open, duplicate, copy as text, postpone (only while
// a reminder of the occurrence has fired and the occurrence is not over), a divider, delete.
#include "design/overlays/qv_menu_model.h"
#include "events/occurrences.h"

#include <functional>
#include <vector>

namespace orvanta {

class AppLocalizations;
class OrvantaCoreLocalizations;

// The window's operations behind the items; an absent one shows its item disabled.
struct EventMenuActions {
    std::function<void(const EventOccurrence&)> open;
    std::function<void(const EventOccurrence&)> duplicate;
    std::function<void(const EventOccurrence&)> copyAsText;
    std::function<void(const EventOccurrence&)> postpone;
    std::function<void(const EventOccurrence&)> deleteEvent;
};

// Whether postponing makes sense now: a reminder of the occurrence fired at or before `now`
// (all-day reminders at `allDayReminderMinute`) and the occurrence ends after `now`.
bool canPostponeOccurrence(const EventOccurrence& occurrence, FloatingDateTime now, int allDayReminderMinute);

std::vector<MenuEntry> eventContextMenuEntries(const AppLocalizations& texts, const OrvantaCoreLocalizations& core,
                                               const EventOccurrence& occurrence, FloatingDateTime now,
                                               int allDayReminderMinute, const EventMenuActions& actions);

} // namespace orvanta
