// The panel's controller: opening, new events, field edits, the clock refresh, closing and the
// strict order of its inputs, over a real database.
#include "tests/editor/panel_fixture.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
using ControllerTest = PanelFixture;
}

// Compares the whole state, so the freshly built one must differ from the default in no field.
TEST_F(ControllerTest, StartsClosedAtTheClocksTime) {
    EXPECT_EQ(state(), EventPanelState(wallClock->current));
}

TEST_F(ControllerTest, NewEventTimesFollowTheClock) {
    struct Case {
        const char* name;
        FloatingDateTime now;
        FloatingDateTime day;
        FloatingDateTime start;
    };
    // On the clock's own day the start is the next full hour: 14:37 gives 15:00, and 23:10 gives
    // midnight of the following day, so the event leaves the day that was asked for. Any other
    // day, earlier or later, starts at 09:00.
    const std::vector<Case> cases{
        {"today 14:37", at(2024, 5, 10, 14, 37), at(2024, 5, 10), at(2024, 5, 10, 15)},
        {"today 23:10", at(2024, 5, 10, 23, 10), at(2024, 5, 10), at(2024, 5, 11, 0)},
        {"another day", at(2024, 5, 10, 14, 37), at(2024, 5, 12), at(2024, 5, 12, 9)},
        {"a day before", at(2024, 5, 10, 14, 37), at(2024, 5, 9), at(2024, 5, 9, 9)},
    };
    // One panel serves all the cases, so each request also replaces the new event opened before
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wallClock->current = c.now;
        startNew(PanelNewEventRequested{c.day});
        EXPECT_EQ(state().status, PanelStatus::ready);
        EXPECT_EQ(state().now, c.now);
        EXPECT_EQ(state().draft.start, c.start);
        EXPECT_EQ(state().draft.end, c.start + std::chrono::hours(1));
        EXPECT_EQ(state().draft.reminder, EventReminder(MinutesBeforeReminder{10}));
        EXPECT_FALSE(state().hasUnsavedChanges());
    }
}

TEST_F(ControllerTest, NewEventFromAStartOrACopy) {
    // Gives the timed default (30 minutes before), the all-day default (no reminder) and the time
    // for all-day reminders in minutes after midnight: 1200 is 20:00.
    settings->minutes = 30;
    settings->days = std::nullopt;
    settings->allDayTime = 1200;

    // A given start wins over the day, 14 May against 10 May, and is not rounded to a full hour.
    // Without an end the event lasts one hour, so 16:20 ends at 17:20.
    startNew(PanelNewEventRequested{at(2024, 5, 10), at(2024, 5, 14, 16, 20)});
    EXPECT_EQ(state().draft.start, at(2024, 5, 14, 16, 20));
    EXPECT_EQ(state().draft.end, at(2024, 5, 14, 17, 20));
    EXPECT_EQ(state().draft.reminder, EventReminder(MinutesBeforeReminder{30}));
    EXPECT_EQ(state().allDayReminderTime, 1200);
    EXPECT_EQ(state().openSerial, 1);

    // With all-day set, the time of the start is dropped. Start and end are then the same date,
    // because the end of an all-day event is its last day and not the day after.
    startNew(PanelNewEventRequested{at(2024, 5, 10), at(2024, 5, 14, 16, 20), std::nullopt, true});
    EXPECT_TRUE(state().draft.allDay);
    EXPECT_EQ(state().draft.start, at(2024, 5, 14));
    EXPECT_EQ(state().draft.end, at(2024, 5, 14));
    EXPECT_TRUE(state().draft.reminder.isNone());
    EXPECT_EQ(state().openSerial, 2);

    // A duplicate with a title is unsaved from the start; one without a title is not.
    EventDraft copy = meeting();
    startNew(PanelNewEventRequested{at(2024, 5, 10), std::nullopt, std::nullopt, false, copy});
    EXPECT_EQ(state().draft, copy);
    // The baseline has no title, so a copy's title counts as a change. That is why a titled copy
    // is unsaved at once, and clearing the title below makes draft and baseline agree.
    EXPECT_EQ(state().baseline.title, QString());
    EXPECT_TRUE(state().hasUnsavedChanges());
    EXPECT_FALSE(state().event);
    copy.title.clear();
    startNew(PanelNewEventRequested{at(2024, 5, 10), std::nullopt, std::nullopt, false, copy});
    EXPECT_FALSE(state().hasUnsavedChanges());
}

