// The calendar state holder against fakes whose answers arrive in any order.
#include "calendar/state/calendar_controller.h"
#include "tests/app/category_log_capture.h"
#include "tests/app/channel_test_support.h"
#include "tests/support/fake_timers.h"
#include "tests/calendar/calendar_fakes.h"
#include "tests/database/db_test_support.h"

#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

using namespace std::chrono;

// Drives CalendarController through add(), one input at a time, and checks the state it reaches,
// the ranges it asks for, its preference writes and its log lines. A load waits in
// FakeEventSource::requests until the test answers or fails it by index; the waiting coroutine
// resumes inside that call, so the result can be checked on the next line. Indexes follow the
// order in which loads were asked for, so an input added or removed early in a test shifts the
// later ones. The cases at the end check today's count and the range helpers without a controller.
FloatingDateTime day(int y, int m, int d, int h = 0, int mi = 0) { return floatingDateTime(y, m, d, h, mi); }

// Derives uid and title from the id, so id 7 gives "uid-7" and "Event 7"; tests then tell events
// apart by id alone. Without a repeat argument the event gets a default RepeatRule.
CalendarEvent event(int id, FloatingDateTime start, FloatingDateTime end, RepeatRule repeat = {})
{
    CalendarEvent e;
    e.id = id;
    e.uid = QStringLiteral("uid-%1").arg(id);
    e.title = QStringLiteral("Event %1").arg(id);
    e.start = start;
    e.end = end;
    e.repeat = std::move(repeat);
    return e;
}

// The fakes are declared before the controller because its constructor takes them and members are
// built in declaration order. Tests that need a different clock or source build their own
// controller and share only the remaining fakes.
class CalendarControllerTest : public ::testing::Test {
protected:
    CalendarControllerTest()
    {
        // Keeps a copy of each emitted state in order. Tests that count emissions clear the list
        // first, since the start and earlier inputs have already added to it.
        QObject::connect(&controller, &CalendarController::stateChanged, [this](const CalendarState& s) { states.push_back(s); });
    }
    // This body runs before any member is destroyed, so the coroutines woken here still find the
    // controller, the preferences and the states list alive.
    ~CalendarControllerTest() override { source->failPending(); }

    // Starts and answers the first load with nothing.
    void start(FloatingDateTime today, OvWeekFirstDay weekStart = OvWeekFirstDay::monday)
    {
        // The fake preference read finishes without suspending, so the load is already in requests
        // when add() returns. After this helper request 0 is used up and the view has been written
        // once; the next load is request 1.
        controller.add(CalendarStarted{today, weekStart});
        source->answer(source->requests.size() - 1);
    }
    const CalendarState& state() const { return controller.state(); }
    std::size_t loads() const { return source->requests.size(); }
    // Needs at least one load: back() on an empty vector is undefined.
    const DateRange& lastRange() const { return source->requests.back().range; }

    // A time in the middle of the day, so tests can see that today and the anchor are cut to
    // midnight. 14 March 2026 is a Saturday, the sixth day of a Monday week and the last of a
    // Sunday week.
    FakeClock clock{day(2026, 3, 14, 9, 30)};
    std::shared_ptr<FakeEventSource> source = std::make_shared<FakeEventSource>();
    std::shared_ptr<FakePreferences> preferences = std::make_shared<FakePreferences>();
    std::shared_ptr<FakeTableChanges> changes = std::make_shared<FakeTableChanges>();
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    CalendarController controller{clock, source, preferences, changes, timers};
    std::vector<CalendarState> states;
};

// Constructing the controller reads the clock but loads nothing. The week start here is Sunday,
// while the start() helper passes Monday unless told otherwise.
TEST_F(CalendarControllerTest, BeforeStartTheWeekFromSundayWithNoEvents)
{
    EXPECT_EQ(state().status, CalendarStatus::loading);
    EXPECT_EQ(state().view, CalendarView::week);
    EXPECT_EQ(state().today, day(2026, 3, 14));
    EXPECT_EQ(state().anchor, day(2026, 3, 14));
    EXPECT_EQ(state().weekStart, OvWeekFirstDay::sunday);
    EXPECT_TRUE(state().events.empty());
    EXPECT_EQ(loads(), 0u);
}

