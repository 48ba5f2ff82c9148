// The sidebar's agenda (colour dots, today's rows and footer, stale months) and the search
// state holder (typing pause, spinner threshold, stale answers, re-runs on data changes) with
// its results list.
#include "calendar/state/search_controller.h"
#include "calendar/window/search_results_canvas.h"
#include "calendar/window/search_results_list.h"
#include "calendar/state/sidebar_controller.h"
#include "calendar/window/agenda_rows.h"
#include "calendar/window/sidebar_pane.h"
#include "calendar/window/window_states.h"
#include "design/pickers/ov_month_calendar.h"
#include "design/controls/ov_text.h"
#include "design/lists/qv_list_rows.h"
#include "design/lists/qv_section_header.h"
#include "tests/calendar/window_fixture.h"

#include <QAccessible>
#include <QImage>
#include <QLayout>
#include <algorithm>
#include <QScrollArea>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

using namespace std::chrono;

// An empty title becomes "Event <id>", so tests that look at titles can rely on "Event 3" for id
// 3. The event is copied out of the shared pointer, which lets a test change its title or repeat
// rule without touching anything else.
CalendarEvent timed(int id, FloatingDateTime start, FloatingDateTime end, const char* color = "blue",
                    QString title = {})
{
    return *timedEvent(id, title.isEmpty() ? QStringLiteral("Event %1").arg(id) : title, start, end, color);
}

// The last day is included: 10 to 12 March covers three days, and a one-day event passes the same
// day twice. This differs from timed, whose end is the moment the event is over.
CalendarEvent allDay(int id, FloatingDateTime first, FloatingDateTime last, const char* color = "green")
{
    return *allDayEvent(id, QStringLiteral("All day %1").arg(id), first, last, color);
}

// Keeps the order of the colours, because the tests check which dot comes first as well as which
// ones are there.
QStringList keysOf(const QList<EventColor>& colors)
{
    QStringList keys;
    for (const EventColor& c : colors)
        keys << c.key();
    return keys;
}

TEST(SidebarDots, OccurrencesMarkTheDaysTheyTouchInsideTheGrid)
{
    // March 2026 with Sunday first: the grid runs from 1 March to 4 April.
    const FloatingDateTime march = at(2026, 3, 1);
    // One event and the days that should carry its dot, in ascending order.
    struct Case {
        const char* name;
        CalendarEvent event;
        QList<FloatingDateTime> days;
    };
    // The cases sit on the edges. A timed event ending at 00:00 does not touch the new day, while
    // one ending at 01:00 does. An event without length still marks its day. All-day events are
    // cut to the grid: 27 February to 2 March leaves 1 and 2 March, and 3 to 9 April leaves 3 and
    // 4 April.
    const Case cases[] = {
        {"ends at midnight", timed(1, at(2026, 3, 10, 22), at(2026, 3, 11, 0)), {at(2026, 3, 10)}},
        {"ends after midnight", timed(1, at(2026, 3, 10, 22), at(2026, 3, 11, 1)), {at(2026, 3, 10), at(2026, 3, 11)}},
        {"no length", timed(1, at(2026, 3, 10, 9), at(2026, 3, 10, 9)), {at(2026, 3, 10)}},
        {"three all-day days", allDay(1, at(2026, 3, 10), at(2026, 3, 12)),
         {at(2026, 3, 10), at(2026, 3, 11), at(2026, 3, 12)}},
        {"cut by the grid", allDay(1, at(2026, 2, 27), at(2026, 3, 2)), {at(2026, 3, 1), at(2026, 3, 2)}},
        {"past the grid's end", allDay(1, at(2026, 4, 3), at(2026, 4, 9)), {at(2026, 4, 3), at(2026, 4, 4)}},
    };
    for (const Case& c : cases) {
        // Names the failing case in the output, since the same expectations run for each of them.
        SCOPED_TRACE(c.name);
        const auto dots = dayColorDots(march, {c.event}, OvWeekFirstDay::sunday);
        QList<FloatingDateTime> days;
        for (const auto& [day, colors] : dots) {
            days << day;
            EXPECT_EQ(keysOf(colors), QStringList{c.event.color.key()});
        }
        // A list comparison, so the days must also come out in ascending order and without extras.
        EXPECT_EQ(days, c.days);
    }
}

// Five colours compete for three dots. The all-day yellow goes first although its event is fourth
// in the list, then orange at 8:00 and lilac at 12:00. Pink at 15:00 and gray at 18:00 find no
// place.
TEST(SidebarDots, ADayShowsThreeColoursAllDayFirstThenTheEarliest)
{
    const QList<CalendarEvent> events{
        timed(1, at(2026, 3, 10, 15), at(2026, 3, 10, 16), "pink"),
        timed(2, at(2026, 3, 10, 8), at(2026, 3, 10, 9), "orange"),
        timed(3, at(2026, 3, 10, 18), at(2026, 3, 10, 19), "gray"),
        allDay(4, at(2026, 3, 10), at(2026, 3, 10), "yellow"),
        timed(5, at(2026, 3, 10, 12), at(2026, 3, 10, 13), "lilac"),
    };
    const auto dots = dayColorDots(at(2026, 3, 1), events, OvWeekFirstDay::monday);
    // All five events lie on 10 March, so there is a single entry; the check also guards the at()
    // below, which needs that day to be there.
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(keysOf(dots.at(at(2026, 3, 10))), (QStringList{"yellow", "orange", "lilac"}));
}

// Goes through the footer's cases by changing the items, the events ahead and the time. A footer
// appears only when no item of today is still running or to come, and its second line only when
// there is a next event to name.
TEST(SidebarFooterTexts, NothingLeftTodayNamesTheNextEvent)
{
    const auto texts = englishTexts();
    // Both of today's items are over by 13:00, so 18:00 lies well past them. The later checks move
    // the time back to 12:59 and 13:00 to find the exact edge.
    const FloatingDateTime now = at(2026, 3, 11, 18, 0);
    const QList<CalendarEvent> todays{timed(1, at(2026, 3, 11, 9), at(2026, 3, 11, 10)),
                                      timed(2, at(2026, 3, 11, 12), at(2026, 3, 11, 13))};
    const CalendarEvent tomorrow = timed(3, at(2026, 3, 12, 9), at(2026, 3, 12, 10), "blue", QStringLiteral("Dentist"));
    const DayItems items = dayItemsFor(at(2026, 3, 11), todays);

    // Every item over, a next one tomorrow.
    auto footer = sidebarFooterFor(*texts->texts, texts->formats, items, todays + QList{tomorrow}, now);
    // Must hold before the footer is dereferenced below. The same goes for secondLine, which is
    // optional in its own right.
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->firstLine, QStringLiteral("Nothing more today"));
    ASSERT_TRUE(footer->secondLine);
    EXPECT_TRUE(footer->secondLine->startsWith(QStringLiteral("Next: ")));
    // Only the two ends of the line are checked; how the day and time between them are written is
    // left open here.
    EXPECT_TRUE(footer->secondLine->endsWith(QStringLiteral(" Dentist")));

    // An item still running: no footer.
    EXPECT_FALSE(sidebarFooterFor(*texts->texts, texts->formats, items, todays, at(2026, 3, 11, 12, 59)));
    // An item that ended exactly now counts as over.
    EXPECT_TRUE(sidebarFooterFor(*texts->texts, texts->formats, items, todays + QList{tomorrow}, at(2026, 3, 11, 13)));

    // Nothing today.
    footer = sidebarFooterFor(*texts->texts, texts->formats, DayItems(at(2026, 3, 11), {}), {tomorrow}, now);
    EXPECT_EQ(footer->firstLine, QStringLiteral("Nothing today"));
    // The empty day still names tomorrow's event, so a day without items differs from a finished
    // one in its first line alone.
    EXPECT_TRUE(footer->secondLine);

    // Nothing ahead at all.
    footer = sidebarFooterFor(*texts->texts, texts->formats, DayItems(at(2026, 3, 11), {}), {}, now);
    EXPECT_EQ(footer->firstLine, QStringLiteral("Nothing scheduled"));
    // With no event ahead there is nothing to name, so the footer is a single line.
    EXPECT_FALSE(footer->secondLine);
}

