// List rows, section rows, the account card and the tab bar: heights, fills per state, the
// disabled section, the card's activation, menu and accessible name, the tab bar's labels, keys
// and scrolling; pictures of each in every state.
#include "design/icons/ov_icon.h"
#include "design/lists/qv_list_rows.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/interaction/qv_shortcut_hint.h"
#include "design/controls/qv_tab.h"
#include "design/controls/qv_tab_bar.h"
#include "tests/design/kit_sheet.h"
#include "tests/design/kit_test_support.h"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::kitThemes;
using testing::themedWindow;

// The height comes from two switches, and the subtitle outranks the dense one: dense takes a
// single line from 32 to 28, but a row with a subtitle stays at 44 either way.
TEST(ListRowTest, MinimumHeights)
{
    struct Row {
        bool subtitle;
        bool dense;
        double height;
    };
    for (const Row& r : {Row{false, false, 32}, Row{false, true, 28}, Row{true, false, 44}, Row{true, true, 44}}) {
        QvListRow row(QStringLiteral("Dentist"), r.subtitle ? std::optional(QStringLiteral("Friday 15:00")) : std::nullopt);
        row.setDense(r.dense);
        EXPECT_EQ(row.minimumRowHeight(), r.height) << r.subtitle << r.dense;
        // The size hint is checked as well, because layouts go by it and it has to agree with the
        // minimum.
        EXPECT_EQ(row.sizeHint().height(), int(r.height)) << r.subtitle << r.dense;
    }
}

// Asks the fill function directly, without a widget, so combined states can be tried that are
// awkward to reach with input. The order it has to keep is selected, then pressed, then hovered.
TEST(ListRowTest, FillPerState)
{
    for (const auto& theme : kitThemes()) {
        const OvThemeTokens& t = *theme.tokens;
        using I = QvInteractionState;
        EXPECT_EQ(qvListRowFill(t, {}), ovcolors::transparent);
        EXPECT_EQ(qvListRowFill(t, I::hovered), hoverOverlayColor(t));
        // A pressed row is normally hovered too, so the two arrive together and the pressed fill
        // has to win.
        EXPECT_EQ(qvListRowFill(t, I::hovered | I::pressed), pressedOverlayColor(t));
        EXPECT_EQ(qvListRowFill(t, I::selected), selectedOverlayColor(t));
        EXPECT_EQ(qvListRowFill(t, I::selected | I::pressed | I::hovered), selectedOverlayColor(t))
            << "a selected row keeps its fill while pressed";
    }
}

TEST(ListRowTest, PressedRowsDrawTheirFillAndTakeTheFocus)
{
    // Without this the fill could still be fading in when the row is grabbed right after the
    // press.
    setPlatformAnimationsDisabled(true);
    auto window = themedWindow(kitThemes()[0]);
    const OvThemeTokens& t = *kitThemes()[0].tokens;
    int pressed = 0;
    auto* row = new QvListRow(QStringLiteral("Dentist"), QStringLiteral("Friday"), [&] { ++pressed; }, window.get());
    // The leading icon makes the alignment checks at the end of this test possible.
    row->setLeading(new OvIcon(OvIcons::calendar, 16));
    row->setGeometry(0, 0, 300, 44);
    row->show();
    testing::hoverOver(row);
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(150, 22));
    // Grabbed between press and release, since the pressed fill is gone once the button is up.
    QImage image = testing::grabControl(row);
    // The probe is 10 px from the right end, beyond the short title, so it meets the fill alone.
    // The overlay is blended over the background before comparing, as grabControl draws it.
    EXPECT_TRUE(testing::sameColor(testing::pixelAt(image, {290, 22}),
                                   blendOver(pressedOverlayColor(t), t.background).toQColor().rgb()));
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(150, 22));
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(row->hasFocus()) << "a click focuses the row";

    // The same press is repeated on a selected row, to see the widget itself keep the selected
    // fill and not just the function that picks it.
    row->setSelected(true);
    testing::hoverOver(row);
    QTest::mousePress(row, Qt::LeftButton, {}, QPoint(150, 22));
    image = testing::grabControl(row);
    EXPECT_TRUE(testing::sameColor(testing::pixelAt(image, {290, 22}),
                                   blendOver(selectedOverlayColor(t), t.background).toQColor().rgb()));
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(150, 22));

    // With a subtitle the leading element lines up with the title's line.
    const double titleLine = lineHeightOf(row, textStyle14(row));
    // Title and subtitle are centred together in the 44 px. With line heights of 20 and 16, for
    // example, top is 4 and the icon's centre is expected at 14, not at the row's middle of 22.
    const double top = (44 - titleLine - lineHeightOf(row, textStyle12Muted(row))) / 2;
    EXPECT_NEAR(row->leading()->geometry().center().y(), top + titleLine / 2, 1.0);
    EXPECT_EQ(row->leading()->geometry().left(), 8);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name), QStringLiteral("Dentist, Friday"));
    setPlatformAnimationsDisabled(false);
}

