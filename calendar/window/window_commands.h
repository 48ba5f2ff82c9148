#pragma once
// The main window's commands as its keyboard shortcuts and its menus see them: what the window
// can do (an absent operation disables every key and item that would run it) and when each
// command applies. Keys and menus share the operations but not every rule: the menu's Today
// looks at the visible period and the search, its Save needs something to save, and its
// Duplicate stays while a text field has the focus (only the key is withdrawn).
#include "calendar/window/key_bindings.h"
#include "calendar/window/main_menu.h"
#include "calendar/state/visible_range.h"
#include "events/occurrences.h"

#include <functional>
#include <optional>

namespace orvanta {

// The window's operations; each may be absent until the part behind it exists.
struct WindowOperations {
    std::function<void()> toggleSidebar;
    std::function<void()> toggleInspector;
    std::function<void()> toggleFullScreen;
    std::function<void()> showShortcuts;
    std::function<void()> closeWindow;
    std::function<void()> quit;
    std::function<void()> showMainWindow;
    std::function<void()> focusSearch;
    std::function<void(CalendarView)> switchView;
    std::function<void()> goToToday;
    std::function<void(int delta)> step;
    std::function<void()> showGoToDate;
    std::function<void()> newEvent;
    std::function<void()> openSelected;
    std::function<void()> savePanel;
    std::function<void(const EventOccurrence&)> duplicate;
    std::function<void(const EventOccurrence&)> copyAsText;
    std::function<void(const EventOccurrence&)> postpone;
    std::function<void(const EventOccurrence&)> deleteEvent;
    std::function<void()> undoMove;
    // "appearance", "account", "ai", … (the settings dialog's section names).
    std::function<void(const QString& section)> openSettings;
    std::function<void()> interpret;
    std::function<void()> dictate;
    std::function<void()> syncNow;
    std::function<void()> signIn;
    std::function<void()> signOut;
    std::function<void()> importBackup;
    std::function<void()> exportBackup;
    std::function<void()> showAbout;
    std::function<void()> showReleaseNotes;
};

// What the rules read, gathered once per render.
struct WindowCommandState {
    std::optional<EventOccurrence> selected;        // the calendar's selection, resolved
    std::optional<EventOccurrence> panelOccurrence; // the occurrence the event panel shows
    bool textInputFocused = false;
    bool panelOpen = false;
    bool panelReady = false;
    bool panelHasUnsavedChanges = false;
    bool panelDeletedElsewhere = false;
    bool panelNewEvent = false; // the panel holds an event never stored
    bool undoAvailable = false;
    bool aiParseAvailable = false;
    bool dictationReady = false;
    bool signedIn = false;
    bool backupBusy = false;
    // The visible period lacks today or the search field holds text (headerTodayAvailable).
    bool todayAvailable = false;
    bool inspectorOpen = false;
    bool sidebarShown = false;
    FloatingDateTime now{};
    int allDayReminderMinute = 8 * 60;

    // What a command on "the event" acts on: the event the panel holds unsaved edits of (a click
    // elsewhere may have moved the selection while the user kept editing), else the selection,
    // else the panel's occurrence.
    std::optional<EventOccurrence> target() const
    {
        if (panelHasUnsavedChanges && panelOccurrence)
            return panelOccurrence;
        return selected ? selected : panelOccurrence;
    }
};

MainActions shortcutActions(const WindowOperations& operations, const WindowCommandState& state);
MainMenuCallbacks menuCallbacks(const WindowOperations& operations, const WindowCommandState& state);

} // namespace orvanta