TEST_F(CalendarControllerTest, StartReadsTheSavedViewLoadsAroundTodayAndWritesTheViewBack)
{
    struct Row {
        std::optional<QString> saved;
        CalendarView view;
    };
    // Names match exactly, including case: "month" is the month, but "Month", an unknown name, an
    // empty one and no saved value all give the week.
    const Row rows[] = {{QStringLiteral("month"), CalendarView::month}, {QStringLiteral("day"), CalendarView::day},
                        {QStringLiteral("week"), CalendarView::week},   {QStringLiteral("Month"), CalendarView::week},
                        {QStringLiteral(""), CalendarView::week},      {QStringLiteral("agenda"), CalendarView::week},
                        {std::nullopt, CalendarView::week}};
    for (const Row& row : rows) {
        EXPECT_EQ(calendarViewByName(row.saved), row.view) << row.saved.value_or(QStringLiteral("<none>")).toStdString();
    }

    preferences->values[QStringLiteral("desktop_view")] = QStringLiteral("month");
    // 23:59 must not push the date on: today and the anchor both become 10 February at midnight.
    controller.add(CalendarStarted{day(2026, 2, 10, 23, 59), OvWeekFirstDay::sunday});
    ASSERT_EQ(loads(), 1u);
    // Before the answer: today, anchor and week start are in, nothing is loaded yet.
    EXPECT_EQ(state().status, CalendarStatus::loading);
    EXPECT_EQ(state().today, day(2026, 2, 10));
    EXPECT_EQ(state().anchor, day(2026, 2, 10));
    EXPECT_EQ(lastRange(), (DateRange{day(2026, 2, 1), day(2026, 3, 1)})); // 28 days from a Sunday
    EXPECT_EQ(changes->listening(), 1u);

    source->answer(0, {event(1, day(2026, 2, 3, 9), day(2026, 2, 3, 10))});
    EXPECT_EQ(state().status, CalendarStatus::ready);
    EXPECT_EQ(state().view, CalendarView::month);
    EXPECT_EQ(state().revision, 1);
    ASSERT_EQ(state().events.size(), 1u);
    // The one event in the range is enough to make this false.
    EXPECT_FALSE(state().calendarEmpty);
    EXPECT_EQ(preferences->values[QStringLiteral("desktop_view")], u"month");
    // One write for the whole start, even though the view written is the one just read.
    EXPECT_EQ(preferences->writes, 1);

    // A second start replaces the subscription instead of adding one.
    controller.add(CalendarStarted{day(2026, 2, 11), OvWeekFirstDay::sunday});
    EXPECT_EQ(changes->listening(), 1u);
    // subscriptions counts each call to changes() and never falls, while listening() counts those
    // still held. Two calls with one listener left show that the first subscription was released.
    EXPECT_EQ(changes->subscriptions, 2);
}

TEST_F(CalendarControllerTest, MonthRangesAndSteppingClampToTheMonthEnd)
{
    struct Row {
        FloatingDateTime anchor;
        OvWeekFirstDay weekStart;
        int delta;
        FloatingDateTime newAnchor;
        DateRange range;
    };
    // A step keeps the day of the month where it can and otherwise takes the last day: 31 January
    // plus one is 28 February, or 29 in 2024. The clamp is not undone, so 28 February plus one is
    // 28 March, not the 31st. Ranges hold whole weeks with an exclusive end: February 2026 starts
    // on a Sunday, so a Monday grid runs from 26 January to 2 March, 35 days.
    const Row rows[] = {
        {day(2026, 1, 31), OvWeekFirstDay::sunday, 1, day(2026, 2, 28), {day(2026, 2, 1), day(2026, 3, 1)}},
        {day(2026, 1, 31), OvWeekFirstDay::monday, 1, day(2026, 2, 28), {day(2026, 1, 26), day(2026, 3, 2)}},
        {day(2024, 1, 31), OvWeekFirstDay::monday, 1, day(2024, 2, 29), {day(2024, 1, 29), day(2024, 3, 4)}},
        {day(2026, 3, 31), OvWeekFirstDay::sunday, -1, day(2026, 2, 28), {day(2026, 2, 1), day(2026, 3, 1)}},
        {day(2026, 2, 28), OvWeekFirstDay::monday, 1, day(2026, 3, 28), {day(2026, 2, 23), day(2026, 4, 6)}},
        {day(2025, 12, 15), OvWeekFirstDay::monday, 2, day(2026, 2, 15), {day(2026, 1, 26), day(2026, 3, 2)}},
    };
    for (const Row& row : rows) {
        FakeClock rowClock{row.anchor};
        auto rowSource = std::make_shared<FakeEventSource>();
        // With an automatic answer each add() ends with its load already applied, so the three
        // inputs below build on each other without releasing requests by hand.
        rowSource->autoAnswer = QList<CalendarEvent>{};
        CalendarController c{rowClock, rowSource, preferences, changes, timers};
        c.add(CalendarStarted{row.anchor, row.weekStart});
        // Rows share the preferences, so after the first row the saved view is already the month.
        // Choosing it explicitly makes each row independent of the order; no date means the anchor
        // stays.
        c.add(CalendarViewChanged{CalendarView::month, std::nullopt});
        c.add(CalendarStepped{row.delta});
        EXPECT_EQ(c.state().anchor, row.newAnchor) << floatingIsoText(row.anchor).toStdString();
        EXPECT_EQ(rowSource->requests.back().range, row.range) << floatingIsoText(row.anchor).toStdString();
        // The range derived from the present state must equal the one last asked for, or the grid
        // would show days that were not loaded.
        EXPECT_EQ(loadRangeOf(c.visibleRange()), row.range);
    }
}

