/*
 * Checks the value types an event is made of: its colour, repeat rule and reminder, and then the
 * event itself. Colours, rule kinds and weekdays are read from text, and input that cannot be
 * understood falls back to "none" or an empty set instead of failing. Reminders turn a start into
 * a fire time, where whole days follow the wall clock and other minutes follow elapsed time. Some
 * expectations depend on the TZ variable, so the suite has to run in several zones to reach them
 * all.
 */
#include "events/calendar_event.h"
#include "events/clock.h"
#include "events/event_color.h"
#include "events/event_draft.h"
#include "events/event_reminder.h"
#include "events/repeat_rule.h"
#include "events_test_support.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::dt;
using namespace std::chrono;

TEST(EventColorTest, KeysResolveToPaletteOrCustomColours)
{
    struct Case {
        std::optional<QString> key;
        QString expectedKey;
    };
    // Palette names must match exactly, case and spaces included, while custom colours accept
    // either case and are stored in upper case. The row with the line break matters because $ in a
    // regular expression also matches just before a final newline, so a pattern ending in $ alone
    // would let it through.
    const Case cases[] = {
        {std::nullopt, "none"},
        {QString(), "none"},
        {"none", "none"},
        {"green", "green"},
        {"gray", "gray"},
        {"grey", "none"},
        {"Blue", "none"},
        {"Yellow", "none"},
        {"#a1b2c3", "#A1B2C3"},
        {"#A1B2C3", "#A1B2C3"},
        {"#abc", "none"},
        {"#abcdefa", "none"},
        {"#ghijkl", "none"},
        {"a1b2c3", "none"},
        {"#A1B2C3\n", "none"},
        {" green", "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EventColor::fromKey(c.key).key(), c.expectedKey) << (c.key ? c.key->toStdString() : "absent");
}

TEST(EventColorTest, PaletteHoldsEightOpaqueEntriesInOrder)
{
    const QList<EventColor>& palette = eventColorPalette();
    QStringList keys;
    for (const EventColor& c : palette)
        keys << c.key();
    EXPECT_EQ(keys, QStringList({"none", "yellow", "orange", "pink", "lilac", "blue", "green", "gray"}));

    // The "none" entry has no colour in any role, so code that draws events must be ready for
    // absent values.
    EXPECT_FALSE(palette[0].fill() || palette[0].text() || palette[0].accent() || palette[0].darkAccent());
    const EventColor green = EventColor::fromKey(QStringLiteral("green"));
    EXPECT_EQ(green.fill()->argb, 0xFFD4F5C6u);
    EXPECT_EQ(green.text()->argb, 0xFF2F5125u);
    EXPECT_EQ(green.accent()->argb, 0xFF4E9B2Du);
    EXPECT_EQ(green.darkAccent()->argb, 0xFF5DB936u);
    const EventColor gray = EventColor::fromKey(QStringLiteral("gray"));
    EXPECT_EQ(gray.accent()->argb, 0xFF898989u);
    EXPECT_EQ(gray.darkAccent()->argb, 0xFFA4A4A4u);
    // Starts at the second entry, because the first has no fill to dereference.
    for (const EventColor& c : palette.mid(1))
        EXPECT_EQ(c.fill()->alpha(), 255) << c.key().toStdString();
}

TEST(EventColorTest, CustomColoursAreOpaqueInEveryRole)
{
    // The alpha of 0x80 is replaced by 0xFF, and the key leaves it out, so nothing of the
    // transparency survives.
    const EventColor c = EventColor::custom(ColorArgb{0x80123456u});
    EXPECT_EQ(c.key(), QStringLiteral("#123456"));
    for (const auto& role : {c.fill(), c.text(), c.accent(), c.darkAccent()})
        EXPECT_EQ(role->argb, 0xFF123456u);
    // Leading zeros must be kept, or the key would be too short to be read back by fromKey.
    EXPECT_EQ(EventColor::custom(ColorArgb{0xFF000001u}).key(), QStringLiteral("#000001"));
    EXPECT_EQ(EventColor::fromKey(QStringLiteral("#ff00aa")).accent()->argb, 0xFFFF00AAu);
    EXPECT_EQ(c.toString(), QStringLiteral("EventColor(#123456)"));
}

TEST(EventColorTest, EqualityGoesByKeyOnly)
{
    EXPECT_EQ(EventColor::fromKey(QStringLiteral("#A1B2C3")), EventColor::fromKey(QStringLiteral("#a1b2c3")));
    // A colour with the key of blue but other values still equals blue, and its hash must match as
    // well, since equal values need equal hashes.
    const EventColor oddBlue(QStringLiteral("blue"), ColorArgb{1}, std::nullopt, ColorArgb{2}, std::nullopt);
    EXPECT_EQ(oddBlue, EventColor::fromKey(QStringLiteral("blue")));
    EXPECT_EQ(qHash(oddBlue), qHash(EventColor::fromKey(QStringLiteral("blue"))));
    EXPECT_NE(EventColor::fromKey(QStringLiteral("blue")), EventColor::fromKey(QStringLiteral("green")));
    EXPECT_EQ(EventColor(), EventColor::fromKey(std::nullopt));
}

TEST(RepeatRuleTest, KindNamesAndLookup)
{
    const RepeatKind kinds[] = {RepeatKind::none, RepeatKind::daily, RepeatKind::weekly, RepeatKind::monthly,
                                RepeatKind::yearly};
    const char* names[] = {"none", "daily", "weekly", "monthly", "yearly"};
    // Besides the names this fixes the numeric values from 0 to 4, so reordering the enumerators
    // fails the test.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(enumName(kinds[i]), QLatin1String(names[i]));
        EXPECT_EQ(repeatKindByName(QLatin1String(names[i])), kinds[i]);
        EXPECT_EQ(int(kinds[i]), i);
    }
    EXPECT_EQ(enumText(RepeatKind::weekly), QStringLiteral("RepeatKind.weekly"));
    // An unknown name, or one in the wrong case, means no repetition.
    EXPECT_EQ(repeatKindByName(QStringLiteral("fortnightly")), RepeatKind::none);
    EXPECT_EQ(repeatKindByName(QStringLiteral("Weekly")), RepeatKind::none);
}

TEST(RepeatRuleTest, DecodesWeekdayColumn)
{
    struct Case {
        std::optional<QString> text;
        std::set<int> expected;
    };
    // Bad entries are skipped one by one: in the long row only 4 survives, and even 3.0 is refused
    // because it is written as a fraction. Text that is not a complete JSON array gives an empty
    // set. The result is a set, so order and duplicates are lost.
    const Case cases[] = {
        {std::nullopt, {}},
        {"", {}},
        {"[]", {}},
        {"[7, 1, 3]", {1, 3, 7}},
        {"[1,1,2]", {1, 2}},
        {"[0, 8, \"1\", 2.5, 3.0, 4, true, null, -1]", {4}},
        {"{\"a\": 1}", {}},
        {"5", {}},
        {"not json", {}},
        {"[1, 2", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeWeekdays(c.text), c.expected) << (c.text ? c.text->toStdString() : "absent");
}

TEST(RepeatRuleTest, EqualityAndUntil)
{
    const OptionalDate may12 = dt(2025, 5, 12);
    EXPECT_EQ(RepeatRule(WeeklyRepeat(decodeWeekdays(QStringLiteral("[7, 1, 3]")))),
              RepeatRule(WeeklyRepeat(decodeWeekdays(QStringLiteral("[1, 3, 7]")))));
    // Weekdays are sorted and freed of duplicates on construction, which is why equality and the
    // hash do not depend on the order given.
    EXPECT_EQ(RepeatRule(WeeklyRepeat({3, 1})), RepeatRule(WeeklyRepeat(QList<int>{1, 3, 3})));
    EXPECT_NE(RepeatRule(WeeklyRepeat({1})), RepeatRule(WeeklyRepeat({1}, may12)));
    EXPECT_NE(RepeatRule(DailyRepeat{}), RepeatRule(MonthlyRepeat{}));
    EXPECT_EQ(RepeatRule(NoRepeat{}), RepeatRule());
    EXPECT_EQ(qHash(RepeatRule(WeeklyRepeat({5, 2}))), qHash(RepeatRule(WeeklyRepeat({2, 5}))));

    const RepeatRule weekly = WeeklyRepeat({2, 4});
    // withUntil returns a changed copy that keeps the kind and the weekdays.
    const RepeatRule limited = weekly.withUntil(may12);
    EXPECT_EQ(limited.until(), may12);
    EXPECT_EQ(limited.as<WeeklyRepeat>()->weekdays(), QList<int>({2, 4}));
    EXPECT_EQ(RepeatRule(YearlyRepeat{}).withUntil(may12), RepeatRule(YearlyRepeat{may12}));
    // A rule that does not repeat has nowhere to hold a last date, so the date is ignored.
    EXPECT_EQ(RepeatRule().withUntil(may12), RepeatRule());
    EXPECT_FALSE(RepeatRule().until().has_value());

    // Arguments that do not apply to the kind are dropped: the weekday list has no effect on a
    // daily rule, and nothing is kept for none.
    EXPECT_EQ(RepeatRule::of(RepeatKind::none, may12, {1}), RepeatRule());
    EXPECT_EQ(RepeatRule::of(RepeatKind::daily, may12, {1}), RepeatRule(DailyRepeat{may12}));
    EXPECT_EQ(RepeatRule::of(RepeatKind::weekly, std::nullopt, {6, 1}), RepeatRule(WeeklyRepeat({1, 6})));
    EXPECT_EQ(RepeatRule::of(RepeatKind::monthly, std::nullopt, {}).kind(), RepeatKind::monthly);
    EXPECT_EQ(RepeatRule::of(RepeatKind::yearly, may12, {}), RepeatRule(YearlyRepeat{may12}));
}

TEST(EventReminderTest, EqualityAndFactories)
{
    EXPECT_EQ(EventReminder(), EventReminder(NoReminder{}));
    EXPECT_EQ(EventReminder(MinutesBeforeReminder{10}), EventReminder(MinutesBeforeReminder{10}));
    // The same number in different units is not the same reminder.
    EXPECT_NE(EventReminder(MinutesBeforeReminder{1}), EventReminder(DaysBeforeReminder{1}));
    EXPECT_EQ(minutesReminderOrNone(std::nullopt), EventReminder());
    EXPECT_EQ(minutesReminderOrNone(45), EventReminder(MinutesBeforeReminder{45})); // not checked here
    EXPECT_EQ(daysReminderOrNone(std::nullopt), EventReminder());
    EXPECT_EQ(daysReminderOrNone(9), EventReminder(DaysBeforeReminder{9}));
    EXPECT_EQ(reminderMinuteChoices, QList<int>({0, 5, 10, 15, 30, 60, 120, 1440}));
    EXPECT_EQ(reminderDayChoices, QList<int>({0, 1, 2}));
}

TEST(EventReminderTest, WholeDaysKeepTheWallClockTime)
{
    // 1440 minutes are exactly one day, so the reminder fires at the same wall clock time the day
    // before, even when that night had 23 or 25 hours. The second argument is a minute of the day
    // and plays no part for this kind of reminder.
    const EventReminder oneDay = MinutesBeforeReminder{1440};
    // 10:30 the day after the changes of Lisbon (30 March, 26 October) and Lord Howe (6 April).
    for (const FloatingDateTime start : {dt(2025, 3, 31, 10, 30), dt(2025, 10, 27, 10, 30), dt(2025, 4, 7, 10, 30)})
        EXPECT_EQ(oneDay.fireTime(start, 480), start - days{1});
    // 2880 minutes are two days: back from 1 March over 29 February to the 28th, as 2024 is a leap
    // year. The 42 seconds are dropped.
    EXPECT_EQ(EventReminder(MinutesBeforeReminder{2880}).fireTime(dt(2024, 3, 1, 7, 15, 42), 480), dt(2024, 2, 28, 7, 15));
}

TEST(EventReminderTest, OtherMinutesAreElapsedTime)
{
    const EventReminder twoHours = MinutesBeforeReminder{120};
    // Starts on and around clock changes of the zones the suite runs in; none lies in a gap.
    for (const FloatingDateTime start : {dt(2025, 3, 30, 3, 30), dt(2025, 3, 30, 12, 0), dt(2025, 10, 26, 12, 0),
                                         dt(2025, 4, 6, 5, 0), dt(2025, 10, 5, 4, 0), dt(2025, 5, 10, 9, 0)}) {
        const std::optional<FloatingDateTime> fire = twoHours.fireTime(start, 480);
        ASSERT_TRUE(fire.has_value());
        // Measured between instants, because subtracting the local times would be wrong whenever
        // the clock changes in between.
        EXPECT_EQ(localToInstant(start) - localToInstant(*fire), microseconds{120min}) << floatingIsoText(start).toStdString();
    }
    if (qgetenv("TZ") == "Europe/Lisbon") {
        // The clock jumped from 01:00 to 02:00 that night: two real hours before 03:30 is 00:30.
        EXPECT_EQ(twoHours.fireTime(dt(2025, 3, 30, 3, 30), 480), dt(2025, 3, 30, 0, 30));
    }
    // From 04:00 back to 02:30 takes 90 minutes; the remaining 30 count back from 02:00 and give
    // 01:30.
    if (qgetenv("TZ") == "Australia/Lord_Howe") {
        // The clock jumped half an hour, from 02:00 to 02:30.
        EXPECT_EQ(twoHours.fireTime(dt(2025, 10, 5, 4, 0), 480), dt(2025, 10, 5, 1, 30));
    }
    // Zero minutes returns the start itself with its seconds, unlike the whole-day case above,
    // which cuts them off.
    EXPECT_EQ(EventReminder(MinutesBeforeReminder{0}).fireTime(dt(2025, 5, 10, 9, 0, 30), 480), dt(2025, 5, 10, 9, 0, 30));
    EXPECT_EQ(EventReminder(MinutesBeforeReminder{10}).fireTime(dt(2025, 5, 10, 9, 5), 480), dt(2025, 5, 10, 8, 55));
}

TEST(EventReminderTest, DaysBeforeCountBackThroughFebruary)
{
    // Here the second argument sets the time of day: 480 minutes is 08:00 and 1439 is 23:59. The
    // days are counted on the calendar, so two days before 1 March is 27 February in 2023 but the
    // 28th in 2024.
    const EventReminder twoDays = DaysBeforeReminder{2};
    EXPECT_EQ(twoDays.fireTime(dt(2023, 3, 1), 480), dt(2023, 2, 27, 8, 0));
    EXPECT_EQ(twoDays.fireTime(dt(2024, 3, 1), 480), dt(2024, 2, 28, 8, 0));
    EXPECT_EQ(EventReminder(DaysBeforeReminder{0}).fireTime(dt(2025, 5, 10), 1439), dt(2025, 5, 10, 23, 59));
    EXPECT_EQ(EventReminder(DaysBeforeReminder{1}).fireTime(dt(2025, 1, 1), 0), dt(2024, 12, 31, 0, 0));
    // Without a reminder there is no fire time, so callers must check the result before using it.
    EXPECT_FALSE(EventReminder().fireTime(dt(2025, 5, 10), 480).has_value());
}

TEST(CalendarEventTest, NewUidsAreRandomLowerCaseHex)
{
    const QString a = newEventUid();
    const QString b = newEventUid();
    EXPECT_NE(a, b);
    // 32 hex digits, lower case only and without dashes.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    EXPECT_TRUE(hex.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(hex.match(b).hasMatch()) << b.toStdString();
}

TEST(CalendarEventTest, SameTimingComparesOnlyTheTiming)
{
    CalendarEvent event = testing::timedEvent(1, dt(2025, 5, 10, 9), dt(2025, 5, 10, 10), WeeklyRepeat({1, 5}));
    event.reminder = MinutesBeforeReminder{10};
    EventDraft draft = EventDraft::fromEvent(event);
    draft.title = QStringLiteral("Another title");
    draft.reminder = MinutesBeforeReminder{30};
    // Same weekdays in another order; together with the new title and reminder this must not count
    // as a change of timing.
    draft.repeat = WeeklyRepeat({5, 1});
    EXPECT_TRUE(event.sameTiming(draft));

    // Each line changes a single part of the timing, so a part missing from the comparison is
    // caught on its own.
    EXPECT_FALSE(event.sameTiming(draft.copyWith({.end = dt(2025, 5, 10, 11)})));
    EXPECT_FALSE(event.sameTiming(draft.copyWith({.start = dt(2025, 5, 10, 8)})));
    EXPECT_FALSE(event.sameTiming(draft.copyWith({.allDay = true})));
    EXPECT_FALSE(event.sameTiming(draft.copyWith({.repeat = RepeatRule(WeeklyRepeat({1}))})));
}

TEST(CalendarEventTest, ValueEqualityOverAllFields)
{
    const CalendarEvent a = testing::timedEvent(1, dt(2025, 5, 10, 9), dt(2025, 5, 10, 10));
    CalendarEvent b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.snoozedUntil = dt(2025, 5, 10, 9, 10);
    EXPECT_NE(a, b);
    // Resets the copy, so that each difference is tested alone and not hidden by the one before.
    b = a;
    b.updatedAt = Instant{1s};
    EXPECT_NE(a, b);
    b = a;
    b.notes = QString();
    EXPECT_NE(a, b); // empty notes differ from absent notes
}

} // namespace
} // namespace orvanta
