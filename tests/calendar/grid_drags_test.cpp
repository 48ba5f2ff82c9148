// The grid drags: the snapping arithmetic as tables, then real views driven by synthesized
// pointer and key events (create, move, resize, band and month drags, Escape, Shift, the
// spring-forward gap), Shift+wheel stepping, the month grid's keys and the go-to-date keys.
#include "calendar/views/date_picker_popover.h"
#include "calendar/views/grid_drag_gesture.h"
#include "calendar/views/grid_drags.h"
#include "calendar/views/month_grid_view.h"
#include "calendar/views/time_grid_view.h"
#include "design/pickers/ov_month_calendar.h"
#include "tests/calendar/grid_fixture.h"
#include "tests/support/scoped_system_zone.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

using namespace std::chrono;

// Checks the calendar's drag arithmetic with plain numbers, then sends mouse, wheel and key events
// to real widgets and looks at what comes out. A synthetic pointer sends its events to the widget
// it pressed; the view turns them into a drag value and a preview, and the release reports a range
// through hooks that append to a shared record. The fixtures lay out and show the widgets before a
// test asks for positions, because the points are computed from the live geometry. The hooks only
// record, so a reported move leaves the event where it was for the next step of a test.
EventOccurrence occurrenceOf(const CalendarEventPtr& event)
{
    return EventOccurrence(event, event->start, event->end);
}

TEST(GridDragArithmetic, CreateRangesSnapToTheStepAndStayInTheDay)
{
    const FloatingDateTime d = at(2026, 3, 10);
    struct Case {
        double a, b;
        int step;
        TimeRange expected;
    };
    // Both ends are rounded, ordered and kept within minutes 0 to 1440. For 547 and 652 with step
    // 15 the nearest multiples are 540 and 645, so 09:00 to 10:45. For 1436 and 1439 both round to
    // 1440; the start then backs up to 1425 to leave a quarter of an hour.
    const Case cases[] = {
        {547, 652, 15, {at(2026, 3, 10, 9, 0), at(2026, 3, 10, 10, 45)}},  // 09:07 → 10:52
        {547, 652, 5, {at(2026, 3, 10, 9, 5), at(2026, 3, 10, 10, 50)}},   // with Shift
        {652, 547, 15, {at(2026, 3, 10, 9, 0), at(2026, 3, 10, 10, 45)}},  // dragged upwards
        {600, 603, 15, {at(2026, 3, 10, 10, 0), at(2026, 3, 10, 10, 15)}}, // a tiny drag: 15 minutes
        {1300, 1500, 15, {at(2026, 3, 10, 21, 45), at(2026, 3, 11)}},      // to the bottom: next midnight
        {1436, 1439, 15, {at(2026, 3, 10, 23, 45), at(2026, 3, 11)}},      // the last quarter hour
        {-30, 20, 15, {at(2026, 3, 10, 0, 0), at(2026, 3, 10, 0, 15)}},    // above the grid
        {7.5, 30, 15, {at(2026, 3, 10, 0, 15), at(2026, 3, 10, 0, 30)}},   // a half step rounds away from zero
    };
    for (const Case& c : cases) {
        // The numbers go into the trace because the rows have no names of their own.
        SCOPED_TRACE(QStringLiteral("%1..%2 step %3").arg(c.a).arg(c.b).arg(c.step).toStdString());
        EXPECT_EQ(snappedRange(d, c.a, c.b, c.step), c.expected);
    }
    // Halves round away from zero below zero as well: -7.5 becomes -15, not 0.
    EXPECT_EQ(roundToStep(-7.5, 15), -15);
}