TEST(SidebarFooterTexts, TheNextOccurrenceMayLieBeyondTheSixtyDays)
{
    // A yearly event that happened this morning is among the 60 days' events; its next
    // occurrence is a year away and is still named.
    CalendarEvent yearly = timed(1, at(2025, 3, 11, 8), at(2025, 3, 11, 9));
    // The rule has no end. The series starts in 2025, its 2026 occurrence ended at 9:00 on 11
    // March, and the search starts at 18:00 that day, so the answer is 11 March 2027.
    yearly.repeat = RepeatRule::of(RepeatKind::yearly, std::nullopt, {});
    const auto next = nextUpcomingOccurrence({yearly}, at(2026, 3, 11, 18));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->start, at(2027, 3, 11, 8));
    // Ties on the start go to the first in day order (all-day before timed, then the title).
    const auto tie = nextUpcomingOccurrence({timed(5, at(2026, 3, 12, 9), at(2026, 3, 12, 10), "blue", QStringLiteral("b")),
                                             timed(6, at(2026, 3, 12, 9), at(2026, 3, 12, 10), "blue", QStringLiteral("a"))},
                                            at(2026, 3, 11, 18));
    // Both events start at the same time and neither is all-day, so the title decides: "a" comes
    // before "b", although event 6 is second in the list.
    EXPECT_EQ(tie->event().id, 6);
}

// Moves the clock by hand and checks that the rows and the footer follow without another set call.
// First the row's state is checked, then the pixels it paints.
TEST(SidebarToday, RowsFadeAtTheMinuteTickAfterTheirEnd)
{
    const auto texts = englishTexts();
    // Declared before host on purpose: locals are destroyed in reverse order, so the list, a child
    // of host, is gone before the clock it points to.
    ClockNotifier<FloatingDateTime> now(at(2026, 3, 11, 9, 58));
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {260, 400});
    auto* list = new SidebarTodayList(&now, host.get());
    SidebarState state;
    state.today = at(2026, 3, 11);
    state.todayEvents = {timed(1, at(2026, 3, 11, 9), at(2026, 3, 11, 10)), timed(2, at(2026, 3, 11, 11), at(2026, 3, 11, 12))};
    std::vector<int> opened;
    list->set(state, texts, [&](const EventOccurrence& o) { opened.push_back(o.event().id); });
    ASSERT_EQ(list->rows()->rowCount(), 2);
    // The key joins the event's id with the start of the occurrence, so two occurrences of one
    // repeating event on the same day get different keys.
    EXPECT_EQ(list->rowKey(0), QStringLiteral("sidebar-today-1-") + floatingIsoText(at(2026, 3, 11, 9)));
    // The list's heading is heard as a heading.
    auto* heading = list->findChild<QvSectionHeader*>();
    ASSERT_TRUE(heading);
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(heading->titleText());
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("Today"));
    EXPECT_EQ(heard->role(), QAccessible::Heading);
    EXPECT_FALSE(list->rowFaded(0));
    // Exactly the end of the first event. An end equal to now counts as over, so the row fades at
    // 10:00 and not a minute later.
    now.setValue(at(2026, 3, 11, 10, 0));
    EXPECT_TRUE(list->rowFaded(0));
    EXPECT_FALSE(list->rowFaded(1));
    // The ended row is drawn at half opacity, its dot included; the other one at full.
    list->resize(260, 400);
    // The new size reaches the rows only through the layout; activating it at once gives rows its
    // final size before the image below is made from it.
    list->layout()->activate();
    AgendaRows* rows = list->rows();
    // Drawn without a background onto a clear image, so the alpha is the row's own ink.
    QImage ink(rows->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before its alpha can be
    // measured.
    ink.fill(Qt::transparent);
    rows->render(&ink, QPoint(), QRegion(), QWidget::DrawChildren);
    // Finds the highest alpha in an area. Antialiased edges are weaker than the ink itself, so the
    // maximum shows the opacity the row was drawn with. bottom() and right() of a QRect are the
    // last pixels inside it, hence the <= in both loops.
    const auto strongestAlpha = [&](const QRect& area) {
        int strongest = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                strongest = std::max(strongest, qAlpha(ink.pixel(x, y)));
        return strongest;
    };
    // The dot is all there is in the leading slot.
    const auto dotAlpha = [&](int row) {
        const QvListRowStyle& s = QvListRow::style();
        const QRect r = rows->rowRect(row);
        // Only the width of the leading slot, starting after the row's padding, so the title's ink
        // cannot hide a dot drawn at the wrong opacity.
        return strongestAlpha(QRect(int(s.paddingHorizontal), r.top(), int(s.leadingSlot), r.height()));
    };
    // Half of 255 is 127.5, so 128, with a margin of 3 for rounding in the blending. Full opacity
    // below is compared exactly.
    EXPECT_NEAR(strongestAlpha(rows->rowRect(0)), 128, 3);
    EXPECT_NEAR(dotAlpha(0), 128, 3);
    EXPECT_EQ(strongestAlpha(rows->rowRect(1)), 255);
    EXPECT_EQ(dotAlpha(1), 255);
    // At 10:00 the second event is still to come, so there is no footer yet.
    EXPECT_FALSE(list->footer());
    now.setValue(at(2026, 3, 11, 12, 0));
    EXPECT_TRUE(list->rowFaded(1));
    ASSERT_TRUE(list->footer());
    // Now both events are over. The state carries no upcoming events, so there is no next one to
    // name and the line is the one for an empty future.
    EXPECT_EQ(list->footer()->firstLine, QStringLiteral("Nothing scheduled"));
    // A row that has faded still opens its event.
    rows->openRow(1);
    EXPECT_EQ(opened, std::vector<int>{2});
}

// Sets the list three times and checks that the same widgets stay, that each call replaces the
// action as well as the rows, and that the focus belongs to an occurrence and not to a row number.
TEST(SidebarToday, ARenderUpdatesTheRowsInPlaceAndTheFocusStays)
{
    const auto texts = englishTexts();
    ClockNotifier<FloatingDateTime> now(at(2026, 3, 11, 8));
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {260, 400});
    auto* list = new SidebarTodayList(&now, host.get());
    host->show();
    host->activateWindow();
    // A widget gets the keyboard focus only in an active window, so hasFocus() below would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    SidebarState state;
    state.today = at(2026, 3, 11);
    state.todayEvents = {timed(1, at(2026, 3, 11, 9), at(2026, 3, 11, 10)), timed(2, at(2026, 3, 11, 11), at(2026, 3, 11, 12)),
                         timed(3, at(2026, 3, 11, 13), at(2026, 3, 11, 14))};
    std::vector<int> opened;
    list->set(state, texts, [&](const EventOccurrence& o) { opened.push_back(o.event().id); });
    AgendaRows* rows = list->rows();
    ASSERT_EQ(rows->rowCount(), 3);
    const QList<QObject*> objects = list->findChildren<QObject*>();
    // Compared as sets of pointers: the order of the children does not matter, but a widget that
    // was rebuilt, even an identical one, shows up as a different pointer.
    const QSet<QObject*> before(objects.begin(), objects.end());
    QWidget* heading = list->findChild<QvSectionHeader*>();
    rows->focusRow(1, Qt::TabFocusReason);
    ASSERT_TRUE(rows->hasFocus());

    // The second event renamed, a new action: the same list shows the new values.
    state.todayEvents[1].title = QStringLiteral("Renamed");
    // A second list, so the checks can tell which action ran: opened has to stay empty and
    // openedLater gets the id.
    std::vector<int> openedLater;
    list->set(state, texts, [&](const EventOccurrence& o) { openedLater.push_back(o.event().id); });
    const QList<QObject*> afterObjects = list->findChildren<QObject*>();
    EXPECT_EQ(QSet<QObject*>(afterObjects.begin(), afterObjects.end()), before) << "no widget was made or destroyed";
    EXPECT_EQ(list->rows(), rows);
    EXPECT_EQ(list->findChild<QvSectionHeader*>(), heading);
    EXPECT_EQ(rows->rows()[1].title, QStringLiteral("Renamed"));
    EXPECT_TRUE(rows->hasFocus());
    EXPECT_EQ(rows->focusedRow(), 1);
    QTest::keyClick(rows, Qt::Key_Return);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(openedLater, std::vector<int>{2});

    // One event fewer: the focus follows its occurrence to its new place.
    state.todayEvents.removeFirst();
    list->set(state, texts, {});
    ASSERT_EQ(rows->rowCount(), 2);
    // Event 2 had the focus in row 1. With event 1 gone it moves up to row 0, and the focus moves
    // with it.
    EXPECT_EQ(rows->focusedRow(), 0);
    EXPECT_EQ(rows->rows()[0].title, QStringLiteral("Renamed"));
    EXPECT_EQ(list->rowKey(0), QStringLiteral("sidebar-today-2-") + floatingIsoText(at(2026, 3, 11, 11)));
    EXPECT_EQ(rows->rows()[1].title, QStringLiteral("Event 3"));
    // Without an action a row does nothing.
    rows->openRow(1);
    // The last set passed an empty action, so opening a row neither fails nor calls the action of
    // the set before.
    EXPECT_EQ(openedLater, std::vector<int>{2});
}

