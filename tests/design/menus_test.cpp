// Menus as widgets: surfaces opened in the window, keyboard and pointer use, the in-window menu
// bar with the Edit menu acting on the text field the user came from, the select, and the
// shortcut scope with text fields winning their editing keys.
#include "design/controls/qv_button.h"
#include "design/overlays/qv_context_menu.h"
#include "design/overlays/qv_menu_bar.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/controls/qv_select.h"
#include "design/interaction/qv_shortcut_hint.h"
#include "design/interaction/qv_shortcut_scope.h"
#include "design/theme/ov_color_math.h"
#include "design/theme/ov_theme_tokens.h"
#include "tests/design/kit_test_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace orvanta {
namespace {

using namespace orvanta::testing;

// The fixture gives each test a themed 700 by 500 window that owns the widgets created in it. The
// platform and animation settings are not part of that window, so TearDown puts them back for the
// next test.
class MenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without animations the tests can check which surfaces are open right after most keys and
        // clicks. Set before the window is made, so it holds from the start.
        setPlatformAnimationsDisabled(true);
        window = themedWindow(kitThemes()[0], {700, 500});
    }
    void TearDown() override
    {
        // The window goes first, so its widgets are destroyed while the settings they ran under
        // still hold.
        window.reset();
        setPlatformAnimationsDisabled(false);
        // Drops the platform a test may have forced, such as macOS, so that it does not leak into
        // the next one.
        setQvTargetPlatform(std::nullopt);
        setKeyboardNavigation(false);
    }

    std::unique_ptr<QWidget> window;
};

// Walks one menu through its keyboard rules, then reopens it to check Escape and the starting
// focus. After each closing the focus has to be back on the field, because the next opening relies
// on it.
TEST_F(MenusTest, SurfaceKeyboardChoiceClosesFirstAndGivesTheFocusBack)
{
    auto* field = new QLineEdit(window.get());
    field->show();
    field->setFocus();
    // The Open action notes whether the field has the focus at the moment it runs. "open:field"
    // therefore proves that the menu closed and gave the focus back before the action was called.
    std::vector<QString> chosen;
    // A divider makes no row, so these four entries give three rows: 0 Open, 1 Disabled, 2 Delete.
    std::vector<MenuEntry> entries{
        MenuItemSpec{"Open", [&] { chosen.push_back(QStringLiteral("open:") + (field->hasFocus() ? "field" : "?")); }},
        MenuDividerSpec{},
        MenuItemSpec{"Disabled", {}, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Coming in a future version")},
        MenuItemSpec{"Delete…", [&] { chosen.push_back(QStringLiteral("delete")); }},
    };
    QvMenuSurface* menu = QvMenuSurface::open(field, entries, field->mapToGlobal(QPoint(10, 30)));
    ASSERT_EQ(menu->rows().size(), 3);
    EXPECT_TRUE(menu->hasFocus());
    EXPECT_EQ(menu->parentWidget(), window.get()) << "inside the window";
    // Without a focusRow option the surface itself holds the focus; the first Down moves it to the
    // first row.
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_TRUE(menu->rows()[0]->hasFocus());
    // The arrows pass over the disabled item; its reason stays its accessible description.
    QTest::keyClick(menu->rows()[0], Qt::Key_Down);
    EXPECT_TRUE(menu->rows()[2]->hasFocus()) << "a disabled item takes no focus";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(menu->rows()[1])->text(QAccessible::Description),
              QStringLiteral("Coming in a future version"));
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(menu->rows()[1])->state().focusable);
    // The enter event is sent by hand, so the check does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), menu->rows()[1]->mapToGlobal(QPointF(4, 4)));
    QApplication::sendEvent(menu->rows()[1], &enter);
    EXPECT_TRUE(menu->rows()[2]->hasFocus()) << "pointing at it leaves the focus where it was";
    QTest::keyClick(menu->rows()[2], Qt::Key_Up);
    EXPECT_TRUE(menu->rows()[0]->hasFocus());
    QTest::keyClick(menu->rows()[0], Qt::Key_Up);
    EXPECT_TRUE(menu->rows()[2]->hasFocus()) << "round to the last enabled item";
    // Down wraps as Up does: from the last row it returns to row 0, where Return chooses Open.
    QTest::keyClick(menu->rows()[2], Qt::Key_Down);
    QTest::keyClick(menu->rows()[0], Qt::Key_Return);
    // Exactly one entry: moving over Delete did not run it.
    EXPECT_EQ(chosen, std::vector<QString>{QStringLiteral("open:field")});
    EXPECT_TRUE(QvMenuHost::of(window.get())->openSurfaces().isEmpty());

    menu = QvMenuSurface::open(field, entries, field->mapToGlobal(QPoint(10, 30)));
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(QvMenuHost::of(window.get())->openSurfaces().isEmpty());
    EXPECT_TRUE(field->hasFocus());

    // Opened from the keyboard on a disabled first item, the first enabled item takes the focus;
    // a menu with nothing enabled keeps it itself, so Escape still closes it.
    QvMenuOptions fromKeys;
    // Row 0 is asked for but is disabled in both menus below. With Delete after it the focus moves
    // on to row 1; with no other row it stays on the surface, and Down leaves it there.
    fromKeys.focusRow = 0;
    menu = QvMenuSurface::open(field, {entries[2], entries[3]}, field->mapToGlobal(QPoint(10, 30)), fromKeys);
    EXPECT_TRUE(menu->rows()[1]->hasFocus());
    QTest::keyClick(menu->rows()[1], Qt::Key_Escape);
    menu = QvMenuSurface::open(field, {entries[2]}, field->mapToGlobal(QPoint(10, 30)), fromKeys);
    EXPECT_TRUE(menu->hasFocus());
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_TRUE(menu->hasFocus());
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(QvMenuHost::of(window.get())->openSurfaces().isEmpty());
    EXPECT_TRUE(field->hasFocus());
}

