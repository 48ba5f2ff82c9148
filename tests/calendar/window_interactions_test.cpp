// The window's interactions wired end to end: the empty-time menu, the event menu's delete, a
// refused drag and a drop reaching the window's state, the period steps of the header, the
// month grid and Shift+wheel, and the go-to-date popover.
#include "calendar/views/calendar_header_bar.h"
#include "calendar/views/date_picker_popover.h"
#include "calendar/views/event_block.h"
#include "calendar/views/month_grid_view.h"
#include "calendar/views/time_grid_view.h"
#include "design/overlays/qv_menu_surface.h"
#include "tests/calendar/window_fixture.h"

#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

using namespace std::chrono;

// Drives a real window over faked services and checks what reaches the calendar's state or the
// fakes' records. A test first puts its events and callbacks into the fixture, then calls make,
// which copies the callbacks into the window's services and lets the first load finish. Input then
// goes in as Qt events or direct calls on the window. Results that come through a coroutine are
// awaited with waitUntil, waitForTask or settle before they are checked. The clock starts on
// Wednesday, March 11, 2026 at 14:30 and weeks start on Sunday, so column 0 is March 8 and column
// 3 is the current day.
class WindowInteractionsTest : public ::testing::Test {
protected:
    // Needs make to have run, since the fixture's window pointer is null until then. Gives null
    // when no menu is open, so callers assert on the result before using it.
    QvMenuSurface* openMenu() const
    {
        const QList<QvMenuSurface*> open = QvMenuHost::of(f.window)->openSurfaces();
        return open.isEmpty() ? nullptr : open.first();
    }
    WindowFixture f;
};

TEST_F(WindowInteractionsTest, EmptyTimeOffersANewEventFromTheHourUnderThePointer)
{
    CalendarWindow& window = f.make();
    TimeGridDayColumn* wednesday = window.timeGrid()->columns().at(3);
    // The grid is taken to draw 0.8 pixels a minute: 14:45 is minute 885, so y is 708. The 14:00
    // hour covers 672 to 720, so a point late in that hour shows that the offer rounds down to
    // 14:00 and not to the nearest hour.
    const QPoint at1445(30, int((14 * 60 + 45) * 0.8));
    QTest::mousePress(wednesday, Qt::RightButton, {}, at1445);
    QvMenuSurface* menu = openMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->rows().size(), 1);
    EXPECT_EQ(menu->rows()[0]->entry().item()->label, QStringLiteral("New event at 14:00"));
    menu->choose(0);
    // The request reaches the panel through the window's asynchronous path, so the record may
    // still be empty when choose returns.
    ASSERT_TRUE(waitUntil([&] { return !f.panel->newEvents.empty(); }));
    const FakePanel::NewEvent& created = f.panel->newEvents.back();
    EXPECT_EQ(created.start, at(2026, 3, 11, 14));
    EXPECT_EQ(created.end, at(2026, 3, 11, 15));
    EXPECT_FALSE(created.allDay);
    EXPECT_TRUE(f.calendar->state().inspectorOpen);
}