// Selecting an event calls set again with the same day and events. The rows must take the new
// selection and the new action without new widgets, and assistive technology must hear the
// selection too.
TEST(DayAgenda, ASelectionChangeKeepsTheRows)
{
    const auto texts = englishTexts();
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {260, 400});
    auto* agenda = new DayAgendaList(host.get());
    const std::vector<CalendarEventPtr> events{timedEvent(1, QStringLiteral("One"), at(2026, 3, 11, 9), at(2026, 3, 11, 10)),
                                               timedEvent(2, QStringLiteral("Two"), at(2026, 3, 11, 11), at(2026, 3, 11, 12))};
    agenda->set(at(2026, 3, 11), events, std::nullopt, texts, {});
    AgendaRows* rows = agenda->rows();
    ASSERT_EQ(rows->rowCount(), 2);
    const QList<QObject*> objects = agenda->findChildren<QObject*>();
    const QSet<QObject*> before(objects.begin(), objects.end());
    EXPECT_FALSE(rows->rows()[1].selected);
    std::vector<int> opened;
    // The selection names an occurrence by event id and start, so both have to match a row before
    // it is marked.
    agenda->set(at(2026, 3, 11), events, OccurrenceKey{2, at(2026, 3, 11, 11)}, texts,
                [&](const EventOccurrence& o) { opened.push_back(o.event().id); });
    const QList<QObject*> afterObjects = agenda->findChildren<QObject*>();
    EXPECT_EQ(QSet<QObject*>(afterObjects.begin(), afterObjects.end()), before);
    EXPECT_FALSE(rows->rows()[0].selected);
    EXPECT_TRUE(rows->rows()[1].selected);
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(rows);
    ASSERT_TRUE(heard && heard->child(1));
    EXPECT_TRUE(heard->child(1)->state().selected);
    EXPECT_FALSE(heard->child(0)->state().selected);
    // The first set had no action, so this also shows that the second one's is in use.
    rows->openRow(0);
    EXPECT_EQ(opened, std::vector<int>{1});
    // Another day with one item: one row, showing it.
    agenda->set(at(2026, 3, 12), {timedEvent(3, QStringLiteral("Three"), at(2026, 3, 12, 9), at(2026, 3, 12, 10))},
                std::nullopt, texts, {});
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->rows()[0].title, QStringLiteral("Three"));
    // The new set passes no selection, and the mark of the day before must not stay behind on the
    // reused rows.
    EXPECT_FALSE(rows->rows()[0].selected);
}

// A day of 2,000 items: one widget paints only the rows in view, the keyboard reaches the last row
// and scrolls to it, and assistive technology hears every row as an item of the list.
TEST(DayAgenda, AThousandsOfItemsDayIsOnePaintedListWithKeyboardAndAccessibility)
{
    const auto texts = englishTexts();
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {260, 600});
    auto* agenda = new DayAgendaList(host.get());
    agenda->setGeometry(0, 0, DayAgendaList::kWidth, 600);
    std::vector<CalendarEventPtr> events;
    for (int i = 0; i < 2000; ++i) {
        // Items start 40 seconds apart. The last one, i = 1999, starts 79,960 seconds after
        // midnight, at 22:12:40, and ends at 22:42:40, so all 2,000 stay within the one day.
        const FloatingDateTime start = addFloating(at(2026, 3, 11, 0), std::chrono::seconds(40 * i));
        // The number is padded to four digits, "Item 0001" to "Item 2000", so the order of the
        // titles is also the order of the numbers.
        events.push_back(timedEvent(i + 1, QStringLiteral("Item %1").arg(i + 1, 4, 10, QLatin1Char('0')), start,
                                    addFloating(start, std::chrono::minutes(30))));
    }
    std::vector<int> opened;
    agenda->set(at(2026, 3, 11), events, std::nullopt, texts, [&](const EventOccurrence& o) { opened.push_back(o.event().id); });
    host->show();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    AgendaRows* rows = agenda->rows();
    ASSERT_EQ(rows->rowCount(), 2000);
    EXPECT_LT(agenda->findChildren<QWidget*>().size(), 20) << "no widget per row";
    // Painting happens here: grabbing renders the window, which is what gives paintedRows() its
    // count.
    host->grab();
    EXPECT_GT(rows->paintedRows(), 0);
    // The rows that fit whole into 600 px, plus two for the ones cut off at the top and the
    // bottom.
    EXPECT_LE(rows->paintedRows(), 600 / rows->rowHeight() + 2) << "only the rows in view are painted";

    rows->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(rows->focusedRow(), 0);
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(rows->focusedRow(), 1);
    QTest::keyClick(rows, Qt::Key_End);
    EXPECT_EQ(rows->focusedRow(), 1999);
    QScrollBar* bar = agenda->scrollArea()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->maximum(), 0);
    QTest::keyClick(rows, Qt::Key_PageUp);
    EXPECT_LT(*rows->focusedRow(), 1999);
    // Page Up from row 1999 has to move, but by less than 19 rows, so it lands somewhere from 1981
    // to 1998. The exact step depends on the row height.
    EXPECT_GT(*rows->focusedRow(), 1980);
    QTest::keyClick(rows, Qt::Key_Home);
    EXPECT_EQ(rows->focusedRow(), 0);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(rows, Qt::Key_Up); // stays on the first row
    EXPECT_EQ(rows->focusedRow(), 0);
    QTest::keyClick(rows, Qt::Key_Enter);
    EXPECT_EQ(opened, std::vector<int>{1});

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->childCount(), 2000);
    QAccessibleInterface* last = list->child(1999);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->role(), QAccessible::ListItem);
    EXPECT_TRUE(last->text(QAccessible::Name).startsWith(QStringLiteral("Item 2000, ")));
    EXPECT_TRUE(list->child(0)->state().focused);
    EXPECT_FALSE(last->state().focused);
    EXPECT_EQ(list->indexOfChild(last), 1999);
    // The press action comes from the accessible item alone. The focus is on row 0 at this moment,
    // so the checks below show that the action opens the last row and moves the focus there as
    // well.
    last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened, (std::vector<int>{1, 2000}));
    EXPECT_EQ(rows->focusedRow(), 1999);
    EXPECT_TRUE(list->focusChild() == last);
}