TEST_F(ControllerTest, UnreadableSettingsKeepTheDefaultsAndAreLogged) {
    // This first opening succeeds and leaves 60 minutes and 2 days as the last values read, which
    // the failing reads below fall back on.
    settings->minutes = 60;
    settings->days = 2;
    settings->allDayTime = 600;
    startNew(PanelNewEventRequested{at(2024, 5, 12)});
    EXPECT_EQ(state().draft.reminder, EventReminder(MinutesBeforeReminder{60}));

    // The all-day default fails after the timed one was read: the timed one is taken, the all-day
    // one keeps its last value; the time falls back to 08:00.
    settings->minutes = 5;
    settings->failDays = true;
    settings->failTime = true;
    startNew(PanelNewEventRequested{at(2024, 5, 12), at(2024, 5, 12, 10), std::nullopt, true});
    EXPECT_EQ(state().draft.reminder, EventReminder(DaysBeforeReminder{2}));
    // 480 minutes is 08:00. Unlike the reminder defaults, the time does not keep its last value,
    // which was 600.
    EXPECT_EQ(state().allDayReminderTime, 480);
    startNew(PanelNewEventRequested{at(2024, 5, 12)});
    EXPECT_EQ(state().draft.reminder, EventReminder(MinutesBeforeReminder{5}));
    // The failure flags stay set for the second and third openings, and each of those logs each
    // problem once.
    EXPECT_EQ(log.count(QStringLiteral("painel: os padrões do aviso não foram lidos: SettingsUnreadable")), 2);
    EXPECT_EQ(log.count(QStringLiteral("painel: a hora dos avisos de dia inteiro não foi lida: SettingsUnreadable")), 2);
}

TEST_F(ControllerTest, InputsWaitForASlowSettingsRead) {
    // Holds the settings read open, so the opening is stuck halfway while the title and the time
    // arrive behind it.
    settings->gate.close();
    panel->add(PanelNewEventRequested{at(2024, 5, 12)});
    panel->add(PanelTitleChanged{QStringLiteral("Depois")});
    panel->add(PanelStartTimeChanged{14 * 60});
    // Waits until the read has really begun; only then does the unpublished state show that the
    // later inputs are being held back.
    ASSERT_TRUE(waitUntil([&] { return settings->reads == 1; }));
    EXPECT_EQ(state().status, PanelStatus::closed);
    EXPECT_TRUE(published.isEmpty());

    settings->gate.open();
    ASSERT_TRUE(waitUntil([&] { return published.size() == 3; }));
    // One state per input, in the order they were added. The first has no title yet, so the title
    // change was neither merged into the opening nor lost.
    EXPECT_EQ(published[0].draft.title, QString());
    EXPECT_EQ(published[0].draft.start, at(2024, 5, 12, 9));
    EXPECT_EQ(published[1].draft.title, QStringLiteral("Depois"));
    EXPECT_TRUE(published[1].showProblems);
    // Times of day are minutes after midnight: 14 * 60 is 14:00. Moving the start takes the end
    // along, so 09:00 to 10:00 becomes 14:00 to 15:00.
    EXPECT_EQ(published[2].draft.start, at(2024, 5, 12, 14));
    EXPECT_EQ(published[2].draft.end, at(2024, 5, 12, 15));
}

