#pragma once
// The main window's menus as a plain model, built again on every render of the window: six menus
// on Linux (File, Edit, View, Event, Account, Help), eight on Apple platforms (the application
// menu first and a Window menu before Help). A command without a callback shows disabled, with
// the "Coming in a future version" hint. The shortcuts dialog lists the same bindings.
#include "design/overlays/qv_menu_model.h"
#include "design/theme/qv_target_platform.h"

#include <QList>
#include <functional>

namespace orvanta {

class AppLocalizations;
class OrvantaCoreLocalizations;
class QuorvelLocalizations;
struct ShortcutSection; // design/qv_shortcuts_dialog.h

// One optional callback per menu command; an absent one disables its item.
struct MainMenuCallbacks {
    std::function<void()> about;
    std::function<void()> settings;
    std::function<void()> quit;
    std::function<void()> newEvent;
    std::function<void()> goToDate;
    std::function<void()> importBackup;
    std::function<void()> exportBackup;
    std::function<void()> closeWindow;
    std::function<void()> undo;
    std::function<void()> copy;
    std::function<void()> search;
    std::function<void()> dayView;
    std::function<void()> weekView;
    std::function<void()> monthView;
    std::function<void()> today;
    std::function<void()> previousPeriod;
    std::function<void()> nextPeriod;
    std::function<void()> toggleSidebar;
    std::function<void()> toggleInspector;
    std::function<void()> toggleFullScreen;
    std::function<void()> open;
    std::function<void()> save;
    std::function<void()> duplicate;
    std::function<void()> copyAsText;
    std::function<void()> snooze;
    std::function<void()> interpret;
    std::function<void()> dictate;
    std::function<void()> deleteEvent;
    std::function<void()> signIn;
    std::function<void()> syncNow;
    std::function<void()> devices;
    std::function<void()> signOut;
    std::function<void()> showMainWindow;
    std::function<void()> showShortcuts;
    std::function<void()> releaseNotes;
};

// The catalogues the menus read their labels from.
struct MainMenuTexts {
    const AppLocalizations* app = nullptr;
    const QuorvelLocalizations* desktop = nullptr;
    const OrvantaCoreLocalizations* core = nullptr;
};

// The shortcut of an edit role: undo Z, redo Shift+Z, cut X, copy C, paste V, select all A.
ShortcutPair editRoleShortcut(QvTextEditingRole role);
QString editRoleLabel(QvTextEditingRole role, const QuorvelLocalizations& desktop);

// While a text field has the focus, Today and Duplicate give up their keys (the field keeps them
// or the command would act behind the user's typing).
MenuBarSpec buildMainMenu(const MainMenuTexts& texts, const MainMenuCallbacks& callbacks, bool inspectorOpen,
                          bool sidebarShown, bool textInputFocused, QvTargetPlatform platform = qvTargetPlatform());

// The shortcuts dialog's six sections: File, Edit, Event, View, Account, Help.
QList<ShortcutSection> mainShortcutSections(const MainMenuTexts& texts);

} // namespace orvanta
