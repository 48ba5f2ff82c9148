/*
 * Checks the two steps a draft goes through before it can become an event: normalized() tidies the
 * values, and validateDraft() then names the first rule they break. The steps are separate on
 * purpose: normalising never repairs a wrong choice, and validating never tidies, so the order of
 * the calls matters. The later tests cover copying a draft with some fields changed and filling
 * one from an existing event.
 */
#include "events/calendar_event.h"
#include "events/event_draft.h"
#include "events_test_support.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::dt;

// The title is filled in because an empty one is reported before any other problem and would hide
// the rule under test.
EventDraft timedDraft(FloatingDateTime start, FloatingDateTime end)
{
    EventDraft d;
    d.title = QStringLiteral("Standup");
    d.start = start;
    d.end = end;
    return d;
}

// The end of an all-day draft is its last day, included, so the same date for both means one day.
EventDraft allDayDraft(FloatingDateTime first, FloatingDateTime last)
{
    EventDraft d = timedDraft(first, last);
    d.allDay = true;
    return d;
}

// Normalises first, since rules such as the one for weekdays are meant to see reduced values.
std::optional<EventDraftProblem> problemOf(const EventDraft& d)
{
    return validateDraft(d.normalized());
}

TEST(EventDraftTest, ProblemNamesInOrder)
{
    const char* names[] = {"emptyTitle", "endNotAfterStart", "lastDayBeforeFirst", "noWeekdays", "untilBeforeStart",
                           "invalidReminder"};
    // The casts from 0 to 5 also fix the numeric order of the enumerators, so inserting one in the
    // middle fails here.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(enumName(EventDraftProblem(i)), QLatin1String(names[i]));
        EXPECT_EQ(enumText(EventDraftProblem(i)), QStringLiteral("EventDraftProblem.") + QLatin1String(names[i]));
    }
}

TEST(EventDraftTest, TextsAreTrimmedAndCut)
{
    EventDraft d = timedDraft(dt(2025, 5, 10, 9), dt(2025, 5, 10, 10));
    // Three spaces and 130 letters: trimming leaves 130, and the cut leaves 120. Cutting first
    // would have left only 117 letters.
    d.title = QStringLiteral("   ") + QString(130, QLatin1Char('t'));
    d.notes = QString(2500, QLatin1Char('n'));
    d.location = QString(200, QLatin1Char('l'));
    const EventDraft n = d.normalized();
    EXPECT_EQ(n.title, QString(120, QLatin1Char('t')));
    EXPECT_EQ(n.notes, QString(2000, QLatin1Char('n')));
    EXPECT_EQ(n.location, QString(200, QLatin1Char('l'))); // exactly at the limit: unchanged

    // One character above the limit, the smallest text that has to be cut.
    d.notes = QString(2001, QLatin1Char('n'));
    EXPECT_EQ(d.normalized().notes->size(), 2000);

    d.title = QStringLiteral(" \t ");
    d.notes = QStringLiteral("  \n\r\n ");
    d.location = QString();
    const EventDraft blank = d.normalized();
    // A blank title stays an empty string, because a title is not optional, whereas blank notes
    // and a blank location become absent.
    EXPECT_EQ(blank.title, QString());
    EXPECT_FALSE(blank.notes.has_value());
    EXPECT_FALSE(blank.location.has_value());
    EXPECT_EQ(validateDraft(blank), EventDraftProblem::emptyTitle);

    // Cutting happens after trimming; a cut text may end in white space.
    d.title = QString(119, QLatin1Char('a')) + QStringLiteral(" b");
    // The text has 121 characters, so only the b goes and the space in position 120 stays.
    EXPECT_EQ(d.normalized().title, QString(119, QLatin1Char('a')) + QLatin1Char(' '));
}

