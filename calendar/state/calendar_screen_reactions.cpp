// How the window follows the clock, the settings, the panel's outcomes and the calendar's state.
#include "app/clock/clock_service.h"
#include "calendar/state/calendar_screen_state.h"
#include "l10n/app_localizations.h"

namespace orvanta {

// Hands the new day to the calendar holder, then redraws the sidebar for the same sidebarMonth_,
// so a month the user is browsing stays put when the day turns.
void CalendarScreenState::onDayChanged()
{
    if (!mounted_)
        return;
    const FloatingDateTime today = services_.clock->today();
    services_.calendar->add(CalendarDayChanged{today});
    if (services_.sidebar)
        services_.sidebar->monthChanged(sidebarMonth_, today,
                                        services_.settings ? services_.settings->weekFirstDay() : lastWeekStart_);
}

// create() subscribes this only when settings exist, which is why services_.settings is read here
// without a check.
void CalendarScreenState::onSettingsChanged()
{
    if (!mounted_)
        return;
    if (services_.aiGate)
        services_.aiGate->refresh();
    const OvWeekFirstDay weekStart = services_.settings->weekFirstDay();
    // The notice comes for every new settings state, so an unrelated change stops here and causes
    // no reload.
    if (weekStart == lastWeekStart_)
        return;
    // Stored before anyone is told, because showSidebarMonth() and formats() read it.
    lastWeekStart_ = weekStart;
    services_.calendar->add(CalendarWeekStartChanged{weekStart});
    if (services_.sidebar)
        services_.sidebar->monthChanged(sidebarMonth_, services_.clock->today(), weekStart);
}

void CalendarScreenState::onPanelChanged()
{
    if (!mounted_)
        return;
    const ScreenPanel::Report report = services_.panel->report();
    // Refreshes on the step from closed to open; further reports from an open panel leave the gate
    // alone.
    if (report.open && !panelOpen_ && services_.aiGate)
        services_.aiGate->refresh();
    panelOpen_ = report.open;
    // The serial tells a new outcome from a repeated report: with 3 stored, a report carrying 4 is
    // handled once, and later reports still carrying 4 pass by.
    if (report.outcomeSerial != lastOutcomeSerial_) {
        lastOutcomeSerial_ = report.outcomeSerial;
        onPanelOutcome(report);
    }
}

void CalendarScreenState::onPanelOutcome(const ScreenPanel::Report& report)
{
    if (!report.outcome)
        return;
    const std::shared_ptr<const AppLocalizations> t = texts();
    switch (*report.outcome) {
    case ScreenPanel::Outcome::saved: {
        toast(t->toastEventSaved(), ScreenToastKind::success);
        if (services_.notifications) {
            // A save made while the deleted-elsewhere notice stands passes no id, since the event
            // under that id is gone.
            const std::optional<int> saved = report.deletedElsewhereNotice ? std::nullopt : report.eventId;
            services_.notifications->askAfterSave(saved); // runs on by itself
        }
        if (report.currentOccurrence) {
            const EventOccurrence& occurrence = *report.currentOccurrence;
            // Anchors on the day but selects by the exact start: an event at 14:30 is found by its
            // id and 14:30. The key also opens the inspector.
            services_.calendar->add(
                CalendarDateShown{occurrence.startDay(), OccurrenceKey{occurrence.event().id, occurrence.start}});
        }
        break;
    }
    case ScreenPanel::Outcome::deleted:
        toast(t->toastEventDeleted(), ScreenToastKind::info);
        // The panel may already show another event: the inspector stays open then.
        if (!report.open)
            services_.calendar->add(CalendarInspectorClosed{});
        break;
    case ScreenPanel::Outcome::deletedElsewhere:
        toast(t->toastDeletedElsewhere(report.outcomeTitle), ScreenToastKind::info);
        // Closes the inspector even if the panel reports itself open, unlike the deleted case
        // above.
        services_.calendar->add(CalendarInspectorClosed{});
        break;
    }
}

// Reached through the filter in create(), so it runs when the anchor, status or inspectorOpen
// differs, not on a change of selection alone.
void CalendarScreenState::onCalendarStateChanged(const CalendarState& state)
{
    if (!mounted_)
        return;
    if (!state.inspectorOpen && sidebarForced_)
        setSidebarForced(false);
    if (state.status == CalendarStatus::ready && hooks_.restoreScrollHour)
        hooks_.restoreScrollHour();
    // The sidebar follows the anchor by month: going from 2 to 20 March changes nothing, going on
    // to 1 April moves it.
    const FloatingDateTime month = monthStart(state.anchor);
    if (month != sidebarMonth_)
        showSidebarMonth(month);
}

void CalendarScreenState::openNotificationTarget(NotificationTarget target)
{
    if (!mounted_)
        return;
    if (hooks_.openNotificationTarget) {
        hooks_.openNotificationTarget(target); // runs on by itself
        return;
    }
    // Until the window's occurrence actions open events, a tap still brings the window forward.
    if (services_.closeGuard)
        services_.closeGuard->showWindow();
}

} // namespace orvanta