TEST_F(WindowInteractionsTest, TheEventMenuDeletesAfterTheQuestionAndDuplicates)
{
    std::vector<QString> messages;
    // Has to be set before make, which copies the function into the services; a later assignment
    // would not reach the window. It stands in for the dialog, keeps the message for the checks
    // below and agrees at once.
    f.confirm = [&](QString, QString message, QString, QString) -> QCoro::Task<bool> {
        messages.push_back(message);
        co_return true;
    };
    auto weekly = std::make_shared<CalendarEvent>(
        *timedEvent(7, QStringLiteral("Yoga"), at(2026, 3, 9, 18), at(2026, 3, 9, 19)));
    // The event itself starts on Monday the 9th, and weekday 3 adds the occurrence on Wednesday
    // the 11th. Clicking that repetition lets the test tell the clicked day from the start of the
    // series.
    weekly->repeat = RepeatRule::of(RepeatKind::weekly, std::nullopt, {1, 3});
    f.setEvents({*weekly});
    CalendarWindow& window = f.make();
    TimeGridDayColumn* column = window.timeGrid()->columns().at(3);
    ASSERT_EQ(column->blocks().size(), 1u);
    // Five pixels in from the corner, so the press lands inside the block and not on its edge.
    const QPoint block = column->blocks()[0].rect.topLeft() + QPoint(5, 5);
    EXPECT_FALSE(f.calendar->state().selection);
    QTest::mousePress(column, Qt::RightButton, {}, block);
    QvMenuSurface* menu = openMenu();
    ASSERT_TRUE(menu);
    // The right click selected the event before its menu opened.
    ASSERT_TRUE(waitUntil([&] { return f.calendar->state().selection.has_value(); }));
    EXPECT_EQ(*f.calendar->state().selection, column->blocks()[0].key);
    QStringList labels;
    for (const QvMenuRow* row : menu->rows())
        labels << row->entry().item()->label;
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Open"), QStringLiteral("Duplicate"), QStringLiteral("Copy as text"),
                                   QStringLiteral("Delete…")}));
    menu->choose(3);
    ASSERT_TRUE(waitUntil([&] { return !f.panel->deleted.empty(); }));
    // One delete with the event's own id: the repetition that was clicked stands for the whole
    // series.
    EXPECT_EQ(f.panel->deleted, std::vector<int>{7});
    // The question names the event and the day that was clicked.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Yoga — Wed, Mar 11"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("\nAll repetitions of this event will be deleted.")))
        << messages[0].toStdString();

    // Uses the same point again, so this half relies on the block still being drawn after the
    // recorded delete.
    QTest::mousePress(column, Qt::RightButton, {}, block);
    ASSERT_TRUE(openMenu());
    openMenu()->choose(1);
    ASSERT_TRUE(waitUntil([&] { return !f.panel->newEvents.empty(); }));
    ASSERT_TRUE(f.panel->newEvents.back().copyFrom);
    EXPECT_EQ(f.panel->newEvents.back().copyFrom->title, QStringLiteral("Yoga"));
    // The copy starts on the clicked day, March 11 at 18:00, not on March 9 where the series
    // begins.
    EXPECT_EQ(f.panel->newEvents.back().start, at(2026, 3, 11, 18));
}

TEST_F(WindowInteractionsTest, ARepeatingEventRefusesToBeDraggedWithAToast)
{
    auto daily = std::make_shared<CalendarEvent>(
        *timedEvent(3, QStringLiteral("Stand-up"), at(2026, 3, 9, 9), at(2026, 3, 9, 10)));
    daily->repeat = RepeatRule::of(RepeatKind::daily, std::nullopt, {});
    f.setEvents({*daily});
    CalendarWindow& window = f.make();
    // Column 2 is Tuesday the 10th, a repetition of the event that starts on Monday the 9th.
    TimeGridDayColumn* column = window.timeGrid()->columns().at(2);
    ASSERT_EQ(column->blocks().size(), 1u);
    const QPoint block = column->blocks()[0].rect.topLeft();
    // Built by hand so that an event carries both the button that changed and the buttons held
    // down. A move has no changed button, and only the held left button makes it a drag and not a
    // hover.
    const auto send = [column](QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(local), QPointF(column->mapToGlobal(local)), button, buttons, {});
        QApplication::sendEvent(column, &event);
    };
    send(QEvent::MouseMove, block + QPoint(10, 10), Qt::NoButton, Qt::NoButton);
    // The hover already shows the refusal: a block that cannot be dragged must not offer the open
    // hand.
    EXPECT_NE(column->cursor().shape(), Qt::OpenHandCursor);
    send(QEvent::MouseButtonPress, block + QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, block + QPoint(10, 70), Qt::NoButton, Qt::LeftButton);
    // Checked while the button is still down, after a move of 60 pixels, so the refusal comes
    // during the drag and not at the drop.
    EXPECT_FALSE(window.timeGrid()->drag().value());
    ASSERT_FALSE(f.toasts->shown.empty());
    EXPECT_EQ(f.toasts->shown.back().first, QStringLiteral("This event repeats: change it in the editor."));
    send(QEvent::MouseButtonRelease, block + QPoint(10, 70), Qt::LeftButton, Qt::NoButton);
}