TEST(GridDragArithmetic, MovesResizesAndDayShifts)
{
    const auto twoHours = timedEvent(1, QStringLiteral("Two hours"), at(2026, 3, 10, 9), at(2026, 3, 10, 11));
    // Ten hours are 600 minutes, so with a step of 15 the earliest start on a target day is minute
    // 15 - 600 = -585, which is 14:15 on the day before. One step of the event then still lies on
    // the target day.
    const auto tenHours = timedEvent(2, QStringLiteral("Night"), at(2026, 3, 10, 20), at(2026, 3, 11, 6));
    const auto allDay = allDayEvent(3, QStringLiteral("Trip"), at(2026, 3, 10), at(2026, 3, 12));
    // Differs from the events' own day, so a result that kept the old date would fail.
    const FloatingDateTime thu = at(2026, 3, 12);

    // A 2-hour event taken to the bottom stops at 22:00–24:00; to the top at 00:00.
    EXPECT_EQ(movedRange(occurrenceOf(twoHours), thu, 1400, 15), (TimeRange{at(2026, 3, 12, 22), at(2026, 3, 13)}));
    // An event that lies within one day stays within one: -90 is raised to minute 0 and the two
    // hours are kept.
    EXPECT_EQ(movedRange(occurrenceOf(twoHours), thu, -90, 15), (TimeRange{at(2026, 3, 12, 0), at(2026, 3, 12, 2)}));
    // With the finer step 602 rounds to 600, so 10:00.
    EXPECT_EQ(movedRange(occurrenceOf(twoHours), thu, 602, 5), (TimeRange{at(2026, 3, 12, 10, 0), at(2026, 3, 12, 12, 0)}));
    // A 10-hour event ending the next day may start up to its duration minus one step before the day.
    EXPECT_EQ(movedRange(occurrenceOf(tenHours), thu, -900, 15), (TimeRange{at(2026, 3, 11, 14, 15), at(2026, 3, 12, 0, 15)}));
    // At the late end the start stops one step before midnight, at minute 1425. The end may run
    // into the next day, since this event crosses midnight anyway.
    EXPECT_EQ(movedRange(occurrenceOf(tenHours), thu, 1440, 15), (TimeRange{at(2026, 3, 12, 23, 45), at(2026, 3, 13, 9, 45)}));

    // A resize keeps 15 minutes at least and ends by the next midnight of the grabbed day.
    const EventOccurrence two = occurrenceOf(twoHours);
    // 545 rounds to 540, which is the start itself, so the minimum length puts the end at 09:15.
    EXPECT_EQ(resizedRange(two, at(2026, 3, 10), 545, 15), (TimeRange{two.start, at(2026, 3, 10, 9, 15)}));
    // 700 lies nearer to 705 than to 690, hence 11:45.
    EXPECT_EQ(resizedRange(two, at(2026, 3, 10), 700, 15), (TimeRange{two.start, at(2026, 3, 10, 11, 45)}));
    // Minute 2000 is past the end of the day and is cut to 1440, the next midnight.
    EXPECT_EQ(resizedRange(two, at(2026, 3, 10), 2000, 15), (TimeRange{two.start, at(2026, 3, 11)}));
    // The night's piece on the 11th: it may end at that day's midnight at the earliest.
    EXPECT_EQ(resizedRange(occurrenceOf(tenHours), at(2026, 3, 11), -40, 15), (TimeRange{tenHours->start, at(2026, 3, 11)}));

    // Both ends shift by the same number of days and keep their clock times, so the night still
    // spans two days.
    EXPECT_EQ(shiftedByDays(occurrenceOf(tenHours), -3), (TimeRange{at(2026, 3, 7, 20), at(2026, 3, 8, 6)}));
    // The same shift works for all-day events, whose start and end are the first and last day.
    EXPECT_EQ(shiftedByDays(occurrenceOf(allDay), 2), (TimeRange{at(2026, 3, 12), at(2026, 3, 14)}));
}

TEST(GridDragArithmetic, TheSpringForwardGapMovesToTheFirstMinuteAfterIt)
{
    // The gap exists only under a zone that has it; without one, minute 135 of March 29 could be
    // an ordinary 02:15.
    ScopedSystemZone berlin("Europe/Berlin");
    const FloatingDateTime gapDay = at(2026, 3, 29); // 02:00 → 03:00
    // Minute 135 would be 02:15. It lands on 03:00, the first minute that exists, rather than on
    // 03:15.
    EXPECT_EQ(wallTimeAtMinute(gapDay, 135), at(2026, 3, 29, 3, 0));
    // One minute before the gap the time is left alone.
    EXPECT_EQ(wallTimeAtMinute(gapDay, 119), at(2026, 3, 29, 1, 59));
    // Minute 1440 means midnight of the following day, also on a day that is an hour shorter.
    EXPECT_EQ(wallTimeAtMinute(gapDay, 1440), at(2026, 3, 30));
    // The same minute on the day before is valid and stays 02:15.
    EXPECT_EQ(wallTimeAtMinute(at(2026, 3, 28), 135), at(2026, 3, 28, 2, 15));
    const auto block = timedEvent(1, QStringLiteral("Early"), at(2026, 3, 29, 9), at(2026, 3, 29, 10));
    // The start is moved out of the gap first and the one-hour length is applied after that.
    // Adjusting both ends separately would turn 02:15 to 03:15 into a quarter of an hour.
    EXPECT_EQ(movedRange(occurrenceOf(block), gapDay, 135, 15), (TimeRange{at(2026, 3, 29, 3), at(2026, 3, 29, 4)}));
    // 125 rounds to 120, or 02:00, which becomes 03:00; 200 rounds to 195, or 03:15.
    EXPECT_EQ(snappedRange(gapDay, 125, 200), (TimeRange{at(2026, 3, 29, 3), at(2026, 3, 29, 3, 15)}));
}