// A list row keeps its title and subtitle on one line each: what the row's width cuts short
// shows whole in the kit's tooltip (assistive technology hears both whole in the row's name).
TEST(ListRowTest, LinesCutShortShowWholeInATooltip)
{
    // Wider than the widest row below, 690 px, so that the last case has room.
    auto window = themedWindow(kitThemes()[0], {700, 300});
    // Holds characters beyond ASCII, so it is read as UTF-8 explicitly.
    const QString description = QString::fromUtf8(
        "Claude-Modelle von Anthropic. Hervorragendes logisches Denken und präzises Befolgen von Anweisungen.");
    const QString longTitle = QString::fromUtf8("Синхронизация календаря между всеми устройствами");
    // One combination of texts and row width with the tooltip it should give. The same description
    // is cut at 512 px and fits at 690, so the width decides and not the length of the text.
    struct Case {
        const char* name;
        QString title;
        std::optional<QString> subtitle;
        bool selected;
        int width;
        QString tip; // empty: none
    } const cases[] = {
        {"both fit", QStringLiteral("Anthropic"), QStringLiteral("Claude models"), false, 512, {}},
        {"subtitle cut", QStringLiteral("Anthropic"), description, false, 512, description},
        {"title cut", longTitle, std::nullopt, false, 200, longTitle},
        {"both cut", longTitle, description, false, 200, longTitle + QString::fromUtf8(" · ") + description},
        {"wide enough", QStringLiteral("Anthropic"), description, false, 690, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* row = new SettingsRowButton(OvIcons::magicWand, c.title, c.subtitle, [] {}, window.get());
        row->setGeometry(0, 0, c.width, 44);
        row->show();
        // A row with nothing cut has no hint object at all, rather than one with an empty message.
        if (c.tip.isEmpty()) {
            EXPECT_EQ(row->cutTextHint(), nullptr);
        } else {
            // Asserted, because the lines after it use the pointer.
            ASSERT_NE(row->cutTextHint(), nullptr);
            EXPECT_EQ(row->cutTextHint()->message(), c.tip);
            EXPECT_EQ(row->accessibleDescription(), QString()) << "the row's name says it already";
        }
        // Opens the bubble directly, so that the check does not depend on a pointer resting on the
        // row.
        if (c.tip.size() > 0) {
            // Shown, the whole text stays inside the window, wrapped where the window is narrower.
            row->cutTextHint()->showNow();
            QWidget* bubble = row->cutTextHint()->bubble();
            ASSERT_NE(bubble, nullptr);
            EXPECT_TRUE(window->rect().contains(bubble->geometry())) << bubble->geometry().width();
            row->cutTextHint()->hide();
        }
        // The width changes: the tooltip follows.
        row->setGeometry(0, 0, 690, 44);
        // No events run after the resize, so the row has to drop its hint while its geometry is
        // being set. At 690 px even the case with both lines cut at 200 fits.
        EXPECT_EQ(row->cutTextHint(), nullptr) << "wide enough again";
        // The next case puts its row in the same place.
        delete row;
    }
}

TEST(NavRowTest, ALabelCutShortShowsWholeInItsTooltip)
{
    auto window = themedWindow(kitThemes()[0]);
    // The section list's row width: 220 less the list's padding.
    struct Case {
        QString label;
        bool cut;
    };
    // The short label and the two long ones share one width, so the text alone decides whether a
    // label is cut.
    for (const Case& c : {Case{QStringLiteral("Appearance"), false},
                          Case{QString::fromUtf8("Искусственный интеллект"), true},
                          Case{QStringLiteral("Kunstmatige intelligentie"), true}}) {
        SCOPED_TRACE(c.label.toStdString());
        auto* row = new QvNavRow({QStringLiteral("ai"), c.label, OvIcons::magicWand}, false, [] {}, window.get());
        row->setGeometry(0, 0, 204, 32);
        row->show();
        EXPECT_EQ(row->labelElided(), c.cut);
        // The kit's in-window tooltip, never the platform's.
        EXPECT_TRUE(row->toolTip().isEmpty());
        // The hint is looked up by type among the row's children, so whatever hint the row keeps
        // is found, not just one it tells about.
        const auto* hint = row->findChild<QvShortcutHint*>();
        // Checks both directions: a cut label must have a hint and a whole one must not.
        ASSERT_EQ(hint != nullptr, c.cut);
        if (hint) {
            EXPECT_EQ(hint->message(), c.label);
        }
        row->setGeometry(0, 0, 600, 32);
        // The hint has to be gone from the row's children at once; one that was only hidden, or
        // left to deleteLater, would still be found here.
        EXPECT_EQ(row->findChild<QvShortcutHint*>(), nullptr) << "wide enough again";
    }
    // A disabled section's tooltip stays its reason.
    auto* disabled = new QvNavRow({QStringLiteral("ai"), QString::fromUtf8("Искусственный интеллект"), OvIcons::magicWand,
                                   false, QStringLiteral("Sign in to use AI")},
                                  false, {}, window.get());
    // The same label was cut at this width above, so this row has two grounds for a hint. Finding
    // one child shows that the reason takes the place of the cut label's text.
    disabled->setGeometry(0, 0, 204, 32);
    disabled->show();
    EXPECT_TRUE(disabled->toolTip().isEmpty());
    ASSERT_NE(disabled->reasonHint(), nullptr);
    EXPECT_EQ(disabled->findChildren<QvShortcutHint*>().size(), 1) << "the reason alone";
}

// Tries to activate a disabled section by pointer, by key and by call, then enables the same row
// and tries once more.
TEST(NavRowTest, DisabledSectionCannotBeActivatedAndTellsItsReason)
{
    auto window = themedWindow(kitThemes()[0]);
    const OvThemeTokens& t = *kitThemes()[0].tokens;
    int taps = 0;
    // The fourth value is the enabled flag and the fifth the reason shown while it is false.
    QvSettingsSection section{QStringLiteral("ai"), QStringLiteral("AI"), OvIcons::magicWand, false,
                              QStringLiteral("Sign in to use AI")};
    auto* row = new QvNavRow(section, false, [&] { ++taps; }, window.get());
    row->setGeometry(0, 0, 200, 32);
    row->show();
    QTest::mouseClick(row, Qt::LeftButton);
    // QTest hands the key to the row itself, so the row has to refuse it even though its focus
    // policy keeps the focus away.
    QTest::keyClick(row, Qt::Key_Return);
    row->activate();
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(row->focusPolicy(), Qt::NoFocus);
    // The last argument tells whether the section is enabled: a disabled row does not react to the
    // pointer, an enabled one takes the hover fill.
    EXPECT_EQ(QvNavRow::fill(t, QvInteractionState::hovered, false), ovcolors::transparent);
    EXPECT_EQ(QvNavRow::fill(t, QvInteractionState::hovered, true), hoverOverlayColor(t));
    // Unlike a list row, which has a fill of its own for being pressed.
    EXPECT_EQ(QvNavRow::fill(t, QvInteractionState::pressed, true), ovcolors::transparent) << "no pressed fill";
    ASSERT_NE(row->reasonHint(), nullptr);
    EXPECT_EQ(row->reasonHint()->message(), QStringLiteral("Sign in to use AI"));
    // The label stays the accessible name and the reason goes into the description, so assistive
    // technology can tell the two apart.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(row);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("AI"));
    EXPECT_EQ(node->text(QAccessible::Description), QStringLiteral("Sign in to use AI"));
    EXPECT_TRUE(node->state().disabled);

    // The label is drawn in the secondary text colour.
    const QImage image = testing::grabControl(row);
    // Searches the area where the label begins and stops at the first match. Glyph edges are
    // blended with the background, so one pixel near the full text colour is enough.
    bool secondary = false;
    for (int x = 32; x < 60 && !secondary; ++x)
        for (int y = 8; y < 24 && !secondary; ++y)
            secondary = testing::sameColor(image.pixel(x, y), t.textSecondary.toQColor().rgb(), 10);
    EXPECT_TRUE(secondary);

    // Enabled again: the row activates and the hint is gone.
    section.enabled = true;
    // The row learns of the change through setSection; it is the same widget, so the hint it had
    // must be taken away again.
    row->setSection(section);
    EXPECT_EQ(row->reasonHint(), nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    // Exactly one: the three refused attempts above were dropped, not kept for later.
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(row->sizeHint().height(), 32);
}

TEST(AccountCardTest, ActivationMenuAndAccessibleName)
{
    // Leaves 200 px above the card, which stands near the bottom of the window.
    auto window = themedWindow(kitThemes()[0], {300, 300});
    std::vector<QPoint> taps;
    // The handler receives a point in screen coordinates, which is recorded to see where a menu
    // would be opened.
    auto* card = new QvAccountCard(QStringLiteral("Ana Lima"), QStringLiteral("ana@example.com"),
                                   [&](QPoint at) { taps.push_back(at); }, window.get());
    card->setGeometry(10, 200, 220, 40);
    card->show();
    QApplication::processEvents();

    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(card);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Ana Lima, ana@example.com"));
    // The card offers no parts of its own to assistive technology; its name carries both texts.
    EXPECT_EQ(node->childCount(), 0);
    card->setDetail(std::nullopt);
    // The node fetched before the change is asked again, so the name has to follow the card's
    // present detail, and the comma goes with it.
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Ana Lima"));

    QTest::mouseClick(card, Qt::LeftButton);
    ASSERT_EQ(taps.size(), 1u);
    // The click lands in the card's middle, yet the point reported is its lower left corner: x = 0
    // and y = 40, the card's full height.
    EXPECT_EQ(taps[0], card->mapToGlobal(QPoint(0, 40)));
    // This differs from a list row, which takes the focus when clicked.
    EXPECT_FALSE(card->hasFocus()) << "a click does not take the focus";

    // Without menu items a secondary click does nothing.
    QTest::mouseClick(card, Qt::RightButton);
    // The host is asked for its open surfaces, so a menu that appeared without items would be seen
    // here.
    EXPECT_TRUE(QvMenuHost::of(window.get())->openSurfaces().isEmpty());

    // With items, Shift+F10 opens them at the card's centre.
    int chosen = 0;
    MenuItemSpec item;
    item.label = QStringLiteral("Sign out");
    item.onSelected = [&] { ++chosen; };
    card->setMenuItems({MenuEntry(item)});
    // The focus is given by hand, since the clicks before did not bring it.
    card->setFocus(Qt::TabFocusReason);
    QTest::keyClick(card, Qt::Key_F10, Qt::ShiftModifier);
    const auto open = QvMenuHost::of(window.get())->openSurfaces();
    // Asserted, because front() on an empty list is not allowed.
    ASSERT_EQ(open.size(), 1);
    // The surface's corner (less its shadow margin) is at the card's centre.
    const QPoint corner = open.front()->mapToGlobal(QPoint(0, 0));
    // For a card of 220 x 40, rect().center() is (109, 19), which is then mapped to the screen
    // like the surface's corner.
    const QPoint centre = card->mapToGlobal(card->rect().center());
    // The surface may start up to 16 px left of and above the centre, which leaves room for its
    // shadow; it may not start to the right or below.
    EXPECT_LE(centre.x() - corner.x(), 16);
    EXPECT_GE(centre.x() - corner.x(), 0);
    EXPECT_LE(centre.y() - corner.y(), 16);
    EXPECT_GE(centre.y() - corner.y(), 0);
    // Closed here, while the window and its menu host still exist.
    open.front()->close();
}

TEST(TabBarTest, LabelsSelectionKeysAndScrolling)
{
    auto window = themedWindow(kitThemes()[0], {300, 100});
    std::vector<int> selected;
    // Starts on the middle tab, so that there is a neighbour on both sides.
    auto* bar = new QvTabBar({QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month")}, 1,
                             [&](int i) { selected.push_back(i); }, window.get());
    bar->setGeometry(0, 0, 300, 40);
    bar->show();
    QApplication::processEvents();
    // The name tells the tab's place counted from one, so index 1 reads as tab 2 of 3.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar->tab(1))->text(QAccessible::Name),
              QStringLiteral("Week, tab 2 of 3"));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(bar->tab(1))->state().selected);
    EXPECT_FALSE(bar->tab(0)->isSelected());
    // right() is the tab's last column, so the further 1 is taken off to leave the true gap of 2
    // px.
    EXPECT_EQ(bar->tab(1)->geometry().left() - bar->tab(0)->geometry().right() - 1, 2);

    QTest::mouseClick(bar->tab(2), Qt::LeftButton);
    // The click is only reported: the bar keeps index 1 until setSelectedIndex is called, so an
    // owner that ignores the callback sees no change.
    EXPECT_EQ(selected, (std::vector<int>{2}));
    EXPECT_EQ(bar->selectedIndex(), 1) << "the owner sets the new index";

    // The arrow keys move the focus from tab to tab, starting from this one.
    bar->tab(0)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar->tab(0), Qt::Key_Right);
    EXPECT_TRUE(bar->tab(1)->hasFocus());
    QTest::keyClick(bar->tab(1), Qt::Key_Left);
    EXPECT_TRUE(bar->tab(0)->hasFocus());
    // At the first tab the focus stays where it is and does not wrap round to the last.
    QTest::keyClick(bar->tab(0), Qt::Key_Left);
    EXPECT_TRUE(bar->tab(0)->hasFocus());

    // Fewer tabs hide the extra ones; more grow the row again.
    bar->setTabs({QStringLiteral("Day"), QStringLiteral("Week")});
    // A tab beyond the present count is answered with null, so callers have to check an index that
    // may be out of date.
    EXPECT_EQ(bar->tab(2), nullptr);
    // The remaining tabs have to be renamed too, since their names contain the count.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar->tab(0))->text(QAccessible::Name), QStringLiteral("Day, tab 1 of 2"));
}

