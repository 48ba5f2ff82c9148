// The main window's state: its creation and disposal, the shared leave question, notification
// taps before the first frame, panel outcomes, the undo record's life and the followed settings.
#include "app/clock/clock_service.h"
#include "app/window/qv_close_guard.h"
#include "app/window/qv_window.h"
#include "app/window/unsaved_edit_guard.h"
#include "calendar/state/calendar_screen_state.h"
#include "calendar/state/settings_screen_settings.h"
#include "settings/settings_controller.h"
#include "tests/support/preferences_fakes.h"
#include "tests/app/channel_test_support.h"
#include "tests/support/fake_timers.h"
#include "tests/calendar/calendar_fakes.h"
#include "tests/calendar/screen_fakes.h"
#include "tests/database/db_test_support.h"
#include "tests/support/test_support.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

using namespace std::chrono;

// Hour and minute default to zero, so day(2026, 3, 14) is midnight at the start of that date and
// compares equal to date values such as the calendar's today and anchor.
FloatingDateTime day(int y, int m, int d, int h = 0, int mi = 0) { return floatingDateTime(y, m, d, h, mi); }

// Holds one screen state and the collaborators it is built from. The calendar controller, clock
// service, close guard, its window and the unsaved-edit guard are the real classes; the panel,
// search, sidebar, notifications, toasts, settings, AI gate and frames are fakes. A test drives
// the screen by publishing through a fake, sending a clock signal or adding a calendar event, then
// reads what reached the other collaborators. Member order matters: objects passed into another
// member's constructor are declared before it, so they outlive it.
class CalendarScreenStateTest : public ::testing::Test {
protected:
    CalendarScreenStateTest()
    {
        // The source answers loads by itself with an empty list, which is why the calendar is
        // already ready when make() returns and tests need not answer the first load.
        source->autoAnswer = QList<CalendarEvent>{};
        awaitTask(clockService.start());
        closeGuardWindow->setUp(std::nullopt);
    }
    ~CalendarScreenStateTest() override
    {
        // A question still on screen is answered "keep editing": no coroutine outlives the test.
        for (const auto& answer : pendingAnswers)
            if (!answer->settled())
                answer->resolve(false);
        // Lets work queued by those answers run while the screen it may touch still exists.
        QCoreApplication::processEvents();
        // The hooks write to questions, pendingAnswers and opened, which are declared after screen
        // and so would be destroyed before it. Resetting it here ends the screen while they are
        // still alive.
        screen.reset();
    }

    // Each call fills a new struct with the same shared objects, so the test and the screen see
    // one set of fakes, and two screens made in one test share the panel and the calendar. The
    // clock goes in as a plain pointer; clockService is declared before screen and outlives it.
    CalendarScreenServices services()
    {
        CalendarScreenServices s;
        s.calendar = calendar;
        s.clock = &clockService;
        s.settings = settings;
        s.closeGuard = closeGuard;
        s.unsavedEditGuard = unsavedEditGuard;
        s.panel = panel;
        s.search = search;
        s.sidebar = sidebar;
        s.notifications = notifications;
        s.toasts = toasts;
        s.aiGate = aiGate;
        s.frames = frames;
        s.timers = timers;
        return s;
    }
    // The new state is constructed while a previous one still exists; the assignment then destroys
    // the old one, and only after that does create() run. The returned reference is valid until
    // the next make() or the end of the test.
    CalendarScreenState& make(CalendarScreenHooks hooks = {})
    {
        screen = std::make_unique<CalendarScreenState>(services(), std::move(hooks));
        screen->create();
        return *screen;
    }
    // Hooks whose leave question the test answers.
    CalendarScreenHooks askingHooks()
    {
        CalendarScreenHooks hooks;
        // Each question adds one entry to pendingAnswers, so the counter and the list grow
        // together: when questions is 2, the second question is answered through
        // pendingAnswers.at(1).
        hooks.askLeavePanel = [this]() -> QCoro::Task<bool> {
            ++questions;
            auto answer = std::make_shared<Deferred<bool>>();
            pendingAnswers.push_back(answer);
            Deferred<bool>::Awaiter awaiter{answer};
            // Nothing captured is read after this suspension. A lambda coroutine reaches its
            // captures through the closure, which belongs to the hooks, while the local shared
            // pointer keeps the answer alive in the coroutine's own frame.
            co_return co_await awaiter;
        };
        hooks.openNotificationTarget = [this](NotificationTarget target) -> QCoro::Task<> {
            opened.push_back(target);
            co_return;
        };
        return hooks;
    }
    // Uses publish, not report: the panel's state changes without a new outcome, so no toast or
    // permission question follows.
    void panelWithUnsavedEdits()
    {
        ScreenPanel::Report r;
        r.open = true;
        r.needsConfirmationToLeave = true;
        panel->publish(r);
    }