// Checks the three ways a level closes: Left closes only the submenu, a choice closes both levels,
// and a press outside closes the menu.
TEST_F(MenusTest, PressOutsideClosesAndSubmenusOpen)
{
    int inner = 0;
    std::vector<MenuEntry> entries{MenuItemSpec{"First", [] {}},
                                   MenuSpec{"More", {MenuItemSpec{"Inner", [&] { ++inner; }}}}};
    QvMenuSurface* menu = QvMenuSurface::open(window.get(), entries, window->mapToGlobal(QPoint(20, 20)));
    // End goes to the last row, More, whose submenu Right then opens with its first row focused.
    QTest::keyClick(menu, Qt::Key_End);
    EXPECT_TRUE(menu->rows()[1]->hasFocus());
    QTest::keyClick(menu->rows()[1], Qt::Key_Right);
    ASSERT_NE(menu->submenu(), nullptr);
    // Used only until Left closes this level; the later check asks menu->submenu() again.
    QvMenuSurface* sub = menu->submenu();
    EXPECT_GT(sub->x(), menu->x() + 100) << "beside its row";
    EXPECT_TRUE(sub->rows()[0]->hasFocus());
    QTest::keyClick(sub->rows()[0], Qt::Key_Left);
    EXPECT_TRUE(menu->rows()[1]->hasFocus());
    EXPECT_EQ(menu->submenu(), nullptr);

    hoverOver(menu->rows()[1]);
    ASSERT_NE(menu->submenu(), nullptr) << "pointing at a submenu opens it";
    QTest::mouseClick(menu->submenu()->rows()[0], Qt::LeftButton);
    EXPECT_EQ(inner, 1);
    EXPECT_TRUE(QvMenuHost::of(window.get())->openSurfaces().isEmpty()) << "a choice closes every level";

    menu = QvMenuSurface::open(window.get(), entries, window->mapToGlobal(QPoint(20, 20)));
    // The point lies far from the menu, which opened near (20, 20), so the press lands on the
    // window itself.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(650, 450));
    EXPECT_TRUE(QvMenuHost::of(window.get())->openSurfaces().isEmpty());
}

// A plain control taking the focus from a text field leaves Edit on the field; the field's area
// taking it (a click on its empty space) hands Edit back to the application.
TEST_F(MenusTest, MenuBarEditLeavesTheFieldOnceItsAreaTakesTheFocus)
{
    // The two routes of Undo leave different traces: the application's raises this count, the
    // field's changes its text.
    int appUndos = 0;
    MenuItemSpec undo{"Undo", [&] { ++appUndos; }, shortcutPair(Qt::Key_Z)};
    undo.editRole = QvTextEditingRole::undo;
    auto* bar = new QvMenuBar(window.get());
    bar->setGeometry(window->rect());
    auto* content = new QWidget;
    content->setFocusPolicy(Qt::ClickFocus); // where the keys go when no control holds them
    auto* field = new QLineEdit(content);
    field->setGeometry(0, 0, 200, 24);
    auto* other = new QWidget(content);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(0, 40, 50, 20);
    bar->setChild(content);
    bar->setSpec(MenuBarSpec{{MenuSpec{"Edit", {undo}}}});
    bar->show();
    ASSERT_EQ(bar->buttons().size(), 1);
    // Opens Edit and chooses its first row with the mouse, then lets pending events run before the
    // caller checks the result. A failed assertion in here returns from the lambda only, so the
    // caller's checks still run.
    const auto chooseUndo = [&] {
        QTest::mouseClick(bar->buttons()[0], Qt::LeftButton);
        ASSERT_NE(bar->openMenu(), nullptr);
        QTest::mouseClick(bar->openMenu()->rows()[0], Qt::LeftButton);
        QApplication::processEvents();
    };

    field->setFocus();
    // Typed rather than set: QLineEdit::setText() clears the undo history, and the Undo below
    // would have nothing to take back.
    QTest::keyClicks(field, QStringLiteral("abc"));
    other->setFocus();
    EXPECT_TRUE(bar->textEditingFocused()) << "a plain control keeps Edit on the field";
    chooseUndo();
    // Undo took back all three typed letters in the field, and the application's action stayed out
    // of it.
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(appUndos, 0);

    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("xyz"));
    // The point is clear of both children: the field ends at x 200 and the other control at y 60.
    // The click therefore reaches the content, whose click focus policy takes the focus from the
    // field.
    QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(300, 200));
    ASSERT_TRUE(content->hasFocus());
    EXPECT_FALSE(bar->textEditingFocused());
    chooseUndo();
    EXPECT_EQ(appUndos, 1) << "the application's Undo";
    EXPECT_EQ(field->text(), QStringLiteral("xyz"));
}