TEST(EventDraftTest, CuttingNeverSplitsASurrogatePair)
{
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // The pair occupies units 120 and 121, so a cut at 120 would keep only its first half. The
    // whole character is dropped and the result is one unit shorter than the limit.
    const QString title = QString(119, QLatin1Char('a')) + smile + QStringLiteral("bb");
    EventDraft d = timedDraft(dt(2025, 5, 10, 9), dt(2025, 5, 10, 10));
    d.title = title;
    EXPECT_EQ(d.normalized().title, QString(119, QLatin1Char('a')));
    // With one letter less the pair ends exactly at unit 120 and is kept.
    EXPECT_EQ(clipText(QString(118, QLatin1Char('a')) + smile + QStringLiteral("bb"), 120),
              QString(118, QLatin1Char('a')) + smile);
    // A limit of 1 has no room for a pair, which leaves nothing at all.
    EXPECT_EQ(clipText(smile, 1), QString());
    EXPECT_EQ(clipText(QStringLiteral("abc"), 3), QStringLiteral("abc"));
    EXPECT_EQ(clipText(QStringLiteral("abc"), 2), QStringLiteral("ab"));
    EXPECT_EQ(clipText(QStringLiteral("abc"), 0), QString());

    // Absent text stays absent, blank text becomes absent, and other text is trimmed before it is
    // cut to the limit.
    EXPECT_EQ(cleanOptionalText(std::nullopt, 5), std::nullopt);
    EXPECT_EQ(cleanOptionalText(QStringLiteral("  "), 5), std::nullopt);
    EXPECT_EQ(cleanOptionalText(QStringLiteral("  abcdefg "), 5), QStringLiteral("abcde"));
}

TEST(EventDraftTest, TimesAndRuleAreReduced)
{
    // Times are cut to the minute, not rounded: 09:30:59 becomes 09:30.
    const EventDraft timed = timedDraft(dt(2025, 5, 10, 9, 0, 45, 10), dt(2025, 5, 10, 9, 30, 59)).normalized();
    EXPECT_EQ(timed.start, dt(2025, 5, 10, 9, 0));
    EXPECT_EQ(timed.end, dt(2025, 5, 10, 9, 30));

    // For an all-day draft the time of day is dropped from both ends, leaving the midnights of the
    // first and last day.
    const EventDraft allDay = allDayDraft(dt(2025, 5, 10, 9, 0), dt(2025, 5, 12, 18, 0)).normalized();
    EXPECT_EQ(allDay.start, dt(2025, 5, 10));
    EXPECT_EQ(allDay.end, dt(2025, 5, 12));

    EventDraft weekly = timedDraft(dt(2025, 5, 10, 9), dt(2025, 5, 10, 10));
    // Weekdays run from 1 to 7, so 0 and 8 are discarded, and the last date loses its time of day.
    weekly.repeat = WeeklyRepeat({0, 3, 8}, dt(2025, 5, 31, 18, 0));
    const EventDraft n = weekly.normalized();
    EXPECT_EQ(n.repeat, RepeatRule(WeeklyRepeat({3}, dt(2025, 5, 31))));

    weekly.repeat = MonthlyRepeat{dt(2025, 5, 31, 18, 0)};
    EXPECT_EQ(weekly.normalized().repeat, RepeatRule(MonthlyRepeat{dt(2025, 5, 31)}));
    weekly.repeat = DailyRepeat{};
    EXPECT_EQ(weekly.normalized().repeat, RepeatRule(DailyRepeat{}));

    // Nothing is moved to make a draft valid.
    EventDraft backwards = timedDraft(dt(2025, 5, 10, 10), dt(2025, 5, 10, 9));
    // A days-before reminder does not suit a timed draft, yet it is kept just like the backwards
    // end, so that validation can report it.
    backwards.reminder = DaysBeforeReminder{1};
    backwards.color = EventColor::fromKey(QStringLiteral("pink"));
    const EventDraft kept = backwards.normalized();
    EXPECT_EQ(kept.end, dt(2025, 5, 10, 9));
    EXPECT_EQ(kept.reminder, EventReminder(DaysBeforeReminder{1}));
    EXPECT_EQ(kept.color.key(), QStringLiteral("pink"));
}

