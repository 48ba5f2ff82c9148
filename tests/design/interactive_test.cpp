// The interaction base: states, activation, focus ring rule, context-menu gestures and the
// accessibility node, driven with real widget events.
#include "design/controls/qv_button.h"
#include "design/interaction/qv_interactive.h"
#include "tests/design/kit_test_support.h"

#include <gtest/gtest.h>
#include <QAccessibleActionInterface>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace orvanta {
namespace {

using namespace orvanta::testing;

// Drives interactive controls in a themed window with synthesized mouse and key events, then
// compares their state flags, focus, cursor, callback counts and accessibility node with the
// expected result. A control from add() has no callbacks and so starts disabled; a test enables it
// by giving it a press handler. The keyboard-navigation flag and the target platform live outside
// the fixture, so SetUp clears the first and TearDown the second, which keeps one test's input
// from leaking into the next.
class InteractiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = themedWindow(kitThemes()[0]);
        // A test may end with a key event and leave the flag set, as
        // KeyboardNavigationFlagFollowsTheLastInput does; a focus test starting from that would
        // see a ring too early.
        setKeyboardNavigation(false);
    }
    // Clears the platform override set by the Control-click test. As a fixture hook it also runs
    // after a failed ASSERT, so a later test does not run as macOS.
    void TearDown() override { setQvTargetPlatform(std::nullopt); }

    // The result is owned by its Qt parent, so a test need not delete it. It is shown here because
    // a child added to a window that is already visible stays hidden otherwise, and a hidden
    // widget cannot take the focus.
    QvInteractive* add(QWidget* parent = nullptr)
    {
        auto* w = new QvInteractive(parent ? parent : window.get());
        // Stacks controls by the number of the window's direct children, counted after the new one
        // is made: as the window's only child it lands at y = 10 + 40 * 1 = 50, the next at 90.
        // The count is the window's even when another parent is passed.
        w->setGeometry(10, 10 + 40 * int(window->children().size()), 80, 30);
        w->show();
        return w;
    }

    std::unique_ptr<QWidget> window;
};

TEST_F(InteractiveTest, KeyboardNavigationFlagFollowsTheLastInput)
{
    QvInteractive* w = add();
    QTest::keyClick(w, Qt::Key_A);
    EXPECT_TRUE(keyboardNavigationActive());
    QTest::mouseClick(w, Qt::LeftButton);
    EXPECT_FALSE(keyboardNavigationActive());
    // A bare modifier sent to the window, not to the control, also counts as keyboard input.
    QTest::keyClick(window.get(), Qt::Key_Shift);
    EXPECT_TRUE(keyboardNavigationActive());
}

TEST_F(InteractiveTest, FocusRingOnlyAfterKeyboardInput)
{
    int pressed = 0;
    QvInteractive* a = add();
    QvInteractive* b = add();
    // Both get a handler because a control without one has no focus policy, and Tab would then
    // pass b by.
    for (QvInteractive* w : {a, b})
        w->setOnPressed([&] { ++pressed; });
    a->setRequestFocusOnTap(true);

    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    // The focus must really be on the control, or the missing ring below would prove nothing.
    ASSERT_TRUE(a->hasFocus());
    EXPECT_FALSE(a->interactionState().testFlag(QvInteractionState::focused)) << "a click shows no ring";

    // The Tab press does two things at once: it marks the input as keyboard input and moves the
    // focus from a to b, so b has the ring on arrival.
    QTest::keyClick(a, Qt::Key_Tab);
    ASSERT_TRUE(b->hasFocus());
    EXPECT_TRUE(b->interactionState().testFlag(QvInteractionState::focused)) << "Tab shows the ring";
    EXPECT_FALSE(a->interactionState().testFlag(QvInteractionState::focused));

    // The point lies outside both controls, which span x from 10 to 90. The focus therefore stays
    // on b, and the ring goes because of the pointer press and not because the focus was lost.
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(390, 290));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(390, 290));
    EXPECT_TRUE(b->hasFocus());
    EXPECT_FALSE(b->interactionState().testFlag(QvInteractionState::focused)) << "a pointer press hides it";
}