TEST_F(ControllerTest, OpeningAStoredEvent) {
    const int id = storeEvent(meeting());
    settings->allDayTime = 420;
    wallClock->current = at(2024, 5, 10, 15, 0);
    open(id, at(2024, 5, 13, 10));
    const CalendarEvent event = stored(id);
    // A stored event has to be fetched, so a loading state is published before the ready one.
    EXPECT_EQ(published.first().status, PanelStatus::loading);
    EXPECT_EQ(state().event, event);
    EXPECT_EQ(state().version, row(event.uid).hlc);
    EXPECT_EQ(state().draft, EventDraft::fromEvent(event));
    EXPECT_EQ(state().baseline, state().draft);
    EXPECT_EQ(state().occurrence, at(2024, 5, 13, 10));
    EXPECT_EQ(state().allDayReminderTime, 420);
    EXPECT_EQ(state().now, at(2024, 5, 10, 15, 0));
    // Opening a stored event raises fieldsRevision but leaves openSerial alone; the latter counts
    // new events.
    EXPECT_EQ(state().fieldsRevision, 1);
    EXPECT_EQ(state().openSerial, 0);

    // The same event with another occurrence keeps the edits.
    panel->add(PanelNotesChanged{QStringLiteral("anotações")});
    // Asking again for the event already open only changes the occurrence. Loading it anew would
    // throw away the notes typed just before.
    panel->add(PanelOpenEventRequested{id, at(2024, 5, 20, 10)});
    EXPECT_EQ(state().occurrence, at(2024, 5, 20, 10));
    EXPECT_EQ(state().draft.notes, QStringLiteral("anotações"));
    EXPECT_EQ(state().fieldsRevision, 1);

    // An id that names no live event closes the panel without a word.
    panel->add(PanelOpenEventRequested{id + 100});
    ASSERT_TRUE(waitUntil([&] { return state().status == PanelStatus::closed; }));
    EXPECT_EQ(state().fieldsRevision, 2);
    EXPECT_TRUE(log.taken().isEmpty());
}

TEST_F(ControllerTest, OpeningAnotherEventStopsWatchingTheFirst) {
    const int first = storeEvent(meeting());
    EventDraft other = meeting();
    other.title = QStringLiteral("Outro");
    const int second = storeEvent(other);
    open(first);
    open(second);
    EventDraft changed = meeting();
    changed.title = QStringLiteral("Mudou");
    // Changes the first event after the panel has moved on to the second. If the first were still
    // watched, "Mudou" would reach the draft once the watch settles.
    changeElsewhere(first, changed);
    settleWatch();
    EXPECT_EQ(state().event->id, second);
    EXPECT_EQ(state().draft.title, QStringLiteral("Outro"));
}

TEST_F(ControllerTest, FieldEdits) {
    startNew(PanelNewEventRequested{at(2024, 5, 10), at(2024, 5, 10, 9), at(2024, 5, 10, 10)}); // a Friday
    // Edits coming from the fields must leave this number as it is, which is checked further down;
    // opening and closing are what raise it.
    const int revision = state().fieldsRevision;
    panel->add(PanelLocationChanged{QString()});
    EXPECT_EQ(state().draft.location, QString());
    EXPECT_FALSE(state().hasUnsavedChanges());
    EXPECT_FALSE(state().showProblems);

    // The rule takes its weekday from the draft's start. Days are numbered from Monday as 1, so
    // Friday is 5.
    panel->add(PanelRepeatChanged{RepeatKind::weekly});
    EXPECT_EQ(state().draft.repeat, RepeatRule(WeeklyRepeat({5})));
    // The end of a repeat is a date, so the 17:30 is dropped.
    panel->add(PanelUntilChanged{at(2024, 8, 1, 17, 30)});
    EXPECT_EQ(state().draft.repeat, RepeatRule(WeeklyRepeat({5}, at(2024, 8, 1))));
    // The weekday follows the day while it is the rule's only one.
    panel->add(PanelDayChanged{at(2024, 5, 14)});
    EXPECT_EQ(state().draft.start, at(2024, 5, 14, 9));
    EXPECT_EQ(state().draft.repeat, RepeatRule(WeeklyRepeat({2}, at(2024, 8, 1))));
    // With two weekdays chosen, the rule stops following the start: 15 May is a Wednesday, day 3,
    // and the rule still says Monday and Tuesday.
    panel->add(PanelWeekdaysChanged{{1, 2}});
    panel->add(PanelDayChanged{at(2024, 5, 15)});
    EXPECT_EQ(state().draft.repeat, RepeatRule(WeeklyRepeat({1, 2}, at(2024, 8, 1))));
    panel->add(PanelUntilChanged{});
    EXPECT_EQ(state().draft.repeat, RepeatRule(WeeklyRepeat({1, 2})));

    // An end before the start moves to the next day.
    panel->add(PanelEndTimeChanged{8 * 60});
    EXPECT_EQ(state().draft.end, at(2024, 5, 16, 8));
    // Moving the start keeps the length. The event ran 23 hours, from 09:00 to 08:00 the next day,
    // so a start at 10:00 puts the end at 09:00 the next day.
    panel->add(PanelStartTimeChanged{10 * 60});
    EXPECT_EQ(state().draft.start, at(2024, 5, 15, 10));
    EXPECT_EQ(state().draft.end, at(2024, 5, 16, 9));

    panel->add(PanelColorChosen{EventColor::fromKey(QStringLiteral("#12ab9C"))});
    panel->add(PanelReminderChanged{MinutesBeforeReminder{120}});
    EXPECT_EQ(state().draft.color.key(), QStringLiteral("#12AB9C"));
    EXPECT_EQ(state().draft.reminder, EventReminder(MinutesBeforeReminder{120}));
    EXPECT_FALSE(state().showProblems);
    EXPECT_EQ(state().fieldsRevision, revision);

    panel->add(PanelAllDayChanged{true});
    panel->add(PanelLastDayChanged{at(2024, 5, 18, 13)});
    EXPECT_EQ(state().draft.end, at(2024, 5, 18));
    // Switching all-day off and on again must bring back the chosen last day, 18 May, and the
    // final switch off must bring back 10:00 to 09:00 the next day with its 120-minute reminder.
    // Each mode remembers its own values while the other is shown.
    panel->add(PanelAllDayChanged{false});
    panel->add(PanelAllDayChanged{true});
    EXPECT_EQ(state().draft.start, at(2024, 5, 15));
    EXPECT_EQ(state().draft.end, at(2024, 5, 18));
    panel->add(PanelAllDayChanged{false});
    EXPECT_EQ(state().draft.start, at(2024, 5, 15, 10));
    EXPECT_EQ(state().draft.end, at(2024, 5, 16, 9));
    EXPECT_EQ(state().draft.reminder, EventReminder(MinutesBeforeReminder{120}));

    // The title is kept exactly as typed, spaces included. It is also the first edit in this test
    // to turn showProblems on; none of the earlier ones did.
    panel->add(PanelTitleChanged{QStringLiteral("  Aula  ")});
    EXPECT_EQ(state().draft.title, QStringLiteral("  Aula  "));
    EXPECT_TRUE(state().showProblems);
}

