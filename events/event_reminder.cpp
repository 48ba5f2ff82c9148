/*
 * Works out when a reminder fires and gives reminders their text and hash. The kind held decides
 * the arithmetic: whole days are subtracted from the calendar date, other minute counts from real
 * time through the system zone. Without a reminder there is no fire time.
 */
#include "events/event_reminder.h"

#include "events/clock.h"

namespace orvanta {

using ::qHash;

std::optional<FloatingDateTime> EventReminder::fireTime(FloatingDateTime occurrenceStart, int allDayReminderMinute) const
{
    if (const auto* before = as<MinutesBeforeReminder>()) {
        // Zero also divides by 1440, so it is excluded here; 2880 minutes means two days.
        if (before->minutes > 0 && before->minutes % 1440 == 0) {
            // Whole days keep the wall-clock time, also across a daylight-saving change.
            const FloatingFields f = fieldsOf(occurrenceStart);
            // The day may drop below 1: one day before 1 March passes day 0, which
            // floatingDateTime has to carry into February.
            return floatingDateTime(f.year, f.month, f.day - before->minutes / 1440, f.hour, f.minute);
        }
        if (before->minutes == 0)
            return occurrenceStart;
        // Elapsed time: the notification fires this many real minutes before the start.
        const Instant at = localToInstant(occurrenceStart) - std::chrono::minutes{before->minutes};
        // If clocks jump from 02:00 to 03:00, 60 minutes before 03:30 is 01:30.
        return instantToLocal(at);
    }
    if (const auto* before = as<DaysBeforeReminder>()) {
        const FloatingFields f = fieldsOf(occurrenceStart);
        // The minute count goes in with hour 0, so 540 stands for 09:00.
        return floatingDateTime(f.year, f.month, f.day - before->days, 0, allDayReminderMinute);
    }
    return std::nullopt;
}

QString EventReminder::toString() const
{
    if (const auto* before = as<MinutesBeforeReminder>())
        return QStringLiteral("MinutesBeforeReminder(minutes: %1)").arg(before->minutes);
    if (const auto* before = as<DaysBeforeReminder>())
        return QStringLiteral("DaysBeforeReminder(days: %1)").arg(before->days);
    return QStringLiteral("NoReminder()");
}

EventReminder minutesReminderOrNone(std::optional<int> minutes)
{
    // A present zero still makes a reminder, at the start itself.
    if (!minutes)
        return NoReminder{};
    return MinutesBeforeReminder{*minutes};
}

EventReminder daysReminderOrNone(std::optional<int> days)
{
    if (!days)
        return NoReminder{};
    return DaysBeforeReminder{*days};
}

size_t qHash(const EventReminder& reminder, size_t seed)
{
    // Hashing the kind first gives 1 minute and 1 day different seeds.
    size_t h = qHash(int(reminder.variant().index()), seed);
    if (const auto* before = reminder.as<MinutesBeforeReminder>())
        h = qHash(before->minutes, h);
    if (const auto* before = reminder.as<DaysBeforeReminder>())
        h = qHash(before->days, h);
    return h;
}

} // namespace orvanta
