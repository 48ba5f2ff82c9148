// The panel's draft rules: new-event times, time and day edits, the repeat choice, the all-day
// switch with its memories, and the merge of an interpreted reply.
#include "editor/event_panel_drafts.h"
#include "tests/editor/panel_printers.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// The fields left out keep their EventDraft defaults, so a case differs only in its times and
// reminder. Without the last argument the draft carries no reminder.
EventDraft timed(FloatingDateTime start, FloatingDateTime end, EventReminder reminder = {}) {
    EventDraft d;
    d.title = QStringLiteral("Consulta");
    d.start = start;
    d.end = end;
    d.reminder = reminder;
    return d;
}

// The last day is inclusive: an event of one day has the same first and last date, and 10 to 12
// May covers three days.
EventDraft allDay(FloatingDateTime first, FloatingDateTime last, EventReminder reminder = {}) {
    EventDraft d = timed(first, last, reminder);
    d.allDay = true;
    return d;
}

} // namespace

TEST(EventPanelDrafts, NewEventTimes) {
    struct Case {
        const char* name;
        FloatingDateTime day;
        FloatingDateTime now;
        FloatingDateTime start;
    };
    // Today's events start at the next full hour strictly after now, so 14:00 exactly gives 15:00,
    // not 14:00, and 23:10 rolls over to 00:00 of the next day. For another day, past or future,
    // the start is 09:00 whatever the clock says. Two rows give the day a time of its own (08:00
    // and 18:00) to show that it is ignored.
    const std::vector<Case> cases{
        {"today 14:37", dt(2024, 5, 10), dt(2024, 5, 10, 14, 37), dt(2024, 5, 10, 15)},
        {"today 14:00 exactly", dt(2024, 5, 10, 8), dt(2024, 5, 10, 14, 0), dt(2024, 5, 10, 15)},
        {"today 23:10", dt(2024, 5, 10), dt(2024, 5, 10, 23, 10), dt(2024, 5, 11, 0)},
        {"today 00:05", dt(2024, 5, 10), dt(2024, 5, 10, 0, 5), dt(2024, 5, 10, 1)},
        {"tomorrow", dt(2024, 5, 11), dt(2024, 5, 10, 14, 37), dt(2024, 5, 11, 9)},
        {"yesterday", dt(2024, 5, 9, 18), dt(2024, 5, 10, 14, 37), dt(2024, 5, 9, 9)},
        {"next year", dt(2025, 1, 1), dt(2024, 12, 31, 23, 59), dt(2025, 1, 1, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EventDraft d = newEventDraft(c.day, c.now, MinutesBeforeReminder{15});
        EXPECT_EQ(d.start, c.start);
        EXPECT_EQ(d.end, c.start + std::chrono::hours(1));
        EXPECT_FALSE(d.allDay);
        EXPECT_EQ(d.reminder, EventReminder(MinutesBeforeReminder{15}));
        EXPECT_EQ(d.title, QString());
        EXPECT_TRUE(d.color.isNone());
        EXPECT_FALSE(d.repeat.repeats());
    }
}

TEST(EventPanelDrafts, TimeEdits) {
    const EventDraft d = timed(dt(2024, 5, 10, 9, 30), dt(2024, 5, 10, 11));
    // The start moves, the end keeps the length.
    EXPECT_EQ(draftWithStartTime(d, 14 * 60).end, dt(2024, 5, 10, 15, 30));
    // The draft lasts 90 minutes, so a start at 23:00 pushes the end over midnight to 00:30 on the
    // 11th.
    EXPECT_EQ(draftWithStartTime(d, 23 * 60).end, dt(2024, 5, 11, 0, 30));

    struct Case {
        const char* name;
        int minute;
        FloatingDateTime end;
    };
    // This draft is shorter than a day, so the end is the first such time strictly after 09:30.
    // 09:31 stays on the 10th, while 09:30 itself goes to the 11th: an edit never leaves an event
    // of zero length.
    const std::vector<Case> cases{
        {"after the start", 12 * 60, dt(2024, 5, 10, 12)},
        {"one minute after", 9 * 60 + 31, dt(2024, 5, 10, 9, 31)},
        {"equal to the start", 9 * 60 + 30, dt(2024, 5, 11, 9, 30)},
        {"before the start", 8 * 60, dt(2024, 5, 11, 8)},
        {"midnight", 0, dt(2024, 5, 11, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draftWithEndTime(d, c.minute).end, c.end);
    }

    // The panel has no control for the end date: an event of a day or more keeps its days (the
    // new end time stays on its last day); a shorter one ends at the first such time after its
    // start.
    struct Span {
        const char* name;
        EventDraft draft;
        int minute;
        FloatingDateTime end;
    };
    // The length before the edit decides. 22:00 to 01:00 is three hours, so 23:00 lands back on
    // the 10th. 10:00 to 11:00 the next day is 25 hours, so the end date stays and 09:00 gives an
    // event of 23 hours. Exactly 24 hours already counts as a day or more, but when it ends at
    // midnight its last day is the one before: 20:00 then falls on the 10th.
    const std::vector<Span> spans{
        {"three days, later end", timed(dt(2024, 5, 10, 9, 30), dt(2024, 5, 12, 11, 30)), 12 * 60, dt(2024, 5, 12, 12)},
        {"three days, end before the start's time", timed(dt(2024, 5, 10, 9, 30), dt(2024, 5, 12, 11, 30)), 8 * 60,
         dt(2024, 5, 12, 8)},
        {"overnight", timed(dt(2024, 5, 10, 22), dt(2024, 5, 11, 1)), 2 * 60, dt(2024, 5, 11, 2)},
        {"overnight, end after the start's time", timed(dt(2024, 5, 10, 22), dt(2024, 5, 11, 1)), 23 * 60,
         dt(2024, 5, 10, 23)},
        {"a day and an hour, later end", timed(dt(2024, 5, 10, 10), dt(2024, 5, 11, 11)), 12 * 60, dt(2024, 5, 11, 12)},
        {"a day and an hour, earlier end", timed(dt(2024, 5, 10, 10), dt(2024, 5, 11, 11)), 9 * 60, dt(2024, 5, 11, 9)},
        {"exactly a day", timed(dt(2024, 5, 10, 10), dt(2024, 5, 11, 10)), 11 * 60, dt(2024, 5, 11, 11)},
        {"a day ending at midnight", timed(dt(2024, 5, 10, 0), dt(2024, 5, 11, 0)), 20 * 60, dt(2024, 5, 10, 20)},
        // Ending at midnight is the start's day: an earlier end stays on it.
        {"until midnight", timed(dt(2024, 5, 10, 22), dt(2024, 5, 11, 0)), 23 * 60, dt(2024, 5, 10, 23)},
        {"until midnight, end before the start", timed(dt(2024, 5, 10, 22), dt(2024, 5, 11, 0)), 21 * 60,
         dt(2024, 5, 11, 21)},
    };
    for (const Span& c : spans) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draftWithEndTime(c.draft, c.minute).end, c.end);
        // Even when the new end lies before the start's time, it is the end that moves to another
        // day; the start stays put.
        EXPECT_EQ(draftWithEndTime(c.draft, c.minute).start, c.draft.start);
    }
}

TEST(EventPanelDrafts, MovingToAnotherDay) {
    // The odd 40 seconds show that a move rounds both ends down to the minute. The three hours of
    // length survive, so the end still falls on the day after the new start, and the 07:00 in the
    // target day is ignored.
    const EventDraft t = timed(dt(2024, 5, 10, 22, 15, 40), dt(2024, 5, 11, 1, 15, 40));
    const EventDraft movedT = draftWithDay(t, dt(2024, 5, 14, 7));
    EXPECT_EQ(movedT.start, dt(2024, 5, 14, 22, 15));
    EXPECT_EQ(movedT.end, dt(2024, 5, 15, 1, 15));

    const EventDraft a = allDay(dt(2024, 5, 10), dt(2024, 5, 12));
    // Three inclusive days stay three: 10 to 12 May becomes 7 to 9 May. The target's 12:00 must
    // not leak into an all-day draft, whose dates sit at midnight.
    const EventDraft movedA = draftWithDay(a, dt(2024, 5, 7, 12));
    EXPECT_EQ(movedA.start, dt(2024, 5, 7));
    EXPECT_EQ(movedA.end, dt(2024, 5, 9));

    // 2024-05-10 is a Friday (5), 2024-05-14 a Tuesday (2).
    struct Case {
        const char* name;
        RepeatRule rule;
        RepeatRule expected;
    };
    const OptionalDate until = dt(2024, 8, 1);
    // A weekly rule follows the move only if its single weekday is the one the event started on:
    // Friday {5} becomes Tuesday {2}. Two weekdays, or a single one that is not the start's, were
    // a choice of their own and stay as they are. The until date is kept throughout.
    const std::vector<Case> cases{
        {"only the start's weekday", WeeklyRepeat({5}, until), WeeklyRepeat({2}, until)},
        {"two weekdays", WeeklyRepeat({1, 5}, until), WeeklyRepeat({1, 5}, until)},
        {"another single weekday", WeeklyRepeat({3}), WeeklyRepeat({3})},
        {"daily", DailyRepeat{until}, DailyRepeat{until}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventDraft d = t;
        d.repeat = c.rule;
        EXPECT_EQ(draftWithDay(d, dt(2024, 5, 14)).repeat, c.expected);
    }
}

TEST(EventPanelDrafts, RepeatChoices) {
    const FloatingDateTime friday = dt(2024, 5, 10, 9);
    const OptionalDate until = dt(2024, 9, 1);
    // Changing the kind carries the until date over from the old rule, except that none drops it
    // with the rest. Weekly takes the start's weekday, Friday (5), unless the old rule is already
    // weekly, whose days then stay.
    EXPECT_EQ(repeatRuleFor(RepeatKind::none, DailyRepeat{until}, friday), RepeatRule());
    EXPECT_EQ(repeatRuleFor(RepeatKind::daily, MonthlyRepeat{until}, friday), RepeatRule(DailyRepeat{until}));
    EXPECT_EQ(repeatRuleFor(RepeatKind::monthly, RepeatRule(), friday), RepeatRule(MonthlyRepeat{}));
    EXPECT_EQ(repeatRuleFor(RepeatKind::yearly, WeeklyRepeat({1, 2}, until), friday), RepeatRule(YearlyRepeat{until}));
    EXPECT_EQ(repeatRuleFor(RepeatKind::weekly, DailyRepeat{until}, friday), RepeatRule(WeeklyRepeat({5}, until)));
    EXPECT_EQ(repeatRuleFor(RepeatKind::weekly, WeeklyRepeat({1, 3}, until), friday),
              RepeatRule(WeeklyRepeat({1, 3}, until)));
}

TEST(EventPanelDrafts, TheAllDaySwitchRemembersBothSides) {
    // The first default serves timed drafts and the second all-day ones; they apply when the
    // memories hold nothing for the side being switched to.
    const ReminderDefaults defaults{MinutesBeforeReminder{30}, DaysBeforeReminder{2}};

    // Timed -> all-day -> timed comes back to the same minute, length and reminder.
    AllDayMemories memories;
    // The switch writes the side it leaves into the memories and reads the other side from them,
    // so both calls must get the same object. The 14:45 start and the 60 minutes are not in the
    // all-day draft and can only come back from there.
    const EventDraft start = timed(dt(2024, 5, 10, 14, 45), dt(2024, 5, 10, 17, 15), MinutesBeforeReminder{60});
    const EventDraft day = draftWithAllDay(start, true, memories, defaults);
    EXPECT_TRUE(day.allDay);
    EXPECT_EQ(day.start, dt(2024, 5, 10));
    EXPECT_EQ(day.end, dt(2024, 5, 10));
    EXPECT_EQ(day.reminder, EventReminder(DaysBeforeReminder{2}));
    EXPECT_EQ(draftWithAllDay(day, false, memories, defaults), start);

    // Without a memory, no reminder stays no reminder.
    AllDayMemories fresh;
    EXPECT_TRUE(draftWithAllDay(timed(dt(2024, 5, 10, 9), dt(2024, 5, 10, 10)), true, fresh, defaults).reminder.isNone());

    // An all-day draft switched to timed starts at 09:00 for an hour; back, it has its last day and
    // reminder again.
    AllDayMemories opened;
    const EventDraft trip = allDay(dt(2024, 5, 10), dt(2024, 5, 13), DaysBeforeReminder{1});
    // The timed draft is cut to one hour on the first day, so 13 May and the one-day reminder
    // survive only in the memories.
    const EventDraft asTimed = draftWithAllDay(trip, false, opened, defaults);
    EXPECT_EQ(asTimed.start, dt(2024, 5, 10, 9));
    EXPECT_EQ(asTimed.end, dt(2024, 5, 10, 10));
    EXPECT_EQ(asTimed.reminder, EventReminder(MinutesBeforeReminder{30}));
    EXPECT_EQ(draftWithAllDay(asTimed, true, opened, defaults), trip);

    // The same flag changes nothing and remembers nothing.
    AllDayMemories untouched;
    EXPECT_EQ(draftWithAllDay(trip, true, untouched, defaults), trip);
    EXPECT_EQ(untouched, AllDayMemories());
}

TEST(EventPanelDrafts, MergingAnInterpretation) {
    // Three drafts meet in the merge: the request as it was sent, the reply to it, and the current
    // draft, which the user may have edited meanwhile. A field that still equals the request takes
    // the reply's value; an edited one keeps the user's.
    EventDraft request = timed(dt(2024, 5, 10, 15), dt(2024, 5, 10, 16));
    request.title = QStringLiteral("dentista sexta 15h no centro");
    EventDraft reply = timed(dt(2024, 5, 17, 15), dt(2024, 5, 17, 16), MinutesBeforeReminder{60});
    reply.title = QStringLiteral("Dentista");
    reply.location = QStringLiteral("Centro");
    reply.notes = QStringLiteral("levar exames");
    reply.color = EventColor::fromKey(QStringLiteral("pink"));
    reply.repeat = WeeklyRepeat({5});

    struct Case {
        const char* name;
        std::function<void(EventDraft&)> edit;
        std::function<void(EventDraft& expected, const EventDraft& current)> expect;
    };
    const std::vector<Case> cases{
        {"untouched", [](EventDraft&) {}, [](EventDraft&, const EventDraft&) {}},
        {"notes edited", [](EventDraft& c) { c.notes = QStringLiteral("minhas notas"); },
         [](EventDraft& e, const EventDraft& c) { e.notes = c.notes; }},
        {"title edited", [](EventDraft& c) { c.title = QStringLiteral("dentista!"); },
         [](EventDraft& e, const EventDraft& c) { e.title = c.title; }},
        {"colour edited", [](EventDraft& c) { c.color = EventColor::fromKey(QStringLiteral("blue")); },
         [](EventDraft& e, const EventDraft& c) { e.color = c.color; }},
        {"start edited: the whole date group stays", [](EventDraft& c) { c.start = dt(2024, 5, 10, 14); },
         [](EventDraft& e, const EventDraft& c) {
             // The date fields are kept or replaced together. Taking only the edited start from
             // the user would pair 14:00 on the 10th with the reply's end on the 17th.
             e.allDay = c.allDay;
             e.start = c.start;
             e.end = c.end;
             e.repeat = c.repeat;
             e.reminder = c.reminder;
         }},
        {"reminder edited: the whole date group stays", [](EventDraft& c) { c.reminder = MinutesBeforeReminder{5}; },
         [](EventDraft& e, const EventDraft& c) {
             // The all-day flag needs no line here, since request and reply are both timed.
             e.start = c.start;
             e.end = c.end;
             e.repeat = c.repeat;
             e.reminder = c.reminder;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventDraft current = request;
        c.edit(current);
        // The expectation begins as the full reply, and each case puts back just what the user's
        // edit protects.
        EventDraft expected = reply;
        c.expect(expected, current);
        EXPECT_EQ(mergeInterpretation(reply, request, current), expected);
    }
}
