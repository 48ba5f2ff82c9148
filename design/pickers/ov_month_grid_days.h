#pragma once
// The whole weeks that cover a month, as the kit's month calendar and the month view lay them out.
#include "design/pickers/ov_week_first_day.h"

#include <QList>
#include <chrono>

namespace orvanta {

// The first day of the week that holds `date`: the Monday on or before it for monday, the Sunday
// for sunday. Built from calendar fields, so always a whole day.
std::chrono::local_days weekStartOf(std::chrono::local_days date, OvWeekFirstDay firstDay);

// The days of the whole weeks from the week start on or before the 1st of `month` to the week
// that holds the month's last day: 28, 35 or 42 consecutive days.
QList<std::chrono::local_days> monthGridDays(std::chrono::year_month month, OvWeekFirstDay firstDay);

} // namespace orvanta