TEST_F(WindowInteractionsTest, PeriodStepsFromTheHeaderTheMonthGridAndTheWheel)
{
    CalendarWindow& window = f.make();
    const FloatingDateTime start = f.calendar->state().anchor;
    window.step(1);
    f.settle();
    // The window starts in the week view, so one step is seven days: March 11 to March 18.
    EXPECT_EQ(f.calendar->state().anchor, addDays(start, 7));
    // Shift with the wheel over the hour grid.
    QWidget* viewport = window.timeGrid()->scrollArea()->viewport();
    // An angle delta of 120 is one notch of a common wheel. Positive means away from the user,
    // which goes one period back and so undoes the step above. The event goes to the viewport
    // because that is where a scroll area receives its wheel input.
    QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    f.settle();
    EXPECT_EQ(f.calendar->state().anchor, start);

    // The month grid: Page Down is the next month; a date shown moves the sidebar's month along.
    waitForTask(f.calendar->handle(CalendarViewChanged{CalendarView::month, std::nullopt}));
    f.settle();
    window.monthGrid()->setFocus();
    QTest::keyClick(window.monthGrid(), Qt::Key_PageDown);
    f.settle();
    // Compares month starts, so the test fixes the month reached but not the day within it.
    EXPECT_EQ(monthStart(f.calendar->state().anchor), at(2026, 4, 1));
    window.showDate(at(2026, 6, 17));
    f.settle();
    EXPECT_EQ(f.calendar->state().anchor, at(2026, 6, 17));
    EXPECT_EQ(window.screen().sidebarMonth(), at(2026, 6, 1));
}

TEST_F(WindowInteractionsTest, PlusNOpensTheDaysPopoverAndAnItemOpensFromThere)
{
    std::vector<CalendarEventPtr> crowded;
    // Nine one-hour meetings back to back from 8:00, with ids 20 to 28: more than the month cell
    // can show, which gives it the "+N" row this test needs.
    for (int i = 0; i < 9; ++i)
        crowded.push_back(timedEvent(20 + i, QStringLiteral("Meeting %1").arg(i), at(2026, 3, 11, 8 + i), at(2026, 3, 11, 9 + i)));
    QList<CalendarEvent> events;
    for (const CalendarEventPtr& e : crowded)
        events << *e;
    f.setEvents(events);
    CalendarWindow& window = f.make();
    waitForTask(f.calendar->handle(CalendarViewChanged{CalendarView::month, std::nullopt}));
    f.settle();
    MonthDayCell* cell = window.monthGrid()->cellFor(at(2026, 3, 11));
    ASSERT_TRUE(cell && !cell->moreRect().isEmpty());
    window.monthGrid()->moreTapped(cell);
    f.settle();
    // The month stays; the popover lists every item of the day, the shown ones too.
    EXPECT_EQ(f.calendar->state().view, CalendarView::month);
    // Searched from the top-level widget, because an overlay need not be a child of the calendar
    // window itself.
    MonthDayList* list = window.window()->findChild<MonthDayList*>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->chips().size(), 9);
    EXPECT_EQ(list->title(), QStringLiteral("Wednesday, March 11"));
    // Below its "+N" row.
    EXPECT_GE(list->mapToGlobal(QPoint(0, 0)).y(), cell->mapToGlobal(cell->moreRect().bottomLeft()).y());

    // An item opens in the panel, and the popover closes first.
    QPointer<MonthDayList> shown(list);
    // Index 4 is the meeting made with i = 4, so its id is 24, the value expected below.
    list->chips().at(4)->activate();
    ASSERT_TRUE(waitUntil([&] { return !f.panel->openedEvents.empty(); }));
    EXPECT_EQ(f.panel->openedEvents.back().first, 24);
    // The guarded pointer turns null if the popover is destroyed, so the wait ends whether closing
    // deletes the widget or only hides it.
    EXPECT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); }));
}

TEST_F(WindowInteractionsTest, GoToDateShowsThePickedDayAndClearsTheSearch)
{
    CalendarWindow& window = f.make();
    // Gives the search some text first, so that the empty text at the end proves it was cleared.
    window.screen().search(QStringLiteral("dentist"));
    window.showGoToDate(); // runs on by itself
    DatePickerPopover* popover = nullptr;
    // The lambda stores what it finds, so the pointer is ready to use once the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (popover = window.window()->findChild<DatePickerPopover*>()) != nullptr; }));
    // Under the period title.
    const QWidget* title = window.periodTitleWidget();
    EXPECT_GE(popover->mapToGlobal(QPoint(0, 0)).y(), title->mapToGlobal(QPoint(0, title->height())).y());
    // Page Down moves the selection from March 11 to April 11, and Return picks it.
    QTest::keyClick(popover, Qt::Key_PageDown);
    QTest::keyClick(popover, Qt::Key_Return);
    f.settle();
    EXPECT_EQ(f.calendar->state().anchor, at(2026, 4, 11));
    EXPECT_TRUE(window.screen().searchText().isEmpty());
}

