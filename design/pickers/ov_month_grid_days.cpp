/*
 * Lays out month grids by calendar arithmetic: monthGridDays steps back from the 1st to its week
 * start, then lists days until whole weeks cover the month.
 */
#include "design/pickers/ov_month_grid_days.h"

namespace orvanta {

using namespace std::chrono;

local_days weekStartOf(local_days date, OvWeekFirstDay firstDay)
{
    // c_encoding: 0 = Sunday .. 6 = Saturday; iso_encoding: 1 = Monday .. 7 = Sunday.
    const weekday wd{date};
    const unsigned back = firstDay == OvWeekFirstDay::monday ? wd.iso_encoding() - 1 : wd.c_encoding();
    return date - days{back};
}

QList<local_days> monthGridDays(year_month month, OvWeekFirstDay firstDay)
{
    const local_days first{month / day{1}};
    const local_days start = weekStartOf(first, firstDay);
    const long long offset = (first - start).count();
    const long long monthDays = unsigned((month / last).day());
    // Rounds up to a multiple of seven: a 31-day month whose 1st lies 5 days into the week gives
    // (5 + 31 + 6) / 7 * 7 = 42.
    const long long count = (offset + monthDays + 6) / 7 * 7;
    QList<local_days> result;
    result.reserve(count);
    for (long long i = 0; i < count; ++i)
        result.append(start + days{i});
    return result;
}

} // namespace orvanta