// Tab from the mini month into a today list taller than the sidebar: the list's first row shows
// under the month, not the middle of the list; the day list's scroll area is no tab stop.
TEST(SidebarToday, TabIntoALongListShowsItsFirstRow)
{
    ClockNotifier<FloatingDateTime> now(at(2026, 3, 11, 5));
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {260, 600});
    auto* pane = new SidebarPane(&now, host.get());
    pane->setGeometry(0, 0, 260, 560);
    // Created after the pane and in the same window, so it follows the sidebar in the tab order
    // and shows where Tab goes when it leaves the list.
    auto* after = new QPushButton(QStringLiteral("After"), host.get()); // the next tab stop
    after->setGeometry(0, 565, 100, 30);
    pane->setTexts(englishTexts());
    SidebarPaneData data;
    data.month = at(2026, 3, 1);
    data.selected = at(2026, 3, 11);
    data.today = at(2026, 3, 11);
    pane->setData(data);
    SidebarState state;
    state.month = at(2026, 3, 1);
    state.today = at(2026, 3, 11);
    for (int i = 0; i < 300; ++i) {
        // 300 events two minutes apart from 6:00, the last one starting at 15:58. All lie within
        // today and after the clock's 5:00, and they make the list far taller than the 560 px
        // pane.
        const FloatingDateTime start = addFloating(at(2026, 3, 11, 6), std::chrono::minutes(2 * i));
        state.todayEvents << timed(i + 1, start, addFloating(start, std::chrono::minutes(30)));
    }
    pane->setState(state);
    host->show();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    AgendaRows* rows = pane->todayList()->rows();
    ASSERT_EQ(rows->rowCount(), 300);
    pane->monthCalendar()->setFocus(Qt::TabFocusReason);
    // Tabs through whatever stops the month has. The limit of 60 and the check for a focus widget
    // end the loop when the list cannot be reached, and the assertion after it then fails.
    for (int i = 0; i < 60 && !rows->hasFocus() && QApplication::focusWidget(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(rows->hasFocus());
    QApplication::processEvents();
    EXPECT_EQ(rows->focusedRow(), 0);
    const QRect first = rows->rowRect(0);
    // Measured against the viewport, not the scrolled content, because the question is whether the
    // row can be seen: its top at 0 or below and its end within the viewport's height.
    const QPoint top = rows->mapTo(pane->scrollArea()->viewport(), first.topLeft());
    EXPECT_GE(top.y(), 0);
    EXPECT_LE(top.y() + first.height(), pane->scrollArea()->viewport()->height()) << "the first row shows";
    // Tab on out of the sidebar: the view stays on that row.
    QTest::keyClick(rows, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(after->hasFocus());
    // The same position as before Tab, so leaving the list did not scroll the sections.
    EXPECT_EQ(rows->mapTo(pane->scrollArea()->viewport(), first.topLeft()), top);
    EXPECT_EQ(pane->scrollArea()->horizontalScrollBar()->value(), 0);

    auto* agenda = new DayAgendaList(host.get());
    EXPECT_EQ(agenda->scrollArea()->focusPolicy(), Qt::NoFocus);
}

TEST(SidebarToday, AClickOnARowFarDownALongListOpensThatRowsOccurrence)
{
    // A three-day all-day event repeating daily has three occurrences covering today, far apart
    // in a long list: all-day items come first in the order of their starts, the timed ones after.
    ClockNotifier<FloatingDateTime> now(at(2026, 12, 18, 5));
    // The pane is destroyed with host, and its open action refers to opened, which is a local of
    // this test: no click may reach the pane after the test body ends.
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {260, 600});
    auto* pane = new SidebarPane(&now, host.get());
    pane->setGeometry(0, 0, 260, 600);
    pane->setTexts(englishTexts());
    std::vector<OccurrenceKey> opened;
    SidebarPaneActions actions;
    // Records the start along with the id, because the three occurrences of the retreat share one
    // id and differ only in their start.
    actions.open = [&](const EventOccurrence& o) { opened.push_back({o.event().id, o.start}); };
    pane->setActions(actions);
    SidebarPaneData data;
    data.month = at(2026, 12, 1);
    data.selected = at(2026, 12, 18);
    data.today = at(2026, 12, 18);
    pane->setData(data);
    SidebarState state;
    state.month = at(2026, 12, 1);
    state.today = at(2026, 12, 18);
    // From 16 to 18 December, repeated daily: the occurrences starting on the 16th, 17th and 18th
    // all cover the 18th. Its id, 1000, stays clear of the ids 1 to 40 and 100 to 159 used below.
    CalendarEvent retreat = allDay(1000, at(2026, 12, 16), at(2026, 12, 18));
    retreat.repeat = DailyRepeat{};
    state.todayEvents << retreat;
    for (int i = 0; i < 40; ++i) // all-day events from yesterday: between the first two rows
        state.todayEvents << allDay(i + 1, at(2026, 12, 17), at(2026, 12, 18));
    for (int i = 0; i < 60; ++i) {
        // Timed events from 6:00 to the last start at 10:55. They come after the all-day ones and
        // leave room below the target row, so it can be scrolled to the middle.
        const FloatingDateTime start = addFloating(at(2026, 12, 18, 6), std::chrono::minutes(5 * i));
        state.todayEvents << timed(i + 100, start, addFloating(start, std::chrono::minutes(30)));
    }
    pane->setState(state);
    host->show();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    AgendaRows* rows = pane->todayList()->rows();
    // The key of the occurrence that starts today. By the order of starts it follows the one from
    // the 16th and the 41 all-day rows from the 17th, which puts it at row 42.
    const QString todaysKey = QStringLiteral("sidebar-today-1000-") + floatingIsoText(at(2026, 12, 18));
    int row = -1;
    for (int i = 0; i < rows->rowCount(); ++i)
        if (rows->itemElementKey(i) == todaysKey)
            row = i;
    ASSERT_GT(row, 20) << "the row lies far down the list";

    // The list scrolled to the row (as by the wheel), the row clicked where it shows, twice.
    QScrollArea* area = pane->scrollArea();
    // Mapped to the scrolled widget, because ensureVisible takes coordinates of the content and
    // not of the viewport.
    const QPoint centre = rows->mapTo(area->widget(), rows->rowRect(row).center());
    // A margin of half the viewport's height brings the row to the middle, away from the edges,
    // where gaining the focus could scroll the list by itself.
    area->ensureVisible(centre.x(), centre.y(), 0, area->viewport()->height() / 2);
    QApplication::processEvents();
    // Taken once, after scrolling, and used for both clicks. If the first click moved the list,
    // the second would hit another row.
    const QPoint inWindow = rows->mapTo(host.get(), rows->rowRect(row).center());
    ASSERT_TRUE(area->viewport()->rect().contains(rows->mapTo(area->viewport(), rows->rowRect(row).center())));
    for (int click = 0; click < 2; ++click) {
        SCOPED_TRACE(click);
        // Through the window, as the platform delivers it: each event goes to what is under the
        // pointer at that moment.
        QTest::mousePress(host->windowHandle(), Qt::LeftButton, {}, inWindow);
        QTest::mouseRelease(host->windowHandle(), Qt::LeftButton, {}, inWindow);
        QApplication::processEvents();
        // Has to stop the test on failure, since back() below needs at least one entry.
        ASSERT_EQ(opened.size(), size_t(click + 1)) << "the click opened a row";
        EXPECT_EQ(opened.back(), (OccurrenceKey{1000, at(2026, 12, 18)})) << "the occurrence that starts today";
        EXPECT_EQ(rows->mapTo(host.get(), rows->rowRect(row).center()), inWindow) << "the list stays where it was";
        EXPECT_EQ(rows->focusedRow(), row);
    }
}

// Checks the pane's two parts: the month and today's list scroll together, while the notices stay
// outside the scroll area at the bottom.
TEST(SidebarPaneFrame, TheSectionsScrollAndTheNoticesStandUnderThemAtTheBottom)
{
    ClockNotifier<FloatingDateTime> now(at(2026, 3, 11, 9));
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {260, 400});
    auto* pane = new SidebarPane(&now, host.get());
    pane->setGeometry(0, 0, 260, 400);
    pane->setTexts(englishTexts());
    host->show();
    QApplication::processEvents();
    EXPECT_EQ(pane->accessibleName(), QStringLiteral("Sidebar"));
    EXPECT_TRUE(pane->scrollArea()->isAncestorOf(pane->monthCalendar()));
    EXPECT_TRUE(pane->scrollArea()->isAncestorOf(pane->todayList()));

    auto* notices = new QWidget;
    notices->setFixedHeight(40);
    pane->setNotices(notices);
    QApplication::processEvents();
    EXPECT_FALSE(pane->scrollArea()->isAncestorOf(notices)) << "the notices do not scroll away";
    // Once laid out: at the bottom, 4 px in, under the scrolling sections.
    EXPECT_TRUE(waitUntil([&] { return notices->mapTo(pane, QPoint(0, notices->height())).y() == pane->height() - 4; }));
    // The upper edge of the notices lies below the last pixel row of the scroll area, so the two
    // do not overlap.
    EXPECT_GT(notices->mapTo(pane, QPoint(0, 0)).y(), pane->scrollArea()->geometry().bottom());
    pane->setNotices(nullptr);
    QApplication::processEvents();
    // Passing null takes the notices away again and leaves the pane without a footer.
    EXPECT_EQ(pane->footer(), nullptr);
}

