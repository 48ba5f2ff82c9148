#pragma once
// Every keyboard command of the main window is one intent bound to one ShortcutPair (Command on
// Apple platforms, Control elsewhere). The same table feeds the window's shortcut scope, the menu
// bar, the shortcuts dialog and the header's tooltips, so a key combination is written once.
#include "design/interaction/qv_shortcut_pair.h"
#include "design/interaction/qv_shortcut_scope.h"

#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace orvanta {

// In the order of the binding table.
enum class MainIntent {
    toggleSidebar,
    toggleFullScreen,
    showShortcuts,
    closeWindow,
    quit,
    search,
    dayView,
    weekView,
    monthView,
    today,
    previousPeriod,
    nextPeriod,
    goToDate,
    toggleInspector,
    copyEvent,
    newEvent,
    saveEvent,
    duplicateEvent,
    deleteEvent,
    undoMove,
    openSettings,
    interpretEvent,
    dictate,
    syncNow,
};
inline constexpr int kMainIntentCount = 24;

// "ToggleSidebarIntent", "ToggleFullScreenIntent", …: the key of an intent in the shortcut scope.
QString intentName(MainIntent intent);

// The window's 24 bindings in table order; built once and shared.
const std::vector<std::pair<MainIntent, ShortcutPair>>& mainWindowShortcuts();
const ShortcutPair& mainShortcut(MainIntent intent);
// Command+Enter / Control+Enter: the event panel saves with it (it is no window intent, but the
// shortcuts dialog lists it).
const ShortcutPair& panelSaveShortcut();
// The bindings as the shortcut scope takes them.
std::vector<QvShortcutBinding> mainShortcutBindings();

// One optional callback per intent; an absent one disables the intent, so its keys fall through.
class MainActions {
public:
    std::function<void()>& operator[](MainIntent intent) { return m_callbacks[size_t(intent)]; }
    const std::function<void()>& operator[](MainIntent intent) const { return m_callbacks[size_t(intent)]; }
    // The intents that have a callback, in table order.
    std::vector<MainIntent> enabled() const;

private:
    std::array<std::function<void()>, kMainIntentCount> m_callbacks;
};

// The scope's action map: one entry per present callback, keyed by the intent's name.
QHash<QString, std::function<void()>> mainWindowActions(const MainActions& actions);

} // namespace orvanta