// Follows the Edit menu through three situations: no text field in use, a field the user has just
// left for the menu, and a platform with native menus. Which Copy runs is read from appCopies and
// from the clipboard.
TEST_F(MenusTest, MenuBarEditActsOnTheFieldTheUserCameFrom)
{
    int appCopies = 0;
    MenuItemSpec copy{"Copy", [&] { ++appCopies; }, shortcutPair(Qt::Key_C)};
    copy.editRole = QvTextEditingRole::copy;
    // Select All has no action of the application's own, so without a text field its row is
    // disabled.
    MenuItemSpec selectAll{"Select All", {}, shortcutPair(Qt::Key_A)};
    selectAll.editRole = QvTextEditingRole::selectAll;
    MenuItemSpec previous{"Previous", [] {}, shortcutPair(Qt::Key_Left)};
    MenuItemSpec sidebar{"Sidebar", [] {}};
    sidebar.checked = true;
    // The order gives the indexes used for the buttons and prepared menus: 0 File, 1 Edit, 2 View.
    MenuBarSpec spec{{MenuSpec{"File", {MenuItemSpec{"New event", [] {}, shortcutPair(Qt::Key_N)}, previous}},
                      MenuSpec{"Edit", {copy, selectAll}}, MenuSpec{"View", {sidebar}}}};

    auto* bar = new QvMenuBar(window.get());
    bar->setGeometry(window->rect());
    auto* content = new QWidget;
    auto* field = new QLineEdit(QStringLiteral("hello world"), content);
    auto* other = new QWidget(content);
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(0, 40, 50, 20);
    bar->setChild(content);
    bar->setSpec(spec);
    bar->show();
    ASSERT_NE(bar->bar(), nullptr);
    ASSERT_EQ(bar->buttons().size(), 3);
    // The content starts right below the bar, so its coordinates are not the window's.
    EXPECT_EQ(content->y(), bar->bar()->height());

    // Focus on something else: Copy is the application's, Select All disabled.
    other->setFocus();
    EXPECT_FALSE(bar->textEditingFocused());
    QTest::mouseClick(bar->buttons()[1], Qt::LeftButton);
    ASSERT_NE(bar->openMenu(), nullptr);
    // Row 1 is Select All: with neither an action nor a field to act on, it cannot be pressed.
    EXPECT_FALSE(bar->openMenu()->rows()[1]->hasOnPressed());
    QTest::mouseClick(bar->openMenu()->rows()[0], Qt::LeftButton);
    EXPECT_EQ(appCopies, 1);

    // From the text field: the menu takes the focus, Copy still copies the field's selection.
    field->setFocus();
    // Five characters from position 6 of "hello world" select "world", the text expected on the
    // clipboard.
    field->setSelection(6, 5);
    EXPECT_TRUE(bar->textEditingFocused());
    // Menu 0 is File and its item 1 is Previous. Only the shortcut the field needs is taken away;
    // New event beside it keeps Ctrl+N.
    EXPECT_FALSE(bar->preparedMenus()[0].items[1].item()->shortcut) << "Ctrl+Left stays with the field";
    EXPECT_TRUE(bar->preparedMenus()[0].items[0].item()->shortcut);
    QTest::mouseClick(bar->buttons()[1], Qt::LeftButton);
    ASSERT_NE(bar->openMenu(), nullptr);
    // Down puts the focus on the Copy row, so the field really has lost it when Copy runs.
    QTest::keyClick(bar->openMenu(), Qt::Key_Down);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_TRUE(bar->textEditingFocused()) << "focus inside the menu changes nothing";
    // The key goes to whatever has the focus now, which is the Copy row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The application's Copy only counts, so this text can have come only from the field's
    // selection.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("world"));
    EXPECT_EQ(appCopies, 1);
    EXPECT_TRUE(field->hasFocus());

    // Pressing the open menu's button closes it and does not reopen it.
    QTest::mouseClick(bar->buttons()[2], Qt::LeftButton);
    ASSERT_EQ(bar->openIndex(), 2);
    QTest::mouseClick(bar->buttons()[2], Qt::LeftButton);
    EXPECT_EQ(bar->openMenu(), nullptr);
    QTest::mouseClick(bar->buttons()[2], Qt::LeftButton);
    EXPECT_EQ(bar->openIndex(), 2) << "the next press opens it again";
    hoverOver(bar->buttons()[0]);
    EXPECT_EQ(bar->openIndex(), 0) << "with a menu open, pointing at another button switches menus";
    EXPECT_EQ(bar->openMenu()->rows()[0]->width(), 300);
    bar->closeMenu();

    // Apple platforms: no bar in the window, the native menus as data.
    setQvTargetPlatform(QvTargetPlatform::macOS);
    // The spec is set again after the platform switch, and the checks below read the bar this call
    // leaves behind.
    bar->setSpec(spec);
    EXPECT_TRUE(bar->usesPlatformMenus());
    EXPECT_EQ(bar->bar(), nullptr);
    // With no bar above it the content moves up to the top of the window.
    EXPECT_EQ(content->y(), 0);
    EXPECT_EQ(bar->nativeMenus().size(), 3u);
}

