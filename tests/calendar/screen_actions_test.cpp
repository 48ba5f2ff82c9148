// The window's operations on stored events over a real database file: a drop saved through the
// use cases and its undo for five seconds (refused once the event changed), drops that cannot
// apply, the delete question, copy as text and postpone.
#include "app/host/clipboard_service.h"
#include "app/clock/clock_service.h"
#include "calendar/state/calendar_screen_state.h"
#include "calendar/state/screen_events.h"
#include "events/usecases/event_use_cases.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"
#include "l10n/locale.h"
#include "tests/app/category_log_capture.h"
#include "tests/app/channel_test_support.h"
#include "tests/calendar/calendar_fakes.h"
#include "tests/calendar/screen_fakes.h"
#include "tests/database/store_fixture.h"
#include "tests/support/fake_timers.h"
#include "tests/support/test_support.h"

#include <QTest>

namespace orvanta::testing {
namespace {

using namespace std::chrono;

class RecordingClipboard final : public ClipboardService {
public:
    void copyText(const QString& text) override
    {
        // Throws before anything is recorded, so a failed copy leaves the list as it was.
        if (fail)
            throw std::runtime_error("no clipboard");
        copied << text;
    }
    QStringList copied;
    bool fail = false;
};

class ScreenActionsTest : public StoreFixture {
protected:
    ScreenActionsTest()
    {
        initializeDateFormatting();
        // The controller's source answers with no events. That is enough here, because the tests
        // hand occurrences to the screen directly.
        source->autoAnswer = QList<CalendarEvent>{};
        awaitTask(clockService.start());
        formats = EventTextFormats::forLocale(locale, TimeFormat::full, OvWeekFirstDay::sunday);
    }
    // The body runs before any member is destroyed, so the screen goes while the texts, formats
    // and lists its callbacks reach through this still exist.
    ~ScreenActionsTest() override { screen.reset(); }

    // Replaces the previous screen, which ends every reference returned earlier; a loop has to
    // take a new one each round. The services are shared by all screens of one test.
    CalendarScreenState& make()
    {
        CalendarScreenServices s;
        s.calendar = calendar;
        s.clock = &clockService;
        s.panel = panel;
        s.toasts = toasts;
        s.frames = frames;
        s.timers = timers;
        // Texts and formats are passed as functions, so they are read from the fixture at the time
        // of the call.
        s.texts = [this] { return texts; };
        s.formats = [this] { return formats; };
        s.events = events;
        s.clipboard = clipboard;
        CalendarScreenHooks hooks;
        // Takes its strings by value so that the coroutine frame owns them. The answer is read
        // when the question is asked, which lets a test change it between two calls.
        hooks.confirm = [this](QString title, QString message, QString confirm, QString cancel) -> QCoro::Task<bool> {
            questions.push_back({title, message, confirm, cancel});
            co_return answer;
        };
        screen = std::make_unique<CalendarScreenState>(s, std::move(hooks));
        screen->create();
        return *screen;
    }

    // Stores an event and answers it as the view shows it.
    CalendarEvent stored(EventDraft draft)
    {
        // An empty id stores a new event, while an id, as used further down, saves over an
        // existing one. The draft must be one the use case accepts, since the returned id is
        // dereferenced.
        const SaveEventResult saved = awaitTask(save->call({std::move(draft), std::nullopt}));
        return *awaitTask(get->call(*saved.eventId));
    }
    // Only for events that still exist; tests that may have deleted theirs call the use case and
    // check the optional.
    CalendarEvent reread(int id) { return *awaitTask(get->call(id)); }
    EventDraft meeting()
    {
        // Monday, 16 March 2026, without a repeat rule, so it can be dragged. Notes, location,
        // color and reminder are all filled in so that an undo losing one of them is noticed.
        EventDraft draft = timedDraft(QStringLiteral("Planning"), at(2026, 3, 16, 10), at(2026, 3, 16, 11));
        draft.notes = QStringLiteral("Bring the numbers");
        draft.location = QStringLiteral("Room 4");
        draft.color = EventColor::fromKey(QStringLiteral("pink"));
        draft.reminder = MinutesBeforeReminder{15};
        return draft;
    }
    QString lastToast() const { return toasts->shown.empty() ? QString() : toasts->shown.back().first; }