// Follows the scroll position through a first reveal, a change of index and two calls that change
// nothing; revealCount tells a missing scroll from one that ended in the same place.
TEST(TabBarTest, SelectedTabIsBroughtIntoViewAtOnceOncePerChange)
{
    auto window = themedWindow(kitThemes()[0], {300, 100});
    QStringList labels;
    for (int i = 0; i < 12; ++i)
        labels << QStringLiteral("Tab number %1").arg(i + 1);
    // Twelve tabs are far wider than the bar's 200 px, and the last one is selected, so the bar
    // has to scroll from the start.
    auto* bar = new QvTabBar(labels, 11, [](int) {}, window.get());
    bar->setGeometry(0, 0, 200, 40);
    bar->show();
    QApplication::processEvents();
    QScrollBar* scroll = bar->scrollArea()->horizontalScrollBar();
    const int viewport = bar->scrollArea()->viewport()->width();
    EXPECT_EQ(bar->revealCount(), 1);
    // The bar scrolls just far enough to the right: a tab ending at 1000 in a viewport of 200
    // would give 800.
    EXPECT_EQ(scroll->value(), bar->tab(11)->geometry().right() + 1 - viewport) << "its end in sight";

    bar->setSelectedIndex(3);
    QApplication::processEvents();
    EXPECT_EQ(bar->revealCount(), 2);
    // Coming from the right end, the tab lies before the visible part, so its left edge is brought
    // to the viewport's left edge.
    EXPECT_EQ(scroll->value(), bar->tab(3)->geometry().left()) << "its start in sight, at once";

    // The same index again, or another rebuild, does not scroll.
    scroll->setValue(0);
    // Both calls repeat what the bar already has, after the position was moved by hand; a bar that
    // revealed again would take that place from the user.
    bar->setSelectedIndex(3);
    bar->setTabs(labels);
    QApplication::processEvents();
    // The count is unchanged as well, so no reveal ran that happened to end at 0.
    EXPECT_EQ(bar->revealCount(), 2);
    EXPECT_EQ(scroll->value(), 0);
}