TEST_F(WindowInteractionsTest, TwoActionsDuringUnsavedEditsShareOneLeaveQuestion)
{
    int questions = 0;
    // Leaves the question open until the test resolves it, so further actions can arrive while the
    // first is still waiting.
    auto answer = std::make_shared<Deferred<bool>>();
    f.askLeavePanel = [&]() -> QCoro::Task<bool> {
        ++questions;
        Deferred<bool>::Awaiter awaiter{answer};
        co_return co_await awaiter;
    };
    f.setEvents({*timedEvent(2, QStringLiteral("Lunch"), at(2026, 3, 12, 12), at(2026, 3, 12, 13))});
    CalendarWindow& window = f.make();
    ScreenPanel::Report editing;
    editing.open = true;
    editing.needsConfirmationToLeave = true;
    // The panel holds event 1 while the clicks below hit event 2, so opening it means leaving
    // unsaved edits.
    editing.eventId = 1;
    f.panel->publish(editing);

    TimeGridDayColumn* column = window.timeGrid()->columns().at(4);
    ASSERT_EQ(column->blocks().size(), 1u);
    const QPoint lunch = column->blocks()[0].rect.topLeft() + QPoint(5, 5);
    QTest::mouseClick(column, Qt::LeftButton, {}, lunch); // open another event
    QTest::mouseClick(column, Qt::LeftButton, {}, lunch);
    window.newEvent();                                         // and start a new one meanwhile
    f.settle();
    // Three actions are waiting by now, yet the question was asked once and nothing has gone
    // ahead.
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(f.panel->openedEvents.empty());
    EXPECT_TRUE(f.panel->newEvents.empty());

    answer->resolve(true); // "Don't save": every waiting action goes on
    // Waiting actions are neither merged nor dropped: two clicks give two opens, and the new event
    // follows as well.
    ASSERT_TRUE(waitUntil([&] { return f.panel->openedEvents.size() == 2 && f.panel->newEvents.size() == 1; }))
        << f.panel->openedEvents.size() << " opened, " << f.panel->newEvents.size() << " new";
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(f.panel->openedEvents.front(), (std::pair{2, at(2026, 3, 12, 12)}));
}

TEST_F(WindowInteractionsTest, OpeningThePanelsOwnEventFromAnywhereNeverAsks)
{
    int questions = 0;
    f.askLeavePanel = [&]() -> QCoro::Task<bool> {
        ++questions;
        // Refusing makes a wrongly asked question visible twice: the counter rises and the open is
        // missing from the panel's record.
        co_return false; // keep editing
    };
    const auto own = timedEvent(1, QStringLiteral("Dentist"), at(2026, 3, 12, 9), at(2026, 3, 12, 10));
    const auto other = timedEvent(2, QStringLiteral("Lunch"), at(2026, 3, 12, 12), at(2026, 3, 12, 13));
    f.setEvents({*own, *other});
    CalendarWindow& window = f.make();
    ScreenPanel::Report editing;
    editing.open = true;
    editing.ready = true;
    editing.hasUnsavedChanges = true;
    editing.needsConfirmationToLeave = true;
    editing.eventId = 1;
    f.panel->publish(editing);

    // A search result, a sidebar row or a tapped reminder, and a click: the same event keeps its edits.
    waitForTask(window.openEvent(*own));
    waitForTask(window.revealOccurrence(EventOccurrence::atEventStart(*own)));
    waitForTask(window.openOccurrence(EventOccurrence::atEventStart(*own)));
    EXPECT_EQ(questions, 0);
    // All three routes reached the panel, so the missing question does not come from the opens
    // being ignored.
    EXPECT_EQ(f.panel->openedEvents.size(), 3u);

    // Another event asks, and "keep editing" opens nothing.
    waitForTask(window.revealOccurrence(EventOccurrence::atEventStart(*other)));
    waitForTask(window.openEvent(*other));
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(f.panel->openedEvents.size(), 3u);

    // The panel's event deleted elsewhere: its edits are a copy now, so opening it asks too.
    editing.deletedElsewhereNotice = true;
    // The event id is still 1, so a matching id alone is not enough to skip the question once the
    // notice is set.
    f.panel->publish(editing);
    waitForTask(window.revealOccurrence(EventOccurrence::atEventStart(*own)));
    // Two questions for the other event and one for this one; the refusal keeps the opens at
    // three.
    EXPECT_EQ(questions, 3);
    EXPECT_EQ(f.panel->openedEvents.size(), 3u);
}

} // namespace
} // namespace orvanta::testing