    // The 20 seconds are deliberate input for the postpone test, which expects a result on the
    // full minute.
    FakeClock fakeClock{at(2026, 3, 14, 9, 30, 20)};
    FakeTimeZoneSource zones{{QStringLiteral("Europe/Lisbon"), seconds{0}}};
    ClockSignalSource clockSignals;
    // The clock has its own timers, so firing one of the screen's timers does not touch it.
    FakeTimers clockTimers;
    ClockService clockService{fakeClock, zones, clockSignals, [] {}, &clockTimers};
    // Members are initialized in declaration order, so the trigger and the clock must stay above
    // the use cases built from them.
    ReminderReplanTrigger trigger;
    std::shared_ptr<GetEventUseCase> get = std::make_shared<GetEventUseCase>(store);
    std::shared_ptr<SaveEventUseCase> save = std::make_shared<SaveEventUseCase>(store, trigger, fakeClock);
    std::shared_ptr<DeleteEventUseCase> remove = std::make_shared<DeleteEventUseCase>(store, trigger, fakeClock);
    // The screen reads and saves through the same get and save objects that the tests call
    // directly.
    std::shared_ptr<ScreenEvents> events = std::make_shared<UseCaseScreenEvents>(
        get, save, std::make_shared<EventChangeWatcher>(store),
        std::make_shared<SnoozeOccurrenceUseCase>(store, trigger, fakeClock));
    std::shared_ptr<FakeEventSource> source = std::make_shared<FakeEventSource>();
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    std::shared_ptr<CalendarController> calendar = std::make_shared<CalendarController>(
        fakeClock, source, std::make_shared<FakePreferences>(), std::make_shared<FakeTableChanges>(), timers);
    std::shared_ptr<FakePanel> panel = std::make_shared<FakePanel>();
    std::shared_ptr<FakeToasts> toasts = std::make_shared<FakeToasts>();
    std::shared_ptr<ManualFrames> frames = std::make_shared<ManualFrames>();
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
    Locale locale = Locale::fromTag(QStringLiteral("en"));
    std::shared_ptr<const AppLocalizations> texts{lookupAppLocalizations(locale)};
    EventTextFormats formats;
    struct Question {
        QString title, message, confirm, cancel;
    };
    std::vector<Question> questions;
    bool answer = true;
    // Declared last because it is built from the members above.
    std::unique_ptr<CalendarScreenState> screen;
};

TEST_F(ScreenActionsTest, ADropIsSavedAndUndoWithinFiveSecondsPutsEverythingBack)
{
    CalendarScreenState& s = make();
    const CalendarEvent shown = stored(meeting());
    const EventOccurrence occurrence = EventOccurrence::atEventStart(shown);
    // The selection is a pair of id and start. A move changes the start, so the old key would
    // match nothing unless the screen selects the new one.
    calendar->add(CalendarSelectionChanged{OccurrenceKey{shown.id, occurrence.start}, false});

    // One day later and at another time of day, but still an hour long: 10:00–11:00 becomes
    // 14:15–15:15.
    const TimeRange range{at(2026, 3, 17, 14, 15), at(2026, 3, 17, 15, 15)};
    awaitTask(s.applyDrop(occurrence, range));
    const CalendarEvent moved = reread(shown.id);
    EXPECT_EQ(moved.start, range.start);
    EXPECT_EQ(moved.end, range.end);
    // The moved occurrence stays selected at its new start.
    EXPECT_EQ(calendar->state().selection, (OccurrenceKey{shown.id, range.start}));
    ASSERT_EQ(toasts->shown.size(), 1u);
    EXPECT_EQ(lastToast(), texts->movedTo(dayAndTimeText(formats, range.start)));
    ASSERT_TRUE(toasts->actions.back());
    EXPECT_FALSE(toasts->actions.back()->label); // the kit's own "Undo"
    ASSERT_TRUE(s.moveUndo());
    EXPECT_TRUE(s.moveUndo()->version);

    // Within five seconds the toast's action puts back every field, and only once.
    toasts->actions.back()->run();
    // The toast's action is started without being awaited, so the store is polled until the old
    // start is back.
    ASSERT_TRUE(waitUntil([&] { return reread(shown.id).start == shown.start; }));
    const CalendarEvent back = reread(shown.id);
    // Comparing drafts covers more than the times, including the notes, location, color and
    // reminder set by meeting().
    EXPECT_TRUE(EventDraft::fromEvent(back) == EventDraft::fromEvent(shown));
    EXPECT_FALSE(s.moveUndo());
    const std::size_t toastsAfterUndo = toasts->shown.size();
    // The first undo used up the record, so this call finds nothing to put back.
    awaitTask(s.undoMove());
    EXPECT_EQ(reread(shown.id).start, shown.start);
    EXPECT_EQ(toasts->shown.size(), toastsAfterUndo); // an undo shows nothing
}

TEST_F(ScreenActionsTest, UndoDoesNothingAfterFiveSecondsAndRefusesAChangedEvent)
{
    enum class Then { expire, editElsewhere, deleteElsewhere };
    for (const Then then : {Then::expire, Then::editElsewhere, Then::deleteElsewhere}) {
        SCOPED_TRACE(int(then));
        toasts->shown.clear();
        toasts->actions.clear();
        // A new screen per round starts without a move record from the round before. Events of
        // earlier rounds stay in the store, but each round works on its own.
        CalendarScreenState& s = make();
        const CalendarEvent shown = stored(meeting());
        const TimeRange range{at(2026, 3, 16, 12), at(2026, 3, 16, 13)};
        awaitTask(s.applyDrop(EventOccurrence::atEventStart(shown), range));
        ASSERT_TRUE(s.moveUndo());
        // Copied now, because it has to be pressed after the record has expired or the event has
        // changed.
        const auto undo = toasts->actions.back()->run;
        switch (then) {
        case Then::expire:
            // Fires the pending five-second timer without real waiting; a true result also shows
            // that such a timer had been started.
            ASSERT_TRUE(timers->fire(seconds(5)));
            EXPECT_FALSE(s.moveUndo());
            break;
        case Then::editElsewhere: {
            // The panel saves the moved event again (a new clock value) before the undo.
            EventDraft edited = EventDraft::fromEvent(reread(shown.id));
            edited.title = QStringLiteral("Planning (moved)");
            awaitTask(save->call({edited, shown.id}));
            break;
        }
        case Then::deleteElsewhere:
            awaitTask(remove->call(shown.id));
            break;
        }
        const std::size_t before = toasts->shown.size();
        undo(); // the toast kept on screen by hovering still has its button
        // A second attempt by the other route. After a change elsewhere the two attempts together
        // must produce one refusal toast, as the exact count below requires.
        awaitTask(s.undoMove());
        QCoreApplication::processEvents();
        // The event may be gone, so this reads the optional instead of using reread(), which would
        // dereference an empty one.
        const std::optional<CalendarEvent> now = awaitTask(get->call(shown.id));
        if (then == Then::deleteElsewhere) {
            EXPECT_FALSE(now);
        } else {
            ASSERT_TRUE(now);
            EXPECT_EQ(now->start, range.start); // nothing was put back
        }
        if (then == Then::expire) {
            EXPECT_EQ(toasts->shown.size(), before);
        } else {
            ASSERT_TRUE(waitUntil([&] { return toasts->shown.size() == before + 1; }));
            EXPECT_EQ(lastToast(), texts->eventChangedAfterwards());
        }
    }
}

TEST_F(ScreenActionsTest, DropsThatCannotApplyChangeNothingAndLeaveNoUndo)
{
    CalendarScreenState& s = make();
    // Starts at 15:00, unlike any start the cases store (10:00 or 08:00), so a drop applied by
    // mistake would show.
    const TimeRange range{at(2026, 3, 16, 15), at(2026, 3, 16, 16)};
    struct Case {
        const char* name;
        // Run inside the loop, after the panel and toasts were reset, so whatever a case publishes
        // or stores is in place just before its drop.
        std::function<EventOccurrence()> prepare;
        // Empty means the drop must be refused without a toast.
        std::optional<QString> toast;
    };
    const std::vector<Case> cases = {
        {"repeating", [&] {
             EventDraft draft = meeting();
             draft.repeat = RepeatRule::of(RepeatKind::daily, std::nullopt, {});
             return EventOccurrence::atEventStart(stored(draft));
         }, std::nullopt},
        {"moved by another device after the view loaded", [&] {
             const CalendarEvent shown = stored(meeting());
             EventDraft elsewhere = EventDraft::fromEvent(shown);
             elsewhere.start = at(2026, 3, 16, 8);
             elsewhere.end = at(2026, 3, 16, 9);
             awaitTask(save->call({elsewhere, shown.id}));
             // Returns the occurrence from before the edit: it still says 10:00 while the store
             // says 08:00, which is the mismatch the drop has to notice.
             return EventOccurrence::atEventStart(shown);
         }, texts->eventChangedAfterwards()},
        {"deleted", [&] {
             const CalendarEvent shown = stored(meeting());
             awaitTask(remove->call(shown.id));
             return EventOccurrence::atEventStart(shown);
         }, texts->eventNoLongerExists()},
        {"open in the panel with unsaved edits", [&] {
             const CalendarEvent shown = stored(meeting());
             ScreenPanel::Report report;
             // The block needs these together: an open panel, edits that need confirmation, and
             // the id of the dragged event.
             report.open = true;
             report.needsConfirmationToLeave = true;
             report.eventId = shown.id;
             panel->publish(report);
             return EventOccurrence::atEventStart(shown);
         }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the report an earlier case may have published, which could otherwise block this
        // drop for the wrong reason.
        panel->publish({});
        toasts->shown.clear();
        const EventOccurrence occurrence = c.prepare();
        // Read after prepare(), so it holds the state the drop meets: 08:00 for the event moved
        // elsewhere, and nothing for the deleted one.
        const std::optional<CalendarEvent> before = awaitTask(get->call(occurrence.event().id));
        awaitTask(s.applyDrop(occurrence, range));
        const std::optional<CalendarEvent> after = awaitTask(get->call(occurrence.event().id));
        ASSERT_EQ(after.has_value(), before.has_value());
        if (after) {
            EXPECT_EQ(after->start, before->start);
        }
        EXPECT_FALSE(s.moveUndo());
        if (c.toast) {
            ASSERT_EQ(toasts->shown.size(), 1u);
            EXPECT_EQ(lastToast(), *c.toast);
        } else {
            EXPECT_TRUE(toasts->shown.empty());
        }
    }

    // A range the draft rules refuse (the end not after the start) is only logged.
    const CalendarEvent shown = stored(meeting());
    toasts->shown.clear();
    // The last case left unsaved edits published. They are cleared so that the drop is judged by
    // its range and not by the panel.
    panel->publish({});
    // Both ends are 15:00, a range of zero length.
    awaitTask(s.applyDrop(EventOccurrence::atEventStart(shown), TimeRange{at(2026, 3, 16, 15), at(2026, 3, 16, 15)}));
    EXPECT_EQ(reread(shown.id).start, shown.start);
    EXPECT_FALSE(s.moveUndo());
    EXPECT_TRUE(toasts->shown.empty());
}

TEST_F(ScreenActionsTest, DragBlockReasons)
{
    CalendarScreenState& s = make();
    const CalendarEvent single = stored(meeting());
    EventDraft weekly = meeting();
    weekly.repeat = RepeatRule::of(RepeatKind::weekly, std::nullopt, {1});
    const CalendarEvent repeating = stored(weekly);
    EXPECT_EQ(s.dragBlockReason(EventOccurrence::atEventStart(repeating)), texts->dragRefusedRepeating());
    // No reason means that the event may be dragged.
    EXPECT_EQ(s.dragBlockReason(EventOccurrence::atEventStart(single)), std::nullopt);

    ScreenPanel::Report report;
    report.open = true;
    report.needsConfirmationToLeave = true;
    report.eventId = single.id;
    panel->publish(report);
    EXPECT_EQ(s.dragBlockReason(EventOccurrence::atEventStart(single)), texts->dragRefusedUnsaved());
    // Unsaved edits of another event, or a notice that the event was deleted elsewhere, block nothing.
    report.eventId = single.id + 100;
    panel->publish(report);
    EXPECT_EQ(s.dragBlockReason(EventOccurrence::atEventStart(single)), std::nullopt);
    report.eventId = single.id;
    // The id matches again and confirmation is still needed, so this flag alone is what lifts the
    // block.
    report.deletedElsewhereNotice = true;
    panel->publish(report);
    EXPECT_EQ(s.dragBlockReason(EventOccurrence::atEventStart(single)), std::nullopt);
    // The event open in the panel with nothing unsaved can be dragged.
    report.deletedElsewhereNotice = false;
    report.needsConfirmationToLeave = false;
    report.ready = true;
    panel->publish(report);
    EXPECT_EQ(s.dragBlockReason(EventOccurrence::atEventStart(single)), std::nullopt);
}

TEST_F(ScreenActionsTest, EachMoveToastUndoesItsOwnMoveOnly)
{
    CalendarScreenState& s = make();
    const CalendarEvent first = stored(meeting());
    EventDraft lunch = meeting();
    lunch.title = QStringLiteral("Lunch");
    lunch.start = at(2026, 3, 16, 12);
    lunch.end = at(2026, 3, 16, 13);
    const CalendarEvent second = stored(lunch);

    const TimeRange firstTo{at(2026, 3, 17, 8), at(2026, 3, 17, 9)};
    const TimeRange secondTo{at(2026, 3, 18, 14), at(2026, 3, 18, 15)};
    awaitTask(s.applyDrop(EventOccurrence::atEventStart(first), firstTo));
    ASSERT_EQ(toasts->actions.size(), 1u);
    // Keeps the older toast's action, to be pressed after the second move has replaced the record.
    const auto firstUndo = toasts->actions[0]->run;
    EXPECT_TRUE(toasts->dismissed.empty());
    awaitTask(s.applyDrop(EventOccurrence::atEventStart(second), secondTo));
    ASSERT_EQ(toasts->actions.size(), 2u);
    // The newer move replaced the record: the older toast is taken away.
    EXPECT_EQ(toasts->dismissed, (std::vector<int>{0}));

    // Its button, pressed anyway (the card was still fading), undoes nothing.
    firstUndo();
    // Nothing is expected to change, so there is no condition to poll for; a fixed wait gives a
    // mistaken undo time to reach the store.
    QTest::qWait(50);
    EXPECT_EQ(reread(second.id).start, secondTo.start);
    EXPECT_EQ(reread(first.id).start, firstTo.start);
    // The stale button must not use up the record of the newer move either.
    ASSERT_TRUE(s.moveUndo());

    // Control+Z undoes the newest move and takes away the toast that offered it.
    toasts->dismissed.clear();
    awaitTask(s.undoMove());
    EXPECT_EQ(reread(second.id).start, lunch.start);
    // The first event stays where it was dropped: only one move is remembered, and the second
    // replaced it.
    EXPECT_EQ(reread(first.id).start, firstTo.start);
    EXPECT_EQ(toasts->dismissed, (std::vector<int>{1}));
    EXPECT_FALSE(s.moveUndo());
}

TEST_F(ScreenActionsTest, DeleteAsksWithTheRepeatMessageAndDeletesTheWholeEventThroughThePanel)
{
    CalendarScreenState& s = make();
    EventDraft weekly = meeting();
    // Days 1 and 3 are Monday and Wednesday here: the event starts on Monday, 16 March, and the
    // occurrence deleted below is on Wednesday, 18 March.
    weekly.repeat = RepeatRule::of(RepeatKind::weekly, std::nullopt, {1, 3});
    const CalendarEvent repeating = stored(weekly);
    const CalendarEvent single = stored(meeting());

    answer = false;
    // Declined, so the question is recorded but nothing reaches the panel. This is why three
    // questions stand against two deletions at the end.
    awaitTask(s.deleteEvent(EventOccurrence::fromStart(repeating, at(2026, 3, 18, 10))));
    EXPECT_TRUE(panel->deleted.empty());
    answer = true;
    awaitTask(s.deleteEvent(EventOccurrence::fromStart(repeating, at(2026, 3, 18, 10))));
    awaitTask(s.deleteEvent(EventOccurrence::atEventStart(single)));
    // The panel gets plain event ids, without an occurrence start, so a repeating event goes as a
    // whole.
    EXPECT_EQ(panel->deleted, (std::vector<int>{repeating.id, single.id}));
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[1].title, texts->deleteEventTitle());
    // The question names the event and the occurrence the user acted on.
    const EventOccurrence wednesday = EventOccurrence::fromStart(repeating, at(2026, 3, 18, 10));
    EXPECT_EQ(questions[1].message, texts->occurrenceTextTitleLine(QStringLiteral("Planning"),
                                                                   occurrenceWhenText(formats, wednesday))
                                        + u'\n' + texts->deleteAllRepetitions());
    // The expected message above is built with the same formatter as the real one, so a literal
    // date is checked as well to catch a wrong day in both.
    EXPECT_TRUE(questions[1].message.contains(QStringLiteral("Wed, Mar 18"))) << questions[1].message.toStdString();
    EXPECT_EQ(questions[1].confirm, texts->deleteConfirm());
    EXPECT_EQ(questions[1].cancel, texts->deleteKeep());
    // A single event has the same first line but a different second one, about the deletion being
    // final instead of all repetitions.
    EXPECT_EQ(questions[2].message, texts->occurrenceTextTitleLine(QStringLiteral("Planning"),
                                                                   occurrenceWhenText(formats, EventOccurrence::atEventStart(single)))
                                        + u'\n' + texts->deleteCannotBeUndone());
}

TEST_F(ScreenActionsTest, CopyAsTextAndPostpone)
{
    CalendarScreenState& s = make();
    const CalendarEvent shown = stored(meeting());
    const EventOccurrence occurrence = EventOccurrence::atEventStart(shown);

    awaitTask(s.copyAsText(occurrence));
    ASSERT_EQ(clipboard->copied.size(), 1);
    EXPECT_EQ(clipboard->copied[0], occurrenceText(*texts, formats, occurrence));
    EXPECT_EQ(lastToast(), texts->copiedAsText());
    clipboard->fail = true;
    toasts->shown.clear();
    // The clipboard now throws. The exception must not leave copyAsText, and no toast may claim
    // that the text was copied.
    awaitTask(s.copyAsText(occurrence));
    EXPECT_TRUE(toasts->shown.empty()); // logged only

    // Ten minutes from the current minute (09:30:20 → 09:40).
    awaitTask(s.postpone(occurrence));
    EXPECT_EQ(lastToast(), texts->reminderSnoozedUntil(QStringLiteral("09:40")));
    // Counted from the clock and not from the event, which is two days later. The seconds are
    // dropped first: 09:30:20 becomes 09:30, and ten minutes more give 09:40:00.
    EXPECT_EQ(reread(shown.id).snoozedUntil, at(2026, 3, 14, 9, 40));
    // A snooze that cannot be written says so and leaves a log line.
    {
        CategoryLogCapture log("orvanta.calendar");
        // Makes every update of the table fail while reads still work, so the event is found and
        // only the write breaks.
        exec(QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON event_model BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        toasts->shown.clear();
        awaitTask(s.postpone(occurrence));
        // Dropped before the checks, since a failing ASSERT returns at once and would skip it.
        exec(QStringLiteral("DROP TRIGGER refuse_update"));
        ASSERT_EQ(toasts->shown.size(), 1u);
        EXPECT_EQ(toasts->shown.back(), std::make_pair(texts->genericError(), ScreenToastKind::error));
        EXPECT_EQ(log.count(QStringLiteral("adiar: falhou: ")), 1) << log.taken().join(u'|').toStdString();
    }
    // The event went away meanwhile: nothing to say.
    awaitTask(remove->call(shown.id));
    toasts->shown.clear();
    // The occurrence still carries its copy of the event although the row is gone, so the screen
    // learns of the deletion only from the store.
    awaitTask(s.postpone(occurrence));
    EXPECT_TRUE(toasts->shown.empty());
}

} // namespace
} // namespace orvanta::testing