TEST(ListRowTest, Pictures)
{
    using testing::SheetRow;
    testing::writeSheets(
        QStringLiteral("list-rows"),
        {
            SheetRow{QStringLiteral("list row"),
                     [](QWidget* parent, bool enabled) {
                         // Both branches are spelled out as std::function so that the conditional
                         // has one type; the empty one is how a row without an action is made.
                         auto* row = new QvListRow(QStringLiteral("Dentist"), std::nullopt,
                                                   enabled ? std::function<void()>([] {}) : std::function<void()>(), parent);
                         // Set here so that renderSheet keeps this size instead of the hint; it
                         // stays within the 154 x 48 that a 170 x 56 cell allows.
                         row->resize(150, 32);
                         return row;
                     }},
            SheetRow{QStringLiteral("with subtitle"),
                     [](QWidget* parent, bool enabled) {
                         auto* row = new QvListRow(QStringLiteral("Team meeting"), QStringLiteral("Mon 09:00 – 10:00"),
                                                   enabled ? std::function<void()>([] {}) : std::function<void()>(), parent);
                         // The icon shows in the picture how the leading element sits beside the
                         // title when there is a subtitle.
                         row->setLeading(new OvIcon(OvIcons::calendar, 16));
                         row->resize(150, 44);
                         return row;
                     }},
            SheetRow{QStringLiteral("selected"),
                     [](QWidget* parent, bool enabled) {
                         auto* row = new QvListRow(QStringLiteral("Selected row"), std::nullopt,
                                                   enabled ? std::function<void()>([] {}) : std::function<void()>(), parent);
                         // Selection is set before the cell's state is applied, so the hovered and
                         // pressed cells show it combined with input.
                         row->setSelected(true);
                         row->resize(150, 32);
                         return row;
                     }},
            SheetRow{QStringLiteral("settings row button"),
                     [](QWidget* parent, bool enabled) {
                         auto* row = new SettingsRowButton(OvIcons::magicWand, QStringLiteral("OpenAI"),
                                                           QStringLiteral("Text and speech"),
                                                           enabled ? std::function<void()>([] {}) : std::function<void()>(),
                                                           parent);
                         row->resize(150, 44);
                         return row;
                     }},
            SheetRow{QStringLiteral("nav row"),
                     [](QWidget* parent, bool enabled) {
                         // A nav row is disabled through its section's flag, so the handler can
                         // stay the same in the disabled cell.
                         auto* row = new QvNavRow({QStringLiteral("appearance"), QStringLiteral("Appearance"),
                                                   OvIcons::palette, enabled, QStringLiteral("Not now")},
                                                  false, [] {}, parent);
                         row->resize(150, 32);
                         return row;
                     }},
            SheetRow{QStringLiteral("nav row selected"),
                     [](QWidget* parent, bool enabled) {
                         // This section gives no reason, so the disabled cell also covers a row
                         // that has none to tell.
                         auto* row = new QvNavRow({QStringLiteral("formats"), QStringLiteral("Formats"), OvIcons::clock,
                                                   enabled, std::nullopt},
                                                  true, [] {}, parent);
                         row->resize(150, 32);
                         return row;
                     }},
            SheetRow{QStringLiteral("account card"),
                     [](QWidget* parent, bool enabled) {
                         // The handler takes a point, so the function types differ from those of
                         // the rows above; the empty one again stands for no action.
                         auto* card = new QvAccountCard(QStringLiteral("Ana Lima"), QStringLiteral("Synced 2 min ago"),
                                                        enabled ? std::function<void(QPoint)>([](QPoint) {})
                                                                : std::function<void(QPoint)>(),
                                                        parent);
                         card->resize(150, 40);
                         return card;
                     }},
            SheetRow{QStringLiteral("tab bar"),
                     [](QWidget* parent, bool enabled) {
                         // The second tab is selected, while the row's target function picks the
                         // first, so the states are drawn on an unselected tab beside a selected
                         // one. The whole bar is still what gets painted.
                         auto* bar = new QvTabBar({QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month")},
                                                  1, enabled ? std::function<void(int)>([](int) {}) : std::function<void(int)>(),
                                                  parent);
                         bar->resize(150, 34);
                         return bar;
                     },
                     [](QWidget* bar) -> QWidget* { return static_cast<QvTabBar*>(bar)->tab(0); }},
        },
        {170, 56});
}

} // namespace
} // namespace orvanta
