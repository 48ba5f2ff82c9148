#pragma once
// Floating wall-clock time: calendar fields without a zone, so a daylight-saving change
// can never move, stretch or drop an event. All day arithmetic of the calendar lives here.
#include <QString>
#include <chrono>
#include <cstdint>

namespace orvanta {

// A wall-clock date-time (year, month, day, hour, minute, second, microsecond) with no zone.
using FloatingDateTime = std::chrono::local_time<std::chrono::microseconds>;
// A wall-clock duration (difference of two floating date-times).
using FloatingDuration = std::chrono::microseconds;
// The fields of a floating date-time copied into UTC, where arithmetic cannot meet a zone.
using UtcDateTime = std::chrono::sys_time<std::chrono::microseconds>;
// A real moment (audit times: created, updated, deleted). Never floating.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;

// The calendar views a date can be stepped by.
enum class CalendarView { day, week, month };
QString enumName(CalendarView view);
// "CalendarView.week"
QString enumText(CalendarView view);

struct FloatingFields {
    int year = 1970;
    int month = 1;       // 1..12
    int day = 1;         // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
    int weekday = 4;     // 1 = Monday .. 7 = Sunday
    bool operator==(const FloatingFields&) const = default;
};

// Builds a floating date-time from fields that may be out of range; the calendar
// normalises them: day 0 is the last day of the previous month, month 13 is January of
// the next year, minute 540 is 09:00, negative values borrow from the larger field.
FloatingDateTime floatingDateTime(long long year, long long month, long long day, long long hour = 0,
                                  long long minute = 0, long long second = 0, long long microsecond = 0);
FloatingFields fieldsOf(FloatingDateTime t);
int weekdayOf(FloatingDateTime t); // 1 = Monday .. 7 = Sunday

FloatingDateTime dateOnly(FloatingDateTime t);
FloatingDateTime addDays(FloatingDateTime t, long long n);
FloatingDateTime truncateToMinute(FloatingDateTime t);
FloatingDateTime monthStart(FloatingDateTime t);
long long daysBetween(FloatingDateTime a, FloatingDateTime b);
UtcDateTime toFloatingUtc(FloatingDateTime t);
FloatingDateTime fromFloatingUtc(UtcDateTime u);
FloatingDateTime addFloating(FloatingDateTime t, FloatingDuration d);
FloatingDuration floatingDifference(FloatingDateTime a, FloatingDateTime b);
long long floatingMinutesBetween(FloatingDateTime a, FloatingDateTime b);
FloatingDuration negateDuration(FloatingDuration d);
FloatingDateTime addMonthsClamped(FloatingDateTime t, long long n);
FloatingDateTime stepDate(CalendarView v, FloatingDateTime t, long long n);
bool isValidWeekday(int weekday);
int daysInMonth(long long year, long long month);

// "2025-05-31T18:00:00" (with ".ffffff" when there are sub-seconds), for logs and test failures.
QString floatingIsoText(FloatingDateTime t);

} // namespace orvanta
