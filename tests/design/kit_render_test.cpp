// Pictures of every kit control in each state, in light, dark and high contrast, at 1x and 2x:
// build/screenshots/kit/<control>-<theme>[@2x].png.
#include "design/controls/qv_button.h"
#include "design/controls/qv_checkbox.h"
#include "design/overlays/qv_menu_bar.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/controls/qv_select.h"
#include "design/controls/qv_segmented_control.h"
#include "design/controls/qv_switch.h"
#include "design/controls/qv_tab.h"
#include "design/pickers/qv_weekday_toggle.h"
#include "design/controls/qv_icon_button.h"
#include "design/interaction/qv_shortcut_hint.h"
#include "design/theme/ov_color_math.h"
#include "design/theme/ov_theme_tokens.h"
#include "tests/design/kit_sheet.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace orvanta::testing;

// Builds kit controls in chosen states and saves pictures of them. Simple controls go through
// writeSheets as rows, each a name and a factory that takes a parent and an enabled flag; the
// factories enable a control by passing a callback that does nothing and disable it by passing an
// empty one. Tooltips, the view switch and open menus need a whole window, so those tests loop
// over the themes themselves: fill a themed window, grab it, save the image. The view switch test
// also measures pixels, so it can fail on colours and not just on saving.
QWidget* button(QWidget* parent, bool enabled, const QString& label, QvButtonKind kind, bool isDefault = false,
                std::optional<OvIcons> icon = std::nullopt)
{
    auto* b = new QvButton(label, enabled ? std::function<void()>([] {}) : std::function<void()>(), kind, parent);
    b->setDefault(isDefault);
    b->setIcon(icon);
    return b;
}

TEST(KitRender, Buttons)
{
    writeSheets(QStringLiteral("buttons"),
                {
                    {"primary", [](QWidget* p, bool e) { return button(p, e, "Save", QvButtonKind::primary); }},
                    {"secondary", [](QWidget* p, bool e) { return button(p, e, "Cancel", QvButtonKind::secondary); }},
                    {"text", [](QWidget* p, bool e) { return button(p, e, "Learn more", QvButtonKind::text); }},
                    {"secondary, default",
                     [](QWidget* p, bool e) { return button(p, e, "Continue", QvButtonKind::secondary, true); }},
                    {"with icon",
                     [](QWidget* p, bool e) { return button(p, e, "New event", QvButtonKind::primary, false, OvIcons::plus); }},
                    {"long label",
                     [](QWidget* p, bool e) {
                         // Resized after construction to a width below what the text needs, so the
                         // picture shows how the button treats a label that does not fit.
                         QWidget* b = button(p, e, "A label far too long for its button", QvButtonKind::secondary);
                         b->resize(150, 32);
                         return b;
                     }},
                    {"empty label", [](QWidget* p, bool e) { return button(p, e, "", QvButtonKind::secondary); }},
                });
}

TEST(KitRender, IconButtons)
{
    // Takes the box size as a parameter because the rows compare two sizes, 28 and 24, of the same
    // control.
    auto iconButton = [](QWidget* p, bool e, OvIcons icon, bool selected, double box) {
        auto* b = new QvIconButton(icon, "Tooltip", e ? std::function<void()>([] {}) : std::function<void()>(), p);
        b->setSelected(selected);
        b->setBoxSize(box);
        // The cast makes the lambda return QWidget*, the same type as button(), instead of the
        // concrete class.
        return static_cast<QWidget*>(b);
    };
    writeSheets(QStringLiteral("icon-buttons"),
                {
                    {"plain", [=](QWidget* p, bool e) { return iconButton(p, e, OvIcons::plus, false, 28); }},
                    {"selected", [=](QWidget* p, bool e) { return iconButton(p, e, OvIcons::panelLeft, true, 28); }},
                    {"box 24", [=](QWidget* p, bool e) { return iconButton(p, e, OvIcons::close, false, 24); }},
                },
                {120, 44});
}