TEST(EventDraftTest, NormalisingTwiceChangesNothing)
{
    EventDraft d = timedDraft(dt(2025, 5, 10, 9, 0, 45), dt(2025, 5, 10, 10, 0, 1));
    d.title = QStringLiteral("  Café  ");
    d.notes = QStringLiteral("\n notes \n");
    d.repeat = WeeklyRepeat({9, 2, 5}, dt(2025, 6, 1, 12));
    const EventDraft once = d.normalized();
    EXPECT_EQ(once.normalized(), once);
    EXPECT_EQ(qHash(once.normalized()), qHash(once));
    // Shows that the draft did need normalising; otherwise the two checks above would prove
    // nothing.
    EXPECT_NE(once, d);
}

TEST(EventDraftTest, ValidationReportsTheFirstBrokenRule)
{
    struct Case {
        const char* what;
        EventDraft draft;
        std::optional<EventDraftProblem> expected;
    };
    // Takes the draft by value, so the shared timed and allDay drafts stay unchanged from one
    // table row to the next.
    auto with = [](EventDraft d, auto change) {
        change(d);
        return d;
    };
    const EventDraft timed = timedDraft(dt(2025, 5, 10, 18), dt(2025, 5, 10, 19));
    const EventDraft allDay = allDayDraft(dt(2025, 5, 10), dt(2025, 5, 10));
    // Every row is normalised before it is validated, which explains some results. 10:00:45 and
    // 10:00:59 both become 10:00, so the end is not after the start. An all-day draft from 18:00
    // to 09:00 on one date becomes a valid single day. Weekdays 0 and 8 are dropped, which leaves
    // none. A last date given as 09:00 is compared as a date, so it may equal the day of an 18:00
    // start.
    const Case cases[] = {
        {"valid timed", timed, std::nullopt},
        {"valid all-day on one day", allDay, std::nullopt},
        {"seconds only apart", timedDraft(dt(2025, 5, 10, 10, 0, 45), dt(2025, 5, 10, 10, 0, 59)),
         EventDraftProblem::endNotAfterStart},
        {"end before start", timedDraft(dt(2025, 5, 10, 10), dt(2025, 5, 10, 9)), EventDraftProblem::endNotAfterStart},
        {"last day before first", allDayDraft(dt(2025, 5, 10), dt(2025, 5, 9)), EventDraftProblem::lastDayBeforeFirst},
        {"all-day end before start on the same date",
         allDayDraft(dt(2025, 5, 10, 18), dt(2025, 5, 10, 9)), std::nullopt},
        {"empty title beats a backwards end",
         with(timedDraft(dt(2025, 5, 10, 10), dt(2025, 5, 10, 9)), [](EventDraft& d) { d.title = QString(); }),
         EventDraftProblem::emptyTitle},
        {"weekly without valid weekdays", with(timed, [](EventDraft& d) { d.repeat = WeeklyRepeat({0, 8}); }),
         EventDraftProblem::noWeekdays},
        {"last date earlier that day is fine",
         with(timed, [](EventDraft& d) { d.repeat = DailyRepeat{dt(2025, 5, 10, 9)}; }), std::nullopt},
        {"last date the day before",
         with(timed, [](EventDraft& d) { d.repeat = DailyRepeat{dt(2025, 5, 9)}; }), EventDraftProblem::untilBeforeStart},
        {"weekdays before last date",
         with(timed, [](EventDraft& d) { d.repeat = WeeklyRepeat(QList<int>{}, dt(2025, 5, 9)); }),
         EventDraftProblem::noWeekdays},
        {"days-before on a timed draft", with(timed, [](EventDraft& d) { d.reminder = DaysBeforeReminder{1}; }),
         EventDraftProblem::invalidReminder},
        {"minutes-before on an all-day draft",
         with(allDay, [](EventDraft& d) { d.reminder = MinutesBeforeReminder{10}; }), EventDraftProblem::invalidReminder},
        {"minutes-before 45", with(timed, [](EventDraft& d) { d.reminder = MinutesBeforeReminder{45}; }),
         EventDraftProblem::invalidReminder},
        {"days-before 3", with(allDay, [](EventDraft& d) { d.reminder = DaysBeforeReminder{3}; }),
         EventDraftProblem::invalidReminder},
        {"days-before 2", with(allDay, [](EventDraft& d) { d.reminder = DaysBeforeReminder{2}; }), std::nullopt},
        {"minutes-before 1440", with(timed, [](EventDraft& d) { d.reminder = MinutesBeforeReminder{1440}; }),
         std::nullopt},
        {"until problem before reminder problem",
         with(timed,
              [](EventDraft& d) {
                  // Both values are wrong: the last date lies before the start, and 7 is not among
                  // the minute choices. Only the earlier rule may be reported.
                  d.repeat = MonthlyRepeat{dt(2025, 4, 1)};
                  d.reminder = MinutesBeforeReminder{7};
              }),
         EventDraftProblem::untilBeforeStart},
    };
    for (const Case& c : cases)
        EXPECT_EQ(problemOf(c.draft), c.expected) << c.what;
}