// The select reports a choice through its callback and leaves its own value alone, so after
// choosing Month it still shows Week until the owner calls setValue().
TEST_F(MenusTest, SelectShowsTheChoiceAndOpensOnIt)
{
    // Collects each value passed to the callback, so an extra or missing call shows up as well as
    // a wrong value.
    std::vector<QVariant> changes;
    auto* select = new QvSelect(QStringLiteral("week"),
                                {{QStringLiteral("day"), QStringLiteral("Day")},
                                 {QStringLiteral("week"), QStringLiteral("Week")},
                                 {QStringLiteral("month"), QStringLiteral("Month")}},
                                [&](QVariant v) { changes.push_back(v); }, window.get());
    select->setLabel(QStringLiteral("View"));
    select->move(40, 40);
    // No layout manages the select here, so it is given its preferred size by hand.
    select->resize(select->sizeHint());
    select->show();
    EXPECT_EQ(select->height(), 32);
    // Kept for the end of the test, where the same interface has to report the disabled state.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(select);
    EXPECT_EQ(node->role(), QAccessible::ComboBox);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("View"));
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("Week"));

    QTest::mouseClick(select, Qt::LeftButton);
    ASSERT_NE(select->menu(), nullptr);
    EXPECT_TRUE(select->menu()->rows()[1]->hasFocus()) << "the chosen option has the focus";
    EXPECT_GE(select->menu()->geometry().top() + 8, select->geometry().bottom() + 2);
    // The menu opened on Week, row 1, so one Down reaches Month and Return chooses it.
    QTest::keyClick(select->menu()->rows()[1], Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(changes, std::vector<QVariant>{QStringLiteral("month")});
    EXPECT_EQ(select->value(), QVariant(QStringLiteral("week"))) << "the owner sets the value";

    // The new value matches none of the three options: the label is empty, and the menu falls back
    // to the first row.
    select->setValue(QStringLiteral("year"));
    EXPECT_TRUE(select->selectedLabel().isEmpty());
    // Drawn once so that painting runs without a selected label; the picture itself is not
    // compared.
    const QImage image = grabControl(select);
    (void)image;
    QTest::mouseClick(select, Qt::LeftButton);
    ASSERT_NE(select->menu(), nullptr);
    EXPECT_TRUE(select->menu()->rows()[0]->hasFocus()) << "no match: the first option";
    // The menu is open from the click before, so this click closes it and the one after opens it
    // again.
    QTest::mouseClick(select, Qt::LeftButton);
    EXPECT_TRUE(QvMenuHost::of(window.get())->openSurfaces().isEmpty()) << "a press on the select closes its menu";
    QTest::mouseClick(select, Qt::LeftButton);
    EXPECT_FALSE(QvMenuHost::of(window.get())->openSurfaces().isEmpty()) << "and the next opens it";

    // A select without a callback counts as disabled.
    select->setOnChanged({});
    EXPECT_TRUE(node->state().disabled);
}