TEST_F(InteractiveTest, ActivationByPointerAndKeys)
{
    struct Case {
        const char* name;
        bool enabled;
        std::function<void(QWidget*)> input;
        int expected;
    };
    // Builds an input step that sends a press and no release, so an expected count of 1 means the
    // key activates on the press itself. The inner lambda copies k, m and repeat, which are gone
    // by the time the step runs.
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}, bool repeat = false) {
        return [=](QWidget* w) {
            QKeyEvent press(QEvent::KeyPress, k, m, QString(), repeat);
            QApplication::sendEvent(w, &press);
        };
    };
    const Case cases[] = {
        {"click", true, [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }, 1},
        {"return", true, key(Qt::Key_Return), 1},
        {"keypad enter", true, key(Qt::Key_Enter, Qt::KeypadModifier), 1},
        {"space", true, key(Qt::Key_Space), 1},
        {"held space repeats are swallowed", true, key(Qt::Key_Space, {}, true), 0},
        {"ctrl+return is no activation", true, key(Qt::Key_Return, Qt::ControlModifier), 0},
        {"other key", true, key(Qt::Key_A), 0},
        {"right click", true, [](QWidget* w) { QTest::mouseClick(w, Qt::RightButton); }, 0},
        {"disabled click", false, [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }, 0},
        {"disabled return", false, key(Qt::Key_Return), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int count = 0;
        QvInteractive* w = add();
        // Leaving the handler out is what makes a case disabled.
        if (c.enabled)
            w->setOnPressed([&] { ++count; });
        c.input(w);
        EXPECT_EQ(count, c.expected);
        // The handler refers to this round's count, so the control must go before the next round.
        // It also frees the slot, so the next control is placed at the same position.
        delete w;
    }
}

TEST_F(InteractiveTest, DraggingOffTheControlCancelsTheClick)
{
    int count = 0;
    QvInteractive* w = add();
    w->setOnPressed([&] { ++count; });
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(w->interactionState().testFlag(QvInteractionState::pressed));
    // Built by hand to report a move with the left button still held: the event's own button is
    // none, while its button set holds the left one. x = 200 is well past the control's width of
    // 80.
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 10), w->mapToGlobal(QPointF(200, 10)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(w, &move);
    EXPECT_FALSE(w->interactionState().testFlag(QvInteractionState::pressed));
    // The release is back inside the control, so a count of 0 shows that leaving cancelled the
    // click for good, wherever the button comes up.
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(count, 0);
}

TEST_F(InteractiveTest, StatesOfAnEnabledAndADisabledControl)
{
    QvInteractive* w = add();
    // Compares the whole flag set, so an additional flag beside disabled would fail too.
    EXPECT_EQ(w->interactionState(), QvInteractionStates(QvInteractionState::disabled));
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
    hoverOver(w);
    QTest::mousePress(w, Qt::LeftButton);
    EXPECT_EQ(w->interactionState(), QvInteractionStates(QvInteractionState::disabled)) << "never hovered or pressed";
    QTest::mouseRelease(w, Qt::LeftButton);

    // A context menu makes the control reachable by Tab but does not enable it; that takes a press
    // handler.
    w->setOnContextMenu([](QPoint) {});
    EXPECT_EQ(w->focusPolicy(), Qt::TabFocus) << "a context menu keeps it focusable";
    EXPECT_TRUE(w->interactionState().testFlag(QvInteractionState::disabled));

    // The pointer has not left since hoverOver, so enabling must bring up the hovered flag without
    // a new enter event.
    w->setOnPressed([] {});
    EXPECT_EQ(w->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(w->interactionState().testFlag(QvInteractionState::hovered)) << "the pointer is still over it";
    w->setSelected(true);
    EXPECT_EQ(w->interactionState(), QvInteractionState::hovered | QvInteractionState::selected);
    hoverAway(w);
    EXPECT_EQ(w->interactionState(), QvInteractionStates(QvInteractionState::selected));
    // A cursor set explicitly wins over the pointing hand of an enabled control.
    w->setMouseCursor(Qt::IBeamCursor);
    EXPECT_EQ(w->cursor().shape(), Qt::IBeamCursor);
}

// A control disabled while it holds the focus (a save button while it saves) keeps it, so the
// keys still have a place: Escape and the rest reach the parent, Tab goes on, and once enabled
// again the control is where the user left it.
TEST_F(InteractiveTest, AControlDisabledWhileFocusedKeepsTheFocus)
{
    // Notes the keys its children leave unhandled. The base handler is not called, so the keys end
    // here and do not go on to the window.
    struct Recorder : QWidget {
        using QWidget::QWidget;
        QList<int> keys;
        void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
    };
    auto* parent = new Recorder(window.get());
    parent->setGeometry(0, 0, 400, 300);
    parent->show();
    QvInteractive* save = add(parent);
    QvInteractive* other = add(parent);
    int presses = 0;
    save->setOnPressed([&] { ++presses; });
    other->setOnPressed([] {});
    save->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(save->hasFocus());

    // An empty handler disables the control while it holds the focus.
    save->setOnPressed({});
    EXPECT_TRUE(save->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), save);
    QTest::keyClick(save, Qt::Key_Return);
    EXPECT_EQ(presses, 0) << "a disabled control does nothing";
    QTest::keyClick(save, Qt::Key_Escape);
    EXPECT_EQ(parent->keys, (QList<int>{Qt::Key_Return, Qt::Key_Escape})) << "the keys go on to the parent";

    // No setFocus here: the control must work again from the focus it kept.
    save->setOnPressed([&] { ++presses; });
    QTest::keyClick(save, Qt::Key_Return);
    EXPECT_EQ(presses, 1);
    QTest::keyClick(save, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
}

TEST_F(InteractiveTest, NestedContextMenusOpenOnlyTheInnermostOnce)
{
    int outer = 0;
    int inner = 0;
    QvInteractive* parent = add();
    // Enlarged from 80 by 30 so that the child, which reaches to (60, 40), lies fully inside.
    parent->resize(200, 100);
    parent->setOnContextMenu([&](QPoint) { ++outer; });
    auto* child = new QvInteractive(parent);
    child->setGeometry(10, 10, 50, 30);
    child->show();
    child->setOnPressed([] {});

    QTest::mouseClick(child, Qt::RightButton);
    EXPECT_EQ(outer, 1) << "a child without a menu leaves the click to its parent";

    child->setOnContextMenu([&](QPoint) { ++inner; });
    QTest::mouseClick(child, Qt::RightButton);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 1);

    // The same press delivered a second time opens nothing more.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), child->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                      Qt::RightButton, {});
    // Both hand-made events carry this timestamp and the same global point, which makes them one
    // press seen twice.
    press.setTimestamp(4242);
    QApplication::sendEvent(child, &press);
    QMouseEvent again(QEvent::MouseButtonPress, QPointF(5, 5), child->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                      Qt::RightButton, {});
    again.setTimestamp(4242);
    // Goes straight to the parent, as when Qt passes a press on from a child. The first delivery
    // raised inner to 2; this one must leave outer at 1.
    QApplication::sendEvent(parent, &again);
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(outer, 1);
}

