// The menu model's rules: text-editing conflicts, preparing for a focused text field, cleaning
// in-window menus, the Apple native menus, and the entrance's style and row reveal.
#include "design/overlays/qv_menu_model.h"
#include "design/overlays/qv_menu_style.h"
#include "tests/design/kit_test_support.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using P = QvTargetPlatform;

// Arguments are positional: control, shift, alt, meta. In the cases below meta stands for Command,
// so a Command key needs three falses before its true.
QvKeyActivator key(Qt::Key k, bool control = false, bool shift = false, bool alt = false, bool meta = false)
{
    return {k, control, shift, alt, meta};
}

// Each case asks claimedByTextEditing() twice about the same keys, once for macOS and once for
// Linux, because the two platforms edit text with different modifiers. C with meta is claimed on
// macOS only, C with control on Linux only.
TEST(MenuModel, TextEditingConflicts)
{
    struct Case {
        QvKeyActivator activator;
        bool apple;
        bool other;
    };
    // Near misses sit beside the claimed keys. PageDown alone is claimed but Control+PageDown is
    // not, and one extra modifier is enough to free Control+C or Control+T. A change that loosens
    // the modifier match fails on those rows.
    const Case cases[] = {
        {key(Qt::Key_Left, false, false, false, true), true, true}, // Command+Left: an arrow, any modifiers
        {key(Qt::Key_Left, true), true, true},
        {key(Qt::Key_Backspace, false, false, false, true), true, true},
        {key(Qt::Key_Delete), true, true},
        {key(Qt::Key_Escape), true, true},
        {key(Qt::Key_Enter, true), true, true},
        {key(Qt::Key_PageDown), true, true},
        {key(Qt::Key_PageDown, true), false, false},
        {key(Qt::Key_PageUp, false, false, false, true), false, false},
        {key(Qt::Key_C, false, false, false, true), true, false}, // Command+C
        {key(Qt::Key_C, true), false, true},                      // Control+C
        {key(Qt::Key_C, true, false, true), false, false},        // with Alt
        {key(Qt::Key_Z, true, true), false, true},                // Control+Shift+Z
        {key(Qt::Key_Y, true), true, true},                       // redo elsewhere; Emacs key on Apple
        {key(Qt::Key_T, true), true, false},                      // Control+T: Emacs transpose on Apple
        {key(Qt::Key_T, false, false, false, true), false, false},
        {key(Qt::Key_T, true, true, false, false), true, false},
        {key(Qt::Key_T, true, false, false, true), false, false},  // Control+Command+T
        {key(Qt::Key_N, false, true, false, true), false, false},  // Command+Shift+N
        {key(Qt::Key_F11), false, false},
        {key(Qt::Key_Backslash, true), false, false},
    };
    for (const Case& c : cases) {
        // The key code in the message narrows a failure to the rows for that key; rows that share
        // a key, such as the four for T, are told apart by the expected value.
        EXPECT_EQ(claimedByTextEditing(c.activator, P::macOS), c.apple) << int(c.activator.key);
        EXPECT_EQ(claimedByTextEditing(c.activator, P::linux), c.other) << int(c.activator.key);
    }
}

// The same entries are prepared twice, first with a text field focused and then without. The list
// is const, so the second call starts from the original shortcuts and actions.
TEST(MenuModel, PreparingForAFocusedTextField)
{
    // Two recorders keep the two routes apart: own counts the application's Copy, performed lists
    // the roles sent to the text field, in order.
    int own = 0;
    std::vector<QvTextEditingRole> performed;
    MenuItemSpec previous{"Previous", [] {}, shortcutPair(Qt::Key_Left)};
    MenuItemSpec newEvent{"New event", [] {}, shortcutPair(Qt::Key_N, true)};
    MenuItemSpec copy{"Copy", [&] { ++own; }, shortcutPair(Qt::Key_C)};
    copy.editRole = QvTextEditingRole::copy;
    // Paste has a role but no action of its own, so it can be chosen only while a text field can
    // carry out the role.
    MenuItemSpec paste{"Paste", {}, shortcutPair(Qt::Key_V)};
    paste.editRole = QvTextEditingRole::paste;
    // The roles are set before this list is built from the specs. The checks below index it: 0
    // Previous, 1 the divider, 2 New event, 3 the Edit submenu.
    const std::vector<MenuEntry> entries{previous, MenuDividerSpec{}, newEvent,
                                         MenuSpec{"Edit", {copy, paste}}};
    auto perform = [&](QvTextEditingRole role) { performed.push_back(role); };

    // Command+Left is a key the field claims, so Previous loses its shortcut. Command+Shift+N is
    // not claimed and stays. Copy and Paste keep theirs because they have an edit role, although
    // the field uses those keys as well.
    const auto editing = prepareMenuEntries(entries, true, P::macOS, perform);
    EXPECT_FALSE(editing[0].item()->shortcut) << "Command+Left goes to the field";
    EXPECT_TRUE(editing[0].item()->onSelected) << "the item keeps its action";
    EXPECT_TRUE(editing[1].isDivider());
    EXPECT_EQ(editing[2].item()->shortcut, shortcutPair(Qt::Key_N, true));
    const MenuSpec& edit = *editing[3].menu();
    EXPECT_EQ(edit.items[0].item()->shortcut, shortcutPair(Qt::Key_C)) << "edit roles keep their shortcut";
    edit.items[0].item()->onSelected();
    // An assertion, so that the next line is not reached with an empty action.
    ASSERT_TRUE(edit.items[1].item()->onSelected) << "Paste acts on the field even without its own action";
    edit.items[1].item()->onSelected();
    EXPECT_EQ(performed, (std::vector<QvTextEditingRole>{QvTextEditingRole::copy, QvTextEditingRole::paste}));
    // Copy had an action of its own, yet the role replaced it: zero runs here, against one after
    // the second preparation.
    EXPECT_EQ(own, 0);

    const auto calendar = prepareMenuEntries(entries, false, P::macOS, perform);
    EXPECT_EQ(calendar[0].item()->shortcut, shortcutPair(Qt::Key_Left));
    calendar[3].menu()->items[0].item()->onSelected();
    EXPECT_EQ(own, 1) << "Copy runs the application's own command";
    EXPECT_FALSE(calendar[3].menu()->items[1].item()->onSelected) << "Paste without its own action is disabled";
}

