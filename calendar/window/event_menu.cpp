/*
 * Builds the entries of an event's context menu from the window's operations and decides whether
 * postponing belongs among them. The current time and the all-day reminder minute come in as
 * arguments, so nothing here reads a clock.
 */
#include "calendar/window/event_menu.h"

#include "l10n/app_localizations.h"
#include "l10n/orvanta_core_localizations.h"

namespace orvanta {

bool canPostponeOccurrence(const EventOccurrence& occurrence, FloatingDateTime now, int allDayReminderMinute)
{
    const std::optional<FloatingDateTime> fires =
        occurrence.event().reminder.fireTime(occurrence.start, allDayReminderMinute);
    // With a reminder at 9:50 for an event from 10:00 to 11:00, this holds from 9:50 until just
    // before 11:00. Without a reminder time it is false.
    return fires && *fires <= now && occurrence.endExclusive() > now;
}

std::vector<MenuEntry> eventContextMenuEntries(const AppLocalizations& texts, const OrvantaCoreLocalizations& core,
                                               const EventOccurrence& occurrence, FloatingDateTime now,
                                               int allDayReminderMinute, const EventMenuActions& actions)
{
    const auto item = [&occurrence](QString label, const std::function<void(const EventOccurrence&)>& action) {
        MenuItemSpec spec;
        spec.label = std::move(label);
        // The entry outlives this call, so it keeps its own copies of the action and the
        // occurrence.
        if (action)
            spec.onSelected = [action, occurrence] { action(occurrence); };
        return MenuEntry{spec};
    };
    std::vector<MenuEntry> entries;
    entries.push_back(item(texts.eventMenuOpen(), actions.open));
    entries.push_back(item(texts.duplicate(), actions.duplicate));
    entries.push_back(item(texts.copyAsText(), actions.copyAsText));
    if (canPostponeOccurrence(occurrence, now, allDayReminderMinute))
        entries.push_back(item(core.snoozeTenMinutes(), actions.postpone));
    entries.emplace_back(MenuDividerSpec{});
    entries.push_back(item(texts.deleteEllipsis(), actions.deleteEvent));
    return entries;
}

} // namespace orvanta
