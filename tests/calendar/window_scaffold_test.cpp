// The main window's composition: the period title at both widths, the body for each status,
// the search that hides the calendar without losing its scroll position, the empty-calendar
// overlay, and the remembered scroll hour (saved after scrolling settles, restored once).
#include "calendar/window/agenda_rows.h"
#include "calendar/views/calendar_header_bar.h"
#include "calendar/views/event_block.h"
#include "calendar/window/search_results_canvas.h"
#include "calendar/window/search_results_list.h"
#include "calendar/window/sidebar_pane.h"
#include "calendar/views/time_grid_view.h"
#include "design/lists/qv_list_rows.h"
#include "calendar/window/window_states.h"
#include "design/controls/qv_button.h"
#include "design/fields/qv_search_field.h"
#include "tests/calendar/window_fixture.h"

#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

using namespace std::chrono;

// Gives the Monday-to-Sunday week around the anchor, whichever day of that week the anchor is. The
// Monday start is fixed here, so the expected titles below depend on it.
VisibleRange week(FloatingDateTime anchor)
{
    return visibleRangeFor(CalendarView::week, anchor, OvWeekFirstDay::monday);
}

TEST(PeriodTitle, WideAndNarrowInEnglish)
{
    initializeDateFormatting();
    const QString en = QStringLiteral("en");
    struct Case {
        VisibleRange range;
        QString wide;
        QString narrow;
    };
    // The three weeks cover one month, two months and two years. March 5, 2025 is a Wednesday, so
    // its week runs from Monday the 3rd to Sunday the 9th and names the month once. A week across
    // New Year carries a year on each side in the wide form. The narrow form shortens the names
    // and drops the year, except in the month title, where "Mar 2026" keeps it.
    const Case cases[] = {
        {week(at(2025, 3, 5)), QStringLiteral("3 \u2013 March 9, 2025"), QStringLiteral("3 \u2013 Mar 9")},
        {week(at(2025, 2, 26)), QStringLiteral("Feb 24 \u2013 Mar 2, 2025"), QStringLiteral("Feb 24 \u2013 Mar 2")},
        {week(at(2026, 1, 1)), QStringLiteral("Dec 29, 2025 \u2013 Jan 4, 2026"), QStringLiteral("Dec 29 \u2013 Jan 4")},
        {visibleRangeFor(CalendarView::month, at(2026, 3, 14), OvWeekFirstDay::sunday), QStringLiteral("March 2026"),
         QStringLiteral("Mar 2026")},
        {visibleRangeFor(CalendarView::day, at(2026, 3, 14), OvWeekFirstDay::sunday),
         QStringLiteral("Saturday, March 14, 2026"), QStringLiteral("Sat, Mar 14")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(periodTitle(c.range, en, false), c.wide);
        EXPECT_EQ(periodTitle(c.range, en, true), c.narrow);
    }
    // The first letter is upper-cased where the language writes months in lower case.
    EXPECT_EQ(periodTitle(visibleRangeFor(CalendarView::month, at(2026, 3, 14), OvWeekFirstDay::monday),
                          QStringLiteral("es"), false)
                  .left(1),
              QStringLiteral("M"));
}

TEST(ScrollHour, OffsetsRoundToTheNearestHourAndBack)
{
    // An hour is 48 high and the offset for an hour stops 12 above its line, so hour 6 is 6 * 48 -
    // 12 = 276. The way back rounds (offset + 12) / 48: 252 gives 5.5 and goes up to 6, while 251
    // gives 5.48 and goes down to 5. Results outside the day are held to 0 and 23, as -50 and 5000
    // show.
    const struct {
        double offset;
        int hour;
    } cases[] = {
        {0, 0}, {276, 6}, {288 - 30, 6}, {288 - 36, 6}, {288 - 37, 5}, {-50, 0}, {5000, 23},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scrollHourForOffset(c.offset), c.hour) << c.offset;
    EXPECT_EQ(scrollOffsetForHour(6, 1000), 276);
    // Hour 0 would come to -12, so it is held at the top.
    EXPECT_EQ(scrollOffsetForHour(0, 1000), 0);
    // The second argument is the largest offset possible: 30 * 48 - 12 = 1428 is cut to 700.
    EXPECT_EQ(scrollOffsetForHour(30, 700), 700);
    // A limit of 2000 lies beyond hour 23, which is at 1092, so no hour is cut and each must come
    // back unchanged.
    for (int hour = 1; hour < 24; ++hour)
        EXPECT_EQ(scrollHourForOffset(scrollOffsetForHour(hour, 2000)), hour);
}

TEST(ScrollHour, EarliestStartIgnoresPiecesBegunTheDayBefore)
{
    CalendarState state = CalendarState::initial(at(2026, 3, 11));
    state.view = CalendarView::week;
    state.events = {timedEvent(1, QStringLiteral("late"), at(2026, 3, 10, 23, 0), at(2026, 3, 11, 2, 0)),
                    timedEvent(2, QStringLiteral("morning"), at(2026, 3, 12, 6, 30), at(2026, 3, 12, 7, 0)),
                    allDayEvent(3, QStringLiteral("all day"), at(2026, 3, 11), at(2026, 3, 11))};
    // The late event also covers the first two hours of the 11th. Counting that piece would give
    // 0, so the 6:30 start has to win. The all-day event has no hour to offer.
    EXPECT_EQ(earliestVisibleStartHour(state), 6);
    // Index 1 is the morning event. Without it the late event is the only timed one left.
    state.events.erase(state.events.begin() + 1);
    // The night piece on the 11th continues from the 10th, which is visible too: hour 23 there.
    EXPECT_EQ(earliestVisibleStartHour(state), 23);
    state.events = {timedEvent(1, QStringLiteral("late"), at(2026, 3, 7, 23, 0), at(2026, 3, 8, 2, 0))};
    EXPECT_FALSE(earliestVisibleStartHour(state)); // begun before the visible week
}

class WindowScaffoldTest : public ::testing::Test {
protected:
    // The window is not built until a test calls make(), so whatever start-up reads, such as
    // preferences, events or the load's answer, has to be put in place before that call.
    WindowFixture f;
};

TEST_F(WindowScaffoldTest, ScrollingSavesTheHourHalfASecondAfterItSettles)
{
    CalendarWindow& window = f.make();
    TimeGridView* grid = window.timeGrid();
    ASSERT_TRUE(grid->isVisibleTo(&window));
    // Opening the window may already have written preferences, so the test compares against this
    // count and not against zero.
    const int writesBefore = f.preferences->writes;
    grid->setScrollOffset(200);
    grid->setScrollOffset(276);
    EXPECT_EQ(f.preferences->writes, writesBefore);
    ASSERT_TRUE(f.timers->fire(CalendarWindow::kScrollSaveDelay)); // one timer for the whole burst
    // A second waiting timer would fire here, which is how the test tells that the two scrolls
    // shared one.
    EXPECT_FALSE(f.timers->fire(CalendarWindow::kScrollSaveDelay));
    f.settle();
    EXPECT_EQ(f.preferences->values[QStringLiteral("desktop_scroll_hour")], QStringLiteral("6"));
}

TEST_F(WindowScaffoldTest, TheRememberedHourIsRestoredOnceAndLoweredToTheEarliestEvent)
{
    f.preferences->values[QStringLiteral("desktop_scroll_hour")] = QStringLiteral("8");
    // The stored hour is 8, but this event starts at 5:30 in the visible week, so the restore goes
    // to hour 5, offset 228.
    f.setEvents({*timedEvent(1, QStringLiteral("early"), at(2026, 3, 10, 5, 30), at(2026, 3, 10, 6, 0))});
    CalendarWindow& window = f.make();
    EXPECT_TRUE(window.scrollRestored());
    EXPECT_EQ(window.timeGrid()->scrollOffset(), 5 * 48 - 12);

    // Later states keep the user's position.
    window.timeGrid()->setScrollOffset(400);
    // No whole hour gives 400, since 412 is not a multiple of 48. A second restore during this
    // step would therefore show up as a different offset.
    waitForTask(f.calendar->handle(CalendarStepped{1}));
    f.settle();
    EXPECT_EQ(window.timeGrid()->scrollOffset(), 400);
}

TEST_F(WindowScaffoldTest, AStoredValueThatIsNotANumberGivesSeven)
{
    f.preferences->values[QStringLiteral("desktop_scroll_hour")] = QStringLiteral("soon");
    CalendarWindow& window = f.make();
    EXPECT_EQ(window.timeGrid()->scrollOffset(), 7 * 48 - 12);
}

TEST_F(WindowScaffoldTest, AWindowOpenedOnTheMonthRestoresTheHourAtTheFirstTimeGrid)
{
    f.preferences->values[QStringLiteral("desktop_view")] = QStringLiteral("month");
    f.preferences->values[QStringLiteral("desktop_scroll_hour")] = QStringLiteral("9");
    CalendarWindow& window = f.make();
    EXPECT_FALSE(window.scrollRestored()); // nothing to scroll in the month
    // Switching to the week with the same anchor does not trigger it by itself.
    waitForTask(f.calendar->handle(CalendarViewChanged{CalendarView::week, std::nullopt}));
    f.settle();
    EXPECT_FALSE(window.scrollRestored());
    // The step moves the anchor, and with the time grid now on screen the pending restore runs, to
    // 9 * 48 - 12 = 420.
    waitForTask(f.calendar->handle(CalendarStepped{1}));
    f.settle();
    EXPECT_TRUE(window.scrollRestored());
    EXPECT_EQ(window.timeGrid()->scrollOffset(), 9 * 48 - 12);
}

TEST_F(WindowScaffoldTest, TypingASearchHidesTheGridWithoutLosingItsPlace)
{
    CalendarEvent found = *timedEvent(4, QStringLiteral("Dentist"), at(2026, 5, 4, 9, 0), at(2026, 5, 4, 10, 0));
    // The answer is set before the window exists, so the search finds it as soon as its request
    // goes out. The event lies in May, well outside the week on screen.
    f.searchSource->autoAnswer = QList<CalendarEvent>{found};
    CalendarWindow& window = f.make();
    window.timeGrid()->setScrollOffset(350);
    QWidget* body = window.calendarBody();

    // Typed into the header's search field.
    EXPECT_EQ(window.searchField()->objectName(), QStringLiteral("header-search"));
    // The keys go to the inner editor, which is the widget that takes the typing, not to the field
    // around it.
    QTest::keyClicks(window.searchField()->editor(), QStringLiteral("dent"));
    f.settle();
    EXPECT_EQ(window.screen().searchText(), QStringLiteral("dent"));
    // The body gives way as soon as the text reaches the screen, before the debounce has fired and
    // before there are results.
    EXPECT_FALSE(body->isVisibleTo(&window));
    EXPECT_TRUE(window.searchResults()->isVisibleTo(&window));
    EXPECT_EQ(window.calendarBody(), body); // still the same, only hidden
    // The test fires the debounce by hand. Until then no results can be expected in the list.
    ASSERT_TRUE(f.timers->fire(SearchController::kDebounce));
    f.settle();
    EXPECT_EQ(window.searchResults()->shows(), SearchResultsList::Shows::results);
    SearchResultsCanvas* results = window.searchResults()->canvas();
    // The row key ends in the event's id, 4.
    EXPECT_EQ(results->entryKey(results->firstRow()), QStringLiteral("search-row-4"));

    // Escape in the field ends the search.
    QTest::keyClick(window.searchField()->editor(), Qt::Key_Escape);
    f.settle();
    EXPECT_EQ(window.searchField()->text(), QString());
    EXPECT_EQ(window.screen().searchText(), QString());
    EXPECT_TRUE(body->isVisibleTo(&window));
    EXPECT_FALSE(window.searchResults()->isVisibleTo(&window));
    // 350 is not an offset that an hour would give, so this is the exact old position and not one
    // restored from the remembered hour.
    EXPECT_EQ(window.timeGrid()->scrollOffset(), 350);
}

TEST_F(WindowScaffoldTest, ReturnInTheSearchOpensTheFirstResultAtItsNextOccurrence)
{
    CalendarEvent found = *timedEvent(4, QStringLiteral("Dentist"), at(2026, 5, 4, 9, 0), at(2026, 5, 4, 10, 0));
    f.searchSource->autoAnswer = QList<CalendarEvent>{found};
    CalendarWindow& window = f.make();
    QTest::keyClicks(window.searchField()->editor(), QStringLiteral("dent"));
    f.timers->fire(SearchController::kDebounce);
    // The results must have arrived before Return is pressed, as Return opens the first row.
    f.settle();
    QTest::keyClick(window.searchField()->editor(), Qt::Key_Return);
    f.settle();
    const CalendarState& state = f.calendar->state();
    EXPECT_EQ(state.anchor, at(2026, 5, 4));
    // A selection is the event's id together with the start of the occurrence, so the time 9:00
    // counts here, while the anchor above is only the day.
    EXPECT_EQ(state.selection, (OccurrenceKey{4, at(2026, 5, 4, 9, 0)}));
    EXPECT_TRUE(state.inspectorOpen);
    EXPECT_EQ(window.searchField()->text(), QStringLiteral("dent")); // the search stays
}

TEST_F(WindowScaffoldTest, TheEmptyOverlayNeverCoversASearch)
{
    // Must be set before make(), because the first load decides whether the calendar counts as
    // empty.
    f.source->storeHasEvents = false;
    CalendarWindow& window = f.make();
    ASSERT_TRUE(f.calendar->state().calendarEmpty);
    EXPECT_EQ(window.emptyOverlay()->objectName(), QStringLiteral("window-empty-overlay"));
    EXPECT_TRUE(window.emptyOverlay()->isVisibleTo(&window));
    // The spaces round the x are ignored but the x remains, so this counts as a search and the
    // overlay has to go.
    window.searchField()->controller()->setText(QStringLiteral("  x "));
    f.settle();
    EXPECT_FALSE(window.emptyOverlay()->isVisibleTo(&window));
    window.searchField()->controller()->setText(QStringLiteral("   "));
    f.settle();
    // Spaces only: no search, the calendar (and its overlay) show.
    EXPECT_TRUE(window.calendarBody()->isVisibleTo(&window));
    EXPECT_TRUE(window.emptyOverlay()->isVisibleTo(&window));
}

TEST_F(WindowScaffoldTest, AFailedLoadOffersARetry)
{
    // Without an automatic answer the first load stays open, which lets the test fail it as
    // request 0 below.
    f.source->autoAnswer.reset();
    CalendarWindow& window = f.make();
    f.source->failRequest(0);
    f.settle();
    ASSERT_EQ(f.calendar->state().status, CalendarStatus::failed);
    WindowEmptyState* failed = window.failedView();
    ASSERT_TRUE(failed->isVisibleTo(&window));
    EXPECT_EQ(failed->title(), QStringLiteral("Couldn't read the calendar."));
    // Counted after the failure, so the one extra request can only come from the button.
    const std::size_t before = f.source->requests.size();
    failed->button()->activate();
    f.settle();
    EXPECT_EQ(f.source->requests.size(), before + 1);
}

TEST_F(WindowScaffoldTest, TheHeaderNarrowsWithTheContentAndTheTitleFollows)
{
    // The sidebar takes 261, leaving 1400 - 261 = 1139 for the content, which is above the 860
    // limit, so the header starts wide.
    CalendarWindow& window = f.make({1400, 800});
    EXPECT_FALSE(window.headerBar()->widths().narrow);
    EXPECT_EQ(window.periodTitleText(), QStringLiteral("8 \u2013 March 14, 2026"));
    window.resize(1000, 800); // content 1000 - 261 < 860
    f.settle();
    EXPECT_TRUE(window.headerBar()->widths().narrow);
    EXPECT_EQ(window.periodTitleText(), QStringLiteral("8 \u2013 Mar 14"));
}

TEST_F(WindowScaffoldTest, TheDayAgendaShowsBesideAWideDayViewOnly)
{
    f.setEvents({*timedEvent(1, QStringLiteral("Stand-up"), at(2026, 3, 11, 9, 0), at(2026, 3, 11, 9, 15))});
    CalendarWindow& window = f.make({1400, 800});
    waitForTask(f.calendar->handle(CalendarViewChanged{CalendarView::day, std::nullopt}));
    f.settle();
    EXPECT_TRUE(window.dayAgenda()->isVisibleTo(&window));
    EXPECT_EQ(window.dayAgenda()->rows()->rowCount(), 1);
    window.resize(960, 800); // content 960 - 261 < 720
    f.settle();
    EXPECT_FALSE(window.dayAgenda()->isVisibleTo(&window));
    // Wide again before the view changes, so that the agenda's absence below is due to the week
    // view and not to lack of room.
    window.resize(1400, 800);
    waitForTask(f.calendar->handle(CalendarViewChanged{CalendarView::week, std::nullopt}));
    f.settle();
    EXPECT_FALSE(window.dayAgenda()->isVisibleTo(&window));
}

TEST_F(WindowScaffoldTest, SavedClockFormatAndFirstWeekdayReachTheShownWindow)
{
    f.setEvents({*timedEvent(1, QStringLiteral("Lunch"), at(2026, 3, 11, 13, 0), at(2026, 3, 11, 14, 0))});
    CalendarWindow& window = f.make({1400, 800});
    // Reads the label of the first block found in any column, afresh on each call, so it reflects
    // the current settings. With no block it gives an empty string, which fails the checks below.
    auto blockLabel = [&] {
        for (const TimeGridDayColumn* column : window.timeGrid()->columns())
            if (!column->blocks().empty())
                return column->blockLabel(0);
        return QString();
    };
    ASSERT_TRUE(blockLabel().contains(QStringLiteral("13:00"))) << blockLabel().toStdString();
    window.setSettings({TimeFormat::half, OvWeekFirstDay::sunday, 8 * 60});
    f.settle();
    EXPECT_TRUE(blockLabel().contains(QStringLiteral("1:00")) && blockLabel().contains(QStringLiteral("PM")))
        << blockLabel().toStdString();
    EXPECT_EQ(window.settings().clockFormat, TimeFormat::half);

    // The first weekday arrives through the screen's settings and moves the visible week.
    f.settings->publish(OvWeekFirstDay::monday);
    f.settle();
    // March 11, 2026 is a Wednesday. The week round it ran from Sunday the 8th to the 14th, and
    // with Monday first it runs from the 9th to the 15th.
    EXPECT_EQ(window.periodTitleText(), QStringLiteral("9 \u2013 March 15, 2026"));
}

} // namespace
} // namespace orvanta::testing
