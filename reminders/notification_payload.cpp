/*
 * Writes and reads the short text that ties a notification to an event occurrence, and works out
 * which occurrence that text means at a later moment. reminderPayload() and
 * parseNotificationPayload() are counterparts and must change together. resolvePayloadOccurrence()
 * then checks the parsed start against the event as it is now, and for repeating payloads walks
 * forward to the latest one already due.
 */
#include "reminders/notification_payload.h"

#include "events/occurrences.h"

#include <QStringList>
#include <limits>

namespace orvanta {

namespace {

using namespace std::chrono;

// How many occurrences a repeating payload's search examines.
constexpr int kMaxResolveSteps = 5000;

// The calendar's first and last representable minute.
const qint64 kFirstMinute = floor<minutes>(local_days{year::min() / January / 1}).time_since_epoch().count();
// The last day begins at 00:00, so 23 hours and 59 minutes are added to include all of it.
const qint64 kLastMinute =
    floor<minutes>(local_days{year::max() / December / 31} + hours{23} + minutes{59}).time_since_epoch().count();

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int v = -1;
    if (u >= u'0' && u <= u'9')
        v = u - u'0';
    else if (u >= u'a' && u <= u'f')
        v = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        v = u - u'A' + 10;
    // Digits too large for the base are refused here, so "a" yields 10 and is valid in base 16 but
    // gives -1 in base 10.
    return v < base ? v : -1;
}

// A 64-bit integer in decimal, or hexadecimal after "0x"; an optional sign before either.
std::optional<qint64> parseInteger(const QString& raw)
{
    const QString text = raw.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Catches a text with no digits after the sign or prefix, such as "-" or "0x".
    if (i >= text.size())
        return std::nullopt;
    // Accumulated as a magnitude, so that the most negative value parses too.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            return std::nullopt;
        // Tests before multiplying, so value never wraps. With 922337203685477580 read so far, a
        // further 7 fits the positive limit and 8 does not; after a minus sign 8 is accepted too.
        if (value > (limit - quint64(digit)) / quint64(base))
            return std::nullopt;
        value = value * quint64(base) + quint64(digit);
    }
    // The magnitude of the most negative value has no positive qint64 counterpart, so it is
    // returned directly instead of being negated.
    if (negative)
        return value == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min()
                                                                         : -qint64(value);
    return qint64(value);
}

} // namespace

qint64 floatingMinutes(FloatingDateTime t)
{
    // floor rounds towards the past, also before 1970: 30 seconds before the epoch gives -1, where
    // truncation would give 0.
    return floor<minutes>(t).time_since_epoch().count();
}

std::optional<FloatingDateTime> fromFloatingMinutes(qint64 value)
{
    if (value < kFirstMinute || value > kLastMinute)
        return std::nullopt;
    return FloatingDateTime{minutes{value}};
}

QString reminderPayload(const EventReminderPayload& payload)
{
    // Event 7 starting at 1970-01-02 00:00 gives "event:7:1440", with ":r" added when it repeats.
    QString text = QStringLiteral("event:%1:%2").arg(payload.eventId).arg(floatingMinutes(payload.occurrenceStart));
    if (payload.repeats)
        text += QStringLiteral(":r");
    return text;
}

std::optional<NotificationPayload> parseNotificationPayload(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    if (*text == testNotificationPayload)
        return TestNotificationPayload{};
    const QStringList parts = text->split(u':');
    if (parts.size() < 3 || parts.size() > 4)
        return std::nullopt;
    if (parts[0] != QStringLiteral("event"))
        return std::nullopt;
    const std::optional<qint64> eventId = parseInteger(parts[1]);
    const std::optional<qint64> minutes = parseInteger(parts[2]);
    if (!eventId || !minutes)
        return std::nullopt;
    if (parts.size() == 4 && parts[3] != QStringLiteral("r"))
        return std::nullopt;
    // The range check comes before any date-time is built, so an extreme number in the text cannot
    // overflow later calculations.
    const std::optional<FloatingDateTime> start = fromFloatingMinutes(*minutes);
    if (!start)
        return std::nullopt;
    return EventReminderPayload{*eventId, *start, parts.size() == 4};
}

// Take an event on Mondays and Wednesdays at 09:00 with a reminder ten minutes before, and a
// payload for a Monday. At 08:55 on the next Monday, the search skips Wednesday, accepts the
// second Monday because 08:50 has passed, and stops at the third.
std::optional<FloatingDateTime> resolvePayloadOccurrence(const CalendarEvent& event,
                                                         const EventReminderPayload& payload,
                                                         int allDayReminderMinute, FloatingDateTime now)
{
    const FloatingDateTime q = payload.occurrenceStart;
    const bool valid = event.isOccurrenceStart(q);
    if (!payload.repeats)
        return valid ? std::optional(q) : std::nullopt;
    const bool weekly = event.repeat.is<WeeklyRepeat>();
    const int weekday = weekdayOf(q);
    std::optional<FloatingDateTime> latestDue;
    OccurrenceStarts starts(event, q);
    for (int step = 0; step < kMaxResolveSteps;) {
        const std::optional<FloatingDateTime> start = starts.next();
        if (!start)
            break;
        if (*start < q)
            continue; // an earlier start on q's own day is not "from q on"
        // Starts on other weekdays count as steps too, so the limit bounds the occurrences
        // examined from q on, not the matches.
        ++step;
        if (weekly && weekdayOf(*start) != weekday)
            continue;
        const std::optional<FloatingDateTime> fireAt = event.reminder.fireTime(*start, allDayReminderMinute);
        // The search ends at the first start whose reminder is not yet due or has no fire time.
        if (!fireAt || *fireAt > now)
            break;
        latestDue = start;
    }
    if (latestDue)
        return latestDue;
    // With no due reminder found, the payload's own start is the answer, provided the event still
    // has it.
    return valid ? std::optional(q) : std::nullopt;
}

} // namespace orvanta