TEST_F(CalendarControllerTest, DayAndWeekSteppingAndTheWeekStart)
{
    source->autoAnswer = QList<CalendarEvent>{};
    controller.add(CalendarStarted{day(2026, 3, 15), OvWeekFirstDay::monday}); // a Sunday
    // The Monday week holding Sunday the 15th begins on the 9th; the end, the 16th, is exclusive.
    // With a Sunday start the same anchor opens its own week, hence 15 to 22 below.
    EXPECT_EQ(lastRange(), (DateRange{day(2026, 3, 9), day(2026, 3, 16)}));
    controller.add(CalendarWeekStartChanged{OvWeekFirstDay::sunday});
    EXPECT_EQ(lastRange(), (DateRange{day(2026, 3, 15), day(2026, 3, 22)}));
    EXPECT_EQ(state().weekStart, OvWeekFirstDay::sunday);
    // A week step moves the anchor by seven days, from the 15th to the 8th. The day view then
    // keeps the 8th, and one step there moves a single day to the 9th.
    controller.add(CalendarStepped{-1});
    EXPECT_EQ(state().anchor, day(2026, 3, 8));
    controller.add(CalendarViewChanged{CalendarView::day, std::nullopt});
    controller.add(CalendarStepped{1});
    EXPECT_EQ(lastRange(), (DateRange{day(2026, 3, 9), day(2026, 3, 10)}));
    controller.add(CalendarTodayRequested{});
    // Back to the today given by the start, the 15th, and not to the fixture clock's 14th.
    EXPECT_EQ(state().anchor, day(2026, 3, 15));
    // A view change may carry a date, which becomes the anchor with its time cut off.
    controller.add(CalendarViewChanged{CalendarView::day, day(2026, 7, 4, 18)});
    EXPECT_EQ(state().anchor, day(2026, 7, 4));
}

// After each load the periods on either side are read ahead, the next one first; a failed or
// stale load reads nothing ahead.
TEST_F(CalendarControllerTest, TheNeighbouringPeriodsAreReadAheadAfterEachLoad)
{
    controller.add(CalendarStarted{day(2026, 3, 15), OvWeekFirstDay::monday});
    EXPECT_TRUE(source->prefetched.empty()) << "nothing before the load has ended";
    source->answer(0);
    // The week shown is 9 to 16 March, so the next is 16 to 23 and the previous 2 to 9. The
    // comparison includes the order, next before previous.
    EXPECT_EQ(source->prefetched,
              (std::vector<DateRange>{{day(2026, 3, 16), day(2026, 3, 23)}, {day(2026, 3, 2), day(2026, 3, 9)}}));

    source->prefetched.clear();
    controller.add(CalendarViewChanged{CalendarView::month, std::nullopt});
    controller.add(CalendarViewChanged{CalendarView::day, std::nullopt}); // the month's load is now stale
    // Request 1 is the month, overtaken by the day view's request 2. It succeeds, but its
    // neighbours would belong to a view that is not shown.
    source->answer(1);
    EXPECT_TRUE(source->prefetched.empty());
    source->answer(2);
    EXPECT_EQ(source->prefetched,
              (std::vector<DateRange>{{day(2026, 3, 16), day(2026, 3, 17)}, {day(2026, 3, 14), day(2026, 3, 15)}}));

    source->prefetched.clear();
    controller.add(CalendarViewChanged{CalendarView::month, std::nullopt});
    source->answer(3);
    // Neighbouring months are whole grids too and overlap the shown one: April runs from 30 March
    // to 4 May, February from 26 January to 2 March.
    EXPECT_EQ(source->prefetched,
              (std::vector<DateRange>{{day(2026, 3, 30), day(2026, 5, 4)}, {day(2026, 1, 26), day(2026, 3, 2)}}));

    source->prefetched.clear();
    controller.add(CalendarStepped{1});
    source->failRequest(4);
    EXPECT_EQ(state().status, CalendarStatus::failed);
    EXPECT_TRUE(source->prefetched.empty());
}