TEST(GridDragArithmetic, CellsOfAreasWithoutWidth)
{
    // The first 56 pixels are not part of the columns, so 700 remain for seven of them and x = 100
    // falls into column 0. The height gives 1152 / 1440 = 0.8 pixels per minute, so y = 96 is
    // minute 120.
    EXPECT_EQ(gridCellAt({100, 96}, {756, 1152}, 7), (GridCell{0, 120}));
    // The column is limited to the last one but the minute is not: -48 gives -60, and the range
    // functions do their own limiting.
    EXPECT_EQ(gridCellAt({5000, -48}, {756, 1152}, 7), (GridCell{6, -60}));
    // A width of exactly 56 leaves nothing for the columns, so there is no cell to name.
    EXPECT_EQ(gridCellAt({10, 10}, {56, 1152}, 7), std::nullopt);
    EXPECT_EQ(gridCellAt({10, 10}, {}, 7), std::nullopt);
    // The band's area has no margin at the left: 700 / 7 is 100 pixels per day, so x = 250 is day
    // 2.
    EXPECT_EQ(bandDayAt({250, 3}, {700, 36}, 7), 2);
    EXPECT_EQ(bandDayAt({-20, 3}, {700, 36}, 7), 0);
    // Without a width there is no day to find, so the result is empty instead of day 0.
    EXPECT_EQ(bandDayAt({10, 3}, {0, 36}, 7), std::nullopt);
}

// ---------------------------------------------------------------------------------------------

// A pointer that keeps the element it pressed, as the window system's grab does.
class Pointer {
public:
    // The root is borrowed and has to outlive the pointer.
    explicit Pointer(QWidget* root) : root_(root) {}
    // Has to come before move and release, which send to the widget chosen here. The point must
    // lie over a child of the root, or the assertion fails.
    void press(QPoint inRoot, Qt::KeyboardModifiers modifiers = {})
    {
        target_ = root_->childAt(inRoot);
        ASSERT_NE(target_, nullptr);
        send(QEvent::MouseButtonPress, inRoot, Qt::LeftButton, Qt::LeftButton, modifiers);
    }
    // A move changes no button, so the button is NoButton while the left one is still reported as
    // held.
    void move(QPoint inRoot, Qt::KeyboardModifiers modifiers = {})
    {
        send(QEvent::MouseMove, inRoot, Qt::NoButton, Qt::LeftButton, modifiers);
    }
    // The button set describes the state after the event, so it is empty here. No modifiers are
    // sent either, even if Shift was held during the moves.
    void release(QPoint inRoot) { send(QEvent::MouseButtonRelease, inRoot, Qt::LeftButton, Qt::NoButton, {}); }
    QWidget* target() const { return target_; }

private:
    void send(QEvent::Type type, QPoint inRoot, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers)
    {
        // Going through global coordinates gives the target a local position that may lie outside
        // it, which is what a drag into another column or cell needs.
        const QPoint global = root_->mapToGlobal(inRoot);
        QMouseEvent event(type, QPointF(target_->mapFromGlobal(global)), QPointF(global), button, buttons, modifiers);
        // sendEvent delivers before it returns, so a test can check the view right after each
        // call.
        QApplication::sendEvent(target_, &event);
    }
    QWidget* root_;
    QWidget* target_ = nullptr;
};

struct Recorded {
    // The flag beside the range is true for an all-day event.
    std::vector<std::pair<TimeRange, bool>> created;
    std::vector<std::pair<EventOccurrence, TimeRange>> moved;
    std::vector<QString> refused;
    int opened = 0;
};

// The hooks hold a reference to the record, so it has to live as long as the view that uses them.
std::shared_ptr<GridHooks> recordingHooks(Recorded& r)
{
    auto hooks = std::make_shared<GridHooks>();
    hooks->open = [&r](const EventOccurrence&) { ++r.opened; };
    hooks->create = [&r](TimeRange range, bool allDay) { r.created.emplace_back(range, allDay); };
    hooks->move = [&r](const EventOccurrence& o, TimeRange range) { r.moved.emplace_back(o, range); };
    // Stands in for the application's rule on which events may be dragged: a repeating one gives a
    // reason, and an empty result lets the drag begin.
    hooks->dragBlockReason = [](const EventOccurrence& o) -> std::optional<QString> {
        if (o.event().repeat.repeats())
            return QStringLiteral("repeats");
        return std::nullopt;
    };
    hooks->refused = [&r](const EventOccurrence&, const QString& text) { r.refused.push_back(text); };
    return hooks;
}

