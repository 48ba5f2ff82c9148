// The month grid's cells as painted widgets: chips and the "+N" row are items of the cell; a
// selection change makes nothing new; assistive technology sees each chip and the "+N" row; the
// keyboard reaches the chips of the anchor day.
#include "calendar/state/visible_range.h"
#include "calendar/views/month_grid_view.h"
#include "design/interaction/qv_interaction.h"
#include "tests/calendar/grid_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

// Drives a month grid inside a shown, active window and reads the outcome from its day cells, its
// child objects, a render counter and its accessibility interfaces. SetUp fills the hooks, which
// log what the grid reports into opened, selected and menus, and only then builds the events,
// creates the grid and hands it data. Each show() passes the whole data set again from events, so
// a test changes a selection or an event and calls it once more. Rendering is forced with grab(),
// which paints without waiting for the event loop.
class PaintedMonth : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An event id alone would not tell two occurrences of a repeating event apart, so the
        // start is part of the key. The hooks copy this lambda because they outlive SetUp.
        const auto key = [](const EventOccurrence& o) { return OccurrenceKey{o.event().id, o.start}; };
        hooks->open = [this, key](const EventOccurrence& o) { opened.push_back(key(o)); };
        hooks->select = [this, key](const EventOccurrence& o) { selected.push_back(key(o)); };
        hooks->contextMenu = [this](const EventOccurrence& o) {
            menus.push_back(o.event().title);
            return std::vector<MenuEntry>{};
        };
        // Twelve one-hour events with ids 1 to 12 crowd the anchor day, from 08:00 for "Item 0" to
        // 19:00 for "Item 11", so that some end up behind the "+N" row. Titles count from zero:
        // "Item 1" has id 2.
        for (int i = 0; i < 12; ++i)
            events.push_back(timedEvent(i + 1, QStringLiteral("Item %1").arg(i), at(2026, 3, 11, 8 + i), at(2026, 3, 11, 9 + i)));
        // Keep this event last: a later test swaps it through events.back(), and others rely on
        // its day having exactly one chip.
        events.push_back(timedEvent(20, QStringLiteral("Dentist"), at(2026, 3, 12, 15), at(2026, 3, 12, 16)));
        // The host is the parent and deletes the grid, so the raw pointer is not an owner.
        grid = new MonthGridView(hooks, englishTexts(), host.get());
        grid->setGeometry(0, 0, 980, 700);
        show(std::nullopt);
        host->show();
        host->activateWindow();
        // A widget has keyboard focus only in an active window, and a failure here skips the test
        // body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    }
    void show(std::optional<OccurrenceKey> selection, FloatingDateTime anchor = at(2026, 3, 11))
    {
        grid->setData({range.days, anchor, at(2026, 3, 11), OvWeekFirstDay::sunday, events, selection});
    }
    std::unique_ptr<QWidget> host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {980, 700});
    std::shared_ptr<GridHooks> hooks = std::make_shared<GridHooks>();
    std::vector<CalendarEventPtr> events;
    const VisibleRange range = visibleRangeFor(CalendarView::month, at(2026, 3, 11), OvWeekFirstDay::sunday);
    MonthGridView* grid = nullptr;
    std::vector<OccurrenceKey> opened, selected;
    std::vector<QString> menus;
};

TEST_F(PaintedMonth, ASelectionChangeMakesNothingNew)
{
    MonthDayCell* cell = grid->cellFor(at(2026, 3, 11));
    ASSERT_GE(cell->chips().size(), 2u);
    show(cell->chips()[0].key);
    // Painting first lets anything created lazily exist before the snapshot, so it does not count
    // as new.
    host->grab();
    const QList<QObject*> all = host->findChildren<QObject*>();
    const QSet<QObject*> before(all.begin(), all.end());
    show(cell->chips()[1].key);
    host->grab();
    const QList<QObject*> after = host->findChildren<QObject*>();
    // Comparing sets of addresses ignores child order, yet fails on an added object as well as on
    // a removed one.
    EXPECT_EQ(QSet<QObject*>(after.begin(), after.end()), before);
    EXPECT_TRUE(cell->chips()[1].content.selected);
    EXPECT_FALSE(cell->chips()[0].content.selected);
}

