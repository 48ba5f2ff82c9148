// Notification ids, the payload text and its parser, and the occurrence a payload stands for.
#include "reminders/notification_payload.h"
#include "reminders/planned_notification.h"
#include "reminders_test_support.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::dt;
using testing::timedEvent;
using namespace std::chrono;

// Folds a text that does not parse and the valid test payload into the same empty result, so a
// test can compare event payloads directly. Checks that must tell the two apart call
// parseNotificationPayload themselves.
std::optional<EventReminderPayload> eventPayload(const std::optional<QString>& text)
{
    const std::optional<NotificationPayload> parsed = parseNotificationPayload(text);
    if (!parsed || !std::holds_alternative<EventReminderPayload>(*parsed))
        return std::nullopt;
    return std::get<EventReminderPayload>(*parsed);
}

TEST(NotificationIds, ThePlannersFormulaForSmallIdsAndNoCollisions)
{
    // An id is a base plus the event id times 20 plus the slot. Event ids from 0 to 99999 use the
    // base 1000000, so event 42 in slot 9 gives 1000000 + 840 + 9 = 1000849. Other event ids use
    // the base 10^12, so event -1 in slot 7 gives 10^12 - 20 + 7 = 999999999987.
    struct Case {
        int eventId;
        int slot;
        NotificationId id;
    };
    const Case cases[] = {
        {0, 0, 1'000'000},
        {42, 9, 1'000'849},
        {99'999, 19, 2'999'999},
        // Beyond the small range the ids leave it instead of wrapping onto another event's.
        {100'000, 0, 1'000'002'000'000},
        {100'005, 7, 1'000'002'000'107},
        {-1, 7, 999'999'999'987},
        {-100'000, 0, 999'998'000'000},
    };
    // Checks the way back as well: each id is recognised as the planner's, and its slot can be
    // recovered without knowing the event.
    for (const Case& c : cases) {
        EXPECT_EQ(notificationId(c.eventId, c.slot), c.id) << c.eventId << "/" << c.slot;
        EXPECT_TRUE(isPlannerNotificationId(c.id)) << c.id;
        EXPECT_EQ(notificationSlot(c.id), c.slot) << c.id;
    }
    // Event ids equal modulo 100000 no longer share ids.
    EXPECT_NE(notificationId(5, 0), notificationId(100'005, 0));
    // -99995 also equals 5 modulo 100000, so this covers the negative side of the same collision.
    EXPECT_NE(notificationId(5, 0), notificationId(-99'995, 0));

    // 999999 and 3000000 lie directly outside the small range. The last entry is 10^12 + 5 * 20, a
    // number the formula cannot produce, because event 5 belongs to the small range.
    const NotificationId foreign[] = {testNotificationId, 999'999, 3'000'000, 0, -1,
                                      // where event 5 would sit in the wide range: never given
                                      1'000'000'000'100};
    for (const NotificationId id : foreign)
        EXPECT_FALSE(isPlannerNotificationId(id)) << id;
    // The extremes of int need 64-bit arithmetic. INT_MIN times 20 is about -43 thousand million,
    // which the base 10^12 still lifts well above the small range.
    EXPECT_TRUE(isPlannerNotificationId(notificationId(INT_MAX, 19)));
    EXPECT_TRUE(isPlannerNotificationId(notificationId(INT_MIN, 0)));
}

TEST(NotificationPayloadText, FloatingMinutesCountTheWallClock)
{
    EXPECT_EQ(floatingMinutes(dt(1970, 1, 1)), 0);
    EXPECT_EQ(floatingMinutes(dt(1969, 12, 31, 23, 59)), -1);
    // Half a minute before the epoch is -0.5 minutes. Plain integer division would give 0 and move
    // the moment into the following minute, so the conversion has to round down.
    EXPECT_EQ(floatingMinutes(dt(1969, 12, 31, 23, 59, 30)), -1) << "seconds are dropped towards the past";
    // Worked out independently through Qt. UTC has no clock changes, so the count equals that of
    // the wall clock, and at a full minute the division leaves no remainder.
    const qint64 monday = QDateTime(QDate(2024, 3, 4), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch() / 60000;
    EXPECT_EQ(floatingMinutes(dt(2024, 3, 4, 9)), monday);
    EXPECT_EQ(fromFloatingMinutes(monday), dt(2024, 3, 4, 9));
    EXPECT_EQ(fromFloatingMinutes(-1), dt(1969, 12, 31, 23, 59));

    // The weekly repeat of event 42 carries ":r", its one-shot reminders do not.
    EXPECT_EQ(reminderPayload({42, dt(2024, 3, 4, 9), true}), QStringLiteral("event:42:%1:r").arg(monday));
    EXPECT_EQ(reminderPayload({42, dt(2024, 3, 4, 9), false}), QStringLiteral("event:42:%1").arg(monday));
    // Writes and parses again at the edges: a negative event id, a minute before the epoch, and
    // both ends of the supported date range.
    for (const EventReminderPayload& p : {EventReminderPayload{42, dt(2024, 3, 4, 9), true},
                                          EventReminderPayload{-7, dt(1969, 12, 31, 23, 59), false},
                                          EventReminderPayload{1, dt(32767, 12, 31, 23, 59), false},
                                          EventReminderPayload{1, dt(-32767, 1, 1), true}})
        EXPECT_EQ(eventPayload(reminderPayload(p)), p) << reminderPayload(p).toStdString();
}

TEST(NotificationPayloadText, TheParserRejectsEverythingButItsTwoForms)
{
    const FloatingDateTime epoch = dt(1970, 1, 1);
    EXPECT_EQ(parseNotificationPayload(QStringLiteral("test")), NotificationPayload{TestNotificationPayload{}});

    struct Good {
        const char* text;
        EventReminderPayload want;
    };
    // Numbers may have white space around them, a sign and a hexadecimal prefix, so 0x10 is 16 and
    // +0X1f is 31. Event ids are read as 64-bit values and accepted up to both limits of that
    // type.
    const Good good[] = {
        {"event:7:0", {7, epoch, false}},
        {"event:7:0:r", {7, epoch, true}},
        {"event: 7 :0x10", {7, epoch + minutes{16}, false}},
        {"event:\t7\n:+0X1f", {7, epoch + minutes{31}, false}},
        {"event:07:010", {7, epoch + minutes{10}, false}}, // a leading 0 is decimal, not octal
        {"event:-3:-1", {-3, dt(1969, 12, 31, 23, 59), false}},
        {"event:-0x10:0", {-16, epoch, false}},
        {"event:9223372036854775807:0", {std::numeric_limits<qint64>::max(), epoch, false}},
        {"event:-9223372036854775808:0", {std::numeric_limits<qint64>::min(), epoch, false}},
    };
    for (const Good& g : good)
        EXPECT_EQ(eventPayload(QString::fromUtf8(g.text)), g.want) << g.text;

    // The highest minute count that still converts to a date. It is used twice, rejected when
    // increased by one and accepted as it stands, which fixes the limit exactly.
    const qint64 lastMinute = floatingMinutes(dt(32767, 12, 31, 23, 59));
    // The keywords are matched exactly, so case and surrounding spaces matter for "event" and "r"
    // although spaces around a number do not. A sign must touch its digits. Values one past the
    // 64-bit limits, such as 0x8000000000000000, must be rejected and not wrapped to a negative
    // number.
    const QString bad[] = {
        QString(), QStringLiteral("Test"), QStringLiteral("event"), QStringLiteral("event:7"),
        QStringLiteral("event:7:0:x"), QStringLiteral("event:7:0:R"), QStringLiteral("event:7:0: r"),
        QStringLiteral("event:7:0:r:1"), QStringLiteral("reminder:7:0"), QStringLiteral(" event:7:0"),
        QStringLiteral("event::0"), QStringLiteral("event:7:"), QStringLiteral("event:abc:0"),
        QStringLiteral("event:7:1e3"), QStringLiteral("event:7:1.5"), QStringLiteral("event:7:0x"),
        QStringLiteral("event:7:0xg"), QStringLiteral("event:7:--1"), QStringLiteral("event:7:+"),
        QStringLiteral("event:- 7:0"), QStringLiteral("event:\uFF17:0"), // a full-width digit
        QStringLiteral("event:9223372036854775808:0"), QStringLiteral("event:-9223372036854775809:0"),
        QStringLiteral("event:7:0x8000000000000000"), QStringLiteral("event:7:99999999999999999999999"),
        // Integers, but not minutes of any representable date: rejected before any arithmetic.
        QStringLiteral("event:7:9223372036854775807"), QStringLiteral("event:7:-9223372036854775808"),
        QStringLiteral("event:7:%1").arg(lastMinute + 1),
    };
    // Compares with the raw parser instead of the helper, because the helper would also return
    // nothing for a wrongly accepted test payload.
    for (const QString& text : bad)
        EXPECT_EQ(parseNotificationPayload(text), std::nullopt) << text.toStdString();
    EXPECT_EQ(parseNotificationPayload(std::nullopt), std::nullopt);
    EXPECT_TRUE(eventPayload(QStringLiteral("event:7:%1").arg(lastMinute)).has_value());
}

TEST(PayloadOccurrence, ARepeatingPayloadStandsForTheLatestDueOccurrence)
{
    // Every Monday and Thursday at 09:00 from 2024-03-04, ten minutes before.
    CalendarEvent weekly = timedEvent(7, dt(2024, 3, 4, 9), dt(2024, 3, 4, 10), WeeklyRepeat({1, 4}));
    weekly.reminder = MinutesBeforeReminder{10};
    const FloatingDateTime first = dt(2024, 3, 4, 9);
    // Fills in the event's own id and a fixed all-day minute. The events here have a start time,
    // so that minute plays no part in the results.
    const auto resolve = [](const CalendarEvent& e, FloatingDateTime q, bool repeats, FloatingDateTime now) {
        return resolvePayloadOccurrence(e, EventReminderPayload{e.id, q, repeats}, 480, now);
    };
    // Three weeks on, Monday 08:55: that Monday's reminder is due; Thursdays are passed over.
    EXPECT_EQ(resolve(weekly, first, true, dt(2024, 3, 25, 8, 55)), dt(2024, 3, 25, 9));
    EXPECT_EQ(resolve(weekly, first, true, dt(2024, 3, 25, 8, 50)), dt(2024, 3, 25, 9)) << "due exactly now";
    // At 08:49 the reminder for the 25th, due at 08:50, is one minute away. The reminder for
    // Thursday the 21st was due more recently than that of the 18th, but a repeating payload stays
    // on its own weekday, so the 18th is the answer.
    EXPECT_EQ(resolve(weekly, first, true, dt(2024, 3, 25, 8, 49)), dt(2024, 3, 18, 9)) << "not due yet";
    // The first reminder falls at 08:50 on the 4th, so at 08:00 none has come due and the
    // occurrence named in the payload is returned.
    EXPECT_EQ(resolve(weekly, first, true, dt(2024, 3, 4, 8, 0)), first) << "nothing due: the payload's own";
    // A one-shot payload names its own occurrence only.
    EXPECT_EQ(resolve(weekly, first, false, dt(2024, 3, 25, 8, 55)), first);
    // The series has Mondays and Thursdays, so a payload for a Tuesday matches no occurrence and
    // is not moved to a neighbouring one.
    EXPECT_EQ(resolve(weekly, dt(2024, 3, 5, 9), false, dt(2024, 3, 25, 8, 55)), std::nullopt) << "a Tuesday";
    // The event was moved to 10:00: the old occurrence is gone.
    CalendarEvent moved = weekly;
    moved.start = dt(2024, 3, 4, 10);
    moved.end = dt(2024, 3, 4, 11);
    // The payload still says 09:00, which the event no longer has. Returning nothing avoids
    // opening an occurrence that does not exist.
    EXPECT_EQ(resolve(moved, first, false, dt(2024, 3, 4, 8, 55)), std::nullopt);
    // The repeating form has nothing to fall back on either: the moved series has its first
    // reminder at 09:50, and the payload's own start is no longer valid.
    EXPECT_EQ(resolve(moved, first, true, dt(2024, 3, 4, 8, 55)), std::nullopt);
    // The reminder was removed: no occurrence is due, the payload's own when still valid.
    CalendarEvent silent = weekly;
    silent.reminder = NoReminder{};
    // Without a reminder there is no due time to search by, even three weeks later, but the start
    // in the payload is still an occurrence.
    EXPECT_EQ(resolve(silent, first, true, dt(2024, 3, 25, 8, 55)), first);
}

} // namespace
} // namespace orvanta