class TimeGridDragTest : public ::testing::Test {
protected:
    void build(QList<FloatingDateTime> days, std::vector<CalendarEventPtr> events)
    {
        // The width is the 56-pixel margin plus seven columns of 100 pixels, so tests can step
        // from day to day in hundreds.
        host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {56 + 7 * 100, 1000});
        view = new TimeGridView(recordingHooks(recorded), englishTexts(), nullptr, host.get());
        // The host has no layout to size the view, so its geometry is set by hand.
        view->setGeometry(host->rect());
        view->setData({days, days.first(), std::move(events), std::nullopt});
        host->show();
        // Lets the pending layout and show events run; positions taken earlier could come from
        // widgets not yet in place.
        QCoreApplication::processEvents();
        pointer = std::make_unique<Pointer>(host.get());
    }
    // A point of the day column `column` at a minute of the day, in the host.
    QPoint cell(int column, double minute) const
    {
        const QWidget* c = view->columns().at(column);
        // Mapping from the column accounts for scrolling and for whatever lies above the grid. A
        // pixel covers 1.25 minutes, so the floor loses a little: 547 * 0.8 is 437.6, pixel 437
        // reads back as 546.25, and that still snaps to 540 or 545.
        return c->mapTo(host.get(), QPoint(40, int(std::floor(minute * 0.8))));
    }
    QPoint bandPoint(int column) const
    {
        const QWidget* area = view->band()->area();
        // The middle of the column horizontally, and close to the lower edge of the band.
        return area->mapTo(host.get(), QPoint(column * 100 + 50, area->height() - 3));
    }
    std::optional<TimeRange> previewRange() const
    {
        // Empty without a drag, so comparing it with a range also checks that a drag is under way.
        return view->drag().value() ? std::optional(view->drag().value()->range) : std::nullopt;
    }

    // Declared before the host so that it is destroyed after it: the view's hooks refer to this
    // record.
    Recorded recorded;
    std::unique_ptr<QWidget> host;
    // A child of the host, which deletes it.
    TimeGridView* view = nullptr;
    std::unique_ptr<Pointer> pointer;
};

TEST_F(TimeGridDragTest, ACreateDragSnapsWithShiftAndHandsOverTheRange)
{
    // March 8, 2026 is a Sunday, so column 2 is Tuesday, March 10.
    build(weekOf(at(2026, 3, 8)), {});
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        // Makes index 0 below belong to this pass.
        recorded.created.clear();
        const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        pointer->press(cell(2, 547));
        pointer->move(cell(2, 600), modifiers);
        pointer->move(cell(4, 652), modifiers); // another column: a create stays in its day
        ASSERT_TRUE(view->drag().value());
        EXPECT_EQ(view->drag().value()->kind, GridDragKind::create);
        EXPECT_TRUE(view->columns().at(2)->preview()->isVisible());
        EXPECT_FALSE(view->columns().at(4)->preview()->isVisible());
        // The release carries no Shift, yet the five-minute range is expected: the last move
        // decides what is handed over.
        pointer->release(cell(4, 652));
        EXPECT_FALSE(view->drag().value());
        ASSERT_EQ(recorded.created.size(), 1u);
        EXPECT_EQ(recorded.created[0].first, shift ? (TimeRange{at(2026, 3, 10, 9, 5), at(2026, 3, 10, 10, 50)})
                                                   : (TimeRange{at(2026, 3, 10, 9, 0), at(2026, 3, 10, 10, 45)}));
        EXPECT_FALSE(recorded.created[0].second);
    }
    // A press that never travels is no drag.
    pointer->press(cell(1, 300));
    // Minutes 300 and 301 are 240 and 240.8 pixels, which fall on the same pixel, so the pointer
    // has not travelled at all.
    pointer->move(cell(1, 301));
    pointer->release(cell(1, 301));
    // The one entry is from the second pass of the loop; the click has added nothing.
    EXPECT_EQ(recorded.created.size(), 1u);
}

TEST_F(TimeGridDragTest, EscapeCancelsAndShiftAloneResnapsThePreview)
{
    build(weekOf(at(2026, 3, 8)), {});
    pointer->press(cell(2, 547));
    pointer->move(cell(2, 652));
    EXPECT_EQ(previewRange(), (TimeRange{at(2026, 3, 10, 9, 0), at(2026, 3, 10, 10, 45)}));

    // Shift pressed without moving re-snaps to 5 minutes after this turn; released, back to 15.
    QTest::keyPress(view, Qt::Key_Shift);
    // The new snapping is applied from the event loop, so the preview is checked after that has
    // run.
    QCoreApplication::processEvents();
    EXPECT_EQ(previewRange(), (TimeRange{at(2026, 3, 10, 9, 5), at(2026, 3, 10, 10, 50)}));
    QTest::keyRelease(view, Qt::Key_Shift);
    QCoreApplication::processEvents();
    EXPECT_EQ(previewRange(), (TimeRange{at(2026, 3, 10, 9, 0), at(2026, 3, 10, 10, 45)}));

    // Escape is the drag's: nothing behind it sees the key.
    int escapesBehind = 0;
    QWidget* behind = view->columns().at(0);
    class Counter : public QObject {
    public:
        explicit Counter(int& n) : n_(n) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                ++n_;
            // Counts without consuming, so the key still reaches the widget.
            return false;
        }
        int& n_;
    } counter(escapesBehind);
    behind->installEventFilter(&counter);
    // The key is sent to a column and not to the view, so the drag has to catch it before the
    // column's own filter is asked.
    QTest::keyClick(behind, Qt::Key_Escape);
    EXPECT_EQ(escapesBehind, 0);
    EXPECT_FALSE(view->drag().value());
    EXPECT_FALSE(view->columns().at(2)->preview()->isVisible());
    // The button is still down after the cancel. The rest of the gesture must neither revive the
    // drag nor create an event.
    pointer->move(cell(2, 700));
    pointer->release(cell(2, 700));
    EXPECT_TRUE(recorded.created.empty());
    EXPECT_FALSE(view->drag().value());
    // Without a drag, Escape goes where it always went.
    QTest::keyClick(behind, Qt::Key_Escape);
    EXPECT_EQ(escapesBehind, 1);
    // The counter lives on this function's stack while the column belongs to the fixture, so the
    // filter is taken off before the counter goes.
    behind->removeEventFilter(&counter);
}