TEST_F(CalendarControllerTest, OnlyTheLatestLoadChangesTheState)
{
    start(day(2026, 3, 14));
    const int before = state().revision;
    controller.add(CalendarStepped{1});  // request 1
    controller.add(CalendarStepped{1});  // request 2: the anchor is still the old one
    ASSERT_EQ(loads(), 3u);
    // The newer load is answered first, which is the order that would let an older answer
    // overwrite it.
    source->answer(2, {event(2, day(2026, 3, 17, 9), day(2026, 3, 17, 10))});
    EXPECT_EQ(state().revision, before + 1);
    // Both steps started from the 14th, because an anchor moves only when its load lands. Two
    // quick steps therefore go one week, to the 21st, not two.
    EXPECT_EQ(state().anchor, day(2026, 3, 21));
    source->answer(1, {event(1, day(2026, 3, 18, 9), day(2026, 3, 18, 10))}); // late: dropped
    EXPECT_EQ(state().revision, before + 1);
    ASSERT_EQ(state().events.size(), 1u);
    EXPECT_EQ(state().events.front()->id, 2);
}

TEST_F(CalendarControllerTest, AStaleFailureAfterANewerSuccessLeavesTheStateReady)
{
    CategoryLogCapture log("orvanta.calendar");
    start(day(2026, 3, 14));
    controller.add(CalendarStepped{1});
    // Counted from the 14th as well, since the step before has not landed. This is request 2 and
    // makes request 1 stale.
    controller.add(CalendarStepped{-1});
    source->answer(2);
    source->failRequest(1);
    EXPECT_EQ(state().status, CalendarStatus::ready);
    // A stale failure is still logged, although the state ignores it. The line carries the
    // exception's type name, not its message.
    EXPECT_EQ(log.count(QStringLiteral("calendário: falha ao ler a agenda: LoadFailure")), 1);
}

TEST_F(CalendarControllerTest, AFailureKeepsTheEventsAndRetryPassesThroughLoading)
{
    start(day(2026, 3, 14));
    controller.add(CalendarDataChanged{});
    // Puts one event into the state, so that the failure below has something to keep.
    source->answer(1, {event(1, day(2026, 3, 12, 9), day(2026, 3, 12, 10))});
    controller.add(CalendarStepped{1});
    source->failRequest(2);
    EXPECT_EQ(state().status, CalendarStatus::failed);
    EXPECT_EQ(state().events.size(), 1u);
    EXPECT_EQ(state().anchor, day(2026, 3, 14)); // the step did not land

    states.clear();
    controller.add(CalendarRetryRequested{});
    // Exactly one state is emitted before the answer: a retry shows that it is loading, unlike the
    // reload after a data change further down.
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].status, CalendarStatus::loading);
    source->answer(3);
    EXPECT_EQ(state().status, CalendarStatus::ready);

    // A silent load after a failure goes straight to ready.
    controller.add(CalendarStepped{1});
    source->failRequest(4);
    states.clear();
    controller.add(CalendarDataChanged{});
    // The status stays failed while the silent load runs; nothing is emitted until it ends, so
    // loading never appears.
    EXPECT_TRUE(states.empty());
    source->answer(5);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].status, CalendarStatus::ready);
}