    // A Saturday. With Monday as first weekday its week is 9 to 15 March, and the next day, used
    // by the clock test, is still in the same week and month.
    FakeClock clock{day(2026, 3, 14, 9, 30)};
    FakeTimeZoneSource zones{{QStringLiteral("Europe/Lisbon"), seconds{0}}};
    ClockSignalSource clockSignals;
    // Kept apart from timers, so the clock service's own timers do not appear when a test counts
    // timers->live().
    FakeTimers clockTimers;
    ClockService clockService{clock, zones, clockSignals, [] {}, &clockTimers};
    std::shared_ptr<FakeEventSource> source = std::make_shared<FakeEventSource>();
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    // Shares timers with the screen state, so timers->live() covers the timers of both.
    std::shared_ptr<CalendarController> calendar = std::make_shared<CalendarController>(
        clock, source, std::make_shared<FakePreferences>(), std::make_shared<FakeTableChanges>(), timers);
    std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
    std::unique_ptr<QWidget> windowWidget = std::make_unique<QWidget>();
    // The window is looked up through the fixture on each call, so windowWidget has to be declared
    // first and outlive this object.
    std::shared_ptr<QvWindow> closeGuardWindow = std::make_shared<QvWindow>([this] { return windowWidget.get(); }, nullptr);
    std::shared_ptr<QvCloseGuard> closeGuard = std::make_shared<QvCloseGuard>(closeGuardWindow);
    std::shared_ptr<UnsavedEditGuard> unsavedEditGuard = std::make_shared<UnsavedEditGuard>();
    std::shared_ptr<FakePanel> panel = std::make_shared<FakePanel>();
    std::shared_ptr<FakeSearch> search = std::make_shared<FakeSearch>();
    std::shared_ptr<FakeSidebar> sidebar = std::make_shared<FakeSidebar>();
    std::shared_ptr<FakeNotifications> notifications = std::make_shared<FakeNotifications>();
    std::shared_ptr<FakeToasts> toasts = std::make_shared<FakeToasts>();
    std::shared_ptr<FakeAiGate> aiGate = std::make_shared<FakeAiGate>();
    std::shared_ptr<ManualFrames> frames = std::make_shared<ManualFrames>();
    std::unique_ptr<CalendarScreenState> screen;
    // Asks the screen, not the calendar: disposal closes the calendar, so its state could not show
    // whether a later setting still arrived. The screen object must still exist, disposed or not.
    OvWeekFirstDay lastWeekStartAfterDispose() const { return screen->lastWeekStart(); }
    int questions = 0;
    std::vector<std::shared_ptr<Deferred<bool>>> pendingAnswers;
    std::vector<NotificationTarget> opened;
};