// A month stepped away from and back to draws none of its chips anew, unless their event changed.
TEST_F(PaintedMonth, AMonthShownAgainTakesBackItsDrawnChips)
{
    const VisibleRange april = visibleRangeFor(CalendarView::month, at(2026, 4, 15), OvWeekFirstDay::sunday);
    const std::vector<CalendarEventPtr> aprilEvents{timedEvent(50, QStringLiteral("Tax day"), at(2026, 4, 15, 9), at(2026, 4, 15, 10))};
    const auto drawnBy = [&](const auto& step) {
        // The counter is a running total shared by all cells, so only the difference around the
        // step and its painting means anything.
        const long long before = MonthDayCell::totalChipRenders();
        step();
        host->grab();
        return MonthDayCell::totalChipRenders() - before;
    };
    const auto showApril = [&] { grid->setData({april.days, at(2026, 4, 15), at(2026, 3, 11), OvWeekFirstDay::sunday, aprilEvents, std::nullopt}); };
    // Draws March beforehand, otherwise its chips could be missing from the store of drawn ones
    // when it is shown again.
    host->grab();
    EXPECT_EQ(drawnBy(showApril), 1) << "April's one chip";
    EXPECT_EQ(drawnBy([&] { show(std::nullopt); }), 0) << "March came back drawn";
    EXPECT_EQ(drawnBy(showApril), 0);
    // The dentist moved to another title while April showed: only its chip is drawn anew.
    auto renamed = std::make_shared<CalendarEvent>(*events.back());
    renamed->title = QStringLiteral("Orthodontist");
    // A changed copy replaces the pointer instead of editing the event in place, so the object
    // handed to the grid earlier keeps its old title.
    events.back() = renamed;
    EXPECT_EQ(drawnBy([&] { show(std::nullopt); }), 1);
    MonthDayCell* thursday = grid->cellFor(at(2026, 3, 12));
    ASSERT_EQ(thursday->chips().size(), 1u);
    EXPECT_EQ(thursday->chips()[0].content.occurrence.event().title, QStringLiteral("Orthodontist"));
}

TEST_F(PaintedMonth, ChipsAndTheMoreRowAreAccessibleChildrenOfTheirDay)
{
    MonthDayCell* cell = grid->cellFor(at(2026, 3, 11));
    show(cell->chips()[0].key);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(cell);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Wednesday, March 11, today"));
    const int shown = int(cell->chips().size());
    // Chips come first and the "+N" row follows them: with three chips, children 0 to 2 are chips
    // and child 3 is the row.
    ASSERT_GE(iface->childCount(), shown + 1);
    for (int i = 0; i < shown; ++i) {
        QAccessibleInterface* chip = iface->child(i);
        ASSERT_TRUE(chip);
        EXPECT_EQ(chip->role(), QAccessible::Button);
        EXPECT_TRUE(chip->text(QAccessible::Name).startsWith(QStringLiteral("Item %1").arg(i)))
            << chip->text(QAccessible::Name).toStdString();
        EXPECT_EQ(chip->state().selected, i == 0);
        EXPECT_EQ(iface->indexOfChild(chip), i);
    }
    QAccessibleInterface* more = iface->child(shown);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->role(), QAccessible::Button);
    EXPECT_EQ(more->text(QAccessible::Name), englishTexts()->texts->moreEvents(cell->fit().hidden));
    // Accessibility rectangles are in screen coordinates while moreRect() is relative to the cell,
    // hence the mapping.
    EXPECT_EQ(more->rect(), QRect(cell->mapToGlobal(cell->moreRect().topLeft()), cell->moreRect().size()));
}

TEST_F(PaintedMonth, TabReachesTheAnchorDaysChipsEnterOpensAndARightClickSelectsFirst)
{
    // The modality object is shared by the whole process, so it is switched off again once the
    // keyboard part is done.
    QvInputModality::instance()->setKeyboardNavigationActive(true);
    grid->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(grid->hasFocus());
    MonthDayCell* cell = grid->cellFor(at(2026, 3, 11));
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(cell->focusedChip(), 0);
    EXPECT_TRUE(grid->hasFocus()) << "the chips are inside the grid";
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(cell->focusedChip(), 1);
    EXPECT_EQ(selected, (std::vector<OccurrenceKey>{cell->chips()[0].key, cell->chips()[1].key})) << "focus selects";
    // The focused chip shows the focus border.
    const QRect box = cell->chips()[1].rect;
    // Kept for comparison after the focus has left. The hooks only record, so no new data reaches
    // the grid between the two grabs.
    const QImage focused = cell->grab(box).toImage();
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(opened, std::vector<OccurrenceKey>{cell->chips()[1].key});
    QTest::keyClick(grid, Qt::Key_Menu);
    EXPECT_EQ(menus, std::vector<QString>{QStringLiteral("Item 1")});
    // An arrow goes back to the days.
    QTest::keyClick(grid, Qt::Key_Down);
    // The value is optional: 0 means the first chip, and only an empty value means that no chip
    // has focus.
    EXPECT_FALSE(cell->focusedChip());
    EXPECT_NE(cell->grab(box).toImage(), focused);
    QvInputModality::instance()->setKeyboardNavigationActive(false);

    // A right click on another day's chip selects it before its menu opens.
    MonthDayCell* thursday = grid->cellFor(at(2026, 3, 12));
    ASSERT_EQ(thursday->chips().size(), 1u);
    selected.clear();
    QTest::mouseClick(thursday, Qt::RightButton, {}, thursday->chips()[0].rect.center());
    EXPECT_EQ(selected, std::vector<OccurrenceKey>{thursday->chips()[0].key});
    // menus still holds the entry from the keyboard part, so only the last one is compared.
    EXPECT_EQ(menus.back(), QStringLiteral("Dentist"));
    // And a click opens it.
    opened.clear();
    QTest::mouseClick(thursday, Qt::LeftButton, {}, thursday->chips()[0].rect.center());
    EXPECT_EQ(opened, std::vector<OccurrenceKey>{thursday->chips()[0].key});
}

} // namespace
} // namespace orvanta::testing