TEST_F(TimeGridDragTest, BlocksMoveResizeAndRefuse)
{
    auto planning = timedEvent(1, QStringLiteral("Planning"), at(2026, 3, 10, 10), at(2026, 3, 10, 11));
    // The event is copied into an object of its own so that a repeat rule can be set on it.
    auto daily = std::make_shared<CalendarEvent>(
        *timedEvent(2, QStringLiteral("Stand-up"), at(2026, 3, 9, 15), at(2026, 3, 9, 16)));
    daily->repeat = RepeatRule::of(RepeatKind::daily, std::nullopt, {});
    build(weekOf(at(2026, 3, 8)), {planning, daily});

    // Grabbed 30 minutes into the block and dropped on Wednesday 14:37 − 30 → 14:00.
    pointer->press(cell(2, 630));
    // Blocks are drawn by the column rather than being widgets of their own, so the press has to
    // arrive at the column.
    ASSERT_TRUE(qobject_cast<TimeGridDayColumn*>(pointer->target()));
    const OccurrenceKey planningKey = view->columns().at(2)->blocks().at(0).key;
    pointer->move(cell(3, 800));
    EXPECT_TRUE(view->columns().at(2)->isDimmed(planningKey));
    // 877 less the 30 minutes of the grab is 847, which snaps to 840, or 14:00.
    pointer->move(cell(3, 877));
    pointer->release(cell(3, 877));
    ASSERT_EQ(recorded.moved.size(), 1u);
    EXPECT_EQ(recorded.moved[0].first.event().id, 1);
    EXPECT_EQ(recorded.moved[0].second, (TimeRange{at(2026, 3, 11, 14), at(2026, 3, 11, 15)}));
    EXPECT_EQ(recorded.opened, 0); // the press became a drag: the block does not open
    EXPECT_FALSE(view->columns().at(2)->isDimmed(planningKey));

    // Dropped where it was: nothing.
    pointer->press(cell(2, 630));
    pointer->move(cell(2, 700));
    // The pointer goes well away and comes back two minutes off. The start snaps to 10:00 again,
    // and an unchanged range is not reported.
    pointer->move(cell(2, 632));
    pointer->release(cell(2, 632));
    EXPECT_EQ(recorded.moved.size(), 1u);

    // The bottom strip resizes: 11:52 → 11:45.
    const TimeGridDayColumn* column = view->columns().at(2);
    // The block is still drawn at 10:00 to 11:00, because the first move was recorded and not
    // applied to the data.
    const QRect block = column->blocks().at(0).rect;
    // One pixel above the block's last row, inside the strip that takes hold of its end.
    const QPoint strip = column->mapTo(host.get(), QPoint(block.left() + 20, block.bottom() - 1));
    pointer->press(strip);
    pointer->move(cell(2, 712));
    pointer->release(cell(2, 712));
    ASSERT_EQ(recorded.moved.size(), 2u);
    // A resize changes the end and leaves the start at 10:00.
    EXPECT_EQ(recorded.moved[1].second, (TimeRange{at(2026, 3, 10, 10), at(2026, 3, 10, 11, 45)}));

    // A repeating event is refused with its reason and nothing is dragged.
    pointer->press(cell(1, 930));
    pointer->move(cell(1, 1000));
    EXPECT_FALSE(view->drag().value());
    pointer->release(cell(1, 1000));
    // One gesture gives one refusal, with the text that dragBlockReason returned.
    EXPECT_EQ(recorded.refused, (std::vector<QString>{QStringLiteral("repeats")}));
    EXPECT_EQ(recorded.moved.size(), 2u);
}