TEST_F(CalendarScreenStateTest, CreationStartsTheHoldersAndRegistersWithTheGuards)
{
    CalendarScreenState& s = make();
    EXPECT_EQ(calendar->state().status, CalendarStatus::ready);
    EXPECT_EQ(calendar->state().today, day(2026, 3, 14));
    EXPECT_EQ(calendar->state().weekStart, OvWeekFirstDay::monday);
    ASSERT_EQ(sidebar->calls.size(), 1u);
    // The month is the first day of the anchor's month: the anchor 14 March gives 1 March, next to
    // today's full date.
    EXPECT_EQ(sidebar->calls[0], (FakeSidebar::Call{day(2026, 3, 1), day(2026, 3, 14), OvWeekFirstDay::monday}));
    EXPECT_EQ(s.sidebarMonth(), day(2026, 3, 1));
    EXPECT_EQ(aiGate->refreshes, 1);
    EXPECT_EQ(unsavedEditGuard->owner(), &s);
    EXPECT_EQ(CalendarScreenHandle::current(), &s);
    // One listener on each source here is matched by the zero counts in the disposal test; a
    // source followed twice or never released shows in one of the two.
    EXPECT_EQ(panel->listeners.size(), 1u);
    EXPECT_EQ(settings->listeners.size(), 1u);
    EXPECT_EQ(notifications->listeners.size(), 1u);
}

TEST_F(CalendarScreenStateTest, ConcurrentAskersShareOneQuestionAndItsAnswer)
{
    CalendarScreenState& s = make(askingHooks());
    panelWithUnsavedEdits();
    // collectTask starts the call and returns a holder that stays empty until the task ends, so
    // all three askers are waiting at once before the answer is given. awaitTask would block on
    // the first.
    auto first = collectTask(s.confirmLeavePanel());
    auto second = collectTask(s.confirmLeavePanel());
    // The unsaved-edit guard asks the same question (sign-out, import).
    auto third = collectTask(unsavedEditGuard->confirmNoPendingEdits());
    EXPECT_EQ(questions, 1);
    pendingAnswers.at(0)->resolve(true);
    ASSERT_TRUE(waitUntil([&] { return first->has_value() && second->has_value() && third->has_value(); }));
    EXPECT_TRUE(**first);
    EXPECT_TRUE(**second);
    EXPECT_TRUE(**third);

    // After that run, a new call asks again; a dismissed question keeps the user there.
    auto fourth = collectTask(s.confirmLeavePanel());
    EXPECT_EQ(questions, 2);
    pendingAnswers.at(1)->resolve(false);
    ASSERT_TRUE(waitUntil([&] { return fourth->has_value(); }));
    EXPECT_FALSE(**fourth);
}

TEST_F(CalendarScreenStateTest, NothingUnsavedNeedsNoQuestionAndNoQuestionMeansStaying)
{
    CalendarScreenState& s = make(askingHooks());
    EXPECT_TRUE(awaitTask(s.confirmLeavePanel()));
    EXPECT_EQ(questions, 0);

    // This make() destroys the first screen, so s must not be used from here on. The panel fake is
    // shared and keeps its last report.
    CalendarScreenState& bare = make(); // no question to ask yet
    panelWithUnsavedEdits();
    EXPECT_FALSE(awaitTask(bare.confirmLeavePanel()));

    CalendarScreenHooks failing;
    failing.askLeavePanel = []() -> QCoro::Task<bool> {
        // The exception leaves through the returned task because the co_return below, though never
        // reached, makes this lambda a coroutine. Without it the throw would happen in the plain
        // call, before there was a task to await.
        throw std::runtime_error("dialog gone");
        co_return true;
    };
    CalendarScreenState& broken = make(failing);
    // No new report is needed: the panel still holds the unsaved edits published for the screen
    // before. A question that fails counts as staying, like a question that cannot be asked.
    EXPECT_FALSE(awaitTask(broken.confirmLeavePanel()));
}