TEST_F(ControllerTest, AClosedPanelTakesNoEditsNorClockRefreshes) {
    const EventPanelState before = state();
    // Moves the clock first, so that a refresh wrongly taken by the closed panel would change
    // `now` and be seen.
    wallClock->current = at(2024, 5, 10, 14, 38);
    panel->add(PanelTitleChanged{QStringLiteral("x")});
    panel->add(PanelAllDayChanged{true});
    panel->add(PanelNowRefreshed{});
    panel->add(PanelInterpretRequested{});
    panel->add(PanelInterpretationUndone{});
    EXPECT_EQ(state(), before);
    // A save on a closed panel answers at once with failed instead of leaving the caller waiting.
    EXPECT_EQ(awaitTask(panel->save()), PanelSaveResult::failed);

    startNew(PanelNewEventRequested{at(2024, 5, 12)});
    wallClock->current = at(2024, 5, 10, 14, 39);
    const EventDraft draft = state().draft;
    panel->add(PanelNowRefreshed{});
    EXPECT_EQ(state().now, at(2024, 5, 10, 14, 39));
    EXPECT_EQ(state().draft, draft);
}

TEST_F(ControllerTest, ClosingStartsAFreshStateWithTheSerialsCarried) {
    settings->allDayTime = 600;
    startNew(PanelNewEventRequested{at(2024, 5, 12)});
    panel->add(PanelTitleChanged{QStringLiteral("Rascunho")});
    const EventPanelState before = state();
    awaitTask(panel->closePanel());
    // Built as a new state with just the two serials carried over, so a title, draft or setting
    // left behind from the old event fails the comparison.
    EventPanelState expected(wallClock->current);
    expected.fieldsRevision = before.fieldsRevision + 1;
    expected.openSerial = before.openSerial;
    EXPECT_EQ(state(), expected);
    // Back to the default of 08:00, not the 600 read for the event that was open.
    EXPECT_EQ(state().allDayReminderTime, 480);
    // Closing a closed panel does the same.
    awaitTask(panel->closePanel());
    EXPECT_EQ(state().fieldsRevision, before.fieldsRevision + 2);
}