TEST(KitRender, Tooltip)
{
    for (const KitTheme& theme : kitThemes()) {
        auto window = themedWindow(theme, {260, 90});
        auto* b = new QvIconButton(OvIcons::plus, QStringLiteral("New event"), [] {}, window.get());
        // Gives the hint a key to show beside its text.
        b->setShortcut(shortcutPair(Qt::Key_N));
        b->move(20, 16);
        // The window is already on show, so a new child stays hidden until shown, and the hint
        // belongs to a visible button.
        b->show();
        // Opens the hint directly, with no pointer resting on the button.
        b->hint()->showNow();
        // Stops the test before saving, so a picture without its tooltip never replaces a good
        // one.
        ASSERT_TRUE(b->hint()->isShowing());
        // Grabs the window and not the button, since the tooltip is drawn outside the button's own
        // rectangle.
        const QImage image = grabControl(window.get(), 2.0);
        EXPECT_TRUE(image.save(screenshotDir(QStringLiteral("kit")) +
                               QStringLiteral("/tooltip-%1@2x.png").arg(QLatin1String(theme.name))));
    }
}

TEST(KitRender, Toggles)
{
    // The label is set in each case; the first two rows pass an empty one to picture the box
    // alone.
    auto checkbox = [](QWidget* p, bool e, bool value, const QString& label) {
        auto* w = new QvCheckbox(value, e ? std::function<void(bool)>([](bool) {}) : std::function<void(bool)>(), p);
        w->setVisibleLabel(label);
        return static_cast<QWidget*>(w);
    };
    auto toggle = [](QWidget* p, bool e, bool value) {
        return static_cast<QWidget*>(
            new QvSwitch(value, e ? std::function<void(bool)>([](bool) {}) : std::function<void(bool)>(), p));
    };
    // Tab and weekday callbacks take no argument, while those of the checkbox and the switch
    // receive the new value, hence the different function types.
    auto tab = [](QWidget* p, bool e, bool selected) {
        return static_cast<QWidget*>(
            new QvTab(QStringLiteral("Appearance"), selected, e ? std::function<void()>([] {}) : std::function<void()>(), p));
    };
    auto weekday = [](QWidget* p, bool e, bool selected) {
        return static_cast<QWidget*>(new WeekdayToggle(QStringLiteral("We"), QStringLiteral("Wednesday"), selected,
                                                       e ? std::function<void()>([] {}) : std::function<void()>(), p));
    };
    writeSheets(QStringLiteral("toggles"),
                {
                    {"checkbox off", [=](QWidget* p, bool e) { return checkbox(p, e, false, ""); }},
                    {"checkbox on", [=](QWidget* p, bool e) { return checkbox(p, e, true, ""); }},
                    {"checkbox, label", [=](QWidget* p, bool e) { return checkbox(p, e, true, "Week numbers"); }},
                    {"switch off", [=](QWidget* p, bool e) { return toggle(p, e, false); }},
                    {"switch on", [=](QWidget* p, bool e) { return toggle(p, e, true); }},
                    {"tab", [=](QWidget* p, bool e) { return tab(p, e, false); }},
                    {"tab selected", [=](QWidget* p, bool e) { return tab(p, e, true); }},
                    {"weekday", [=](QWidget* p, bool e) { return weekday(p, e, false); }},
                    {"weekday selected", [=](QWidget* p, bool e) { return weekday(p, e, true); }},
                });
}

TEST(KitRender, SegmentedControl)
{
    // The states apply to the first segment ("Day"); "Week" is selected.
    auto segmented = [](QWidget* p, bool e) {
        // The selection is an index from 0, so 1 is "Week".
        auto* w = new QvSegmentedControl({"Day", "Week", "Month"}, 1,
                                         e ? std::function<void(int)>([](int) {}) : std::function<void(int)>(), p);
        // The control is drawn at its natural size, which follows from its three labels.
        w->resize(w->sizeHint());
        return static_cast<QWidget*>(w);
    };
    SheetRow row{"day / week / month", segmented};
    // Picks the widget that the sheet puts into each state: the segment and not the control around
    // it. The downcast holds because this row's factory builds a QvSegmentedControl; a row with
    // another factory needs its own target.
    row.target = [](QWidget* w) { return static_cast<QWidget*>(static_cast<QvSegmentedControl*>(w)->segments()[0]); };
    writeSheets(QStringLiteral("segmented"), {row}, {200, 48});
}