TEST_F(CalendarScreenStateTest, CloseRequestsAskOnlyAboutUnsavedEditsAndShowTheWindowFirst)
{
    make(askingHooks());
    EXPECT_TRUE(awaitTask(closeGuard->runConfirmers()));
    EXPECT_EQ(questions, 0);

    panelWithUnsavedEdits();
    windowWidget->hide();
    auto cancelled = collectTask(closeGuard->runConfirmers());
    ASSERT_TRUE(waitUntil([&] { return questions == 1; }));
    // Checked before the answer is given: the question would be of no use in a window the user
    // cannot see.
    EXPECT_TRUE(windowWidget->isVisible());
    pendingAnswers.at(0)->resolve(false);
    ASSERT_TRUE(waitUntil([&] { return cancelled->has_value(); }));
    EXPECT_FALSE(**cancelled);

    // A refusal settles only its own run. The next close request asks again and may be allowed.
    auto allowed = collectTask(closeGuard->runConfirmers());
    ASSERT_TRUE(waitUntil([&] { return questions == 2; }));
    pendingAnswers.at(1)->resolve(true);
    ASSERT_TRUE(waitUntil([&] { return allowed->has_value(); }));
    EXPECT_TRUE(**allowed);
}

TEST_F(CalendarScreenStateTest, AQuitSignalSavesTheEditsOrKeepsRunningButNeverWaitsForAnAnswer)
{
    make(askingHooks());
    // The requests below go through the window's exitRequested call, not straight to
    // runConfirmers() as in the test above, so the guard has to be attached to the window.
    closeGuard->attach();
    const auto exitRequested = [&](bool unattended) {
        // A quit signal carries a map with unattended set to true; the ordinary close carries a
        // null value. The answer comes back as text, "exit" or "cancel".
        MethodCall call{"exitRequested", unattended ? EncodableValue(EncodableMap{{EncodableValue("unattended"), EncodableValue(true)}})
                                                    : EncodableValue()};
        return collectTask(closeGuardWindow->handleHostCall(std::move(call)));
    };
    // A missing response or a value that is not a string gives an empty text, so the comparison
    // fails with a readable message and no null pointer is followed.
    const auto answerText = [](const std::optional<MethodResponse>& response) {
        const std::string* text = response && response->value.get<std::string>() ? response->value.get<std::string>() : nullptr;
        return text ? QString::fromStdString(*text) : QString();
    };

    // The window's close and a quit from the menu ask; the question stays on screen.
    panelWithUnsavedEdits();
    auto asked = exitRequested(false);
    ASSERT_TRUE(waitUntil([&] { return questions == 1; }));

    // A quit signal meanwhile: no second question, no waiting for the first. A draft that cannot
    // be saved keeps the application running with it.
    panel->saveSucceeds = false;
    auto refused = exitRequested(true);
    ASSERT_TRUE(waitUntil([&] { return refused->has_value(); }));
    EXPECT_EQ(answerText(*refused), QStringLiteral("cancel"));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(panel->saves, std::vector<bool>{false});
    EXPECT_FALSE(closeGuard->confirmed());

    // One that saves lets the application end; a draft of an event deleted elsewhere is saved as new.
    ScreenPanel::Report deleted = panel->state;
    // The report is a copy of the panel's current state, so it stays open and unsaved, and only
    // the notice differs from the draft refused before.
    deleted.deletedElsewhereNotice = true;
    panel->publish(deleted);
    panel->saveSucceeds = true;
    auto allowed = exitRequested(true);
    ASSERT_TRUE(waitUntil([&] { return allowed->has_value(); }));
    EXPECT_EQ(answerText(*allowed), QStringLiteral("exit"));
    EXPECT_EQ(questions, 1);
    // The list holds the flag given to each save: false for the ordinary draft, true for the one
    // whose event was deleted elsewhere and is saved as new.
    EXPECT_EQ(panel->saves, (std::vector<bool>{false, true}));
    EXPECT_TRUE(closeGuard->confirmed());
    EXPECT_FALSE(asked->has_value()) << "the question on screen was never answered";
    pendingAnswers.at(0)->resolve(false);
}