TEST_F(InteractiveTest, ContextMenuKeysOpenAtTheCentre)
{
    std::vector<QPoint> opened;
    QvInteractive* w = add();
    w->setGeometry(20, 20, 80, 30);
    w->setOnContextMenu([&](QPoint p) { opened.push_back(p); });
    QTest::keyClick(w, Qt::Key_F10, Qt::ShiftModifier);
    QTest::keyClick(w, Qt::Key_Menu);
    QTest::keyClick(w, Qt::Key_F10); // F10 alone is not the gesture
    ASSERT_EQ(opened.size(), 2u);
    // The handler receives global coordinates. The centre is half of 80 by 30, so (40, 15);
    // QRect::center() would give (39, 14).
    EXPECT_EQ(opened[0], w->mapToGlobal(QPoint(40, 15)));
    EXPECT_EQ(opened[1], opened[0]);

    QvInteractive* plain = add();
    plain->setOnPressed([] {});
    // Built by hand so that its accepted flag can be read afterwards, which QTest::keyClick does
    // not allow.
    QKeyEvent menu(QEvent::KeyPress, Qt::Key_Menu, {});
    QApplication::sendEvent(plain, &menu);
    EXPECT_FALSE(menu.isAccepted()) << "a control without a menu leaves the key to its parents";
}

TEST_F(InteractiveTest, ControlClickIsAContextClickOnlyOnApplePlatforms)
{
    int menus = 0;
    int presses = 0;
    QvInteractive* w = add();
    w->setOnPressed([&] { ++presses; });
    w->setOnContextMenu([&](QPoint) { ++menus; });

    QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(presses, 1) << "linux: an ordinary click";

    // From here the same input must take the other path; TearDown removes the override.
    setQvTargetPlatform(QvTargetPlatform::macOS);
    QTest::mouseClick(w, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(presses, 1) << "the Control-click opened the menu and is no click";
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(presses, 2) << "the next plain click activates again";
}

TEST_F(InteractiveTest, FocusChangesAreReported)
{
    std::vector<bool> changes;
    QvInteractive* w = add();
    w->setOnPressed([] {});
    w->setOnFocusChange([&](bool f) { changes.push_back(f); });
    w->setFocus(Qt::TabFocusReason);
    window->setFocus();
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(InteractiveTest, AccessibilityNodeCarriesRoleNameStateAndPress)
{
    int count = 0;
    auto* button = new QvButton(QStringLiteral("Save"), {}, QvButtonKind::primary, window.get());
    button->show();
    // The node is fetched once and kept, so the checks below also show that it reads name, state
    // and actions from the live button.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Save"));
    EXPECT_TRUE(node->state().disabled);
    ASSERT_NE(node->actionInterface(), nullptr);
    // A disabled button offers no action to press.
    EXPECT_TRUE(node->actionInterface()->actionNames().isEmpty());

    button->setOnPressed([&] { ++count; });
    EXPECT_FALSE(node->state().disabled);
    EXPECT_FALSE(node->state().selected);
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(count, 1);

    // The semantic label replaces the visible text as the accessible name.
    button->setSemanticLabel(QStringLiteral("Save the event"));
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Save the event"));
    button->setSelected(true);
    EXPECT_TRUE(node->state().selected);

    QvInteractive* plain = add();
    plain->setIsButton(false);
    EXPECT_NE(QAccessible::queryAccessibleInterface(plain)->role(), QAccessible::Button);
}

} // namespace
} // namespace orvanta