TEST(KitRender, TheSelectedSegmentStandsOutInEveryTheme)
{
    // The view switch as the header shows it: the current view's segment differs from the others
    // in its fill and its text, in light, dark and high contrast.
    setPlatformAnimationsDisabled(true);
    for (const KitTheme& theme : kitThemes()) {
        SCOPED_TRACE(theme.name);
        auto window = themedWindow(theme, {260, 60});
        auto* control = new QvSegmentedControl({"Day", "Week", "Month"}, 1, [](int) {}, window.get());
        control->resize(control->sizeHint());
        control->move(10, 10);
        control->show();
        // Lets pending layout and paint events run, so that the segment positions read below match
        // the image.
        QApplication::processEvents();
        const QImage image = grabControl(window.get());
        // Samples one pixel of a segment's background. A segment's position is relative to its
        // parent while the image covers the window, so mapTo adds the offsets, the control's (10,
        // 10) included. The point is centred across and 4 below the top edge.
        const auto fillOf = [&](int index) {
            const QRect box(control->segments()[index]->mapTo(window.get(), QPoint(0, 0)),
                            control->segments()[index]->size());
            // Between the border and the text.
            return OvColor::fromArgb32(pixelAt(image, QPointF(box.center().x(), box.top() + 4)));
        };
        // The light theme's pill is the page white on a pale track, set off by its outline; the
        // dark and high-contrast pills must stand apart by their fill alone.
        const double fills = contrastRatio(fillOf(1), fillOf(0));
        // Equal colours have a ratio of 1, so either limit demands a visible difference. A
        // high-contrast theme is held to 1.25 whether it is dark or not.
        const double least = theme.tokens->isDark() || theme.tokens->highContrast ? 1.25 : 1.05;
        // "Week" sits in the middle, so it is compared with its neighbour on each side.
        EXPECT_GE(fills, least) << "selected and plain segments are " << fills << ":1 apart";
        EXPECT_GE(contrastRatio(fillOf(1), fillOf(2)), least);
        // Exact equality works because the sampled point lies on flat fill, clear of the smoothed
        // edges of text and border.
        EXPECT_EQ(fillOf(0), fillOf(2)) << "the plain segments look alike";
        const QString path = screenshotDir(QStringLiteral("kit")) +
            QStringLiteral("/segmented-current-%1.png").arg(QLatin1String(theme.name));
        // The checks above are EXPECTs, so the picture is saved even when a contrast fails, and it
        // then shows the failing colours.
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
    // The switch is global to the process; left on, it would hold for the tests that run
    // afterwards.
    setPlatformAnimationsDisabled(false);
}

TEST(KitRender, Select)
{
    auto select = [](QWidget* p, bool e, QVariant value, std::optional<double> width) {
        auto* w = new QvSelect(value, {{1, QStringLiteral("Monday")}, {2, QStringLiteral("Sunday")}},
                               e ? std::function<void(QVariant)>([](QVariant) {}) : std::function<void(QVariant)>(), p);
        // Without a value the select keeps its own width. It is set before the resize because
        // sizeHint has to reflect it.
        w->setFixedContentWidth(width);
        w->resize(w->sizeHint());
        return static_cast<QWidget*>(w);
    };
    writeSheets(QStringLiteral("select"),
                {
                    {"chosen", [=](QWidget* p, bool e) { return select(p, e, 1, std::nullopt); }},
                    {"no match", [=](QWidget* p, bool e) { return select(p, e, 9, 140.0); }},
                    {"width 150", [=](QWidget* p, bool e) { return select(p, e, 2, 150.0); }},
                });
}

// An open menu bar menu with a check item, icons, a disabled item, a divider, a submenu and
// shortcuts; and an open select menu. The window is captured whole.
TEST(KitRender, Menus)
{
    setPlatformAnimationsDisabled(true);
    for (const KitTheme& theme : kitThemes()) {
        for (double dpr : {1.0, 2.0}) {
            // The grab covers just this window, so it must hold the bar's menu, its submenu and
            // the select's menu side by side.
            auto window = themedWindow(theme, {720, 420});
            auto* bar = new QvMenuBar(window.get());
            // The bar fills the window because it also holds the content below it, set by
            // setChild.
            bar->setGeometry(window->rect());
            MenuItemSpec sidebar{"Sidebar", [] {}, shortcutPair(Qt::Key_Backslash)};
            sidebar.checked = true;
            // The pair is written out in full because its two halves use the same key with
            // opposite modifier flags.
            MenuItemSpec inspector{"Inspector", [] {}, ShortcutPair{{Qt::Key_Backslash, false, false, true, true},
                                                                  {Qt::Key_Backslash, true, true, false, false}}};
            // Set to false beside the checked Sidebar, so that one picture shows both forms of a
            // check item.
            inspector.checked = false;
            MenuItemSpec sync{"Sync now", [] {}, shortcutPair(Qt::Key_R, true)};
            sync.icon = OvIcons::reload;
            MenuItemSpec later{"Print…"};
            // This text is what the reason hint shows when it is opened further down.
            later.disabledReason = QStringLiteral("Coming in a future version");
            bar->setSpec({{MenuSpec{"File", {MenuItemSpec{"New event", [] {}, shortcutPair(Qt::Key_N)}}},
                           MenuSpec{"Edit", {}},
                           MenuSpec{"View",
                                    {sidebar, inspector, MenuDividerSpec{}, sync, later, MenuDividerSpec{},
                                     MenuSpec{"Go to", {MenuItemSpec{"Today", [] {}, shortcutPair(Qt::Key_T)},
                                                        MenuItemSpec{"Next week", [] {}}}}}},
                           MenuSpec{"Help", {}}}});
            // Made without a parent, since setChild places it in the bar.
            auto* content = new QWidget;
            auto* select = new QvSelect(2, {{1, QStringLiteral("Monday")}, {2, QStringLiteral("Sunday")}},
                                        [](QVariant) {}, content);
            select->setFixedContentWidth(160);
            // Far to the right, clear of the menu that opens from the bar; with a width of 160 the
            // select ends at 680 of 720.
            select->move(520, 40);
            bar->setChild(content);
            // Shown after the content is in place: showing a parent also shows children that were
            // not hidden explicitly, so content and select need no show() of their own.
            bar->show();
            // Set before the menu opens, so the menus are drawn as for a keyboard user.
            setKeyboardNavigation(true);
            // Top-level menus count from 0: File, Edit, View, so 2 opens View.
            bar->openMenuAt(2, true);
            QvMenuSurface* menu = bar->openMenu();
            ASSERT_NE(menu, nullptr);
            // Row numbers skip the dividers: Sidebar 0, Inspector 1, Sync now 2, Print 3, Go to 4.
            // Adding or moving an item in View means adjusting this 4 and the 3 used for the
            // reason hint.
            menu->openSubmenu(4, false);
            // The select starts closed, so one toggle opens it. Doing this last also pictures both
            // menus open together.
            select->toggleMenu();
            menu->rows()[3]->reasonHint()->showNow(); // the disabled item's reason
            QApplication::processEvents();
            const QImage image = grabControl(window.get(), dpr);
            const QString path = screenshotDir(QStringLiteral("kit")) +
                QStringLiteral("/menus-%1%2.png").arg(QLatin1String(theme.name), dpr > 1 ? QStringLiteral("@2x") : QString());
            EXPECT_TRUE(image.save(path));
            // Undone in each pass, so the next window is built with the flag off, like the first.
            setKeyboardNavigation(false);
        }
    }
    setPlatformAnimationsDisabled(false);
}

} // namespace
} // namespace orvanta