TEST_F(CalendarScreenStateTest, ATapBeforeTheWindowOpensOnceAfterTheFirstFrame)
{
    const NotificationTarget early{NotificationTarget::Kind::openEvent, 4, day(2026, 3, 14, 10)};
    // Must be set before make(): creation takes the pending target at once but opens it only when
    // the first frame comes.
    notifications->pending = early;
    make(askingHooks());
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(notifications->pending); // taken
    frames->frame();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], early);
    // A second frame shows that the early tap was handed over once and does not stay registered
    // for later frames.
    frames->frame();
    EXPECT_EQ(opened.size(), 1u);

    const NotificationTarget later{NotificationTarget::Kind::missingEvent};
    // After the first frame a tap goes straight to the hook, with no further frame needed.
    notifications->listeners.call(later);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], later);
}

TEST_F(CalendarScreenStateTest, ATapPendingWhenTheWindowGoesAwayIsNotOpened)
{
    notifications->pending = NotificationTarget{NotificationTarget::Kind::plain};
    // The fixture still owns the state after dispose(), so the frame below meets a disposed
    // object, not a destroyed one.
    make(askingHooks()).dispose();
    frames->frame();
    EXPECT_TRUE(opened.empty());
}

TEST_F(CalendarScreenStateTest, PanelOutcomesGiveToastsPermissionQuestionsAndTheCalendarInputs)
{
    make();
    auto weekly = std::make_shared<const CalendarEvent>([] {
        CalendarEvent e;
        e.id = 9;
        e.title = QStringLiteral("Yoga");
        // The series starts on Monday 2 March; the occurrence reported below is Monday 6 April,
        // five weeks later. Using two dates shows that the calendar goes to the occurrence and not
        // to the event's first start.
        e.start = day(2026, 3, 2, 7);
        e.end = day(2026, 3, 2, 8);
        e.repeat = WeeklyRepeat({1}, std::nullopt);
        return e;
    }());
    ScreenPanel::Report saved;
    saved.open = true;
    saved.eventId = 9;
    saved.currentOccurrence = EventOccurrence::fromStart(weekly, day(2026, 4, 6, 7));
    panel->report(ScreenPanel::Outcome::saved, saved);
    ASSERT_EQ(toasts->shown.size(), 1u);
    EXPECT_EQ(toasts->shown[0], std::make_pair(QStringLiteral("Event saved"), ScreenToastKind::success));
    EXPECT_EQ(notifications->asked, (std::vector<std::optional<int>>{9}));
    EXPECT_EQ(calendar->state().anchor, day(2026, 4, 6));
    EXPECT_EQ(calendar->state().selection, (OccurrenceKey{9, day(2026, 4, 6, 7)}));
    EXPECT_TRUE(calendar->state().inspectorOpen);

    // The same serial again is no new outcome.
    panel->publish(panel->state);
    // Only report() makes a new outcome. Publishing the same state again must not repeat the
    // toast, since the panel also publishes for ordinary changes.
    EXPECT_EQ(toasts->shown.size(), 1u);

    // Saved while the notice says deleted elsewhere: the toast, but no permission question.
    saved.deletedElsewhereNotice = true;
    panel->report(ScreenPanel::Outcome::saved, saved);
    EXPECT_EQ(toasts->shown.size(), 2u);
    // The fake still records a call, but with no event id: the list goes from 9 to an entry of
    // nullopt.
    EXPECT_EQ(notifications->asked.back(), std::nullopt);

    // Deleted while the panel already shows another event: the inspector stays open.
    ScreenPanel::Report deleted;
    deleted.open = true;
    panel->report(ScreenPanel::Outcome::deleted, deleted);
    EXPECT_EQ(toasts->shown.back(), std::make_pair(QStringLiteral("Event deleted"), ScreenToastKind::info));
    EXPECT_TRUE(calendar->state().inspectorOpen);
    deleted.open = false;
    panel->report(ScreenPanel::Outcome::deleted, deleted);
    EXPECT_FALSE(calendar->state().inspectorOpen);

    // The inspector was closed just above, so this toggle opens it; otherwise the closing checked
    // at the end would prove nothing.
    calendar->add(CalendarInspectorToggled{});
    ScreenPanel::Report elsewhere;
    elsewhere.open = true;
    elsewhere.outcomeTitle = QStringLiteral("Dentista");
    panel->report(ScreenPanel::Outcome::deletedElsewhere, elsewhere);
    EXPECT_EQ(toasts->shown.back().first, QStringLiteral("“Dentista” was deleted on another device."));
    // Closed although the report says the panel is open, unlike the plain deletion above, where an
    // open panel keeps the inspector.
    EXPECT_FALSE(calendar->state().inspectorOpen);
}