// Up and Down on a focused select open its menu on the chosen option and go no further (a form
// around would scroll); a disabled select leaves them to the form.
TEST_F(MenusTest, ArrowsOnAFocusedSelectOpenItsMenu)
{
    // Qt passes a key press that a child ignores on to its parent, so this count holds the arrows
    // the select let through.
    struct Form : QWidget {
        using QWidget::QWidget;
        int arrows = 0;
        void keyPressEvent(QKeyEvent* event) override { arrows += event->key() == Qt::Key_Down || event->key() == Qt::Key_Up; }
    };
    auto* form = new Form(window.get());
    form->setGeometry(0, 0, 400, 300);
    form->show();
    std::vector<QVariant> changes;
    auto* select = new QvSelect(QStringLiteral("b"),
                                {{QStringLiteral("a"), QStringLiteral("A")},
                                 {QStringLiteral("b"), QStringLiteral("B")},
                                 {QStringLiteral("c"), QStringLiteral("C")}},
                                [&](QVariant v) { changes.push_back(v); }, form);
    select->move(40, 40);
    select->resize(select->sizeHint());
    select->show();
    // Three ways to open the menu: Down, Up and Alt+Down. Up also lands on the chosen option
    // rather than on the one above it.
    for (const auto& [key, mods] : {std::pair{Qt::Key_Down, Qt::KeyboardModifiers()}, std::pair{Qt::Key_Up, Qt::KeyboardModifiers()},
                                    std::pair{Qt::Key_Down, Qt::KeyboardModifiers(Qt::AltModifier)}}) {
        select->setFocus(Qt::TabFocusReason);
        QTest::keyClick(select, key, mods);
        ASSERT_NE(select->menu(), nullptr);
        EXPECT_TRUE(select->menu()->rows()[1]->hasFocus()) << "on the chosen option";
        // Escape closes without choosing, so changes stays empty over all three rounds. The wait
        // makes sure the next round starts with no open menu.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return QvMenuHost::of(window.get())->openSurfaces().isEmpty(); }));
    }
    EXPECT_EQ(form->arrows, 0) << "the form around never saw them";
    EXPECT_TRUE(changes.empty());
    select->setFocus(Qt::TabFocusReason);
    // The first Down only opens the menu on B. The second, sent to the focused row, moves to C,
    // and Return chooses it.
    QTest::keyClick(select, Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(changes, std::vector<QVariant>{QStringLiteral("c")});

    // The previous menu has to be gone before the select is disabled, or the emptiness check below
    // could see the old one.
    ASSERT_TRUE(waitUntil([&] { return QvMenuHost::of(window.get())->openSurfaces().isEmpty(); }));
    select->setOnChanged({});
    select->setFocus(Qt::TabFocusReason);
    QTest::keyClick(select, Qt::Key_Down);
    EXPECT_TRUE(QvMenuHost::of(window.get())->openSurfaces().isEmpty());
    // One Down was sent since the select was disabled, and the earlier ones were kept from the
    // form, so the count is exactly one.
    EXPECT_EQ(form->arrows, 1) << "a disabled select leaves the key to the form";
}

// The menu outlives the control that opened it. Its anchor has to read as null once that control
// is deleted, and a press elsewhere still has to close it.
TEST_F(MenusTest, AMenuWhoseSelectWentAwayClosesOnTheNextPress)
{
    auto* select = new QvSelect(QStringLiteral("a"), {{QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("b"), QStringLiteral("B")}},
                                [](QVariant) {}, window.get());
    // The menu is wider than its select needs it to be; the check below treats this value as a
    // lower limit.
    select->setMenuWidth(240);
    select->move(40, 40);
    select->resize(select->sizeHint());
    select->show();
    QTest::mouseClick(select, Qt::LeftButton);
    QvMenuSurface* menu = select->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_GE(menu->width(), 240);
    EXPECT_EQ(menu->anchor(), select);
    // Deleted directly, not later, so the menu is left open with no anchor from the next statement
    // on.
    delete select;
    EXPECT_EQ(menu->anchor(), nullptr);
    // The press outside asks the anchor where it is: it must not reach the deleted select.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(600, 400));
    EXPECT_TRUE(waitUntil([&] { return QvMenuHost::of(window.get())->openSurfaces().isEmpty(); }));
}

// A select inside a modal dialog: its menu lies over the dialog, keeps the focus and is pressed.
TEST_F(MenusTest, ASelectInsideAModalEntryOpensItsMenuOverIt)
{
    // The click near the end goes through windowHandle(), which needs the window's native
    // counterpart to exist.
    window->show();
    std::vector<QVariant> changes;
    auto* dialog = new QWidget;
    dialog->resize(300, 200);
    auto* select = new QvSelect(QStringLiteral("a"),
                                {{QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("b"), QStringLiteral("B")}},
                                [&](QVariant v) { changes.push_back(v); }, dialog);
    // The dialog lies at (100, 100) in the window, which puts the select at (300, 120) there.
    select->setGeometry(QRect(QPoint(200, 20), select->sizeHint()));
    QvOverlayOptions options;
    options.modal = true;
    // Ignores the size and widget it is given and returns a fixed place, so the geometry is known
    // in advance.
    options.place = [](QSize, QWidget*) { return QRect(100, 100, 300, 200); };
    QvOverlayLayer::of(window.get())->open(window.get(), dialog, options);
    QApplication::processEvents();

    QTest::mouseClick(select, Qt::LeftButton);
    QvMenuSurface* menu = select->menu();
    ASSERT_NE(menu, nullptr);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents(); // the layer restacks after the window got a child
    EXPECT_FALSE(QvOverlayLayer::isBehindModal(menu->rows()[1]));
    // The centre of row B in window coordinates, used both to look up the topmost widget there and
    // to click on it.
    const QPoint onB = menu->rows()[1]->mapTo(window.get(), menu->rows()[1]->rect().center());
    EXPECT_TRUE(menu->isAncestorOf(window->childAt(onB))) << "the menu lies over the dialog";
    EXPECT_TRUE(menu->isAncestorOf(QApplication::focusWidget())) << "the barrier left the focus in the menu";
    // Sent to the native window rather than to the row, so Qt finds the receiver from the
    // position. If the modal barrier lay on top it would get the click, and the choice below would
    // be missing.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, onB);
    QApplication::processEvents();
    EXPECT_EQ(changes, std::vector<QVariant>{QStringLiteral("b")});
}

// The same scope is tried from a plain control and from a text field. On the plain control all the
// bound keys run their actions; in the field only those it does not need for editing do.
TEST_F(MenusTest, ShortcutScopeLeavesEditingKeysToTextFields)
{
    std::vector<QString> ran;
    auto* root = new QWidget(window.get());
    root->setGeometry(window->rect());
    auto* field = new QLineEdit(root);
    auto* plain = new QWidget(root);
    plain->setFocusPolicy(Qt::StrongFocus);
    plain->setGeometry(0, 40, 40, 20);
    root->show();
    auto* scope = new QvShortcutScope(root);
    // A binding names an intent and holds a pair of activators, Apple's first. Delete is spelled
    // out because its halves use different keys: Command+Backspace on Apple, Delete alone
    // elsewhere. The second argument of shortcutPair() adds Shift.
    scope->setBindings({{"PreviousPeriodIntent", shortcutPair(Qt::Key_Left)},
                        {"NewEventIntent", shortcutPair(Qt::Key_N)},
                        {"GoToDateIntent", shortcutPair(Qt::Key_T, true)},
                        {"DeleteEventIntent", {{Qt::Key_Backspace, false, false, false, true}, {Qt::Key_Delete}}},
                        {"SyncNowIntent", shortcutPair(Qt::Key_R, true)}});
    // The name is captured by value because it is a parameter of this lambda and is gone when the
    // returned action runs; ran outlives the actions and is captured by reference.
    auto record = [&](const char* name) { return [&, name] { ran.push_back(QString::fromLatin1(name)); }; };
    // SyncNowIntent is left out on purpose of the check below: it has a binding but no action.
    scope->setActions({{"PreviousPeriodIntent", record("previous")},
                       {"NewEventIntent", record("new")},
                       {"GoToDateIntent", record("goto")},
                       {"DeleteEventIntent", record("delete")}});
    EXPECT_EQ(QvShortcutScope::of(field), scope);

    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(plain, Qt::Key_Delete);
    QTest::keyClick(plain, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(ran, (std::vector<QString>{"previous", "delete", "new"}));

    // Cleared so that the next comparison sees only what ran while the field had the focus.
    ran.clear();
    field->setText(QStringLiteral("abc"));
    field->setFocus();
    // With the cursor behind "abc", Ctrl+Left jumps over the single word to position 0. The final
    // position thus proves that the field itself handled the key.
    field->setCursorPosition(3);
    QTest::keyClick(field, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    // Ctrl+Shift+T is not an editing key on this platform, so its action runs although the field
    // has the focus.
    QTest::keyClick(field, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier); // no action: nothing runs
    EXPECT_EQ(ran, std::vector<QString>{"goto"}) << "the field keeps Ctrl+Left and Delete";
    EXPECT_EQ(field->cursorPosition(), 0) << "Ctrl+Left moved the cursor";

    setQvTargetPlatform(QvTargetPlatform::macOS);
    // Handing the scope its own bindings again makes it build its map under the new platform,
    // where the delete intent sits on Command+Backspace.
    scope->setBindings(scope->bindings());
    EXPECT_EQ(scope->activatorMap().value({Qt::Key_Backspace, false, false, false, true}), QStringLiteral("DeleteEventIntent"));
}

// A control that uses Delete itself and says so in the shortcut-override step, as the time
// field's segments, the text fields and the pickers do.
class DeleteClaimingControl : public QWidget {
public:
    using QWidget::QWidget;
    // Counts the Delete presses that arrive as ordinary keys.
    int deletes = 0;

protected:
    // Qt sends a shortcut override before it treats a key as a shortcut. Accepting it asks for the
    // key as a normal press, which then arrives in keyPressEvent(). Everything else takes the
    // usual path.
    bool event(QEvent* e) override
    {
        // The type is tested first because the cast to QKeyEvent holds only for key events.
        if (e->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
            e->accept();
            return true;
        }
        return QWidget::event(e);
    }
    // Other keys go to the base class, which leaves them unaccepted so that they can travel on to
    // the parent.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Delete)
            ++deletes;
        else
            QWidget::keyPressEvent(e);
    }
};

// Delete is pressed from three places: the control that claims it, a part inside that control, and
// a plain control. Only the last may run the delete action.
TEST_F(MenusTest, AFocusedControlThatClaimsAKeyGetsItBeforeTheScope)
{
    std::vector<QString> ran;
    auto* root = new QWidget(window.get());
    root->setGeometry(window->rect());
    auto* claiming = new DeleteClaimingControl(root);
    claiming->setFocusPolicy(Qt::StrongFocus);
    claiming->setGeometry(0, 0, 40, 20);
    // A part inside a claiming control: the control answers for it.
    auto* inner = new QWidget(claiming);
    inner->setFocusPolicy(Qt::StrongFocus);
    auto* plain = new QWidget(root);
    plain->setFocusPolicy(Qt::StrongFocus);
    plain->setGeometry(0, 40, 40, 20);
    root->show();
    auto* scope = new QvShortcutScope(root);
    scope->setBindings({{"DeleteEventIntent", {{Qt::Key_Backspace, false, false, false, true}, {Qt::Key_Delete}}},
                        {"NewEventIntent", shortcutPair(Qt::Key_N)}});
    scope->setActions({{"DeleteEventIntent", [&] { ran.push_back(QStringLiteral("delete")); }},
                       {"NewEventIntent", [&] { ran.push_back(QStringLiteral("new")); }}});

    claiming->setFocus();
    QTest::keyClick(claiming, Qt::Key_Delete);
    // The control claims Delete only, so Ctrl+N still reaches its action from the same focus.
    QTest::keyClick(claiming, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("new")}) << "Delete stays with the control";
    EXPECT_EQ(claiming->deletes, 1);
    inner->setFocus();
    // The inner widget handles nothing itself. The press counts for the control around it, which
    // goes from one to two, and the list of run actions does not grow.
    QTest::keyClick(inner, Qt::Key_Delete);
    EXPECT_EQ(claiming->deletes, 2);
    EXPECT_EQ(ran.size(), 1u);

    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_Delete);
    EXPECT_EQ(ran, (std::vector<QString>{QStringLiteral("new"), QStringLiteral("delete")}))
        << "a control that does not claim the key leaves it to the binding";
    EXPECT_EQ(claiming->deletes, 2);
}

