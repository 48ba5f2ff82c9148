#pragma once
// The platform-neutral menu model the main window describes its menus with, the rules that
// prepare it for the moment (text-editing items acting on the focused text field, shortcuts a
// text field needs dropped), the cleaning of in-window menus, and the Apple native menu bar it
// becomes on macOS (data only in this Linux build).
#include "design/icons/ov_icons.h"
#include "design/interaction/qv_shortcut_pair.h"

#include <QString>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace orvanta {

enum class QvTextEditingRole { undo, redo, cut, copy, paste, selectAll };
QString enumName(QvTextEditingRole role);

enum class QvProvidedMenuItemType {
    about,
    quit,
    services,
    hide,
    hideOthers,
    showAll,
    minimize,
    zoom,
    bringAllToFront,
    toggleFullScreen
};

struct MenuItemSpec {
    QString label;
    std::function<void()> onSelected; // absent: disabled
    std::optional<ShortcutPair> shortcut;
    std::optional<OvIcons> icon;
    std::optional<bool> checked; // absent: not a check item
    std::optional<QString> disabledReason;
    std::optional<QvTextEditingRole> editRole;
};

struct MenuDividerSpec {};

struct ProvidedMenuItemSpec {
    QvProvidedMenuItemType type;
};

struct MenuEntry;

struct MenuSpec {
    QString label;
    std::vector<MenuEntry> items;
};

struct MenuEntry {
    std::variant<MenuItemSpec, MenuDividerSpec, ProvidedMenuItemSpec, MenuSpec> value;

    MenuEntry(MenuItemSpec item) : value(std::move(item)) {}
    MenuEntry(MenuDividerSpec divider) : value(divider) {}
    MenuEntry(ProvidedMenuItemSpec provided) : value(provided) {}
    MenuEntry(MenuSpec menu) : value(std::move(menu)) {}

    const MenuItemSpec* item() const { return std::get_if<MenuItemSpec>(&value); }
    const MenuSpec* menu() const { return std::get_if<MenuSpec>(&value); }
    bool isDivider() const { return std::holds_alternative<MenuDividerSpec>(value); }
    bool isProvided() const { return std::holds_alternative<ProvidedMenuItemSpec>(value); }
};

struct MenuBarSpec {
    std::vector<MenuSpec> menus;
};

// Whether a text field needs the key combination for its own editing (arrows, Backspace,
// Delete, Home, End, Tab, Enter, Space, Escape; Page Up/Down without Control/Meta; the
// primary modifier with Z, X, C, V or A; Control+Y off Apple platforms; the Emacs-style
// Control keys on Apple platforms).
bool claimedByTextEditing(const QvKeyActivator& activator, QvTargetPlatform platform);

// Prepares entries for the moment: while a text field is being edited, edit-role items run
// `performRole` and other items lose a shortcut the field needs. Nested menus are prepared too.
std::vector<MenuEntry> prepareMenuEntries(const std::vector<MenuEntry>& entries, bool textEditingFocused,
                                          QvTargetPlatform platform,
                                          const std::function<void(QvTextEditingRole)>& performRole);

// The entries an in-window menu shows: no provided items, and no divider first, last or after
// another divider.
std::vector<MenuEntry> cleanMenuEntries(const std::vector<MenuEntry>& entries);

// Whether every item of the menu gets a 16 x 16 leading slot (some item has a check value or
// an icon).
bool reservesLeadingSlot(const std::vector<MenuEntry>& entries);

// The native menu bar of Apple platforms as data: items with their activator for `platform`
// (the macOS one on Apple platforms, the one this build binds elsewhere), groups split by
// dividers, provided items the platform supports.
struct QvNativeMenuItem {
    enum class Kind { item, submenu, group, provided };
    Kind kind = Kind::item;
    QString label;
    bool enabled = false;
    std::function<void()> onSelected;
    std::optional<QvKeyActivator> shortcut;
    std::optional<QvProvidedMenuItemType> provided;
    std::vector<QvNativeMenuItem> members; // submenu items or group members
};
// Whether the native menu bar offers a provided item of this type.
bool nativeMenuSupports(QvProvidedMenuItemType type);
QvNativeMenuItem nativeMenu(const MenuSpec& menu, QvTargetPlatform platform);

} // namespace orvanta