TEST_F(ControllerTest, EndingTheControllerAnswersWaitingSendersAndPublishesNothing) {
    settings->gate.close();
    panel->add(PanelNewEventRequested{at(2024, 5, 12)});
    // Both requests queue behind the opening, which is stuck at the closed gate, so neither has
    // begun when the controller ends.
    QCoro::Task<PanelSaveResult> saving = panel->save();
    QCoro::Task<bool> deleting = panel->deleteEvent(1);
    ASSERT_TRUE(waitUntil([&] { return settings->reads == 1; }));
    panel->close();
    // Ending the controller has to answer those who still wait, failed for the save and false for
    // the delete; otherwise their tasks would never finish.
    EXPECT_EQ(awaitTask(std::move(saving)), PanelSaveResult::failed);
    EXPECT_FALSE(awaitTask(std::move(deleting)));
    // Lets the stuck read finish after the end. Its late result must not publish a state, and
    // closePanel must still return.
    settings->gate.open();
    awaitTask(panel->closePanel());
    EXPECT_TRUE(published.isEmpty());
    EXPECT_EQ(state().status, PanelStatus::closed);
    EXPECT_TRUE(panel->isClosed());
}

TEST_F(ControllerTest, SerialsNeverGoBack) {
    const int id = storeEvent(meeting());
    QObject::connect(panel.get(), &EventPanelController::stateChanged, [this](const EventPanelState& s) {
        // The state just received is the last entry in `published`, so the one before it is the
        // entry to compare with, and two are needed.
        if (published.size() < 2) return;
        const EventPanelState& last = published[published.size() - 2];
        EXPECT_GE(s.fieldsRevision, last.fieldsRevision);
        EXPECT_GE(s.openSerial, last.openSerial);
        EXPECT_GE(s.outcomeSerial, last.outcomeSerial);
        EXPECT_GE(s.aiFailureSerial, last.aiFailureSerial);
    });
    startNew(PanelNewEventRequested{at(2024, 5, 12)});
    panel->add(PanelTitleChanged{QStringLiteral("Novo")});
    panel->add(PanelInterpretRequested{});
    ASSERT_TRUE(waitUntil([&] { return interpreter->calls.size() == 1; }));
    // A failed interpretation and a successful save raise one serial each, so the closings that
    // follow have counters above zero to preserve.
    interpreter->fail(0, std::make_exception_ptr(AiClientException(AiClientErrorKind::noConnection)));
    ASSERT_TRUE(waitUntil([&] { return state().aiFailureSerial == 1; }));
    ASSERT_EQ(awaitTask(panel->save()), PanelSaveResult::saved);
    const EventPanelState counted = state();
    ASSERT_EQ(counted.outcomeSerial, 1);

    awaitTask(panel->closePanel());
    open(id);
    startNew(PanelNewEventRequested{at(2024, 5, 12)});
    awaitTask(panel->closePanel());
    EXPECT_EQ(state().openSerial, counted.openSerial + 1);
    EXPECT_EQ(state().outcomeSerial, counted.outcomeSerial);
    EXPECT_EQ(state().aiFailureSerial, counted.aiFailureSerial);
    // Four steps raise the revision by one each: the close, the stored event, the new event and
    // the last close. Only the new event adds to openSerial.
    EXPECT_EQ(state().fieldsRevision, counted.fieldsRevision + 4);
}

TEST_F(ControllerTest, AnEventThatCannotBeReadClosesThePanelInsteadOfLeavingItLoading) {
    const int id = storeEvent(meeting());
    // Fails just the next read, so the last line of the test can open the same event normally and
    // show that the panel is not stuck.
    watcher->failNext = true;
    panel->add(PanelOpenEventRequested{id});
    // Exactly two states are expected, loading and then closed. Without the second, the panel
    // would show loading for good.
    ASSERT_TRUE(waitUntil([&] { return published.size() == 2; }));
    EXPECT_EQ(published.first().status, PanelStatus::loading);
    EXPECT_EQ(state().status, PanelStatus::closed);
    EXPECT_EQ(log.count(QStringLiteral("painel: falha ao abrir o compromisso: WatchReadFailed")), 1);
    open(id);
}
