/*
 * Keeps the main window's key combinations in one table and derives from it what the shortcut
 * scope needs: bindings from name to keys, and actions from name to callback. The two meet through
 * the name intentName gives, so both sides must go on using it. An intent's number is also its
 * index into the names, the table and the callbacks, so these must all follow the enum's order.
 */
#include "calendar/window/key_bindings.h"

namespace orvanta {

namespace {

// Spells out one side of a pair, for commands whose two platforms differ in more than Command
// against Control.
QvKeyActivator key(Qt::Key k, bool control = false, bool shift = false, bool alt = false, bool meta = false)
{
    return QvKeyActivator{k, control, shift, alt, meta};
}

} // namespace

QString intentName(MainIntent intent)
{
    // A new intent needs its name at the same position here. A name too many does not compile, but
    // one too few leaves a null pointer in the last place.
    static const std::array<const char*, kMainIntentCount> names = {
        "ToggleSidebarIntent", "ToggleFullScreenIntent", "ShowShortcutsIntent", "CloseWindowIntent",
        "QuitIntent", "SearchIntent", "DayViewIntent", "WeekViewIntent",
        "MonthViewIntent", "TodayIntent", "PreviousPeriodIntent", "NextPeriodIntent",
        "GoToDateIntent", "ToggleInspectorIntent", "CopyEventIntent", "NewEventIntent",
        "SaveEventIntent", "DuplicateEventIntent", "DeleteEventIntent", "UndoMoveIntent",
        "OpenSettingsIntent", "InterpretEventIntent", "DictateIntent", "SyncNowIntent",
    };
    // For example, search is number 5 and gives "SearchIntent", the sixth name.
    return QString::fromLatin1(names[size_t(intent)]);
}

const std::vector<std::pair<MainIntent, ShortcutPair>>& mainWindowShortcuts()
{
    // In the pairs written out with key, the Apple combination comes first: closing the window is
    // Command+Shift+W there and Alt+F4 elsewhere.
    static const std::vector<std::pair<MainIntent, ShortcutPair>> table = {
        {MainIntent::toggleSidebar, shortcutPair(Qt::Key_Backslash)},
        {MainIntent::toggleFullScreen, {key(Qt::Key_F, true, false, false, true), key(Qt::Key_F11)}},
        {MainIntent::showShortcuts, shortcutPair(Qt::Key_Slash)},
        {MainIntent::closeWindow, {key(Qt::Key_W, false, true, false, true), key(Qt::Key_F4, false, false, true)}},
        {MainIntent::quit, shortcutPair(Qt::Key_Q)},
        {MainIntent::search, shortcutPair(Qt::Key_F)},
        {MainIntent::dayView, shortcutPair(Qt::Key_1)},
        {MainIntent::weekView, shortcutPair(Qt::Key_2)},
        {MainIntent::monthView, shortcutPair(Qt::Key_3)},
        {MainIntent::today, shortcutPair(Qt::Key_T)},
        {MainIntent::previousPeriod, shortcutPair(Qt::Key_Left)},
        {MainIntent::nextPeriod, shortcutPair(Qt::Key_Right)},
        {MainIntent::goToDate, shortcutPair(Qt::Key_T, true)},
        {MainIntent::toggleInspector,
         {key(Qt::Key_Backslash, false, false, true, true), key(Qt::Key_Backslash, true, true)}},
        {MainIntent::copyEvent, shortcutPair(Qt::Key_C)},
        {MainIntent::newEvent, shortcutPair(Qt::Key_N)},
        {MainIntent::saveEvent, shortcutPair(Qt::Key_S)},
        {MainIntent::duplicateEvent, shortcutPair(Qt::Key_D)},
        {MainIntent::deleteEvent, {key(Qt::Key_Backspace, false, false, false, true), key(Qt::Key_Delete)}},
        {MainIntent::undoMove, shortcutPair(Qt::Key_Z)},
        {MainIntent::openSettings, shortcutPair(Qt::Key_Comma)},
        {MainIntent::interpretEvent, shortcutPair(Qt::Key_I, true)},
        {MainIntent::dictate, shortcutPair(Qt::Key_D, true)},
        {MainIntent::syncNow, shortcutPair(Qt::Key_R, true)},
    };
    return table;
}

const ShortcutPair& mainShortcut(MainIntent intent)
{
    // Goes by position and does not look at the intent stored in the row, so a row out of order
    // would hand out another command's keys.
    return mainWindowShortcuts()[size_t(intent)].second;
}

const ShortcutPair& panelSaveShortcut()
{
    static const ShortcutPair pair = shortcutPair(Qt::Key_Return);
    return pair;
}

std::vector<QvShortcutBinding> mainShortcutBindings()
{
    std::vector<QvShortcutBinding> bindings;
    bindings.reserve(mainWindowShortcuts().size());
    // Every intent is bound, whether or not it can run now; the action map alone says which ones
    // are enabled. The bindings can therefore be set once while the actions are replaced as the
    // state changes.
    for (const auto& [intent, pair] : mainWindowShortcuts())
        bindings.push_back({intentName(intent), pair});
    return bindings;
}

std::vector<MainIntent> MainActions::enabled() const
{
    std::vector<MainIntent> intents;
    for (int i = 0; i < kMainIntentCount; ++i)
        if (m_callbacks[size_t(i)])
            intents.push_back(MainIntent(i));
    return intents;
}

QHash<QString, std::function<void()>> mainWindowActions(const MainActions& actions)
{
    QHash<QString, std::function<void()>> map;
    for (const MainIntent intent : actions.enabled())
        map.insert(intentName(intent), actions[intent]);
    return map;
}

} // namespace orvanta