TEST_F(TimeGridDragTest, AReloadThatRemovesTheDraggedBlockEndsTheDragWithoutAChange)
{
    auto planning = timedEvent(1, QStringLiteral("Planning"), at(2026, 3, 10, 10), at(2026, 3, 10, 11));
    build(weekOf(at(2026, 3, 8)), {planning});
    pointer->press(cell(2, 630));
    pointer->move(cell(2, 800));
    // Without a running drag the checks after the reload would pass for no reason.
    ASSERT_TRUE(view->drag().value());
    // Deleted on another device while it is being dragged.
    view->setData({weekOf(at(2026, 3, 8)), at(2026, 3, 8), {}, std::nullopt});
    EXPECT_FALSE(view->drag().value());
    // The gesture has to end together with the drag value; if it stayed active, the next move
    // could start the drag again.
    EXPECT_FALSE(view->columnsGesture()->active());
    EXPECT_FALSE(view->columns().at(2)->preview()->isVisible());
    // The pointer goes on and lets go over the column: nothing is dragged, moved or opened.
    pointer->move(cell(3, 820));
    EXPECT_FALSE(view->drag().value());
    pointer->release(cell(3, 820));
    EXPECT_TRUE(recorded.moved.empty());
    // The release is not taken for a click on the column either.
    EXPECT_EQ(recorded.opened, 0);
}

TEST_F(TimeGridDragTest, ABlockDroppedInTheSpringForwardGapStartsAfterIt)
{
    // Set before the view is built, so the week is laid out and dragged under the same zone.
    ScopedSystemZone berlin("Europe/Berlin");
    auto early = timedEvent(1, QStringLiteral("Early"), at(2026, 3, 29, 9), at(2026, 3, 29, 10));
    build(weekOf(at(2026, 3, 29)), {early});
    pointer->press(cell(0, 570));         // 30 minutes into the block
    pointer->move(cell(0, 400));
    // 165.5 * 0.8 is 132.4, so the pointer sits on pixel 132, which reads back as minute 165.
    pointer->move(cell(0, 165.5));        // 02:45 − 30 → 02:15, inside the gap
    // The preview already shows the corrected time, so the user sees before letting go what will
    // be stored.
    EXPECT_EQ(previewRange(), (TimeRange{at(2026, 3, 29, 3), at(2026, 3, 29, 4)}));
    pointer->release(cell(0, 165.5));
    ASSERT_EQ(recorded.moved.size(), 1u);
    EXPECT_EQ(recorded.moved[0].second, (TimeRange{at(2026, 3, 29, 3), at(2026, 3, 29, 4)}));
}

TEST_F(TimeGridDragTest, BandDragsCreateAndMoveWholeDays)
{
    auto trip = allDayEvent(1, QStringLiteral("Trip"), at(2026, 3, 9), at(2026, 3, 10));
    build(weekOf(at(2026, 3, 8)), {trip});
    // From Friday back to Tuesday: an all-day event Tuesday–Friday.
    pointer->press(bandPoint(5));
    pointer->move(bandPoint(4));
    pointer->move(bandPoint(2));
    pointer->release(bandPoint(2));
    ASSERT_EQ(recorded.created.size(), 1u);
    // The range is put in order although the drag ran backwards, and its end is Friday itself,
    // since all-day ends are inclusive.
    EXPECT_EQ(recorded.created[0], (std::pair{TimeRange{at(2026, 3, 10), at(2026, 3, 13)}, true}));

    // The bar taken two days on.
    const AllDayBandArea* band = view->band()->area();
    // Thirty pixels into the bar lies in its first column, so adding 200 pixels moves the grab
    // exactly two days.
    const QPoint onBar = band->mapTo(host.get(), band->bars().at(0).rect.topLeft() + QPoint(30, 10));
    const QPoint twoDaysOn = onBar + QPoint(200, 0);
    pointer->press(onBar);
    pointer->move(onBar + QPoint(90, 0));
    pointer->move(twoDaysOn);
    pointer->release(twoDaysOn);
    ASSERT_EQ(recorded.moved.size(), 1u);
    // The bar keeps its length of two days: 9 to 10 becomes 11 to 12.
    EXPECT_EQ(recorded.moved[0].second, (TimeRange{at(2026, 3, 11), at(2026, 3, 12)}));
}