TEST(EventDraftTest, ValidationDoesNotTrim)
{
    EventDraft d = timedDraft(dt(2025, 5, 10, 9), dt(2025, 5, 10, 10));
    d.title = QStringLiteral("  ");
    // Validation only asks whether the title is empty, and two spaces are not. Callers have to
    // normalise first to have a blank title refused.
    EXPECT_EQ(validateDraft(d), std::nullopt);
    EXPECT_EQ(validateDraft(d.normalized()), EventDraftProblem::emptyTitle);
}

TEST(EventDraftTest, CopyWithTellsAbsentFromNotGiven)
{
    EventDraft d = timedDraft(dt(2025, 5, 10, 9), dt(2025, 5, 10, 10));
    d.notes = QStringLiteral("keep");
    d.location = QStringLiteral("room");
    const EventDraft same = d.copyWith({});
    EXPECT_EQ(same, d);
    // An empty optional passed explicitly is a given value and clears the notes. Leaving the
    // member out, as with the location here, keeps the old value.
    const EventDraft cleared = d.copyWith({.notes = std::optional<QString>()});
    EXPECT_FALSE(cleared.notes.has_value());
    EXPECT_EQ(cleared.location, QStringLiteral("room"));
    const EventDraft changed = d.copyWith({.title = QStringLiteral("New"), .location = std::optional<QString>(QStringLiteral("hall"))});
    EXPECT_EQ(changed.title, QStringLiteral("New"));
    EXPECT_EQ(changed.location, QStringLiteral("hall"));
    EXPECT_EQ(changed.notes, QStringLiteral("keep"));
}

TEST(EventDraftTest, FromEventCopiesTheEditableFields)
{
    // Most fields get values that differ from the defaults, so a field forgotten in the copy shows
    // up as a difference.
    CalendarEvent e = testing::allDayEvent(4, dt(2025, 5, 10), dt(2025, 5, 12), YearlyRepeat{}, QStringLiteral("Trip"));
    e.notes = QStringLiteral("bring maps");
    e.color = EventColor::fromKey(QStringLiteral("lilac"));
    e.reminder = DaysBeforeReminder{1};
    const EventDraft d = EventDraft::fromEvent(e);
    EXPECT_EQ(d.title, e.title);
    EXPECT_EQ(d.notes, e.notes);
    EXPECT_EQ(d.location, e.location);
    EXPECT_EQ(d.color, e.color);
    EXPECT_TRUE(d.allDay);
    EXPECT_EQ(d.start, e.start);
    EXPECT_EQ(d.end, e.end);
    EXPECT_EQ(d.repeat, e.repeat);
    EXPECT_EQ(d.reminder, e.reminder);
    // The timing comparison must agree with the copy: a freshly opened, unedited draft counts as
    // unchanged.
    EXPECT_TRUE(e.sameTiming(d));
}

} // namespace
} // namespace orvanta
