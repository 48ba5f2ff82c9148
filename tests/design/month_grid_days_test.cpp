/*
 * Checks that a month grid is a run of consecutive days in whole weeks, starting on the chosen
 * weekday and reaching just far enough to hold the month, and that weekStartOf goes back to that
 * weekday by zero to six days.
 */
#include "design/pickers/ov_month_grid_days.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono;

TEST(MonthGridDays, WholeWeeksForEitherFirstDay)
{
    struct Row {
        year_month month;
        OvWeekFirstDay firstDay;
        local_days first;
        int count;
    };
    // For March 2026 with Monday first, the 1st is a Sunday, so six days of February lead; 6 + 31
    // = 37 days round up to six weeks, 42.
    const Row rows[] = {
        // February 2026 begins on a Sunday and has 28 days.
        {2026y / February, OvWeekFirstDay::sunday, local_days{2026y / February / 1}, 28},
        {2026y / February, OvWeekFirstDay::monday, local_days{2026y / January / 26}, 35},
        // March 2026: 31 days from a Sunday.
        {2026y / March, OvWeekFirstDay::monday, local_days{2026y / February / 23}, 42},
        {2026y / March, OvWeekFirstDay::sunday, local_days{2026y / March / 1}, 35},
        // March 2025 begins on a Saturday.
        {2025y / March, OvWeekFirstDay::sunday, local_days{2025y / February / 23}, 42},
        {2025y / March, OvWeekFirstDay::monday, local_days{2025y / February / 24}, 42},
        // A leap February from a Monday.
        {2016y / February, OvWeekFirstDay::monday, local_days{2016y / February / 1}, 35},
    };
    for (const Row& row : rows) {
        const QList<local_days> grid = monthGridDays(row.month, row.firstDay);
        // Stops the test on a wrong size, since front() below needs a list that is not empty.
        ASSERT_EQ(grid.size(), row.count) << int(row.month.year()) << "-" << unsigned(row.month.month());
        EXPECT_EQ(grid.front(), row.first);
        for (qsizetype i = 1; i < grid.size(); ++i)
            EXPECT_EQ(grid[i] - grid[i - 1], days{1});
        EXPECT_EQ(weekday{grid.front()}, row.firstDay == OvWeekFirstDay::monday ? Monday : Sunday);
    }
}

TEST(MonthGridDays, WeekStartOfTakesTheDayItselfWhenItStartsTheWeek)
{
    const local_days sunday{2026y / March / 15};
    EXPECT_EQ(weekStartOf(sunday, OvWeekFirstDay::sunday), sunday);
    // With Monday first a Sunday is the last day of its week, so the 15th goes back six days.
    EXPECT_EQ(weekStartOf(sunday, OvWeekFirstDay::monday), local_days{2026y / March / 9});
    const local_days monday{2026y / March / 16};
    EXPECT_EQ(weekStartOf(monday, OvWeekFirstDay::monday), monday);
    EXPECT_EQ(weekStartOf(monday, OvWeekFirstDay::sunday), sunday);
}

} // namespace
} // namespace orvanta
