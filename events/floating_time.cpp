#include "events/floating_time.h"

#include <algorithm>

namespace orvanta {

namespace {

using namespace std::chrono;

long long floorDiv(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Midnight of day 1 of the (normalised) year and month.
local_days firstOfMonth(long long year, long long month)
{
    const long long m0 = month - 1;
    const long long carry = floorDiv(m0, 12);
    const long long y = year + carry;
    const long long m = m0 - carry * 12 + 1;
    return local_days{std::chrono::year{int(y)} / std::chrono::month{unsigned(m)} / std::chrono::day{1}};
}

} // namespace

FloatingDateTime floatingDateTime(long long year, long long month, long long day, long long hour, long long minute,
                                  long long second, long long microsecond)
{
    const local_days first = firstOfMonth(year, month);
    return FloatingDateTime{first + days{day - 1}} + hours{hour} + minutes{minute} + seconds{second}
        + microseconds{microsecond};
}

FloatingFields fieldsOf(FloatingDateTime t)
{
    const local_days ld = floor<days>(t);
    const year_month_day ymd{ld};
    const hh_mm_ss<microseconds> tod{t - ld};
    FloatingFields f;
    f.year = int(ymd.year());
    f.month = int(unsigned(ymd.month()));
    f.day = int(unsigned(ymd.day()));
    f.hour = int(tod.hours().count());
    f.minute = int(tod.minutes().count());
    f.second = int(tod.seconds().count());
    f.microsecond = int(tod.subseconds().count());
    f.weekday = int(weekday{ld}.iso_encoding());
    return f;
}

int weekdayOf(FloatingDateTime t)
{
    return int(weekday{floor<days>(t)}.iso_encoding());
}

FloatingDateTime dateOnly(FloatingDateTime t)
{
    return FloatingDateTime{floor<days>(t)};
}

FloatingDateTime addDays(FloatingDateTime t, long long n)
{
    return FloatingDateTime{floor<days>(t) + days{n}};
}

FloatingDateTime truncateToMinute(FloatingDateTime t)
{
    return FloatingDateTime{floor<minutes>(t)};
}

FloatingDateTime monthStart(FloatingDateTime t)
{
    const year_month_day ymd{floor<days>(t)};
    return FloatingDateTime{local_days{ymd.year() / ymd.month() / std::chrono::day{1}}};
}

long long daysBetween(FloatingDateTime a, FloatingDateTime b)
{
    return (floor<days>(b) - floor<days>(a)).count();
}

UtcDateTime toFloatingUtc(FloatingDateTime t)
{
    return UtcDateTime{floor<seconds>(t.time_since_epoch())};
}

FloatingDateTime fromFloatingUtc(UtcDateTime u)
{
    return FloatingDateTime{floor<seconds>(u.time_since_epoch())};
}

FloatingDateTime addFloating(FloatingDateTime t, FloatingDuration d)
{
    return fromFloatingUtc(toFloatingUtc(t) + d);
}

FloatingDuration floatingDifference(FloatingDateTime a, FloatingDateTime b)
{
    return toFloatingUtc(b) - toFloatingUtc(a);
}

long long floatingMinutesBetween(FloatingDateTime a, FloatingDateTime b)
{
    return duration_cast<minutes>(floatingDifference(a, b)).count();
}

FloatingDuration negateDuration(FloatingDuration d)
{
    return -d;
}

FloatingDateTime addMonthsClamped(FloatingDateTime t, long long n)
{
    const year_month_day ymd{floor<days>(t)};
    const year_month_day target{firstOfMonth(int(ymd.year()), (long long)unsigned(ymd.month()) + n)};
    const int length = daysInMonth(int(target.year()), unsigned(target.month()));
    const int dayOfMonth = std::clamp(int(unsigned(ymd.day())), 1, length);
    return FloatingDateTime{local_days{target.year() / target.month() / std::chrono::day{unsigned(dayOfMonth)}}};
}

FloatingDateTime stepDate(CalendarView v, FloatingDateTime t, long long n)
{
    switch (v) {
    case CalendarView::day:
        return addDays(t, n);
    case CalendarView::week:
        return addDays(t, 7 * n);
    case CalendarView::month:
        return addMonthsClamped(t, n);
    }
    return t;
}

bool isValidWeekday(int weekday)
{
    return weekday >= 1 && weekday <= 7;
}

int daysInMonth(long long year, long long month)
{
    // Day 0 of the next month is the last day of this one.
    const year_month_day last{firstOfMonth(year, month + 1) - days{1}};
    return int(unsigned(last.day()));
}

QString enumName(CalendarView view)
{
    switch (view) {
    case CalendarView::day:
        return QStringLiteral("day");
    case CalendarView::week:
        return QStringLiteral("week");
    case CalendarView::month:
        return QStringLiteral("month");
    }
    return {};
}

QString enumText(CalendarView view)
{
    return QStringLiteral("CalendarView.") + enumName(view);
}

QString floatingIsoText(FloatingDateTime t)
{
    const FloatingFields f = fieldsOf(t);
    QString text = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
    if (f.microsecond != 0)
        text += QString::asprintf(".%06d", f.microsecond);
    return text;
}

} // namespace orvanta