TEST_F(TimeGridDragTest, ShiftWheelStepsAtMostEveryThreeHundredMilliseconds)
{
    build(weekOf(at(2026, 3, 8)), {});
    // Starts an hour after the zero time point, so the first step would count as late enough even
    // against a last step at zero.
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    // The view reads this variable through the reference, so advancing it replaces real waiting.
    view->setClock([&] { return now; });
    std::vector<int> steps;
    view->setOnStep([&](int delta) { steps.push_back(delta); });
    QWidget* viewport = view->scrollArea()->viewport();
    const auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
        const QPointF at(100, 100);
        // The pixel delta is empty and the angle alone carries the movement; 120 is one notch of a
        // common wheel.
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    const int scrolled = view->scrollOffset();
    wheel({0, -120}, Qt::ShiftModifier); // towards the user: the next period
    now += 100ms;
    wheel({0, -120}, Qt::ShiftModifier); // too soon
    // This is 350 ms after the first step but 250 ms after the ignored turn. That it counts shows
    // that an ignored turn does not restart the interval.
    now += 250ms;
    wheel({0, 120}, Qt::ShiftModifier);
    // Exactly 300 ms is enough for the next step.
    now += 300ms;
    wheel({120, 0}, Qt::ShiftModifier);  // Shift turned it sideways
    now += 300ms;
    wheel({0, 0}, Qt::ShiftModifier);    // nothing to step by
    EXPECT_EQ(steps, (std::vector<int>{1, -1, -1}));
    EXPECT_EQ(view->scrollOffset(), scrolled); // stepping does not scroll
    wheel({0, -120}, Qt::NoModifier);
    EXPECT_EQ(steps.size(), 3u);
    EXPECT_GT(view->scrollOffset(), scrolled);
}

// ---------------------------------------------------------------------------------------------

class MonthGridTest : public ::testing::Test {
protected:
    void build(std::vector<CalendarEventPtr> events, FloatingDateTime anchor = at(2026, 3, 11))
    {
        // Seven columns share 700 pixels, as in the week tests.
        host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {700, 640});
        grid = new MonthGridView(recordingHooks(recorded), englishTexts(), host.get());
        grid->setGeometry(host->rect());
        MonthGridView::Callbacks callbacks;
        callbacks.showDate = [this](FloatingDateTime d) { shown.push_back(d); };
        callbacks.openDay = [this](FloatingDateTime d) { opened.push_back(d); };
        callbacks.step = [this](int delta) { steps.push_back(delta); };
        grid->setCallbacks(callbacks);
        // Thirty-five days from Sunday, March 1 make five full rows, ending on April 4.
        grid->setData({weekOf(at(2026, 3, 1), 35), anchor, at(2026, 3, 11), OvWeekFirstDay::sunday, std::move(events),
                       std::nullopt});
        host->show();
        QCoreApplication::processEvents();
    }
    Recorded recorded;
    // Days reported by showDate and openDay. Events that are opened are counted in recorded.opened
    // instead.
    std::vector<FloatingDateTime> shown, opened;
    std::vector<int> steps;
    std::unique_ptr<QWidget> host;
    MonthGridView* grid = nullptr;
};

TEST_F(MonthGridTest, AnItemDraggedToAnotherDayMovesByWholeDays)
{
    auto dentist = timedEvent(1, QStringLiteral("Dentist"), at(2026, 3, 10, 15, 30), at(2026, 3, 10, 16));
    build({dentist});
    Pointer pointer(host.get());
    const MonthDayCell* cell = grid->cellFor(at(2026, 3, 10));
    // The chip's rectangle is relative to its cell; the small offset puts the point inside the
    // chip.
    const QPoint from = cell->mapTo(host.get(), cell->chips().at(0).rect.topLeft() + QPoint(10, 5));
    const QWidget* target = grid->cellFor(at(2026, 3, 13));
    const QPoint to = target->mapTo(host.get(), target->rect().center());
    pointer.press(from);
    // A short move first starts the drag, before the pointer jumps to the other cell.
    pointer.move(from + QPoint(20, 0));
    pointer.move(to);
    EXPECT_TRUE(grid->cellFor(at(2026, 3, 13))->dropTarget());
    pointer.release(to);
    EXPECT_FALSE(grid->drag().value());
    ASSERT_EQ(recorded.moved.size(), 1u);
    // Three days later with the same clock times: where in the target cell the chip is dropped
    // does not matter.
    EXPECT_EQ(recorded.moved[0].second, (TimeRange{at(2026, 3, 13, 15, 30), at(2026, 3, 13, 16)}));

    // Back to its own day: nothing.
    pointer.press(from);
    pointer.move(to);
    pointer.move(from);
    pointer.release(from);
    EXPECT_EQ(recorded.moved.size(), 1u);
}