// Menus are served in order, each taking the first letter of its label that is still free. For
// "Event" the e went to Edit and the v to View, so it gets n. Case makes no difference: after "A",
// the menu "a" gets nothing and "Ab" gets b. Leading signs and spaces are passed over, so "… 1"
// takes 1.
TEST(MenuBarMnemonics, EachMenuTakesTheFirstLetterNoMenuBeforeItTook)
{
    struct Case {
        QStringList labels;
        QString expected; // one character per menu, '-' for none
    };
    const std::vector<Case> cases{
        {{"File", "Edit", "View", "Event", "Account", "Help"}, "fevnah"},
        {{"Datei", "Bearbeiten", "Ansicht", "Termin", "Konto", "Hilfe"}, "dbatkh"},
        {{"Файл", "Правка", "Вид", "Событие", "Аккаунт", "Справка"}, "фпвсар"},
        {{"A", "a", "Ab"}, "a-b"},
        {{"… 1", "1"}, "1-"},
    };
    for (const Case& c : cases) {
        QString got;
        // A null character means the menu got no access key; it is written as "-" so that
        // positions still line up with the labels.
        for (const QChar m : QvMenuBar::mnemonicsFor(c.labels))
            got += m.isNull() ? QChar(u'-') : m;
        EXPECT_EQ(got, c.expected) << c.labels.join(u',').toStdString();
    }
}