TEST_F(CalendarScreenStateTest, TheUndoRecordLivesFiveSecondsWithoutARebuild)
{
    CalendarScreenState& s = make();
    int rebuilds = 0;
    // Counts the screen's change signals. Setting, replacing and expiring the record must leave
    // the count at zero.
    QObject::connect(&s, &CalendarScreenState::changed, [&] { ++rebuilds; });
    MoveUndoRecord first{3, QStringLiteral("uid-3"), EventDraft{}, QStringLiteral("v1")};
    s.setMoveUndo(first);
    ASSERT_EQ(timers->live().size(), 1u);
    EXPECT_EQ(timers->live()[0]->delay, duration_cast<microseconds>(seconds(5)));
    // A newer move replaces the record and starts its own five seconds.
    MoveUndoRecord second{4, QStringLiteral("uid-4"), EventDraft{}, QStringLiteral("v2")};
    s.setMoveUndo(second);
    // Still one timer: the first record's timer was cancelled. Left running, it would clear the
    // second record before its own five seconds were over.
    EXPECT_EQ(timers->live().size(), 1u);
    EXPECT_EQ(s.moveUndo(), second);
    ASSERT_TRUE(timers->fire(seconds(5)));
    EXPECT_FALSE(s.moveUndo());
    EXPECT_FALSE(s.takeMoveUndo());
    EXPECT_EQ(rebuilds, 0);

    s.setMoveUndo(first);
    // Taking hands the record over and clears it in one step, and also cancels its timer, so the
    // same move cannot be undone twice.
    EXPECT_EQ(s.takeMoveUndo(), first);
    EXPECT_FALSE(s.moveUndo());
    EXPECT_TRUE(timers->live().empty());
}

TEST_F(CalendarScreenStateTest, TheFirstWeekdayReachesCalendarAndSidebarOnce)
{
    make();
    sidebar->calls.clear();
    // The weekday equals the one already in use, so the gate is refreshed, from 1 at creation to
    // 2, but the sidebar is not called.
    settings->publish(OvWeekFirstDay::monday); // another setting changed
    EXPECT_EQ(aiGate->refreshes, 2);
    EXPECT_TRUE(sidebar->calls.empty());
    settings->publish(OvWeekFirstDay::sunday);
    EXPECT_EQ(aiGate->refreshes, 3);
    EXPECT_EQ(calendar->state().weekStart, OvWeekFirstDay::sunday);
    ASSERT_EQ(sidebar->calls.size(), 1u);
    EXPECT_EQ(sidebar->calls[0].weekStart, OvWeekFirstDay::sunday);
    settings->publish(OvWeekFirstDay::sunday);
    EXPECT_EQ(sidebar->calls.size(), 1u);
}

