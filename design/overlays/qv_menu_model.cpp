/*
 * Turns menu descriptions into the forms in which they are shown. Each function reads its
 * arguments and returns fresh values, with no state kept between calls. prepareMenuEntries goes
 * first, because it alone acts on edit roles and on whether a text field is being edited. Its
 * result can then go to cleanMenuEntries for a menu inside the window or, wrapped in a MenuSpec,
 * to nativeMenu for the tree of native items.
 */
#include "design/overlays/qv_menu_model.h"

namespace orvanta {

QString enumName(QvTextEditingRole role)
{
    switch (role) {
    case QvTextEditingRole::undo: return QStringLiteral("undo");
    case QvTextEditingRole::redo: return QStringLiteral("redo");
    case QvTextEditingRole::cut: return QStringLiteral("cut");
    case QvTextEditingRole::copy: return QStringLiteral("copy");
    case QvTextEditingRole::paste: return QStringLiteral("paste");
    case QvTextEditingRole::selectAll: return QStringLiteral("selectAll");
    }
    // Reached only by a value outside the enumerators; the name is then a null string.
    return {};
}

// Decides by key first and by modifiers second. Shift is never looked at, so off Apple platforms
// Control+Shift+Z is claimed just like Control+Z, while Control+Alt+Z is not.
bool claimedByTextEditing(const QvKeyActivator& a, QvTargetPlatform platform)
{
    // These keys are claimed whatever modifiers go with them, so a menu shortcut such as Alt+Left
    // also counts as needed by the field.
    switch (a.key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Escape:
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return !a.control && !a.meta;
    default:
        break;
    }
    const bool apple = isApplePlatform(platform);
    const bool primary = apple ? a.meta : a.control;
    if (primary && !a.alt &&
        (a.key == Qt::Key_Z || a.key == Qt::Key_X || a.key == Qt::Key_C || a.key == Qt::Key_V || a.key == Qt::Key_A))
        return true;
    if (!apple && a.control && !a.alt && a.key == Qt::Key_Y)
        return true;
    // Plain Control combinations only: with Meta or Alt held as well, the key stays available to
    // the menu.
    if (apple && a.control && !a.meta && !a.alt) {
        switch (a.key) {
        case Qt::Key_A:
        case Qt::Key_E:
        case Qt::Key_K:
        case Qt::Key_H:
        case Qt::Key_D:
        case Qt::Key_F:
        case Qt::Key_B:
        case Qt::Key_N:
        case Qt::Key_P:
        case Qt::Key_T:
        case Qt::Key_O:
        case Qt::Key_Y:
            return true;
        default:
            break;
        }
    }
    return false;
}

// Copies the tree and leaves the input untouched, so the same spec can be prepared again when the
// focus changes. Without a field being edited, items come through unchanged; dividers and provided
// items do so in either case.
std::vector<MenuEntry> prepareMenuEntries(const std::vector<MenuEntry>& entries, bool textEditingFocused,
                                          QvTargetPlatform platform,
                                          const std::function<void(QvTextEditingRole)>& performRole)
{
    std::vector<MenuEntry> prepared;
    prepared.reserve(entries.size());
    for (const MenuEntry& entry : entries) {
        if (const MenuSpec* menu = entry.menu()) {
            prepared.push_back(MenuSpec{menu->label, prepareMenuEntries(menu->items, textEditingFocused, platform,
                                                                        performRole)});
            continue;
        }
        const MenuItemSpec* item = entry.item();
        if (!item || !textEditingFocused) {
            prepared.push_back(entry);
            continue;
        }
        MenuItemSpec copy = *item;
        // An edit-role item keeps its shortcut even when the field claims that key, since its
        // callback now acts on the field. The new callback also enables an item that had none.
        // performRole is captured by value because the entries outlive this call; it must not be
        // empty, as calling an empty std::function throws.
        if (copy.editRole) {
            const QvTextEditingRole role = *copy.editRole;
            copy.onSelected = [performRole, role] { performRole(role); };
        } else if (copy.shortcut && claimedByTextEditing(copy.shortcut->activatorFor(platform), platform)) {
            // The item itself stays and can still be chosen from the menu; it just no longer has
            // the key.
            copy.shortcut.reset();
        }
        prepared.push_back(std::move(copy));
    }
    return prepared;
}

// Dividers are compared with what was kept, not with the input, so removing a provided item cannot
// leave two in a row. Divider, A, divider, provided, divider, B, divider becomes A, divider, B.
// Nested menus are copied as they are and need their own call.
std::vector<MenuEntry> cleanMenuEntries(const std::vector<MenuEntry>& entries)
{
    std::vector<MenuEntry> cleaned;
    for (const MenuEntry& entry : entries) {
        if (entry.isProvided())
            continue;
        if (entry.isDivider() && (cleaned.empty() || cleaned.back().isDivider()))
            continue;
        cleaned.push_back(entry);
    }
    while (!cleaned.empty() && cleaned.back().isDivider())
        cleaned.pop_back();
    return cleaned;
}

// Tests whether a check value is present, not whether it is true, so an unchecked check item
// reserves the slot too. Items inside nested menus do not count.
bool reservesLeadingSlot(const std::vector<MenuEntry>& entries)
{
    for (const MenuEntry& entry : entries) {
        if (const MenuItemSpec* item = entry.item(); item && (item->checked || item->icon))
            return true;
    }
    return false;
}

bool nativeMenuSupports(QvProvidedMenuItemType type)
{
    switch (type) {
    case QvProvidedMenuItemType::about:
    case QvProvidedMenuItemType::quit:
    case QvProvidedMenuItemType::services:
    case QvProvidedMenuItemType::hide:
    case QvProvidedMenuItemType::hideOthers:
    case QvProvidedMenuItemType::showAll:
    case QvProvidedMenuItemType::minimize:
    case QvProvidedMenuItemType::zoom:
    case QvProvidedMenuItemType::bringAllToFront:
    case QvProvidedMenuItemType::toggleFullScreen:
        return true;
    }
    return false;
}

QvNativeMenuItem nativeMenu(const MenuSpec& menu, QvTargetPlatform platform)
{
    QvNativeMenuItem result;
    result.kind = QvNativeMenuItem::Kind::submenu;
    result.label = menu.label;
    result.enabled = true;
    // Starts with one open group. A divider opens another only if the current one has members, so
    // just the last group can be empty: A, divider, divider, B gives {A} and {B}, while A, divider
    // gives {A} and an empty group that is dropped below.
    std::vector<std::vector<QvNativeMenuItem>> groups(1);
    for (const MenuEntry& entry : menu.items) {
        if (entry.isDivider()) {
            if (!groups.back().empty())
                groups.emplace_back();
            continue;
        }
        if (const MenuSpec* nested = entry.menu()) {
            groups.back().push_back(nativeMenu(*nested, platform));
        } else if (const MenuItemSpec* item = entry.item()) {
            QvNativeMenuItem native;
            native.label = item->label;
            // A native item counts as enabled exactly when it has a callback. Submenus and
            // provided items are always enabled.
            native.enabled = bool(item->onSelected);
            native.onSelected = item->onSelected;
            if (item->shortcut)
                native.shortcut = item->shortcut->activatorFor(platform);
            groups.back().push_back(std::move(native));
        } else {
            const auto type = std::get<ProvidedMenuItemSpec>(entry.value).type;
            if (!nativeMenuSupports(type))
                continue;
            QvNativeMenuItem native;
            native.kind = QvNativeMenuItem::Kind::provided;
            native.enabled = true;
            native.provided = type;
            groups.back().push_back(std::move(native));
        }
    }
    if (groups.back().empty())
        groups.pop_back();
    // A single group needs no wrapper, so its members sit directly in the submenu. A menu without
    // usable entries has no group left here and returns with no members.
    if (groups.size() == 1) {
        result.members = std::move(groups.front());
        return result;
    }
    for (auto& members : groups) {
        QvNativeMenuItem group;
        group.kind = QvNativeMenuItem::Kind::group;
        group.enabled = true;
        group.members = std::move(members);
        result.members.push_back(std::move(group));
    }
    return result;
}

} // namespace orvanta
