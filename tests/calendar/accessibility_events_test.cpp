// What assistive technology hears from the painted calendar views: each view whose accessible
// children change (the all-day band, a month day, a day column) sends a reorder, so a screen
// reader reads the new children; a rebuild that keeps them says nothing. Runs with Qt's AT-SPI
// bridge on (tests/support/with_accessibility_bus.sh).
#include "calendar/state/visible_range.h"
#include "calendar/views/all_day_band.h"
#include "calendar/views/month_grid_view.h"
#include "calendar/views/time_grid_column.h"
#include "tests/calendar/grid_fixture.h"
#include "tests/support/accessibility_bus.h"

#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

class AccessibilityEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!joinAccessibilityBus()) {
            markSkippedForMissingFacility(QStringLiteral("the accessibility bus"));
            GTEST_SKIP() << "Qt's accessibility bridge is off: run under tests/support/with_accessibility_bus.sh";
        }
    }
    GridDragNotifier drag; // outlives the views of the host
    std::unique_ptr<QWidget> host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {980, 700});
};

QList<FloatingDateTime> weekOf(FloatingDateTime sunday)
{
    QList<FloatingDateTime> days;
    for (int i = 0; i < 7; ++i)
        days << addFloating(sunday, std::chrono::hours(24 * i));
    return days;
}

TEST_F(AccessibilityEvents, TheBandSendsAReorderWhenItsBarsOrCountsChange)
{
    const QList<FloatingDateTime> days = weekOf(at(2026, 3, 8));
    std::vector<CalendarEventPtr> events;
    for (int i = 1; i <= 3; ++i)
        events.push_back(allDayEvent(i, QStringLiteral("Trip %1").arg(i), at(2026, 3, 9), at(2026, 3, 11)));
    auto* row = new AllDayBandRow(nullptr, englishTexts(), nullptr, host.get());
    row->setGeometry(0, 0, 756, 36);
    host->show();
    AllDayBandArea* area = row->area();
    const auto show = [&] { row->setData({days, buildWeekLayout(days, events).bars, std::nullopt}); };
    show();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(area);
    ASSERT_TRUE(iface);
    const int widgets = iface->childCount() - 3;
    AccessibleEventCatcher catcher;

    show();
    EXPECT_EQ(catcher.count(area, QAccessible::ObjectReorder), 0) << "the same bars";

    // Two more events over the same days: a count comes under each of the three days.
    events.push_back(allDayEvent(4, QStringLiteral("Trip 4"), at(2026, 3, 9), at(2026, 3, 11)));
    events.push_back(allDayEvent(5, QStringLiteral("Trip 5"), at(2026, 3, 9), at(2026, 3, 11)));
    show();
    EXPECT_EQ(catcher.count(area, QAccessible::ObjectReorder), 1);
    ASSERT_EQ(iface->childCount(), widgets + 6);
    EXPECT_EQ(iface->child(3)->text(QAccessible::Name), QStringLiteral("2 more events"));

    // Another event in place of one: as many children as before, another among them.
    catcher.clear();
    events[0] = allDayEvent(9, QStringLiteral("Fair"), at(2026, 3, 9), at(2026, 3, 11));
    show();
    EXPECT_EQ(catcher.count(area, QAccessible::ObjectReorder), 1);

    catcher.clear();
    events.clear();
    show();
    EXPECT_EQ(catcher.count(area, QAccessible::ObjectReorder), 1);
    EXPECT_EQ(iface->childCount(), widgets);
}

TEST_F(AccessibilityEvents, AMonthDaySendsAReorderWhenItsChipsOrItsMoreRowChange)
{
    std::vector<CalendarEventPtr> events;
    for (int i = 0; i < 12; ++i)
        events.push_back(timedEvent(i + 1, QStringLiteral("Item %1").arg(i), at(2026, 3, 11, 8 + i), at(2026, 3, 11, 9 + i)));
    events.push_back(timedEvent(20, QStringLiteral("Dentist"), at(2026, 3, 12, 15), at(2026, 3, 12, 16)));
    const VisibleRange range = visibleRangeFor(CalendarView::month, at(2026, 3, 11), OvWeekFirstDay::sunday);
    auto* grid = new MonthGridView(std::make_shared<GridHooks>(), englishTexts(), host.get());
    grid->setGeometry(0, 0, 980, 700);
    const auto show = [&] {
        grid->setData({range.days, at(2026, 3, 11), at(2026, 3, 11), OvWeekFirstDay::sunday, events, std::nullopt});
    };
    show();
    host->show();
    MonthDayCell* crowded = grid->cellFor(at(2026, 3, 11));
    MonthDayCell* thursday = grid->cellFor(at(2026, 3, 12));
    MonthDayCell* quiet = grid->cellFor(at(2026, 3, 20));
    ASSERT_TRUE(crowded && thursday && quiet);
    ASSERT_FALSE(crowded->moreRect().isEmpty());
    AccessibleEventCatcher catcher;

    // All but two of the crowded day's items gone: its "+N" row goes.
    events.erase(events.begin() + 2, events.begin() + 12);
    show();
    EXPECT_TRUE(crowded->moreRect().isEmpty());
    EXPECT_EQ(catcher.count(crowded, QAccessible::ObjectReorder), 1);
    EXPECT_EQ(catcher.count(thursday, QAccessible::ObjectReorder), 0);
    EXPECT_EQ(catcher.count(quiet, QAccessible::ObjectReorder), 0);

    // The dentist on Thursday swapped for another event.
    catcher.clear();
    events.back() = timedEvent(21, QStringLiteral("Barber"), at(2026, 3, 12, 15), at(2026, 3, 12, 16));
    show();
    EXPECT_EQ(catcher.count(thursday, QAccessible::ObjectReorder), 1);
    EXPECT_EQ(catcher.count(crowded, QAccessible::ObjectReorder), 0);
}

TEST_F(AccessibilityEvents, ADayColumnSendsAReorderWhenItsBlocksOrMarksChange)
{
    auto* column = new TimeGridDayColumn(nullptr, englishTexts(), &drag, nullptr, host.get());
    column->setGeometry(0, 0, 200, 1152);
    host->show();
    std::vector<CalendarEventPtr> events{timedEvent(1, QStringLiteral("Call"), at(2026, 3, 9, 10), at(2026, 3, 9, 11))};
    const auto show = [&] {
        column->setData({at(2026, 3, 9), buildWeekLayout({at(2026, 3, 9)}, events).dayColumns[0], false, std::nullopt});
    };
    show();
    AccessibleEventCatcher catcher;
    show();
    EXPECT_EQ(catcher.count(column, QAccessible::ObjectReorder), 0) << "the same block";

    // More calls at ten than the column has room for: blocks and a "+N" mark come.
    for (int i = 2; i <= 14; ++i)
        events.push_back(timedEvent(i, QStringLiteral("Call %1").arg(i), at(2026, 3, 9, 10), at(2026, 3, 9, 11)));
    show();
    ASSERT_EQ(column->overflows().size(), 1);
    EXPECT_EQ(catcher.count(column, QAccessible::ObjectReorder), 1);

    // Wide enough for every block: the mark goes.
    catcher.clear();
    column->resize(1000, 1152);
    EXPECT_TRUE(column->overflows().isEmpty());
    EXPECT_EQ(catcher.count(column, QAccessible::ObjectReorder), 1);
}

} // namespace
} // namespace orvanta::testing