TEST_F(CalendarScreenStateTest, TheSettingsStatesFirstWeekdayReachesTheCalendar)
{
    PreferencesFixture prefs;
    // Written before SettingsStarted, so that the controller reads Monday when it starts.
    awaitTask(prefs.backend->write(QStringLiteral("week_first_day"), QStringLiteral("monday")));
    auto controller = std::make_shared<SettingsController>(prefs.store);
    awaitTask(controller->post(SettingsStarted{}));
    ASSERT_EQ(controller->state().weekFirstDay, OvWeekFirstDay::monday);
    // Drops the fake so that the weekday can only come from the real settings controller.
    // services() then gives a null settings pointer, which is replaced before the screen is built.
    settings.reset();
    CalendarScreenServices s = services();
    s.settings = std::make_shared<SettingsScreenSettings>(controller);
    screen = std::make_unique<CalendarScreenState>(s);
    screen->create();
    EXPECT_EQ(calendar->state().weekStart, OvWeekFirstDay::monday);
    const int refreshes = aiGate->refreshes;

    // The user picks Sunday: the stored setting is read back on the next reload.
    awaitTask(prefs.backend->write(QStringLiteral("week_first_day"), QStringLiteral("sunday")));
    awaitTask(controller->post(SettingsReloadRequested{}));
    EXPECT_EQ(calendar->state().weekStart, OvWeekFirstDay::sunday);
    EXPECT_EQ(sidebar->calls.back().weekStart, OvWeekFirstDay::sunday);
    EXPECT_GT(aiGate->refreshes, refreshes);
    screen->dispose();
    // After disposal the settings no longer reach the window.
    awaitTask(prefs.backend->write(QStringLiteral("week_first_day"), QStringLiteral("monday")));
    awaitTask(controller->post(SettingsReloadRequested{}));
    EXPECT_EQ(lastWeekStartAfterDispose(), OvWeekFirstDay::sunday);
}

TEST_F(CalendarScreenStateTest, TheClockDrivesTodayTheSidebarAndThePanelsNow)
{
    make();
    sidebar->calls.clear();
    // The clock is moved before the signal, because the signal only says that something changed
    // and the time is read from the clock.
    clock.set(floatingDateTime(2026, 3, 15, 0, 0, 1));
    awaitTask(clockService.signal(ClockSignal::dayChanged));
    EXPECT_EQ(calendar->state().today, day(2026, 3, 15));
    EXPECT_EQ(calendar->state().anchor, day(2026, 3, 15)); // the view showed today: it follows
    ASSERT_FALSE(sidebar->calls.empty());
    EXPECT_EQ(sidebar->calls[0], (FakeSidebar::Call{day(2026, 3, 1), day(2026, 3, 15), OvWeekFirstDay::monday}));
    // Taken after the day change, so that a refresh caused by it is not counted as the tick's.
    const int before = panel->nowRefreshes;
    clock.set(day(2026, 3, 15, 0, 1));
    awaitTask(clockService.signal(ClockSignal::tick));
    EXPECT_EQ(panel->nowRefreshes, before + 1);
}

TEST_F(CalendarScreenStateTest, OpeningThePanelRefreshesTheAiGate)
{
    make();
    ScreenPanel::Report r;
    r.open = true;
    panel->publish(r);
    // One refresh from creation and one from the panel going from closed to open.
    EXPECT_EQ(aiGate->refreshes, 2);
    panel->publish(r); // still open
    EXPECT_EQ(aiGate->refreshes, 2);
    r.open = false;
    panel->publish(r);
    r.open = true;
    panel->publish(r);
    // Three in all, so closing added none and only the reopening counted.
    EXPECT_EQ(aiGate->refreshes, 3);
}

TEST_F(CalendarScreenStateTest, TheSidebarMonthFollowsTheAnchorAndAReadyStateRestoresTheScroll)
{
    int restores = 0;
    CalendarScreenHooks hooks;
    hooks.restoreScrollHour = [&] { ++restores; };
    CalendarScreenState& s = make(hooks);
    // Creation already brought the calendar to ready, which gives the first restore.
    EXPECT_EQ(restores, 1);
    calendar->add(CalendarDateShown{day(2026, 5, 20), std::nullopt});
    EXPECT_EQ(s.sidebarMonth(), day(2026, 5, 1));
    EXPECT_EQ(sidebar->calls.back().month, day(2026, 5, 1));
    EXPECT_EQ(restores, 2);
    calendar->add(CalendarSelectionChanged{std::nullopt, false}); // neither anchor, status nor inspector
    EXPECT_EQ(restores, 2);

    s.setSidebarForced(true);
    calendar->add(CalendarInspectorToggled{});
    EXPECT_TRUE(s.sidebarForced());
    calendar->add(CalendarInspectorClosed{});
    // The forced sidebar survived the inspector's opening above and ends when the inspector
    // closes.
    EXPECT_FALSE(s.sidebarForced());
}