// The state arrives before the pane's own data, as it may in the window. The first month must then
// appear without a slide, since there is no earlier month to slide from; only a later step has
// one.
TEST(SidebarPaneFrame, TheMiniMonthShowsItsFirstMonthAtOnceAndSlidesOnlyAfter)
{
    ClockNotifier<FloatingDateTime> now(at(2026, 3, 11, 9));
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {260, 600});
    auto* pane = new SidebarPane(&now, host.get());
    pane->setGeometry(0, 0, 260, 600);
    pane->setTexts(englishTexts());
    host->show();
    QApplication::processEvents();
    // The month grids drawn now (a slide shows the outgoing one beside the new).
    const auto grids = [pane] {
        // Counts the direct children not hidden inside the grid area. One means a month at rest
        // and two mean a slide, with the old and the new month both shown.
        QWidget* area = pane->monthCalendar()->gridArea();
        const QList<QWidget*> children = area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        return std::count_if(children.begin(), children.end(), [area](QWidget* w) { return w->isVisibleTo(area); });
    };
    // The window's state before its month: nothing drawn from it yet.
    SidebarState state;
    state.month = at(2026, 3, 1);
    pane->setState(state);
    SidebarPaneData data;
    data.month = at(2026, 3, 1);
    data.selected = at(2026, 3, 11);
    data.today = at(2026, 3, 11);
    data.weekStart = OvWeekFirstDay::monday;
    pane->setData(data);
    // One grid, of March with Monday first, and no slide from another month.
    EXPECT_EQ(grids(), 1);
    EXPECT_EQ(pane->monthCalendar()->titleText(), QStringLiteral("March 2026"));
    EXPECT_EQ(pane->monthCalendar()->weekdayInitials().first(), QStringLiteral("M"));
    // The height is already the final one, rows times row height, so it is not on its way there
    // from another month's height either.
    EXPECT_EQ(pane->monthCalendar()->gridAreaHeight(), pane->monthCalendar()->rowCount() * OvMonthCalendar::style().rowHeight);

    // A later month step slides as before.
    data.month = at(2026, 4, 1);
    pane->setData(data);
    // Counted right after setData, without letting time pass, so the slide is caught while both
    // months are still there.
    EXPECT_EQ(grids(), 2);
    // April comes after March, so the slide goes forward.
    EXPECT_TRUE(pane->monthCalendar()->isForward());
}

// The members are initialised in the order they are declared, so the clock, the source and the
// changes have to stand before the controller that takes them. They also outlive it, because
// destruction runs the other way round.
class SidebarControllerTest : public ::testing::Test {
protected:
    // Fails the loads that still wait while the members are alive, so tests may end with requests
    // left open, as several of them do.
    ~SidebarControllerTest() override { source->failPending(); }
    FakeClock clock{at(2026, 3, 11, 10)};
    std::shared_ptr<FakeEventSource> source = std::make_shared<FakeEventSource>();
    std::shared_ptr<FakeTableChanges> changes = std::make_shared<FakeTableChanges>();
    SidebarController sidebar{clock, source, changes};
};

// Answers one request after the other to show their order: the month's grid, then today, then the
// coming days. Each is asked only after the one before was answered, and the state is published
// once, after the third.
TEST_F(SidebarControllerTest, LoadsTheMonthTodayAndTheNextSixtyDays)
{
    EXPECT_EQ(sidebar.state().month, at(2026, 3, 1));
    EXPECT_TRUE(source->requests.empty()); // nothing before the first month
    sidebar.monthChanged(at(2026, 3, 1), at(2026, 3, 11), OvWeekFirstDay::sunday);
    ASSERT_EQ(source->requests.size(), 1u);
    // The end of a range is the day after its last one: the grid shows 1 March to 4 April, so the
    // range runs to 5 April.
    EXPECT_EQ(source->requests[0].range, (DateRange{at(2026, 3, 1), at(2026, 4, 5)}));
    source->answer(0, {timed(1, at(2026, 3, 20, 9), at(2026, 3, 20, 10))});
    ASSERT_EQ(source->requests.size(), 2u);
    EXPECT_EQ(source->requests[1].range, (DateRange{at(2026, 3, 11), at(2026, 3, 12)}));
    source->answer(1, {});
    // Sixty days from 11 March: 20 to the end of the month, 30 in April and 10 in May, which makes
    // 10 May the end.
    EXPECT_EQ(source->requests[2].range, (DateRange{at(2026, 3, 11), at(2026, 5, 10)}));
    source->answer(2, {timed(1, at(2026, 3, 20, 9), at(2026, 3, 20, 10))});
    // One step for three answers, so a listener does not see a half-loaded sidebar.
    EXPECT_EQ(sidebar.state().revision, 1);
    EXPECT_EQ(sidebar.state().dayColors.size(), 1u);
    EXPECT_EQ(sidebar.state().upcomingEvents.size(), 1);

    // A change of the stored events loads again.
    changes->fire();
    EXPECT_EQ(source->requests.size(), 4u);
}

// Follows the number of requests through a series of steps, since that number tells what was read
// again. A month is reused only with the same first weekday and the same day as today, and only
// until the stored events change.
TEST_F(SidebarControllerTest, AMonthStepReadsOnlyTheMonthAndAMonthSeenAgainReadsNothing)
{
    // Answers by range: a dot on the 20th of the asked month, today's and the coming events.
    const auto answerAll = [this](size_t from) {
        // The size is read anew on each turn, because an answer makes the load ask for its next
        // range at once and so adds to requests while this loop runs.
        for (size_t i = from; i < source->requests.size(); ++i) {
            const DateRange range = source->requests[i].range;
            // Nineteen days after the range starts: 20 March for the grid from 1 March, and 17
            // April for April's grid, which starts on 29 March. The dots of the two months
            // therefore differ.
            const FloatingDateTime mid = addDays(range.from, 19);
            source->answer(i, {timed(int(i) + 1, mid + std::chrono::hours(9), mid + std::chrono::hours(10))});
        }
    };
    sidebar.monthChanged(at(2026, 3, 1), at(2026, 3, 11), OvWeekFirstDay::sunday);
    answerAll(0);
    answerAll(1);
    answerAll(2);
    ASSERT_EQ(source->requests.size(), 3u);
    const QList<CalendarEvent> todays = sidebar.state().todayEvents;
    const auto marchDots = sidebar.state().dayColors;
    ASSERT_FALSE(marchDots.empty());

    // April: one query, for April's grid; today's lists stay.
    sidebar.monthChanged(at(2026, 4, 1), at(2026, 3, 11), OvWeekFirstDay::sunday);
    ASSERT_EQ(source->requests.size(), 4u);
    // 1 April 2026 is a Wednesday, so with Sunday first the grid starts on 29 March. Its five
    // weeks end on 2 May, and the range on the day after.
    EXPECT_EQ(source->requests[3].range, (DateRange{at(2026, 3, 29), at(2026, 5, 3)}));
    answerAll(3);
    EXPECT_EQ(sidebar.state().month, at(2026, 4, 1));
    EXPECT_EQ(sidebar.state().todayEvents, todays);
    EXPECT_NE(sidebar.state().dayColors, marchDots);
    // Kept to show that a month taken from memory is still published as a new state, one revision
    // further on.
    const int revision = sidebar.state().revision;

    // Back to March: shown from what was read, at once.
    sidebar.monthChanged(at(2026, 3, 1), at(2026, 3, 11), OvWeekFirstDay::sunday);
    EXPECT_EQ(source->requests.size(), 4u);
    EXPECT_EQ(sidebar.state().month, at(2026, 3, 1));
    EXPECT_EQ(sidebar.state().dayColors, marchDots);
    EXPECT_EQ(sidebar.state().revision, revision + 1);

    // Another first weekday is another grid: read.
    sidebar.monthChanged(at(2026, 3, 1), at(2026, 3, 11), OvWeekFirstDay::monday);
    EXPECT_EQ(source->requests.size(), 5u);
    answerAll(4);

    // A new day reads today's lists again with the month.
    sidebar.monthChanged(at(2026, 3, 1), at(2026, 3, 12), OvWeekFirstDay::monday);
    ASSERT_EQ(source->requests.size(), 6u);
    answerAll(5);
    answerAll(6);
    answerAll(7);
    ASSERT_EQ(source->requests.size(), 8u);
    // Counted from zero, request 5 goes with the month and request 6 is the new day, so today's
    // list moved on to 12 March.
    EXPECT_EQ(source->requests[6].range, (DateRange{at(2026, 3, 12), at(2026, 3, 13)}));

    // After a change of the stored events nothing read before is reused.
    changes->fire();
    ASSERT_EQ(source->requests.size(), 9u);
    answerAll(8);
    answerAll(9);
    answerAll(10);
    sidebar.monthChanged(at(2026, 4, 1), at(2026, 3, 12), OvWeekFirstDay::sunday);
    // Eleven requests were made before this step. April with Sunday first had been read earlier,
    // so without the change of the events the count would have stayed at 11.
    EXPECT_EQ(source->requests.size(), 12u) << "April is read again, and only April";
}

