// Grid keyboard navigation: the move arithmetic and the key rules.
#include "design/interaction/qv_grid_navigator.h"

#include <gtest/gtest.h>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

namespace orvanta {
namespace {

TEST(GridNavigator, MoveTable)
{
    struct Case {
        int count;
        int from;
        QvGridMove move;
        int to;
    };
    using M = QvGridMove;
    // With 7 columns a page is four rows, so 3 goes to 31. When fewer rows remain the move stops
    // at the edge row in the same column: 10 goes up to 3. With 38 cells the last row holds only
    // 35 to 37, so down from 34 would reach 41 and lands on 37 instead. An empty grid returns the
    // start index unchanged.
    const Case cases[] = {
        {42, 40, M::down, 40},      {42, 3, M::pageDown, 31},  {42, 31, M::pageUp, 3},    {42, 10, M::pageUp, 3},
        {42, 38, M::pageDown, 38},  {38, 34, M::down, 37},     {38, 27, M::down, 34},     {38, 29, M::down, 36},
        {38, 30, M::down, 37},      {38, 37, M::up, 30},       {42, 0, M::left, 0},       {42, 7, M::left, 6},
        {42, 6, M::right, 7},       {42, 41, M::right, 41},    {42, 20, M::home, 0},      {42, 20, M::end, 41},
        {42, 2, M::up, 2},          {42, 9, M::up, 2},         {35, 30, M::pageDown, 30}, {3, 1, M::down, 1},
        {0, 5, M::right, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QvGridNavigator::moveIndex({c.count, 7}, c.from, c.move), c.to)
            << c.count << " cells, from " << c.from << " move " << int(c.move);
}

class GridNavigatorKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid = std::make_unique<QWidget>();
        navigator = new QvGridNavigator(grid.get());
        navigator->setShape({42, 7});
        // The recorders only note what is reported; they don't call setCurrentIndex, and the
        // expected indexes below depend on that.
        navigator->setOnMove([this](int i, bool extend) { moves.emplace_back(i, extend); });
        navigator->setOnActivate([this](int i) { activations.push_back(i); });
    }

    // Hands the event straight to the navigator without Qt's event delivery. The result tells
    // whether the key was consumed.
    bool press(int key, Qt::KeyboardModifiers modifiers = {}, bool repeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
        return navigator->handleKey(event);
    }

    std::unique_ptr<QWidget> grid;
    QvGridNavigator* navigator;
    std::vector<std::pair<int, bool>> moves;
    std::vector<int> activations;
};

TEST_F(GridNavigatorKeys, MovesAndActivation)
{
    navigator->setCurrentIndex(0);
    EXPECT_TRUE(press(Qt::Key_Left)) << "handled even when nothing moves";
    EXPECT_TRUE(moves.empty());
    navigator->setCurrentIndex(7);
    EXPECT_TRUE(press(Qt::Key_Left));
    EXPECT_TRUE(press(Qt::Key_Down, Qt::ShiftModifier));
    EXPECT_TRUE(press(Qt::Key_Right, Qt::KeypadModifier));
    // Each target is counted from 7: 7 - 1, 7 + 7 and 7 + 1. The navigator reports a target but
    // leaves its own index alone until the owner sets it, and setting it reports no move.
    EXPECT_EQ(moves, (std::vector<std::pair<int, bool>>{{6, false}, {14, true}, {8, false}}));

    EXPECT_TRUE(press(Qt::Key_Return));
    EXPECT_TRUE(press(Qt::Key_Return, {}, true)) << "repeats are swallowed";
    EXPECT_TRUE(press(Qt::Key_Enter, Qt::KeypadModifier));
    EXPECT_TRUE(press(Qt::Key_Space));
    // Four presses give three activations, because the auto-repeated Return is consumed without
    // activating.
    EXPECT_EQ(activations, (std::vector<int>{7, 7, 7}));

    navigator->setCurrentIndex(99);
    press(Qt::Key_Space);
    EXPECT_EQ(activations.back(), 41) << "the current index is clamped into the grid";
}

TEST_F(GridNavigatorKeys, IgnoredKeys)
{
    navigator->setCurrentIndex(10);
    EXPECT_FALSE(press(Qt::Key_Right, Qt::ControlModifier));
    EXPECT_FALSE(press(Qt::Key_Right, Qt::MetaModifier));
    EXPECT_FALSE(press(Qt::Key_Right, Qt::AltModifier));
    EXPECT_FALSE(press(Qt::Key_A));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, {});
    EXPECT_FALSE(navigator->handleKey(release));
    // With no cells the arrow key is left to others, although an index had been set before.
    navigator->setShape({0, 7});
    EXPECT_FALSE(press(Qt::Key_Right));
    EXPECT_TRUE(moves.empty());
}

TEST_F(GridNavigatorKeys, WithoutCurrentCellAndRightToLeft)
{
    EXPECT_FALSE(press(Qt::Key_Return)) << "nothing to activate";
    // Without a current cell an arrow starts at the first cell, while End still goes to the last
    // one, 41.
    EXPECT_TRUE(press(Qt::Key_Up));
    EXPECT_TRUE(press(Qt::Key_End));
    EXPECT_EQ(moves, (std::vector<std::pair<int, bool>>{{0, false}, {41, false}}));

    moves.clear();
    grid->setLayoutDirection(Qt::RightToLeft);
    navigator->setCurrentIndex(10);
    // In a right-to-left layout the left arrow leads to the next cell, so 10 becomes 11.
    press(Qt::Key_Left);
    EXPECT_EQ(moves, (std::vector<std::pair<int, bool>>{{11, false}}));
}

TEST_F(GridNavigatorKeys, TextFieldsKeepTheirKeys)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    // Sharing one window lets keyboard focus pass between the field and the grid.
    grid->setParent(&window);
    grid->setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    // Widgets gain real focus only in an active window, so the focus checks below would mean
    // nothing without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    navigator->setCurrentIndex(3);
    field->setFocus();
    EXPECT_FALSE(press(Qt::Key_Right));
    grid->setFocus();
    // Unlike press(), this sends the key to the widget itself, which shows that the navigator
    // picks up the grid's events without being called.
    QTest::keyClick(grid.get(), Qt::Key_Right);
    EXPECT_EQ(moves, (std::vector<std::pair<int, bool>>{{4, false}}));
    // The fixture's unique_ptr owns the grid. Left as a child, it would be deleted with the window
    // and then a second time by the fixture.
    grid->setParent(nullptr);
}

} // namespace
} // namespace orvanta
