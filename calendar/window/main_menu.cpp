/*
 * Turns the window's callbacks and state flags into a description of the menu bar, and the
 * shortcut table into the sections of the shortcuts dialog. One builder gathers the entries of a
 * menu, and taking them closes that menu and starts the next, so the order of the calls is the
 * order on screen. Nothing is remembered between calls: after a change of state the caller builds
 * a new bar and puts it in place of the old one.
 */
#include "calendar/window/main_menu.h"

#include "calendar/window/key_bindings.h"
#include "design/overlays/qv_shortcuts_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/orvanta_core_localizations.h"
#include "l10n/quorvel_localizations.h"

namespace orvanta {

namespace {

// Holds the entries of one menu at a time. Each run of entries must end with take, or they would
// land at the top of the next menu.
class MenuBuilder {
public:
    explicit MenuBuilder(const AppLocalizations& app) : m_hint(app.comingInFutureVersion()) {}

    void item(const QString& label, const std::function<void()>& onSelected, std::optional<ShortcutPair> shortcut = {},
              std::optional<bool> checked = {})
    {
        MenuItemSpec spec;
        spec.label = label;
        // An empty callback is passed on as it is, and that is what marks the item as disabled;
        // the item keeps its place in the menu.
        spec.onSelected = onSelected;
        spec.shortcut = std::move(shortcut);
        // No value means the item is not a toggle, while false means a toggle that is off, so the
        // two must not be merged.
        spec.checked = checked;
        spec.disabledReason = m_hint;
        m_entries.push_back(MenuEntry(std::move(spec)));
    }
    void role(QvTextEditingRole role, const QuorvelLocalizations& desktop, const std::function<void()>& onSelected)
    {
        MenuItemSpec spec;
        spec.label = editRoleLabel(role, desktop);
        spec.onSelected = onSelected;
        spec.shortcut = editRoleShortcut(role);
        // The role goes along with the label and keys, so the item can be told from a plain
        // command that has the same keys.
        spec.editRole = role;
        m_entries.push_back(MenuEntry(std::move(spec)));
    }
    // Only the type is given: these items get no label, keys or callback here.
    void provided(QvProvidedMenuItemType type) { m_entries.emplace_back(ProvidedMenuItemSpec{type}); }
    void divider() { m_entries.emplace_back(MenuDividerSpec{}); }
    MenuSpec take(const QString& label)
    {
        MenuSpec menu{label, std::move(m_entries)};
        // The next menu must start empty, whatever state the move left the vector in.
        m_entries.clear();
        return menu;
    }

private:
    QString m_hint;
    std::vector<MenuEntry> m_entries;
};

// The product name stands as it is in every language.
const QString kProductName = QStringLiteral("Orvanta");

} // namespace

// Undo and copy have the same keys as undoMove and copyEvent in the binding table, but are written
// separately here. A change to one place has to be made in the other too.
ShortcutPair editRoleShortcut(QvTextEditingRole role)
{
    switch (role) {
    case QvTextEditingRole::undo: return shortcutPair(Qt::Key_Z);
    case QvTextEditingRole::redo: return shortcutPair(Qt::Key_Z, true);
    case QvTextEditingRole::cut: return shortcutPair(Qt::Key_X);
    case QvTextEditingRole::copy: return shortcutPair(Qt::Key_C);
    case QvTextEditingRole::paste: return shortcutPair(Qt::Key_V);
    case QvTextEditingRole::selectAll: return shortcutPair(Qt::Key_A);
    }
    // Reached only by a value outside the cases above. As the switch has no default label, a
    // compiler's switch warning can point out a role added later.
    return {};
}

QString editRoleLabel(QvTextEditingRole role, const QuorvelLocalizations& desktop)
{
    switch (role) {
    case QvTextEditingRole::undo: return desktop.undo();
    case QvTextEditingRole::redo: return desktop.redo();
    case QvTextEditingRole::cut: return desktop.cut();
    case QvTextEditingRole::copy: return desktop.copy();
    case QvTextEditingRole::paste: return desktop.paste();
    case QvTextEditingRole::selectAll: return desktop.selectAll();
    }
    return {};
}

// On Apple platforms the bar has eight menus: the product's own, File, Edit, View, Event, Account,
// Window and Help. Elsewhere it has six, without the first and Window; settings and quit then
// close the File menu, and about closes Help.
MenuBarSpec buildMainMenu(const MainMenuTexts& texts, const MainMenuCallbacks& c, bool inspectorOpen,
                          bool sidebarShown, bool textInputFocused, QvTargetPlatform platform)
{
    // The text pointers are used without a check, so all three must be set and stay alive during
    // the call. The finished bar holds its labels as strings of its own.
    const AppLocalizations& app = *texts.app;
    const QuorvelLocalizations& desktop = *texts.desktop;
    const bool apple = isApplePlatform(platform);
    const auto keys = [](MainIntent intent) { return std::optional<ShortcutPair>(mainShortcut(intent)); };
    // Keys a text field would otherwise lose to a command acting behind the typing.
    const auto keysUnlessTyping = [&](MainIntent intent) {
        // Only the keys go: the item keeps its callback and can still be chosen with the mouse. As
        // the result depends on the focus, the bar has to be built again when a text field gains
        // or loses it.
        return textInputFocused ? std::nullopt : std::optional<ShortcutPair>(mainShortcut(intent));
    };
    MenuBarSpec bar;
    MenuBuilder m(app);

    if (apple) {
        m.item(app.menuAbout(), c.about);
        m.divider();
        m.item(app.menuSettings(), c.settings, keys(MainIntent::openSettings));
        m.divider();
        m.provided(QvProvidedMenuItemType::services);
        m.divider();
        m.provided(QvProvidedMenuItemType::hide);
        m.provided(QvProvidedMenuItemType::hideOthers);
        m.provided(QvProvidedMenuItemType::showAll);
        m.divider();
        m.item(app.menuQuit(), c.quit, keys(MainIntent::quit));
        bar.menus.push_back(m.take(kProductName));
    }

    m.item(app.newEvent(), c.newEvent, keys(MainIntent::newEvent));
    m.item(app.menuGoToDate(), c.goToDate, keys(MainIntent::goToDate));
    m.divider();
    m.item(app.menuImportBackup(), c.importBackup);
    m.item(app.menuExportBackup(), c.exportBackup);
    m.divider();
    m.item(app.menuCloseWindow(), c.closeWindow, keys(MainIntent::closeWindow));
    if (!apple) {
        m.divider();
        m.item(app.menuSettings(), c.settings, keys(MainIntent::openSettings));
        m.item(desktop.quit(), c.quit, keys(MainIntent::quit));
    }
    bar.menus.push_back(m.take(desktop.menuFile()));

    // Undo and copy bring a window callback beside their role. Redo, cut, paste and select all
    // pass an empty one, so the role is all they have to act by.
    m.role(QvTextEditingRole::undo, desktop, c.undo);
    m.role(QvTextEditingRole::redo, desktop, {});
    m.divider();
    m.role(QvTextEditingRole::cut, desktop, {});
    m.role(QvTextEditingRole::copy, desktop, c.copy);
    m.role(QvTextEditingRole::paste, desktop, {});
    m.role(QvTextEditingRole::selectAll, desktop, {});
    m.divider();
    m.item(app.menuSearch(), c.search, keys(MainIntent::search));
    bar.menus.push_back(m.take(desktop.menuEdit()));

    m.item(app.menuViewDay(), c.dayView, keys(MainIntent::dayView));
    m.item(app.menuViewWeek(), c.weekView, keys(MainIntent::weekView));
    m.item(app.menuViewMonth(), c.monthView, keys(MainIntent::monthView));
    m.divider();
    m.item(app.menuToday(), c.today, keysUnlessTyping(MainIntent::today));
    m.item(app.previousPeriod(), c.previousPeriod, keys(MainIntent::previousPeriod));
    m.item(app.nextPeriod(), c.nextPeriod, keys(MainIntent::nextPeriod));
    m.divider();
    // The label is the same in both states and the check mark alone tells them apart, so the flags
    // must be current when the bar is built.
    m.item(app.menuShowSidebar(), c.toggleSidebar, keys(MainIntent::toggleSidebar), sidebarShown);
    m.item(app.menuShowPanel(), c.toggleInspector, keys(MainIntent::toggleInspector), inspectorOpen);
    m.divider();
    m.item(desktop.menuFullScreen(), c.toggleFullScreen, keys(MainIntent::toggleFullScreen));
    bar.menus.push_back(m.take(desktop.menuView()));

    m.item(app.eventMenuOpen(), c.open);
    m.item(app.panelSave(), c.save, keys(MainIntent::saveEvent));
    m.item(app.duplicate(), c.duplicate, keysUnlessTyping(MainIntent::duplicateEvent));
    // No keys are shown here, because the copy combination already stands beside Copy in the Edit
    // menu. The shortcuts dialog lists it under this label instead.
    m.item(app.copyAsText(), c.copyAsText);
    m.item(texts.core->snoozeTenMinutes(), c.snooze);
    m.divider();
    m.item(app.menuInterpretWithAi(), c.interpret, keys(MainIntent::interpretEvent));
    m.item(app.panelDictateTitle(), c.dictate, keys(MainIntent::dictate));
    m.divider();
    m.item(app.deleteEllipsis(), c.deleteEvent, keys(MainIntent::deleteEvent));
    bar.menus.push_back(m.take(app.menuEvent()));

    m.item(app.menuSignIn(), c.signIn);
    m.item(app.menuSyncNow(), c.syncNow, keys(MainIntent::syncNow));
    m.item(app.menuDevices(), c.devices);
    m.divider();
    m.item(app.menuSignOutOfThisComputer(), c.signOut);
    bar.menus.push_back(m.take(app.account()));

    if (apple) {
        m.provided(QvProvidedMenuItemType::minimize);
        m.provided(QvProvidedMenuItemType::zoom);
        m.divider();
        m.item(kProductName, c.showMainWindow);
        m.divider();
        m.provided(QvProvidedMenuItemType::bringAllToFront);
        bar.menus.push_back(m.take(desktop.window()));
    }

    m.item(app.menuGuide(), {});
    m.item(desktop.keyboardShortcuts(), c.showShortcuts, keys(MainIntent::showShortcuts));
    m.item(app.privacyPolicy(), {});
    m.item(app.releaseNotes(), c.releaseNotes);
    if (!apple) {
        m.divider();
        m.item(app.menuAbout(), c.about);
    }
    bar.menus.push_back(m.take(desktop.menuHelp()));
    return bar;
}

// Carries labels and keys but no callbacks, so the dialog lists a command even while it is
// disabled. The sections are written by hand: a new intent shows up here only once it gets its own
// entry.
QList<ShortcutSection> mainShortcutSections(const MainMenuTexts& texts)
{
    const AppLocalizations& app = *texts.app;
    const QuorvelLocalizations& desktop = *texts.desktop;
    const auto entry = [](const QString& label, MainIntent intent) { return ShortcutEntry{label, mainShortcut(intent)}; };
    // Save stands twice under Event because it has two combinations: the window's own, with S, and
    // the panel's, with Enter, which has no row in the binding table.
    return {
        {desktop.menuFile(),
         {entry(app.newEvent(), MainIntent::newEvent), entry(app.menuGoToDate(), MainIntent::goToDate),
          entry(app.settings(), MainIntent::openSettings), entry(app.menuCloseWindow(), MainIntent::closeWindow),
          entry(app.menuQuit(), MainIntent::quit)}},
        {desktop.menuEdit(), {entry(app.menuSearch(), MainIntent::search), entry(app.copyAsText(), MainIntent::copyEvent)}},
        {app.menuEvent(),
         {entry(app.panelSave(), MainIntent::saveEvent), ShortcutEntry{app.panelSave(), panelSaveShortcut()},
          entry(app.duplicate(), MainIntent::duplicateEvent), entry(app.deleteEllipsis(), MainIntent::deleteEvent)}},
        {desktop.menuView(),
         {entry(app.menuViewDay(), MainIntent::dayView), entry(app.menuViewWeek(), MainIntent::weekView),
          entry(app.menuViewMonth(), MainIntent::monthView), entry(app.menuToday(), MainIntent::today),
          entry(app.previousPeriod(), MainIntent::previousPeriod), entry(app.nextPeriod(), MainIntent::nextPeriod),
          entry(app.menuShowSidebar(), MainIntent::toggleSidebar), entry(app.menuShowPanel(), MainIntent::toggleInspector),
          entry(desktop.menuFullScreen(), MainIntent::toggleFullScreen)}},
        {app.account(), {entry(app.menuSyncNow(), MainIntent::syncNow)}},
        {desktop.menuHelp(), {entry(desktop.keyboardShortcuts(), MainIntent::showShortcuts)}},
    };
}

} // namespace orvanta