TEST_F(CalendarControllerTest, CalendarEmptyOnlyWhenTheStoreHoldsNothing)
{
    start(day(2026, 3, 14));
    EXPECT_FALSE(state().calendarEmpty); // empty week, events elsewhere
    // The store is asked because the loaded week came back empty. An empty range alone cannot tell
    // an empty calendar from a quiet week.
    EXPECT_EQ(source->emptinessChecks, 1);
    source->storeHasEvents = false;
    controller.add(CalendarDataChanged{});
    source->answer(1);
    EXPECT_TRUE(state().calendarEmpty);
    controller.add(CalendarDataChanged{});
    source->answer(2, {event(1, day(2026, 3, 12, 9), day(2026, 3, 12, 10))});
    EXPECT_FALSE(state().calendarEmpty);
    // The start and the first reload had empty ranges and asked once each; the third load brought
    // an event, which already settles the answer.
    EXPECT_EQ(source->emptinessChecks, 2); // a range with events asks nothing more
}

TEST_F(CalendarControllerTest, DayChangeFollowsTodayOnlyWhenTheViewShowedIt)
{
    struct Row {
        const char* name;
        CalendarView view;
        FloatingDateTime anchor; // before the day change; today is 2026-03-14 (a Saturday)
        FloatingDateTime newToday;
        FloatingDateTime expectedAnchor;
    };
    // In these rows the anchor moves exactly when it equalled the old today. Thursday the 12th
    // stays even though its week also showed the 14th, so a day the user picked is not taken away
    // at midnight.
    const Row rows[] = {
        {"week on today follows", CalendarView::week, day(2026, 3, 14), day(2026, 3, 15), day(2026, 3, 15)},
        {"other day of the week stays", CalendarView::week, day(2026, 3, 12), day(2026, 3, 15), day(2026, 3, 12)},
        {"browsed week stays", CalendarView::week, day(2026, 3, 21), day(2026, 3, 15), day(2026, 3, 21)},
        {"day view follows", CalendarView::day, day(2026, 3, 14), day(2026, 3, 15), day(2026, 3, 15)},
        {"month follows into April", CalendarView::month, day(2026, 3, 14), day(2026, 4, 1), day(2026, 4, 1)},
        {"other month stays", CalendarView::month, day(2026, 5, 14), day(2026, 3, 15), day(2026, 5, 14)},
    };
    for (const Row& row : rows) {
        auto rowSource = std::make_shared<FakeEventSource>();
        rowSource->autoAnswer = QList<CalendarEvent>{};
        FakeClock rowClock{day(2026, 3, 14)};
        CalendarController c{rowClock, rowSource, preferences, changes, timers};
        std::vector<CalendarStatus> seen;
        QObject::connect(&c, &CalendarController::stateChanged, [&seen](const CalendarState& s) { seen.push_back(s.status); });
        c.add(CalendarStarted{day(2026, 3, 14), OvWeekFirstDay::monday});
        c.add(CalendarViewChanged{row.view, row.anchor});
        // Taken after the start and the view change, so that only the load caused by the day
        // change is counted. That load is expected even where the anchor stays.
        const std::size_t before = rowSource->requests.size();
        seen.clear();
        c.add(CalendarDayChanged{row.newToday});
        EXPECT_EQ(c.state().today, row.newToday) << row.name;
        EXPECT_EQ(c.state().anchor, row.expectedAnchor) << row.name;
        EXPECT_EQ(rowSource->requests.size(), before + 1) << row.name;
        // The reload at midnight is silent, so a calendar left open does not flash a loading
        // state.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), CalendarStatus::loading), 0) << row.name;
        // The same day again (a zone change that kept the date) does nothing.
        c.add(CalendarDayChanged{row.newToday + hours{3}});
        EXPECT_EQ(rowSource->requests.size(), before + 1) << row.name;
    }
}