TEST_F(SidebarControllerTest, OnlyTheLastMonthsSeenAreKept)
{
    source->autoAnswer = QList<CalendarEvent>{};
    FloatingDateTime month = at(2026, 1, 1);
    // The <= visits one month more than are kept, January first. With a limit of 3 it would show
    // January to April and leave February to April. Afterwards month stands one past the newest,
    // which is why the next step takes one off.
    for (size_t i = 0; i <= SidebarController::kKeptMonths; ++i, month = addMonthsClamped(month, 1))
        sidebar.monthChanged(month, at(2026, 1, 11), OvWeekFirstDay::sunday);
    const size_t read = source->requests.size();
    sidebar.monthChanged(addMonthsClamped(month, -1), at(2026, 1, 11), OvWeekFirstDay::sunday); // the newest
    EXPECT_EQ(source->requests.size(), read);
    sidebar.monthChanged(at(2026, 2, 1), at(2026, 1, 11), OvWeekFirstDay::sunday); // the oldest kept
    EXPECT_EQ(source->requests.size(), read);
    // January has to come last: reading it again puts it among the kept months and may push
    // another one out. Today is unchanged, so the one extra request is for the month alone.
    sidebar.monthChanged(at(2026, 1, 1), at(2026, 1, 11), OvWeekFirstDay::sunday); // dropped
    EXPECT_EQ(source->requests.size(), read + 1);
}

// Two loads overlap. Request 0 is for March and request 1 for April, and the answers come in the
// opposite order, with April's load complete before March's first answer arrives.
TEST_F(SidebarControllerTest, ALateAnswerForTheOldMonthIsDropped)
{
    sidebar.monthChanged(at(2026, 3, 1), at(2026, 3, 11), OvWeekFirstDay::sunday);
    sidebar.monthChanged(at(2026, 4, 1), at(2026, 3, 11), OvWeekFirstDay::sunday);
    ASSERT_EQ(source->requests.size(), 2u);
    // April's load completes first, then March's late answer arrives.
    source->answer(1, {timed(2, at(2026, 4, 8, 9), at(2026, 4, 8, 10))});
    source->answer(2, {});
    source->answer(3, {});
    EXPECT_EQ(sidebar.state().revision, 1);
    source->answer(0, {timed(1, at(2026, 3, 20, 9), at(2026, 3, 20, 10))});
    source->answer(4, {});
    source->answer(5, {});
    // Still 1: if the old load were published, the revision would rise and March's dots would
    // replace April's.
    EXPECT_EQ(sidebar.state().revision, 1);
    EXPECT_EQ(sidebar.state().month, at(2026, 4, 1));
    EXPECT_TRUE(sidebar.state().dayColors.contains(at(2026, 4, 8)));
    EXPECT_FALSE(sidebar.state().dayColors.contains(at(2026, 3, 20)));
}

TEST_F(SidebarControllerTest, AFailedLoadKeepsWhatWasShownAndCloseStopsListening)
{
    source->autoAnswer = QList<CalendarEvent>{timed(1, at(2026, 3, 11, 9), at(2026, 3, 11, 10))};
    sidebar.monthChanged(at(2026, 3, 1), at(2026, 3, 11), OvWeekFirstDay::sunday);
    EXPECT_EQ(sidebar.state().revision, 1);
    // From here on requests wait for an answer, so the load started by the change can be made to
    // fail.
    source->autoAnswer.reset();
    changes->fire();
    source->failRequest(source->requests.size() - 1);
    // A failed load publishes nothing: the revision stays, and with it the events of the last good
    // load.
    EXPECT_EQ(sidebar.state().revision, 1);
    EXPECT_EQ(sidebar.state().todayEvents.size(), 1);
    sidebar.close();
    EXPECT_EQ(changes->listening(), 0u);
}

// The same set-up for the search, with timers fired by hand: the typing pause and the slow
// threshold pass when a test says so, without waiting. The sources stand before the controller
// that is built from them.
class SearchControllerTest : public ::testing::Test {
protected:
    ~SearchControllerTest() override { source->failPending(); }
    std::shared_ptr<FakeSearchSource> source = std::make_shared<FakeSearchSource>();
    std::shared_ptr<FakeTableChanges> changes = std::make_shared<FakeTableChanges>();
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    SearchController search{source, changes, timers};
};

// Each new text replaces the timer of the one before, so three keystrokes leave one live timer and
// the query holds the last text. The state says searching from the first keystroke on, before a
// query has run.
TEST_F(SearchControllerTest, TypingFastRunsOneSearchForTheWholeText)
{
    source->autoAnswer = QList<CalendarEvent>{timed(1, at(2026, 3, 11, 9), at(2026, 3, 11, 10))};
    search.queryChanged(QStringLiteral("d"));
    search.queryChanged(QStringLiteral("de"));
    search.queryChanged(QStringLiteral("den"));
    EXPECT_EQ(search.state().status, SearchStatus::searching);
    EXPECT_EQ(timers->live().size(), 1u);
    ASSERT_TRUE(timers->fire(SearchController::kDebounce));
    EXPECT_EQ(source->queries, QStringList{QStringLiteral("den")});
    EXPECT_EQ(search.state().status, SearchStatus::ready);
    EXPECT_EQ(search.state().results.size(), 1);
    // Typing does not raise the revision; the one set of results does.
    EXPECT_EQ(search.state().revision, 1);
}

// Two searches differ only in whether the threshold timer fires before the answer. An answer
// clears the spinner in the first and cancels the timer in the second.
TEST_F(SearchControllerTest, TheSpinnerShowsOnlyForASlowSearch)
{
    search.queryChanged(QStringLiteral("slow"));
    timers->fire(SearchController::kDebounce);
    ASSERT_EQ(source->pending.size(), 1u);
    EXPECT_FALSE(search.state().slow);
    ASSERT_TRUE(timers->fire(SearchController::kSlowThreshold));
    EXPECT_TRUE(search.state().slow);
    source->pending[0]->resolve({});
    EXPECT_FALSE(search.state().slow);
    EXPECT_EQ(search.state().status, SearchStatus::ready);

    // A quick answer cancels the threshold: no spinner ever.
    search.queryChanged(QStringLiteral("quick"));
    timers->fire(SearchController::kDebounce);
    source->pending[1]->resolve({});
    // fire returns false when no timer with that delay is live, which shows that the quick answer
    // removed it.
    EXPECT_FALSE(timers->fire(SearchController::kSlowThreshold));
    EXPECT_FALSE(search.state().slow);
}

// The second text is typed while the first query is still open. The old answer then arrives during
// the new text's typing pause, before its own query has started, and must be dropped even then.
TEST_F(SearchControllerTest, AnAnswerToAnOlderTextIsDropped)
{
    search.queryChanged(QStringLiteral("old"));
    timers->fire(SearchController::kDebounce);
    search.queryChanged(QStringLiteral("new"));
    source->pending[0]->resolve({timed(1, at(2026, 3, 11, 9), at(2026, 3, 11, 10))});
    EXPECT_EQ(search.state().status, SearchStatus::searching);
    EXPECT_TRUE(search.state().results.isEmpty());
    timers->fire(SearchController::kDebounce);
    source->pending[1]->resolve({timed(2, at(2026, 3, 11, 9), at(2026, 3, 11, 10))});
    ASSERT_EQ(search.state().results.size(), 1);
    EXPECT_EQ(search.state().results[0].id, 2);
}

