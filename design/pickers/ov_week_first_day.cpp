/*
 * Converts the week's first day to and from its text and to an ISO weekday number; parsing
 * compares against enumName, so both directions share one spelling.
 */
#include "design/pickers/ov_week_first_day.h"

namespace orvanta {

QString enumName(OvWeekFirstDay day)
{
    return day == OvWeekFirstDay::monday ? QStringLiteral("monday") : QStringLiteral("sunday");
}

std::optional<OvWeekFirstDay> weekFirstDayByName(QStringView name)
{
    for (const OvWeekFirstDay day : allWeekFirstDays) {
        if (enumName(day) == name)
            return day;
    }
    return std::nullopt;
}

int isoWeekday(OvWeekFirstDay day)
{
    return day == OvWeekFirstDay::monday ? 1 : 7;
}

} // namespace orvanta