// Two promises are tested together because they depend on each other: a new spec keeps the button
// widgets, so a press that itself causes a new spec still finds its button. The keyboard ways into
// the menus follow.
TEST_F(MenusTest, MenuBarKeepsItsButtonsAndOpensFromTheKeyboard)
{
    // Only the first label changes between specs; the number and order of the menus stay the same.
    const auto spec = [](const QString& file) {
        return MenuBarSpec{{MenuSpec{file, {MenuItemSpec{"New event", [] {}}, MenuItemSpec{"Quit", [] {}}}},
                            MenuSpec{"Edit", {MenuItemSpec{"Copy", [] {}}}},
                            MenuSpec{"View", {MenuItemSpec{"Day", [] {}}}}}};
    };
    auto* bar = new QvMenuBar(window.get());
    bar->setGeometry(window->rect());
    auto* content = new QWidget;
    auto* field = new QLineEdit(content);
    bar->setChild(content);
    bar->setSpec(spec(QStringLiteral("File")));
    bar->show();
    ASSERT_EQ(bar->buttons().size(), 3);
    const QList<QvMenuBarButton*> before = bar->buttons();
    // The raw pointers in before can be compared but cannot tell whether a widget still exists. A
    // QPointer turns null when its object is destroyed.
    QList<QPointer<QvMenuBarButton>> alive;
    for (QvMenuBarButton* b : before)
        alive << b;

    // A new model updates the buttons in place: same widgets, new labels.
    bar->setSpec(spec(QStringLiteral("Fichier")));
    // Runs pending deferred deletions now. A button that had been replaced and scheduled for
    // deletion would be gone after this, and its QPointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(std::all_of(alive.begin(), alive.end(), [](const auto& b) { return !b.isNull(); }));
    EXPECT_EQ(bar->buttons(), before);
    EXPECT_EQ(bar->buttons()[0]->label(), QStringLiteral("Fichier"));
    EXPECT_GT(bar->buttons()[0]->width(), QFontMetrics(bar->buttons()[0]->font()).horizontalAdvance("File"));

    // A click that takes the focus from a text field, whose focus change renders a new model
    // (as the window does), opens the menu of the very button pressed.
    field->setFocus();
    ASSERT_TRUE(bar->textEditingFocused());
    int renders = 0;
    // Stands in for an owner that renders on each focus change: the press on the button moves the
    // focus, and the spec is set again while that click is still being handled.
    const QMetaObject::Connection rendering =
        QObject::connect(qApp, &QApplication::focusChanged, bar, [&] {
            ++renders;
            bar->setSpec(spec(QStringLiteral("File")));
        });
    QPointer<QvMenuBarButton> pressed = bar->buttons()[0];
    QTest::mouseClick(pressed, Qt::LeftButton);
    // Disconnected before the keyboard part, so later focus changes no longer set the spec.
    QObject::disconnect(rendering);
    // At least one render must have happened, or the click would have proved nothing; how many
    // focus changes a click causes is left open.
    EXPECT_GE(renders, 1);
    // Checked before the pointer is used: it would be null if the render had destroyed the button.
    ASSERT_TRUE(pressed);
    EXPECT_EQ(bar->buttons()[0], pressed.data());
    EXPECT_EQ(bar->openIndex(), 0);
    bar->closeMenu();

    // F10 opens the first menu with its first item focused; F10 again closes it.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_F10);
    ASSERT_NE(bar->openMenu(), nullptr);
    EXPECT_EQ(bar->openIndex(), 0);
    EXPECT_TRUE(bar->openMenu()->rows()[0]->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(bar->openMenu(), nullptr);
    EXPECT_TRUE(field->hasFocus());

    // Alt with a menu's access key opens that menu; a letter no menu has goes to the field.
    QTest::keyClick(field, Qt::Key_V, Qt::AltModifier);
    EXPECT_EQ(bar->openIndex(), 2);
    // Sent to the focused widget, which is now in the open menu, so the switch has to work from
    // there as well.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(bar->openIndex(), 1) << "another access key switches menus";
    bar->closeMenu();
    field->setFocus();
    // Quit is an item inside File, not a menu, so its letter opens nothing.
    QTest::keyClick(field, Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(bar->openMenu(), nullptr);

    // Fewer menus: the extra button goes.
    bar->setSpec(MenuBarSpec{{MenuSpec{"File", {MenuItemSpec{"Quit", [] {}}}}}});
    EXPECT_EQ(bar->buttons().size(), 1);
    // The surviving button is still the first one created, so buttons are removed from the end.
    EXPECT_EQ(bar->buttons()[0], before[0]);
}

// The colour of a row's text: its pixel furthest from the row's background.
OvColor inkOf(const QImage& row)
{
    // The sample point is two pixels in from the left edge at half height, where the row's plain
    // background is expected. Text reaching that point would spoil the result.
    const QColor background = row.pixelColor(2, row.height() / 2);
    const OvColor base = OvColor::fromArgb32(background.rgba());
    OvColor ink = base;
    // One is the contrast of a colour with itself, the lowest there is. A row with nothing drawn
    // on it therefore returns its background colour.
    double best = 1;
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < row.width(); ++x) {
            const OvColor c = OvColor::fromArgb32(row.pixel(x, y));
            if (const double r = contrastRatio(c, base); r > best) {
                best = r;
                ink = c;
            }
        }
    return ink;
}

// Compares the ink of two rows that differ only in being enabled, in each theme, and saves a
// picture of each menu.
TEST_F(MenusTest, ADisabledItemLooksDisabledInEveryTheme)
{
    // As far from an enabled item as the tokens ever set secondary text from primary text.
    double floor = 1;
    for (const KitTheme& theme : kitThemes())
        floor = std::max(floor, contrastRatio(theme.tokens->textPrimary, theme.tokens->textSecondary));
    for (const KitTheme& theme : kitThemes()) {
        // Adds the theme's name to a failure, since the same checks run once per theme.
        SCOPED_TRACE(theme.name);
        // Each theme gets its own window instead of the fixture's; it is destroyed at the end of
        // the round together with the opener inside it.
        auto themed = themedWindow(theme, {420, 200});
        auto* opener = new QWidget(themed.get());
        opener->show();
        // Both rows carry the same label, so a difference in ink comes from their state and not
        // from the shape of the letters.
        std::vector<MenuEntry> entries{MenuItemSpec{"Open the event", [] {}},
                                       MenuItemSpec{"Open the event", {}, std::nullopt, std::nullopt, std::nullopt,
                                                    QStringLiteral("Coming in a future version")}};
        QvMenuSurface* menu = QvMenuSurface::open(opener, entries, opener->mapToGlobal(QPoint(10, 10)));
        ASSERT_EQ(menu->rows().size(), 2);
        QApplication::processEvents();
        // The menu is drawn once and the rows are cut from that picture, so both include the
        // menu's own background as it appears behind them.
        const QImage drawn = menu->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const auto rowImage = [&](QWidget* row) {
            return drawn.copy(QRect(row->mapTo(menu, QPoint(0, 0)), row->size()));
        };
        const QImage enabled = rowImage(menu->rows()[0]);
        const QImage disabled = rowImage(menu->rows()[1]);
        // The two inks are compared with each other, not with the background: the limit is about
        // telling the two states apart.
        const double apart = contrastRatio(inkOf(enabled), inkOf(disabled));
        EXPECT_GE(apart, floor) << "enabled and disabled items are " << apart << ":1 apart";
        const QString path = screenshotDir(QStringLiteral("kit")) +
            QStringLiteral("/menu-disabled-item-%1.png").arg(QLatin1String(theme.name));
        // A picture that cannot be written fails the test as well.
        EXPECT_TRUE(drawn.save(path)) << path.toStdString();
        QTest::keyClick(menu, Qt::Key_Escape);
    }
}

// A QCoro task starts running when it is called, so the menu is asked for before this returns to
// its caller. The rest waits until show() completes. Both pointers are used across that wait and
// have to outlive it.
QCoro::Task<> showCounting(QWidget* opener, int* completed)
{
    // Held in a named variable, so the task stays in the coroutine's frame while it is awaited.
    QCoro::Task<> showing =
        QvContextMenu::show(opener, {MenuItemSpec{"Sign out", [] {}}}, opener->mapToGlobal(QPoint(0, 36)));
    co_await showing;
    ++*completed;
}

// Counts started shows against completed ones while the menu is closed in different ways: by its
// opener, by a press elsewhere, by code and by a choice. No show may be left waiting.
TEST_F(MenusTest, ContextMenuPressOnItsOpenerClosesWithoutReopening)
{
    // A control that opens its menu when clicked, as the account card does.
    int shows = 0;
    // The waiting coroutines hold the address of this local, so the test has to see them complete
    // before it ends.
    int completed = 0;
    auto* opener = new QvButton(QStringLiteral("Account"), {}, QvButtonKind::secondary, window.get());
    opener->move(40, 40);
    opener->resize(120, 32);
    opener->setOnPressed([&] {
        ++shows;
        // The returned task is dropped; with QCoro the coroutine goes on running without it.
        showCounting(opener, &completed);
    });
    auto* other = new QWidget(window.get());
    other->setGeometry(300, 300, 100, 100);
    opener->show();
    other->show();
    // Looks the surfaces up on each call, so no pointer to a closed menu is kept.
    const auto openMenus = [&] { return QvMenuHost::of(window.get())->openSurfaces().size(); };

    QTest::mouseClick(opener, Qt::LeftButton);
    ASSERT_EQ(openMenus(), 1);
    EXPECT_EQ(completed, 0);
    QTest::mouseClick(opener, Qt::LeftButton); // closes it, and the same click does not reopen it
    // The second click did call the handler, raising the count to 2, but that show opened no menu.
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(openMenus(), 0);
    ASSERT_TRUE(waitUntil([&] { return completed == 1; })) << "the closed menu completes its show";
    QTest::mouseClick(opener, Qt::LeftButton);
    EXPECT_EQ(openMenus(), 1) << "the next press opens it again";

    // A secondary click elsewhere closes it, and that control's own menu opens at once.
    QvMenuSurface* before = QvMenuHost::of(window.get())->openSurfaces().value(0);
    // Press and release are sent separately so that the new menu opens while the button is still
    // down, right after the same press closed the old one.
    QTest::mousePress(other, Qt::RightButton);
    QvContextMenu::open(other, {MenuItemSpec{"New event", [] {}}}, other->mapToGlobal(QPoint(5, 5)));
    QTest::mouseRelease(other, Qt::RightButton);
    ASSERT_EQ(openMenus(), 1);
    EXPECT_NE(QvMenuHost::of(window.get())->openSurfaces().value(0), before);

    // Chosen with the keyboard: no pointer is down, so no guard, and the opener opens at once.
    QvMenuSurface* menu = QvMenuHost::of(window.get())->openSurfaces().value(0);
    // Clears away the other control's menu, so the opener's click below starts with nothing open.
    menu->close();
    QTest::mouseClick(opener, Qt::LeftButton);
    ASSERT_EQ(openMenus(), 1);
    QvMenuSurface* mine = QvMenuHost::of(window.get())->openSurfaces().value(0);
    // The surface holds the focus after a click opened it, so Down is needed to reach the only row
    // before Return can choose it.
    QTest::keyClick(mine, Qt::Key_Down);
    QTest::keyClick(mine->rows()[0], Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(openMenus(), 0);
    QTest::mouseClick(opener, Qt::LeftButton);
    EXPECT_EQ(openMenus(), 1);

    // Every show, whichever way its menu closed, completes once the last one closes.
    QvMenuHost::of(window.get())->openSurfaces().value(0)->close();
    // The last menu was closed just above, so the two counts can now meet. Waiting for this also
    // means that no coroutine still holds the address of the counter when the test returns.
    EXPECT_TRUE(waitUntil([&] { return completed == shows; })) << completed << " of " << shows << " shows completed";
}

} // namespace
} // namespace orvanta