TEST_F(SearchControllerTest, ADataChangeSearchesAgainKeepingTheOldResults)
{
    search.queryChanged(QStringLiteral("team"));
    timers->fire(SearchController::kDebounce);
    source->pending[0]->resolve({timed(1, at(2026, 3, 11, 9), at(2026, 3, 11, 10)),
                                 timed(2, at(2026, 3, 12, 9), at(2026, 3, 12, 10))});
    changes->fire();
    ASSERT_EQ(source->pending.size(), 2u); // at once, without the pause
    EXPECT_EQ(source->queries.last(), QStringLiteral("team"));
    // Ready, not searching: the rows stay on screen while the same text is read again.
    EXPECT_EQ(search.state().status, SearchStatus::ready);
    EXPECT_EQ(search.state().results.size(), 2);
    timers->fire(SearchController::kSlowThreshold);
    EXPECT_FALSE(search.state().slow); // a re-run never shows the spinner
    source->pending[1]->resolve({timed(2, at(2026, 3, 12, 9), at(2026, 3, 12, 10))});
    EXPECT_EQ(search.state().results.size(), 1);
}

// A failure and a blank text treat the results differently: the failure keeps what was shown,
// while the blank text clears it and returns to idle.
TEST_F(SearchControllerTest, BlankTextResetsAndFailuresKeepThePreviousResults)
{
    search.queryChanged(QStringLiteral("a"));
    timers->fire(SearchController::kDebounce);
    source->pending[0]->resolve({timed(1, at(2026, 3, 11, 9), at(2026, 3, 11, 10))});
    search.dataChanged();
    source->pending[1]->fail(std::make_exception_ptr(LoadFailure()));
    EXPECT_EQ(search.state().status, SearchStatus::failed);
    EXPECT_EQ(search.state().results.size(), 1);
    // Three spaces count as no text. The reset happens at once, without the typing pause, so no
    // timer is left.
    search.queryChanged(QStringLiteral("   "));
    EXPECT_EQ(search.state().status, SearchStatus::idle);
    EXPECT_TRUE(search.state().results.isEmpty());
    EXPECT_TRUE(timers->live().empty());
    changes->fire(); // nothing to search again
    // Two queries as before: while idle there is no text to search again when the events change.
    EXPECT_EQ(source->pending.size(), 2u);
    search.close();
    EXPECT_EQ(changes->listening(), 0u);
}

// One-hour events whose starts lie ten hours apart, from 1 March at 9:00, with ids from 1 in the
// order of their starts. The third one, i = 2, starts on 2 March at 5:00. 200 of them reach to 23
// May, so the list gets three month headings.
QList<CalendarEvent> manyResults(int count)
{
    QList<CalendarEvent> results;
    for (int i = 0; i < count; ++i) {
        const FloatingDateTime start = addFloating(at(2026, 3, 1, 9), std::chrono::hours(10 * i));
        results << timed(i + 1, start, addFloating(start, std::chrono::hours(1)));
    }
    return results;
}

// A search runs in two reads: the first brings a limited number of rows that show at once, the
// second the whole list. The state stays incomplete in between, and the same text is asked twice.
TEST_F(SearchControllerTest, ManyResultsShowTheFirstOnesWhileTheRestAreRead)
{
    std::vector<SearchState> seen;
    // The connection writes into seen, which ends with the test body while the controller lives on
    // in the fixture. No query may be left open here, or the clean-up could still write to it.
    QObject::connect(&search, &SearchController::stateChanged, [&](const SearchState& s) { seen.push_back(s); });
    search.queryChanged(QStringLiteral("team"));
    timers->fire(SearchController::kDebounce);
    ASSERT_EQ(source->pending.size(), 1u);
    const QList<CalendarEvent> all = manyResults(SearchController::kFirstResults * 3);
    source->pending[0]->resolve(all); // read through searchFirst: cut to the first results
    ASSERT_EQ(search.state().status, SearchStatus::ready);
    EXPECT_FALSE(search.state().complete);
    ASSERT_EQ(search.state().results.size(), SearchController::kFirstResults);
    // Ids count from 1 in result order, so the last id equals the number of rows when the first
    // ones were kept and none was skipped.
    EXPECT_EQ(search.state().results.last().id, SearchController::kFirstResults);
    ASSERT_EQ(source->pending.size(), 2u) << "the rest is read at once";
    EXPECT_EQ(source->queries, (QStringList{QStringLiteral("team"), QStringLiteral("team")}));
    timers->fire(SearchController::kSlowThreshold);
    EXPECT_FALSE(search.state().slow) << "rows show: no spinner";
    source->pending[1]->resolve(all);
    EXPECT_TRUE(search.state().complete);
    EXPECT_EQ(search.state().results, all);
    ASSERT_GE(seen.size(), 3u);
    // The last two states are the first rows and the full list, one revision apart, so nothing
    // else was published as a new result between them.
    EXPECT_EQ(seen[seen.size() - 2].revision + 1, seen.back().revision);

    // Exactly one screenful less than the first read: one query, complete at once.
    search.queryChanged(QStringLiteral("few"));
    timers->fire(SearchController::kDebounce);
    source->pending[2]->resolve(manyResults(SearchController::kFirstResults - 1));
    EXPECT_TRUE(search.state().complete);
    EXPECT_EQ(search.state().results.size(), SearchController::kFirstResults - 1);
    // Fewer rows than the first read allows means that there is no rest, so no second query
    // follows.
    EXPECT_EQ(source->pending.size(), 3u);
}

// The text changes between the two reads. The rest of the old search is dropped and leaves the new
// text searching; then the new search takes its own two reads, and a later change of the events
// needs only one.
TEST_F(SearchControllerTest, NewTextBetweenTheFirstResultsAndTheRestDropsTheRest)
{
    search.queryChanged(QStringLiteral("team"));
    timers->fire(SearchController::kDebounce);
    source->pending[0]->resolve(manyResults(SearchController::kFirstResults * 2));
    ASSERT_EQ(source->pending.size(), 2u);
    search.queryChanged(QStringLiteral("teams"));
    source->pending[1]->resolve(manyResults(SearchController::kFirstResults * 2));
    EXPECT_EQ(search.state().status, SearchStatus::searching);
    EXPECT_EQ(search.state().query, QStringLiteral("teams"));
    // A change of the stored events reads everything in one go: the shown list never shrinks.
    timers->fire(SearchController::kDebounce);
    source->pending[2]->resolve(manyResults(SearchController::kFirstResults * 2));
    source->pending[3]->resolve(manyResults(SearchController::kFirstResults * 2));
    ASSERT_TRUE(search.state().complete);
    changes->fire();
    // One more query for the change, and its single answer below is complete although it exceeds
    // the first read's limit. Two reads here would cut the shown list to its first rows for a
    // moment.
    ASSERT_EQ(source->pending.size(), 5u);
    source->pending[4]->resolve(manyResults(SearchController::kFirstResults * 2 + 1));
    EXPECT_TRUE(search.state().complete);
    EXPECT_EQ(search.state().results.size(), SearchController::kFirstResults * 2 + 1);
}

// Groups go by year and month together: May 2026 and May 2027 stay apart, and 31 December and 1
// January fall into different groups although they are neighbours.
TEST(SearchResults, GroupsFollowTheMonthsInResultOrderAcrossYears)
{
    const QList<CalendarEvent> results{timed(1, at(2026, 5, 3, 9), at(2026, 5, 3, 10)),
                                       timed(2, at(2026, 5, 20, 9), at(2026, 5, 20, 10)),
                                       timed(3, at(2026, 12, 31, 9), at(2026, 12, 31, 10)),
                                       timed(4, at(2027, 1, 1, 9), at(2027, 1, 1, 10)),
                                       timed(5, at(2027, 5, 3, 9), at(2027, 5, 3, 10))};
    const QList<SearchResultGroup> groups = groupSearchResults(results);
    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(groups[0].month, at(2026, 5, 1));
    EXPECT_EQ(groups[0].events.size(), 2);
    EXPECT_EQ(groups[1].month, at(2026, 12, 1));
    EXPECT_EQ(groups[2].month, at(2027, 1, 1));
    EXPECT_EQ(groups[3].month, at(2027, 5, 1));
}