TEST_F(CalendarScreenStateTest, SearchTodayAndAnUnavailableEvent)
{
    CalendarScreenState& s = make();
    s.clearSearch();
    // Clearing a search that is already empty sends no query.
    EXPECT_TRUE(search->queries.isEmpty());
    s.search(QStringLiteral("  "));
    // Blank text is passed on as typed, as the query list below shows, but does not count as an
    // active search.
    EXPECT_FALSE(s.searchActive());
    s.search(QStringLiteral("dentista"));
    EXPECT_TRUE(s.searchActive());
    // Moves the anchor away from today, so that the return to 14 March below is visible. The
    // unavailable event also ends the search, which adds the empty third query.
    calendar->add(CalendarStepped{3});
    s.showEventUnavailable();
    EXPECT_EQ(search->queries, (QStringList{QStringLiteral("  "), QStringLiteral("dentista"), QString()}));
    EXPECT_TRUE(s.searchText().isEmpty());
    EXPECT_EQ(calendar->state().anchor, day(2026, 3, 14));
    EXPECT_EQ(toasts->shown.back(), std::make_pair(QStringLiteral("This event no longer exists."), ScreenToastKind::info));
}

TEST_F(CalendarScreenStateTest, DisposalReleasesWhatItMadeAndClosesWhatItOwns)
{
    CalendarScreenState& s = make(askingHooks());
    s.setToastInsets(360, 0);
    EXPECT_EQ(toasts->insets, std::make_pair(360, 0));
    // Leaves a five-second timer running, so the empty timer list below shows that disposal
    // cancels it.
    s.setMoveUndo(MoveUndoRecord{1, QStringLiteral("u"), EventDraft{}, QStringLiteral("v")});
    s.dispose();
    EXPECT_EQ(toasts->insets, std::make_pair(0, 0));
    EXPECT_EQ(CalendarScreenHandle::current(), nullptr);
    EXPECT_FALSE(unsavedEditGuard->hasEditor());
    EXPECT_EQ(panel->closes, 1);
    EXPECT_EQ(search->closes, 1);
    EXPECT_EQ(sidebar->closes, 1);
    EXPECT_TRUE(calendar->isClosed());
    EXPECT_EQ(panel->listeners.size(), 0u);
    EXPECT_EQ(settings->listeners.size(), 0u);
    EXPECT_EQ(notifications->listeners.size(), 0u);
    EXPECT_TRUE(timers->live().empty());
    // The close guard no longer asks this window.
    panelWithUnsavedEdits();
    // The edits are unsaved, yet the run passes with no question, because disposal removed the
    // screen's confirmer.
    EXPECT_TRUE(awaitTask(closeGuard->runConfirmers()));
    EXPECT_EQ(questions, 0);
    // Day and minute changes no longer reach it.
    const int refreshes = panel->nowRefreshes;
    clock.set(day(2026, 3, 16, 0, 1));
    awaitTask(clockService.signal(ClockSignal::dayChanged));
    EXPECT_EQ(panel->nowRefreshes, refreshes);
    s.dispose(); // once only
    EXPECT_EQ(panel->closes, 1);
}

TEST_F(CalendarScreenStateTest, AnotherWindowsRegistrationIsNotReleased)
{
    CalendarScreenState& s = make();
    // Only the address matters: it serves as the owner's identity.
    int other = 0;
    // Takes the registration over from s. Disposal must compare the owner before releasing, or it
    // would remove the other window's editor.
    unsavedEditGuard->registerEditor(&other, []() -> QCoro::Task<bool> { co_return true; });
    s.dispose();
    EXPECT_EQ(unsavedEditGuard->owner(), &other);
}

} // namespace
} // namespace orvanta::testing