TEST_F(MonthGridTest, EscapeCancelsTheDragAndTheReleaseThatFollowsOpensNothing)
{
    auto dentist = timedEvent(1, QStringLiteral("Dentist"), at(2026, 3, 10, 15, 30), at(2026, 3, 10, 16));
    build({dentist});
    Pointer pointer(host.get());
    const MonthDayCell* cell = grid->cellFor(at(2026, 3, 10));
    const QPoint from = cell->mapTo(host.get(), cell->chips().at(0).rect.topLeft() + QPoint(10, 5));
    const QWidget* target = grid->cellFor(at(2026, 3, 13));
    const QPoint to = target->mapTo(host.get(), target->rect().center());
    pointer.press(from);
    pointer.move(to);
    // Makes sure that Escape has a drag to cancel.
    ASSERT_TRUE(grid->drag().value());
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(grid->drag().value());
    // Back over the chip it was taken from: the release still belongs to the cancelled drag.
    pointer.move(from);
    pointer.release(from);
    EXPECT_TRUE(recorded.moved.empty());
    EXPECT_EQ(recorded.opened, 0);
    // The next press and release on the chip is a click again.
    pointer.press(from);
    pointer.release(from);
    // The suppression ends with the cancelled gesture's release; if it lasted longer, the next
    // click would be lost.
    EXPECT_EQ(recorded.opened, 1);
}

TEST_F(MonthGridTest, KeysMoveTheAnchorAndPagesChangeTheMonth)
{
    build({});
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Down);
    // Both keys count from March 11, giving the 12th and the 18th and not the 19th: the callback
    // only records, so the anchor stays put between them.
    EXPECT_EQ(shown, (std::vector<FloatingDateTime>{at(2026, 3, 12), at(2026, 3, 18)}));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(opened, (std::vector<FloatingDateTime>{at(2026, 3, 11)}));
    // Page Down changes the month instead of moving four rows.
    QTest::keyClick(grid, Qt::Key_PageDown);
    QTest::keyClick(grid, Qt::Key_PageUp);
    EXPECT_EQ(steps, (std::vector<int>{1, -1}));
    // The page keys go through step and leave showDate alone.
    EXPECT_EQ(shown.size(), 2u);

    // Down from the last row keeps the index.
    shown.clear();
    // April 1 is in the last row, which starts on March 29. A row further down would be April 8,
    // outside the grid, so no new day is reported.
    grid->setData({weekOf(at(2026, 3, 1), 35), at(2026, 4, 1), at(2026, 3, 11), OvWeekFirstDay::sunday, {}, std::nullopt});
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_TRUE(shown.empty());
}

TEST(GoToDatePopover, KeysMoveTheDayAndPagesKeepTheDayNumber)
{
    // These popover tests do not use a fixture, so the date formatting is prepared here.
    initializeDateFormatting();
    auto host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {400, 500});
    struct Case {
        FloatingDateTime from;
        std::vector<int> keys;
        FloatingDateTime selected;
        FloatingDateTime month;
        Qt::LayoutDirection direction = Qt::LeftToRight;
    };
    // Page keys keep the day number where the month has it and otherwise take its last day:
    // January 31 becomes February 28, or 29 in 2028. Arrows move by a day or a week and take the
    // shown month along: March 1, Left and Up, is February 28 and then 21. From right to left,
    // Left goes forward.
    const Case cases[] = {
        {at(2026, 1, 31), {Qt::Key_PageDown}, at(2026, 2, 28), at(2026, 2, 1)},
        {at(2028, 1, 31), {Qt::Key_PageDown}, at(2028, 2, 29), at(2028, 2, 1)},
        {at(2026, 3, 31), {Qt::Key_PageDown}, at(2026, 4, 30), at(2026, 4, 1)},
        {at(2026, 1, 15), {Qt::Key_PageUp}, at(2025, 12, 15), at(2025, 12, 1)},
        {at(2026, 2, 28), {Qt::Key_Down}, at(2026, 3, 7), at(2026, 3, 1)},
        {at(2026, 3, 1), {Qt::Key_Left, Qt::Key_Up}, at(2026, 2, 21), at(2026, 2, 1)},
        {at(2026, 3, 1), {Qt::Key_Left}, at(2026, 3, 2), at(2026, 3, 1), Qt::RightToLeft},
    };
    for (const Case& c : cases) {
        auto* popover = new DatePickerPopover({c.from, at(2026, 3, 11), OvWeekFirstDay::monday, {}}, host.get());
        popover->setLayoutDirection(c.direction);
        std::vector<FloatingDateTime> picked;
        popover->onPicked = [&](FloatingDateTime d) { picked.push_back(d); };
        for (const int key : c.keys)
            QTest::keyClick(popover, Qt::Key(key));
        EXPECT_EQ(popover->selectedDay(), c.selected);
        EXPECT_EQ(popover->shownMonth(), c.month);
        // Moving through the days only selects; nothing is picked before Enter.
        EXPECT_TRUE(picked.empty());
        // Enter held down picks once.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(popover, &repeat);
        EXPECT_TRUE(picked.empty());
        QTest::keyClick(popover, Qt::Key_Return);
        EXPECT_EQ(picked, (std::vector<FloatingDateTime>{c.selected}));
        // Deleted within the pass because the callback refers to this pass's list, and the host
        // would otherwise keep the popover until the end.
        delete popover;
    }
}

} // namespace
} // namespace orvanta::testing