TEST(SearchResults, TheRestOfASearchKeepsThePlaceInTheList)
{
    const auto texts = englishTexts();
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {800, 600});
    auto* list = new SearchResultsList(host.get());
    list->setGeometry(host->rect());
    host->show();
    const QList<CalendarEvent> all = manyResults(200);
    SearchState state;
    state.query = QStringLiteral("team");
    state.status = SearchStatus::ready;
    state.complete = false;
    // The first 64 of the 200 results, as after a first read. The full list below begins with the
    // same events, so the rows already shown do not change their places.
    state.results = all.mid(0, 64);
    list->set(state, texts, {});
    SearchResultsCanvas* canvas = list->canvas();
    QApplication::processEvents();
    canvas->setFocus();
    // Forty steps down lead past the bottom of the 600 px window, so the list has scrolled and
    // there is a position to keep.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(canvas, Qt::Key_Down);
    ASSERT_TRUE(canvas->focusedEntry());
    const int focused = *canvas->focusedEntry();
    // The key names the event and not its place, so the check below holds for the row itself even
    // if its index were to change.
    const QString focusedKey = canvas->entryKey(focused);
    const int scrolled = list->scrollArea()->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    state.complete = true;
    state.results = all;
    ++state.revision;
    list->set(state, texts, {});
    ASSERT_TRUE(canvas->focusedEntry());
    EXPECT_EQ(canvas->entryKey(*canvas->focusedEntry()), focusedKey);
    EXPECT_EQ(list->scrollArea()->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(canvas->results().size(), 200);

    // Another search starts at the top with nothing focused.
    state.query = QStringLiteral("other");
    ++state.revision;
    list->set(state, texts, {});
    // The results are the same 200 events, so it is the changed query alone that clears the focus
    // and the scroll position.
    EXPECT_FALSE(canvas->focusedEntry());
    EXPECT_EQ(list->scrollArea()->verticalScrollBar()->value(), 0);
}

TEST(SearchResults, AClickOnAResultFarDownOpensThatResult)
{
    const auto texts = englishTexts();
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {800, 600});
    auto* list = new SearchResultsList(host.get());
    list->setGeometry(host->rect());
    auto* field = new QPushButton(host.get()); // where the focus was: the search field
    field->setGeometry(0, 0, 10, 10);
    const QList<CalendarEvent> all = manyResults(200);
    SearchState state;
    state.query = QStringLiteral("team");
    state.status = SearchStatus::ready;
    state.results = all;
    std::vector<int> opened;
    list->set(state, texts, [&](const CalendarEvent& e) { opened.push_back(e.id); });
    host->show();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    field->setFocus();
    SearchResultsCanvas* canvas = list->canvas();
    int entry = -1; // the row of the 150th result
    // Entries include the month headings, so a result's index is not its entry. Result 149 starts
    // on 2 May, after the headings of March, April and May, which makes it entry 152.
    for (size_t i = 0; i < canvas->entries().size(); ++i)
        if (canvas->entries()[i].event == 149)
            entry = int(i);
    ASSERT_GE(entry, 0);
    const QRect row = canvas->entryRect(entry);
    // Half the viewport's height as a margin puts the row in the middle, so the click itself gives
    // no reason to scroll.
    list->scrollArea()->ensureVisible(row.center().x(), row.center().y(), 0, list->scrollArea()->viewport()->height() / 2);
    QApplication::processEvents();
    // Computed after scrolling and compared again after the click. The focus was in the field
    // before, so the click also moves it into the list, and that must not scroll the list.
    const QPoint inWindow = canvas->mapTo(host.get(), row.center());
    QTest::mousePress(host->windowHandle(), Qt::LeftButton, {}, inWindow);
    QTest::mouseRelease(host->windowHandle(), Qt::LeftButton, {}, inWindow);
    QApplication::processEvents();
    EXPECT_EQ(opened, std::vector<int>{all[149].id});
    EXPECT_EQ(canvas->mapTo(host.get(), row.center()), inWindow) << "the list stays where it was";
}

// Leads one list through the states in turn: no results, searching, slow, results, failed. Each
// set call has to replace what the one before showed.
TEST(SearchResults, TheListShowsWhatTheStateSays)
{
    const auto texts = englishTexts();
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {800, 600});
    auto* list = new SearchResultsList(host.get());
    SearchState state;
    state.query = QStringLiteral("  zebra ");
    state.status = SearchStatus::ready;
    list->set(state, texts, {});
    EXPECT_EQ(list->shows(), SearchResultsList::Shows::noResults);
    // The spaces around the query are left out of the message.
    EXPECT_EQ(list->emptyState()->title(), QStringLiteral("No events with \u201Czebra\u201D"));

    state.status = SearchStatus::searching;
    list->set(state, texts, {});
    // Searching alone shows nothing, neither a spinner nor the message of the state before; the
    // spinner needs slow as well.
    EXPECT_EQ(list->shows(), SearchResultsList::Shows::nothing);
    state.slow = true;
    list->set(state, texts, {});
    EXPECT_EQ(list->shows(), SearchResultsList::Shows::spinner);

    CalendarEvent weekly = timed(7, at(2026, 5, 4, 9), at(2026, 5, 4, 10), "pink", QStringLiteral("Yoga"));
    weekly.repeat = RepeatRule::of(RepeatKind::weekly, std::nullopt, {1});
    state.status = SearchStatus::ready;
    state.slow = false;
    // The same month and day in two years, so each event gets its own heading. The first repeats
    // and the second does not, which the subtitles below tell apart.
    state.results = {weekly, timed(8, at(2027, 5, 4, 9), at(2027, 5, 4, 10))};
    std::vector<int> opened;
    list->set(state, texts, [&](const CalendarEvent& e) { opened.push_back(e.id); });
    EXPECT_EQ(list->shows(), SearchResultsList::Shows::results);
    SearchResultsCanvas* canvas = list->canvas();
    ASSERT_EQ(canvas->entries().size(), 4u); // May 2026, Yoga, May 2027, event 8
    // Each month is a heading, heard as one.
    QAccessibleInterface* heardList = QAccessible::queryAccessibleInterface(canvas);
    ASSERT_TRUE(heardList);
    // The headings stand at entries 0 and 2, each in front of its one row; an event index of -1
    // marks an entry as a heading.
    for (const auto& [index, month] : {std::pair{0, "May 2026"}, std::pair{2, "May 2027"}}) {
        EXPECT_EQ(canvas->entries()[size_t(index)].event, -1) << index;
        EXPECT_EQ(canvas->entryTitle(index), QString::fromUtf8(month));
        QAccessibleInterface* heard = heardList->child(index);
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->text(QAccessible::Name), QString::fromUtf8(month));
        EXPECT_EQ(heard->role(), QAccessible::Heading);
    }
    EXPECT_EQ(canvas->entryKey(1), QStringLiteral("search-row-7"));
    EXPECT_EQ(canvas->entryKey(canvas->firstRow()), QStringLiteral("search-row-7"));
    EXPECT_TRUE(canvas->entrySubtitle(1).endsWith(QStringLiteral(" · Every week")));
    // Without a repeat rule the subtitle has no part after the time, so the separator is missing
    // too.
    EXPECT_FALSE(canvas->entrySubtitle(3).contains(QStringLiteral(" · ")));
    canvas->openEntry(1);
    EXPECT_EQ(opened, std::vector<int>{7});
    canvas->openEntry(0); // a heading opens nothing
    EXPECT_EQ(opened, std::vector<int>{7});

    state.status = SearchStatus::failed;
    list->set(state, texts, {});
    // The state still holds the two results, yet the failure is what the list shows.
    EXPECT_EQ(list->shows(), SearchResultsList::Shows::failed);
    EXPECT_EQ(list->emptyState()->title(), QStringLiteral("The search failed."));
}

} // namespace
} // namespace orvanta::testing