TEST_F(CalendarControllerTest, SelectionAndInspector)
{
    start(day(2026, 3, 14));
    const CalendarEvent weekly = event(7, day(2026, 3, 2, 9), day(2026, 3, 2, 10), WeeklyRepeat({1}, std::nullopt));
    controller.add(CalendarDataChanged{});
    source->answer(1, {weekly});
    // A key is the event id with the start of one occurrence, not of the series: the series begins
    // on 2 March and this names the occurrence a week later.
    const OccurrenceKey key{7, day(2026, 3, 9, 9)};
    controller.add(CalendarSelectionChanged{key, false});
    EXPECT_EQ(state().selection, key);
    EXPECT_FALSE(state().inspectorOpen);
    ASSERT_TRUE(state().selectedOccurrence());
    // The occurrence takes its length from the event: one hour from 09:00 on the 9th gives 10:00
    // the same day.
    EXPECT_EQ(state().selectedOccurrence()->end, day(2026, 3, 9, 10));
    // Resolving must also work on a copy of the state, since states are handed on and stored by
    // value.
    EXPECT_FALSE(CalendarState(state()).selectedOccurrence() == std::nullopt);

    // A reload without the event keeps the selection; it no longer resolves.
    controller.add(CalendarDataChanged{});
    source->answer(2);
    // The key is kept rather than cleared, so the selection can resolve again once a later load
    // brings the event back.
    EXPECT_EQ(state().selection, key);
    EXPECT_FALSE(state().selectedOccurrence());

    // A start that is no occurrence does not resolve either.
    controller.add(CalendarDataChanged{});
    source->answer(3, {weekly});
    // The 10th is a Tuesday and the series falls on Mondays. The event id is found, but the start
    // matches none of its occurrences.
    controller.add(CalendarSelectionChanged{OccurrenceKey{7, day(2026, 3, 10, 9)}, false});
    EXPECT_FALSE(state().selectedOccurrence());

    controller.add(CalendarInspectorToggled{});
    EXPECT_TRUE(state().inspectorOpen);
    controller.add(CalendarInspectorClosed{});
    EXPECT_FALSE(state().inspectorOpen);

    // Shown with a key: selection and an open inspector; without a key both stay.
    controller.add(CalendarDateShown{day(2026, 4, 2), key});
    source->answer(4, {weekly});
    EXPECT_EQ(state().selection, key);
    EXPECT_TRUE(state().inspectorOpen);
    controller.add(CalendarInspectorClosed{});
    controller.add(CalendarDateShown{day(2026, 4, 20), std::nullopt});
    source->answer(5, {weekly});
    EXPECT_EQ(state().anchor, day(2026, 4, 20));
    EXPECT_EQ(state().selection, key);
    EXPECT_FALSE(state().inspectorOpen);

    // The selection and the inspector flag are separate: clearing the one while opening the other
    // leaves an inspector with nothing selected.
    controller.add(CalendarSelectionChanged{std::nullopt, true});
    EXPECT_FALSE(state().selection);
    EXPECT_TRUE(state().inspectorOpen);
}

TEST_F(CalendarControllerTest, SelectionMadeWhileLoadingSurvivesTheLoad)
{
    start(day(2026, 3, 14));
    controller.add(CalendarStepped{1});
    // Arrives while request 1 is open. The load must keep the selection held when it ends, not the
    // one from when it began. The key matches no loaded event and is kept all the same.
    controller.add(CalendarSelectionChanged{OccurrenceKey{3, day(2026, 3, 20, 8)}, true});
    source->answer(1);
    EXPECT_EQ(state().selection, (OccurrenceKey{3, day(2026, 3, 20, 8)}));
    EXPECT_TRUE(state().inspectorOpen);
}

// An occurrence shown with its key (a search result opened, an event saved) opens the inspector
// when its load returns; what the user did while it was reading is newer and stays.
TEST_F(CalendarControllerTest, InputsMadeWhileAnOccurrenceIsShownWinOverItsLoad)
{
    const OccurrenceKey shown{7, day(2026, 4, 2, 9)};
    const OccurrenceKey other{8, day(2026, 4, 3, 9)};
    struct Row {
        const char* name;
        bool inspectorBefore;
        std::vector<CalendarInput> during;
        bool inspectorAfter;
        std::optional<OccurrenceKey> selectionAfter;
    };
    // Selection and inspector are settled separately. Picking another block with the flag false
    // replaces only the selection, so the load still opens the inspector; an explicit close keeps
    // it shut. When the panel is already open the load leaves it open, so it must set the flag and
    // not toggle it.
    const Row rows[] = {
        {"nothing in between", false, {}, true, shown},
        {"the panel opened then closed (Escape)", false, {CalendarInspectorToggled{}, CalendarInspectorClosed{}}, false,
         shown},
        {"closed while open", true, {CalendarInspectorClosed{}}, false, shown},
        {"opened by the panel", false, {CalendarInspectorToggled{}}, true, shown},
        {"another block picked", false, {CalendarSelectionChanged{other, false}}, true, other},
        {"another block opened, then closed", false,
         {CalendarSelectionChanged{other, true}, CalendarInspectorClosed{}}, false, other},
    };
    for (const Row& row : rows) {
        auto rowSource = std::make_shared<FakeEventSource>();
        CalendarController c{clock, rowSource, preferences, changes, timers};
        c.add(CalendarStarted{day(2026, 3, 14), OvWeekFirstDay::monday});
        rowSource->answer(0);
        if (row.inspectorBefore)
            c.add(CalendarInspectorToggled{});
        c.add(CalendarDateShown{day(2026, 4, 2), shown});
        for (const CalendarInput& input : row.during)
            c.add(input);
        // None of the inputs in between starts a load, so the last request is still the one made
        // by showing the date.
        rowSource->answer(rowSource->requests.size() - 1);
        EXPECT_EQ(c.state().anchor, day(2026, 4, 2)) << row.name;
        EXPECT_EQ(c.state().inspectorOpen, row.inspectorAfter) << row.name;
        EXPECT_EQ(c.state().selection, row.selectionAfter) << row.name;
    }
}