TEST(MenuModel, CleaningInWindowMenus)
{
    // A label alone makes a plain item: no action, no check mark, no icon.
    auto item = [](const char* label) { return MenuEntry(MenuItemSpec{label}); };
    const MenuEntry divider = MenuDividerSpec{};
    const MenuEntry provided = ProvidedMenuItemSpec{QvProvidedMenuItemType::services};
    // Writes a list as text, with "-" for a divider and "?" for an entry that is neither a divider
    // nor an item. A provided entry that cleaning left behind would show up as "?" and fail the
    // comparison.
    auto labels = [](const std::vector<MenuEntry>& entries) {
        QStringList out;
        for (const MenuEntry& e : entries)
            out << (e.isDivider() ? QStringLiteral("-") : e.item() ? e.item()->label : QStringLiteral("?"));
        return out.join(QLatin1Char(' '));
    };
    struct Case {
        std::vector<MenuEntry> entries;
        const char* expected;
    };
    // Provided entries have to go before the dividers are tidied. In the third case removing the
    // provided entry leaves a, divider, divider, b, and only then can the two dividers become one.
    // In the fourth it leaves a divider at the top, which goes too.
    const Case cases[] = {
        {{item("a"), divider, divider, item("b")}, "a - b"},
        {{divider, item("a"), divider}, "a"},
        {{item("a"), divider, provided, divider, item("b")}, "a - b"},
        {{provided, divider, item("a")}, "a"},
        {{divider, divider}, ""},
        {{item("a"), item("b")}, "a b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labels(cleanMenuEntries(c.entries)), QString::fromLatin1(c.expected));

    MenuItemSpec checked{"Sidebar"};
    // False is a value here, not the lack of one: an item that can be checked reserves the slot
    // even while unchecked, whereas item("a") sets nothing and reserves none.
    checked.checked = false;
    EXPECT_TRUE(reservesLeadingSlot({item("a"), checked}));
    MenuItemSpec withIcon{"Sync"};
    withIcon.icon = OvIcons::reload;
    EXPECT_TRUE(reservesLeadingSlot({withIcon}));
    EXPECT_FALSE(reservesLeadingSlot({item("a"), divider}));
}

TEST(MenuModel, NativeAppleMenus)
{
    MenuItemSpec a{"About", [] {}};
    MenuItemSpec quit{"Quit", [] {}, shortcutPair(Qt::Key_Q)};
    // An item without an action becomes a native item with enabled set to false.
    MenuItemSpec off{"Off"};
    const QvNativeMenuItem plain = nativeMenu(MenuSpec{"App", {a, off}}, QvTargetPlatform::macOS);
    // The size is asserted before the members are indexed.
    ASSERT_EQ(plain.members.size(), 2u);
    EXPECT_EQ(plain.members[0].kind, QvNativeMenuItem::Kind::item) << "one group: its members directly";
    EXPECT_FALSE(plain.members[1].enabled);

    // Dividers split the list into groups, and runs with nothing between them yield none. Here the
    // leading, doubled and trailing dividers leave two groups: About alone, then the provided hide
    // item with Quit.
    const QvNativeMenuItem grouped =
        nativeMenu(MenuSpec{"App", {MenuDividerSpec{}, a, MenuDividerSpec{}, MenuDividerSpec{},
                                    ProvidedMenuItemSpec{QvProvidedMenuItemType::hide}, quit, MenuDividerSpec{}}},
                   QvTargetPlatform::macOS);
    ASSERT_EQ(grouped.members.size(), 2u) << "no empty groups";
    EXPECT_EQ(grouped.members[0].kind, QvNativeMenuItem::Kind::group);
    ASSERT_EQ(grouped.members[1].members.size(), 2u);
    EXPECT_EQ(grouped.members[1].members[0].provided, QvProvidedMenuItemType::hide);
    // A native item carries one activator, the Apple half of the pair, not the whole pair.
    EXPECT_EQ(grouped.members[1].members[1].shortcut, shortcutPair(Qt::Key_Q).macActivator);

    const QvNativeMenuItem nested = nativeMenu(MenuSpec{"View", {MenuSpec{"Zoom", {a}}}}, QvTargetPlatform::macOS);
    EXPECT_EQ(nested.members[0].kind, QvNativeMenuItem::Kind::submenu);
    EXPECT_EQ(nested.members[0].members[0].label, QStringLiteral("About"));
}

// Covers three functions of the entrance's progress from 0 to 1: the surface style, the opacity of
// each row and the height factor.
TEST(MenuStyle, EntranceFadeAndReveal)
{
    auto window = testing::themedWindow(testing::kitThemes()[0]);
    // The style at the end of the entrance is the reference for the comparisons that follow.
    const QvMenuStyle full = menuStyleAt(window.get(), 1.0);
    ASSERT_TRUE(full.background && full.borderColor && full.shadowColor);
    EXPECT_EQ(menuStyleAt(window.get(), 0.5), full) << "the surface is whole after a third of the entrance";
    EXPECT_EQ(menuStyleAt(window.get(), 1.0 / 3), full);
    const QvMenuStyle start = menuStyleAt(window.get(), 0.0);
    EXPECT_EQ(start.background->a, 0.0);
    EXPECT_EQ(start.borderColor->a, 0.0);
    // The colours fade in over the first third of the entrance, so a sixth is halfway: (1/6) /
    // (1/3) = 0.5, half of each final alpha. The radius does not take part in the fade.
    const QvMenuStyle sixth = menuStyleAt(window.get(), 1.0 / 6);
    EXPECT_NEAR(sixth.background->a, full.background->a / 2, 1e-9);
    EXPECT_NEAR(sixth.shadowColor->a, full.shadowColor->a / 2, 1e-9);
    EXPECT_EQ(sixth.radius, full.radius);

    // The override sets one value the theme lacks and one it has, which shows who wins.
    // menuStyleAt() uses the override only to fill gaps, while menuStyleCopyWith() lets it replace
    // the radius with 2.
    QvMenuStyle override;
    override.minimumSize = QSizeF(180, 0);
    override.radius = 2;
    const QvMenuStyle merged = menuStyleAt(window.get(), 1.0, override);
    EXPECT_EQ(merged.minimumSize, QSizeF(180, 0)) << "taken from the override: the theme sets none";
    EXPECT_EQ(merged.radius, full.radius) << "the theme's own value stays";
    EXPECT_EQ(menuStyleCopyWith(full, override).radius, 2.0);

    // The arguments are row, row count and progress. Each row fades over 0.4 of the entrance, and
    // the starts spread evenly from 0 to 0.6: row j of n starts at 0.6 * j / (n - 1), so row 3 of
    // 5 starts at 0.45 and ends at 0.85.
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(revealItemOpacity(j, 5, 0.0), 0.0);
    EXPECT_EQ(revealItemOpacity(0, 1, 0.4), 1.0) << "a single row: [0, 0.4]";
    EXPECT_EQ(revealItemOpacity(4, 5, 0.6), 0.0) << "the last row starts at 0.6";
    EXPECT_NEAR(revealItemOpacity(3, 5, 0.85), 1.0, 1e-9) << "row 3 of 5: [0.45, 0.85]";
    EXPECT_LT(revealItemOpacity(3, 5, 0.84), 1.0);
    // At 0.2 row 0 is halfway through its span, while row 1, which starts at 0.15, has covered
    // only an eighth of its own.
    EXPECT_GT(revealItemOpacity(0, 5, 0.2), revealItemOpacity(1, 5, 0.2)) << "rows fade in one after another";
    EXPECT_EQ(revealItemOpacity(2, 5, 1.0), 1.0);
    EXPECT_EQ(revealHeightFactor(0.0), 0.0);
    EXPECT_EQ(revealHeightFactor(1.0), 1.0);
    EXPECT_GT(revealHeightFactor(0.3), 0.5) << "the curve unrolls fast, then settles";
}

} // namespace
} // namespace orvanta
