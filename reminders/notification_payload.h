#pragma once
// The text a notification carries so that a later tap or action finds its occurrence again:
// "test", or "event:<id>:<floating minutes>" with ":r" when the system repeats it.
#include "events/calendar_event.h"
#include "events/floating_time.h"

#include <QString>
#include <QtGlobal>
#include <optional>
#include <variant>

namespace orvanta {

struct TestNotificationPayload {
    bool operator==(const TestNotificationPayload&) const = default;
};

struct EventReminderPayload {
    qint64 eventId = 0;
    FloatingDateTime occurrenceStart{};
    // The system repeats the notification, so the occurrence it fired for may be a later one.
    bool repeats = false;
    bool operator==(const EventReminderPayload&) const = default;
};

using NotificationPayload = std::variant<TestNotificationPayload, EventReminderPayload>;

inline const QString testNotificationPayload = QStringLiteral("test");

// The wall-clock fields of t counted as whole minutes since 1970-01-01 00:00 (seconds dropped,
// earlier times negative); a daylight-saving change never changes the number.
qint64 floatingMinutes(FloatingDateTime t);
// The wall-clock date-time `minutes` after 1970-01-01 00:00; absent outside the years the
// calendar can represent (-32767 .. 32767), so no arithmetic on it can overflow.
std::optional<FloatingDateTime> fromFloatingMinutes(qint64 minutes);

QString reminderPayload(const EventReminderPayload& payload);

// No payload for anything but the two forms: an absent or empty text, another first part, a
// wrong number of parts, a suffix other than "r", numbers that are not integers (decimal with
// an optional sign and surrounding white space, or "0x" hexadecimal; a leading 0 is decimal),
// that do not fit in 64 bits, or minutes outside the calendar's range. Never throws.
std::optional<NotificationPayload> parseNotificationPayload(const std::optional<QString>& text);

// The occurrence start a notification stands for, or absent when the event no longer has it.
// A repeating payload may stand for a later occurrence: the latest one (on the payload's
// weekday, for a weekly rule) whose reminder has already fired by `now`.
std::optional<FloatingDateTime> resolvePayloadOccurrence(const CalendarEvent& event,
                                                         const EventReminderPayload& payload,
                                                         int allDayReminderMinute, FloatingDateTime now);

} // namespace orvanta
