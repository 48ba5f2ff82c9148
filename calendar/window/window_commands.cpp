/*
 * Builds the callback tables for keys and menus from one snapshot of the window's state and its
 * set of operations. An empty callback marks a command as unavailable, so a rule is applied by
 * either passing an operation through or putting an empty function in its place. Small helpers do
 * this and bind arguments such as a view, a step or an event. The callbacks hold copies of what
 * they were built from, so both tables have to be built again when the state changes.
 */
#include "calendar/window/window_commands.h"

#include "calendar/window/event_menu.h"

namespace orvanta {

namespace {

// The operation bound to its argument, or nothing when the operation or its condition is missing.
std::function<void()> when(bool condition, const std::function<void()>& operation)
{
    return condition ? operation : std::function<void()>();
}

// The decayed type lets the optional own its value: for const QString& it is a
// std::optional<QString>.
template <typename Arg>
std::function<void()> with(const std::function<void(Arg)>& operation, std::optional<std::decay_t<Arg>> argument)
{
    // Both are tested up front, since calling an empty function throws and reading an empty
    // optional is undefined.
    if (!operation || !argument)
        return {};
    // Captured by copy, so the callback can outlive the state and keeps acting on the event chosen
    // at build time, even if the selection moves later.
    return [operation, value = *argument] { operation(value); };
}

std::function<void()> showing(const WindowOperations& ops, CalendarView view)
{
    return with<CalendarView>(ops.switchView, view);
}

std::function<void()> stepping(const WindowOperations& ops, int delta)
{
    return with<int>(ops.step, delta);
}

std::function<void()> settingsAt(const WindowOperations& ops, const QString& section)
{
    return with<const QString&>(ops.openSettings, section);
}

// Edits count only once the panel is ready, while a new event or one deleted elsewhere needs no
// edits. With only panelHasUnsavedChanges set, the result is false.
bool panelCanSave(const WindowCommandState& s)
{
    return (s.panelReady && s.panelHasUnsavedChanges) || s.panelDeletedElsewhere || s.panelNewEvent;
}

} // namespace

MainActions shortcutActions(const WindowOperations& ops, const WindowCommandState& s)
{
    // Resolved once so that copy, duplicate and delete agree: with A selected and unsaved edits on
    // B, they are all bound to B.
    const std::optional<EventOccurrence> target = s.target();
    MainActions a;
    a[MainIntent::toggleSidebar] = ops.toggleSidebar;
    a[MainIntent::toggleFullScreen] = ops.toggleFullScreen;
    a[MainIntent::showShortcuts] = ops.showShortcuts;
    a[MainIntent::closeWindow] = ops.closeWindow;
    a[MainIntent::quit] = ops.quit;
    a[MainIntent::search] = ops.focusSearch;
    a[MainIntent::dayView] = showing(ops, CalendarView::day);
    a[MainIntent::weekView] = showing(ops, CalendarView::week);
    a[MainIntent::monthView] = showing(ops, CalendarView::month);
    a[MainIntent::today] = when(!s.textInputFocused, ops.goToToday);
    a[MainIntent::previousPeriod] = stepping(ops, -1);
    a[MainIntent::nextPeriod] = stepping(ops, 1);
    a[MainIntent::goToDate] = ops.showGoToDate;
    a[MainIntent::toggleInspector] = ops.toggleInspector;
    a[MainIntent::copyEvent] = with<const EventOccurrence&>(ops.copyAsText, target);
    a[MainIntent::newEvent] = ops.newEvent;
    // An open panel is enough here: on an unchanged stored event the key still runs savePanel,
    // while the menu's Save is empty.
    a[MainIntent::saveEvent] = when(s.panelOpen, ops.savePanel);
    a[MainIntent::duplicateEvent] =
        s.textInputFocused ? std::function<void()>() : with<const EventOccurrence&>(ops.duplicate, target);
    a[MainIntent::deleteEvent] = with<const EventOccurrence&>(ops.deleteEvent, target);
    a[MainIntent::undoMove] = when(s.undoAvailable, ops.undoMove);
    a[MainIntent::openSettings] = settingsAt(ops, QStringLiteral("appearance"));
    a[MainIntent::interpretEvent] = when(s.panelReady && s.aiParseAvailable, ops.interpret);
    a[MainIntent::dictate] = when(s.panelReady && s.dictationReady, ops.dictate);
    a[MainIntent::syncNow] = when(s.signedIn, ops.syncNow);
    return a;
}

MainMenuCallbacks menuCallbacks(const WindowOperations& ops, const WindowCommandState& s)
{
    const std::optional<EventOccurrence> target = s.target();
    MainMenuCallbacks c;
    c.about = ops.showAbout;
    c.settings = settingsAt(ops, QStringLiteral("appearance"));
    c.quit = ops.quit;
    c.newEvent = ops.newEvent;
    c.goToDate = ops.showGoToDate;
    // Import and export share one flag, so a busy backup withholds both.
    c.importBackup = when(!s.backupBusy, ops.importBackup);
    c.exportBackup = when(!s.backupBusy, ops.exportBackup);
    c.closeWindow = ops.closeWindow;
    c.undo = when(s.undoAvailable, ops.undoMove);
    c.copy = with<const EventOccurrence&>(ops.copyAsText, target);
    c.search = ops.focusSearch;
    c.dayView = showing(ops, CalendarView::day);
    c.weekView = showing(ops, CalendarView::week);
    c.monthView = showing(ops, CalendarView::month);
    c.today = when(s.todayAvailable, ops.goToToday);
    c.previousPeriod = stepping(ops, -1);
    c.nextPeriod = stepping(ops, 1);
    c.toggleSidebar = ops.toggleSidebar;
    c.toggleInspector = ops.toggleInspector;
    c.toggleFullScreen = ops.toggleFullScreen;
    // Open looks at the calendar's selection only: the panel already shows its own event.
    c.open = when(s.selected.has_value(), ops.openSelected);
    c.save = when(panelCanSave(s), ops.savePanel);
    c.duplicate = with<const EventOccurrence&>(ops.duplicate, target);
    c.copyAsText = with<const EventOccurrence&>(ops.copyAsText, target);
    // The target is tested first because the next test dereferences it; if either fails, snooze is
    // left unassigned.
    if (target && canPostponeOccurrence(*target, s.now, s.allDayReminderMinute))
        c.snooze = with<const EventOccurrence&>(ops.postpone, target);
    c.interpret = when(s.panelReady && s.aiParseAvailable, ops.interpret);
    c.dictate = when(s.panelReady && s.dictationReady, ops.dictate);
    c.deleteEvent = with<const EventOccurrence&>(ops.deleteEvent, target);
    c.signIn = when(!s.signedIn, ops.signIn);
    c.syncNow = when(s.signedIn, ops.syncNow);
    c.devices = s.signedIn ? settingsAt(ops, QStringLiteral("account")) : std::function<void()>();
    c.signOut = when(s.signedIn, ops.signOut);
    c.showMainWindow = ops.showMainWindow;
    c.showShortcuts = ops.showShortcuts;
    c.releaseNotes = ops.showReleaseNotes;
    return c;
}

} // namespace orvanta