TEST_F(CalendarControllerTest, ABurstOfChangeNoticesIsOneSilentReload)
{
    start(day(2026, 3, 14));
    const std::size_t before = loads();
    changes->fire();
    changes->fire();
    changes->fire();
    EXPECT_EQ(loads(), before); // waits for the burst to end
    // Three notices share one timer; one timer for each would reload three times.
    ASSERT_EQ(timers->live().size(), 1u);
    EXPECT_EQ(timers->live().front()->delay, duration_cast<microseconds>(CalendarController::kChangeCoalescing));
    ASSERT_TRUE(timers->fire(CalendarController::kChangeCoalescing));
    // The load starts when the timer fires and is left unanswered here; the notice below can begin
    // a new burst while it is still pending.
    EXPECT_EQ(loads(), before + 1);
    changes->fire();
    EXPECT_EQ(timers->live().size(), 1u); // a later notice starts a new burst
}

TEST_F(CalendarControllerTest, ChoosingTheShownViewReloadsAndSavesItAgain)
{
    start(day(2026, 3, 14));
    EXPECT_EQ(preferences->writes, 1);
    controller.add(CalendarViewChanged{CalendarView::week, std::nullopt});
    source->answer(1);
    // Choosing the view already shown is not skipped: it loads again as request 1 and writes the
    // view a second time.
    EXPECT_EQ(loads(), 2u);
    EXPECT_EQ(preferences->writes, 2);
    // Steps and data changes do not write the view.
    controller.add(CalendarStepped{1});
    source->answer(2);
    EXPECT_EQ(preferences->writes, 2);
}

TEST_F(CalendarControllerTest, PreferenceFailuresAreLoggedAndTheWeekIsUsed)
{
    CategoryLogCapture log("orvanta.calendar");
    // The fake throws inside its coroutine, so the controller meets the error where it awaits the
    // read. It must go on to load with the week, and a failed write must not turn a successful
    // load into a failed state.
    preferences->failRead = true;
    preferences->failWrite = true;
    start(day(2026, 3, 14));
    EXPECT_EQ(state().view, CalendarView::week);
    EXPECT_EQ(state().status, CalendarStatus::ready);
    EXPECT_EQ(log.count(QStringLiteral("calendário: a visão guardada não foi lida: runtime_error")), 1);
    EXPECT_EQ(log.count(QStringLiteral("calendário: a visão não foi gravada: runtime_error")), 1);
}

TEST_F(CalendarControllerTest, AfterCloseNothingChanges)
{
    start(day(2026, 3, 14));
    controller.add(CalendarStepped{1});
    // Leaves a change timer running beside the unanswered step, so close() has both kinds of
    // pending work to deal with.
    changes->fire();
    controller.close();
    EXPECT_EQ(changes->listening(), 0u);
    EXPECT_TRUE(timers->live().empty());
    // A copy is needed: state() returns a reference, and comparing that with itself would pass
    // whatever changed.
    const CalendarState before = state();
    // The coroutine still resumes after the close and must drop its result.
    source->answer(1, {event(1, day(2026, 3, 18, 9), day(2026, 3, 18, 10))});
    controller.add(CalendarSelectionChanged{OccurrenceKey{1, day(2026, 3, 18, 9)}, true});
    controller.add(CalendarStepped{1});
    EXPECT_EQ(state(), before);
    // The start and the first step. The second step came after the close and the waiting notice
    // never reached its load.
    EXPECT_EQ(loads(), 2u);
}

