#pragma once
// When an event reminds: never, some minutes before a timed start, or some days before an
// all-day event at the all-day reminder time.
#include "events/floating_time.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace orvanta {

struct NoReminder {
    bool operator==(const NoReminder&) const = default;
};

struct MinutesBeforeReminder {
    int minutes = 0;
    bool operator==(const MinutesBeforeReminder&) const = default;
};

struct DaysBeforeReminder {
    int days = 0;
    bool operator==(const DaysBeforeReminder&) const = default;
};

// The values the draft validation accepts (the constructors accept any number).
inline const QList<int> reminderMinuteChoices{0, 5, 10, 15, 30, 60, 120, 1440};
inline const QList<int> reminderDayChoices{0, 1, 2};

class EventReminder {
public:
    using Variant = std::variant<NoReminder, MinutesBeforeReminder, DaysBeforeReminder>;

    EventReminder() = default; // NoReminder
    EventReminder(NoReminder r) : reminder_(r) {}
    EventReminder(MinutesBeforeReminder r) : reminder_(r) {}
    EventReminder(DaysBeforeReminder r) : reminder_(r) {}

    // When the reminder of the occurrence starting at `occurrenceStart` fires, or absent.
    // `allDayReminderMinute` is the all-day reminder time in minutes after midnight.
    // Whole days before keep the wall-clock time; other minute counts are elapsed time
    // (measured in the system zone, where the notification will fire).
    std::optional<FloatingDateTime> fireTime(FloatingDateTime occurrenceStart, int allDayReminderMinute) const;

    bool isNone() const { return std::holds_alternative<NoReminder>(reminder_); }
    template <typename T> bool is() const { return std::holds_alternative<T>(reminder_); }
    template <typename T> const T* as() const { return std::get_if<T>(&reminder_); }
    const Variant& variant() const { return reminder_; }

    // "NoReminder()", "MinutesBeforeReminder(minutes: 10)", "DaysBeforeReminder(days: 1)"
    QString toString() const;

    bool operator==(const EventReminder&) const = default;

private:
    Variant reminder_;
};

// NoReminder for an absent value, else the reminder holding the value unchanged.
EventReminder minutesReminderOrNone(std::optional<int> minutes);
EventReminder daysReminderOrNone(std::optional<int> days);

size_t qHash(const EventReminder& reminder, size_t seed = 0);

} // namespace orvanta