TEST_F(CalendarControllerTest, TodaysEventCountIsACountOfEvents)
{
    clock.set(day(2026, 3, 14, 23, 59));
    // Begins on 1 March and repeats daily, so it counts once for the 14th. With the single event
    // that makes two; its earlier days add nothing.
    const CalendarEvent daily = event(2, day(2026, 3, 1, 9), day(2026, 3, 1, 10), DailyRepeat{});
    source->autoAnswer = QList<CalendarEvent>{event(1, day(2026, 3, 14, 9), day(2026, 3, 14, 10)), daily};
    EXPECT_EQ(awaitTask(countTodayOccurrences(clock, *source)), 2);
    // At 23:59 the range is still the whole of the 14th, not the time left in it nor the next day.
    EXPECT_EQ(lastRange(), (DateRange{day(2026, 3, 14), day(2026, 3, 15)}));
}

TEST(VisibleRange, DaysOfEachView)
{
    struct Row {
        CalendarView view;
        FloatingDateTime anchor;
        OvWeekFirstDay weekStart;
        FloatingDateTime first;
        int count;
    };
    // A month has as many weeks as it needs: February 2026 fits in 28 days from a Sunday but takes
    // 35 from a Monday, and March from a Monday takes 42, from 23 February through 5 April.
    const Row rows[] = {
        {CalendarView::day, day(2026, 3, 15, 18, 30), OvWeekFirstDay::monday, day(2026, 3, 15), 1},
        // A Sunday anchor: the week from the Monday before, or from the Sunday itself.
        {CalendarView::week, day(2026, 3, 15), OvWeekFirstDay::monday, day(2026, 3, 9), 7},
        {CalendarView::week, day(2026, 3, 15), OvWeekFirstDay::sunday, day(2026, 3, 15), 7},
        // The week of 29 December 2025 runs into January 2026.
        {CalendarView::week, day(2025, 12, 31), OvWeekFirstDay::monday, day(2025, 12, 29), 7},
        {CalendarView::month, day(2026, 2, 28), OvWeekFirstDay::sunday, day(2026, 2, 1), 28},
        {CalendarView::month, day(2026, 2, 1), OvWeekFirstDay::monday, day(2026, 1, 26), 35},
        {CalendarView::month, day(2026, 3, 31), OvWeekFirstDay::monday, day(2026, 2, 23), 42},
    };
    for (const Row& row : rows) {
        const VisibleRange range = visibleRangeFor(row.view, row.anchor, row.weekStart);
        const std::string name = floatingIsoText(row.anchor).toStdString() + " " + enumName(row.view).toStdString();
        EXPECT_EQ(range.anchor, dateOnly(row.anchor)) << name;
        // Stops the test on a wrong count, because front() and back() below need a list that is
        // not empty.
        ASSERT_EQ(range.days.size(), row.count) << name;
        EXPECT_EQ(range.days.front(), row.first) << name;
        EXPECT_EQ(range.days.back(), addDays(row.first, row.count - 1)) << name;
        // The load range ends at midnight after the last visible day, so it is one day past
        // days.back().
        EXPECT_EQ(loadRangeOf(range), (DateRange{row.first, addDays(row.first, row.count)})) << name;
        // The month comes from the anchor, not from the first visible day: the grid that opens on
        // 26 January still belongs to February.
        EXPECT_EQ(firstDayOfRangeMonth(range), monthStart(row.anchor)) << name;
    }
    const VisibleRange newYear = visibleRangeFor(CalendarView::week, day(2025, 12, 29), OvWeekFirstDay::monday);
    EXPECT_EQ(newYear.days.back(), day(2026, 1, 4));
    // The days are held as midnights, yet the whole last day belongs to the range up to its final
    // minute; the next midnight does not.
    EXPECT_TRUE(rangeContains(newYear, day(2026, 1, 4, 23, 59)));
    EXPECT_FALSE(rangeContains(newYear, day(2026, 1, 5)));
    EXPECT_FALSE(rangeContains(newYear, day(2025, 12, 28, 23, 59)));
}

} // namespace
} // namespace orvanta::testing
