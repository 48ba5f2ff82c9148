// The main window from the keyboard alone, through real key events on the real window: Tab and
// Shift+Tab go through the areas in order (title bar and header, sidebar with the mini month,
// today's list as one stop and the account card, the calendar grid as one stop, the status bar),
// every stop shows its focus, the arrows walk the time grid's items, and a grid that had the
// focus keeps it on an item after a step or a change of view.
#include "calendar/views/month_grid_view.h"
#include "calendar/views/time_grid_view.h"
#include "calendar/window/agenda_rows.h"
#include "calendar/window/sidebar_pane.h"
#include "design/controls/qv_button.h"
#include "design/interaction/qv_interaction.h"
#include "design/interaction/qv_interactive.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/window/qv_footer_bar.h"
#include "tests/calendar/window_fixture.h"

#include <QAbstractScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

QWidget* focus()
{
    return QApplication::focusWidget();
}

QString nameOf(const QWidget* w)
{
    return w ? (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
             : QStringLiteral("(nothing)");
}

// A key to the focus (else the active window), as the platform delivers it.
void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = focus() ? focus() : QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, k, modifiers);
}

class WindowTabOrder : public ::testing::Test {
protected:
    CalendarWindow& make()
    {
        CalendarWindow& w = f.make();
        // The account card at the bottom of the sidebar and the status bar with a sync item that
        // opens the account: real controls of the kit.
        card = new QvButton(QStringLiteral("Ana"), [] {});
        card->setObjectName(QStringLiteral("account-card"));
        w.setAccountCard(card);
        bar = new QvFooterBar({QvStatusEntry{QStringLiteral("On Linux, reminders only ring while Orvanta is open.")}},
                              {QvStatusEntry{QStringLiteral("Synced just now"), std::nullopt, [this] { ++syncOpened; }}});
        bar->setObjectName(QStringLiteral("status-bar"));
        w.setStatusBar(bar);
        f.host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.host.get()));
        QvInputModality::instance()->setKeyboardNavigationActive(true);
        w.setFocus();
        f.settle();
        return w;
    }
    void TearDown() override { QvInputModality::instance()->setKeyboardNavigationActive(false); }
    const CalendarState& state() const { return f.calendar->state(); }
    QvStatusItem* syncItem() const { return bar->trailingLine()->items().value(0); }
    // The element of the time grid holding the focus and the item it shows focused (-1: none).
    std::pair<QWidget*, int> gridFocus() const
    {
        if (auto* column = qobject_cast<TimeGridDayColumn*>(focus()))
            return {column, column->focusedBlock().value_or(-1)};
        if (auto* band = qobject_cast<AllDayBandArea*>(focus()))
            return {band, band->focusedItem().value_or(-1)};
        return {focus(), -1};
    }
    // Whether the focused control shows that it has the focus: a kit control's focused state, or
    // the focused item of a painted list or grid.
    bool showsFocus(QWidget* w) const
    {
        if (auto* control = qobject_cast<QvInteractive*>(w))
            return control->interactionState().testFlag(QvInteractionState::focused);
        if (auto* rows = qobject_cast<AgendaRows*>(w))
            return rows->focusedRow().has_value();
        if (qobject_cast<TimeGridDayColumn*>(w) || qobject_cast<AllDayBandArea*>(w))
            return gridFocus().second >= 0;
        if (auto* grid = qobject_cast<MonthGridView*>(w))
            return grid->cellFor(state().anchor) && grid->cellFor(state().anchor)->data().focused;
        return w && w->hasFocus(); // a plain text field shows its caret
    }

    WindowFixture f;
    QvButton* card = nullptr;
    QvFooterBar* bar = nullptr;
    int syncOpened = 0;
};

TEST_F(WindowTabOrder, TabGoesThroughTheAreasInOrderEachGridAndListIsOneStopAndShowsItsFocus)
{
    // A day as full as the large calendars': today's list is far taller than the sidebar.
    QList<CalendarEvent> events;
    for (int i = 0; i < 300; ++i) {
        const FloatingDateTime start = addFloating(at(2026, 3, 11, 6), std::chrono::minutes(2 * i));
        events << *timedEvent(i + 1, QStringLiteral("Meeting %1").arg(i), start, addFloating(start, std::chrono::minutes(30)));
    }
    events << *timedEvent(400, QStringLiteral("Review"), at(2026, 3, 12, 10), at(2026, 3, 12, 11));
    events << *allDayEvent(401, QStringLiteral("Trip"), at(2026, 3, 9), at(2026, 3, 10));
    f.setEvents(events);
    CalendarWindow& w = make();
    AgendaRows* today = w.sidebar()->todayList()->rows();
    ASSERT_EQ(today->rowCount(), 300);
    ASSERT_GT(today->height(), w.height()) << "the list is taller than the window";

    // Round the window once from its own focus, back to the first stop.
    QList<QWidget*> walked;
    for (int i = 0; i < 40; ++i) {
        key(Qt::Key_Tab);
        QWidget* stop = focus();
        ASSERT_NE(stop, nullptr) << "after " << nameOf(walked.value(walked.size() - 1)).toStdString();
        if (!walked.isEmpty() && stop == walked.first())
            break;
        walked << stop;
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(stop), nullptr) << "a scroll area shows no focus";
        EXPECT_TRUE(showsFocus(stop)) << nameOf(stop).toStdString();
    }
    QStringList names;
    for (QWidget* stop : walked)
        names << nameOf(stop);
    const std::string order = names.join(u' ').toStdString();
    ASSERT_FALSE(walked.isEmpty());
    EXPECT_EQ(names.first(), QStringLiteral("window-sidebar-toggle")) << order;
    const auto at = [&walked](const QWidget* w) { return walked.indexOf(const_cast<QWidget*>(w)); };
    const qsizetype month = names.indexOf(QStringLiteral("ov-month-calendar-previous"));
    const qsizetype newEvent = names.indexOf(QStringLiteral("header-new-event"));
    ASSERT_GE(month, 0) << order;
    ASSERT_GE(newEvent, 0) << order;
    EXPECT_LT(newEvent, month) << "the header before the sidebar: " << order;
    // The sidebar: the mini month, today's list (one stop), the account card.
    ASSERT_GE(at(today), 0) << order;
    EXPECT_LT(month, at(today)) << order;
    EXPECT_EQ(at(card), at(today) + 1) << order;
    // The week grid is the next stop, and only one, though it shows 302 items.
    qsizetype inGrid = 0;
    for (QWidget* stop : walked)
        inGrid += w.timeGrid()->isAncestorOf(stop);
    EXPECT_EQ(inGrid, 1) << order;
    ASSERT_TRUE(w.timeGrid()->isAncestorOf(walked.value(at(card) + 1))) << order;
    // Then the status bar's sync item (the notice has no action), the last stop.
    EXPECT_EQ(at(syncItem()), at(card) + 2) << order;
    EXPECT_EQ(walked.last(), syncItem()) << order;

    // Shift+Tab walks the same stops backwards.
    QList<QWidget*> back;
    for (qsizetype i = 0; i < walked.size(); ++i) {
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        back.prepend(focus());
    }
    EXPECT_EQ(back, walked);

    // The sync item works from the keyboard.
    syncItem()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    EXPECT_EQ(syncOpened, 1);
}

TEST_F(WindowTabOrder, ArrowsWalkTheTimeGridsItemsAndTabLeavesTheGridFromAnyOfThem)
{
    const OccurrenceKey trip{1, at(2026, 3, 9)};
    const OccurrenceKey nine{2, at(2026, 3, 11, 9)};
    const OccurrenceKey three{3, at(2026, 3, 11, 15)};
    const OccurrenceKey ten{4, at(2026, 3, 12, 10)};
    const OccurrenceKey four{5, at(2026, 3, 13, 16)};
    f.setEvents({*allDayEvent(1, QStringLiteral("Trip"), at(2026, 3, 9), at(2026, 3, 11)),
                 *timedEvent(2, QStringLiteral("Nine"), at(2026, 3, 11, 9), at(2026, 3, 11, 10)),
                 *timedEvent(3, QStringLiteral("Three"), at(2026, 3, 11, 15), at(2026, 3, 11, 16)),
                 *timedEvent(4, QStringLiteral("Ten"), at(2026, 3, 12, 10), at(2026, 3, 12, 11)),
                 *timedEvent(5, QStringLiteral("Four"), at(2026, 3, 13, 16), at(2026, 3, 13, 17))});
    CalendarWindow& w = make();
    const QList<TimeGridDayColumn*>& days = w.timeGrid()->columns();
    ASSERT_EQ(days.size(), 7);
    AllDayBandArea* band = w.timeGrid()->band()->area();
    ASSERT_EQ(band->bars().size(), 1u);
    // Where the focus is: the element and the occurrence of its focused item.
    const auto focused = [&]() -> std::pair<QWidget*, std::optional<OccurrenceKey>> {
        const auto [element, index] = gridFocus();
        if (index < 0)
            return {element, std::nullopt};
        if (auto* column = qobject_cast<TimeGridDayColumn*>(element))
            return {element, column->blocks()[size_t(index)].key};
        return {element, band->bars()[size_t(index)].key};
    };
    using Spot = std::pair<QWidget*, std::optional<OccurrenceKey>>;

    // Tab from the account card enters the grid on the band's first bar and selects it.
    card->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    f.settle();
    EXPECT_EQ(focused(), (Spot{band, trip}));
    EXPECT_EQ(state().selection, trip);

    // Each key, where the focus then is (every move selects the item).
    const struct {
        Qt::Key key;
        QWidget* element;
        OccurrenceKey item;
        const char* why;
    } moves[] = {
        {Qt::Key_Down, days[3], nine, "down from the bar: the first block in view under it, a day on"},
        {Qt::Key_Right, days[4], ten, "the next day's block nearest in time"},
        {Qt::Key_Right, days[5], four, "the only block of the day after"},
        {Qt::Key_Right, days[5], four, "no later day shows a block"},
        {Qt::Key_Left, days[4], ten, "back a day"},
        {Qt::Key_Left, days[3], nine, "nine is nearer to ten than three is"},
        {Qt::Key_Down, days[3], three, "down the day"},
        {Qt::Key_Down, days[3], three, "the last block of the day"},
        {Qt::Key_Up, days[3], nine, "up the day"},
        {Qt::Key_Up, band, trip, "above the first block: the bar over the day"},
    };
    for (const auto& move : moves) {
        key(move.key);
        f.settle();
        EXPECT_EQ(focused(), (Spot{move.element, move.item})) << move.why;
        EXPECT_EQ(state().selection, move.item) << move.why;
    }

    // Tab leaves the grid from any item for the status bar; Shift+Tab comes back to the selection.
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    f.settle();
    ASSERT_EQ(focused(), (Spot{days[4], ten}));
    key(Qt::Key_Tab);
    EXPECT_EQ(focus(), syncItem());
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    f.settle();
    EXPECT_EQ(focused(), (Spot{days[4], ten}));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), card) << "the grid is one stop going back as well";
}

TEST_F(WindowTabOrder, InTheAllDayBandTheArrowsFollowTheLanesAndDownLeadsIntoTheHours)
{
    // Monday to Wednesday and Thursday to Friday share the top lane; Wednesday's holiday lies
    // under the trip.
    const OccurrenceKey trip{1, at(2026, 3, 9)};
    const OccurrenceKey conference{2, at(2026, 3, 12)};
    const OccurrenceKey holiday{3, at(2026, 3, 11)};
    const OccurrenceKey nine{4, at(2026, 3, 11, 9)};
    f.setEvents({*allDayEvent(1, QStringLiteral("Trip"), at(2026, 3, 9), at(2026, 3, 11)),
                 *allDayEvent(2, QStringLiteral("Conference"), at(2026, 3, 12), at(2026, 3, 13)),
                 *allDayEvent(3, QStringLiteral("Holiday"), at(2026, 3, 11), at(2026, 3, 11)),
                 *timedEvent(4, QStringLiteral("Nine"), at(2026, 3, 11, 9), at(2026, 3, 11, 10))});
    CalendarWindow& w = make();
    AllDayBandArea* band = w.timeGrid()->band()->area();
    ASSERT_EQ(band->bars().size(), 3u);
    TimeGridDayColumn* wednesday = w.timeGrid()->columns().at(3);
    const auto focusedKey = [&]() -> std::optional<OccurrenceKey> {
        if (focus() == band && band->focusedItem())
            return band->bars()[size_t(*band->focusedItem())].key;
        if (focus() == wednesday && wednesday->focusedBlock())
            return wednesday->blocks()[size_t(*wednesday->focusedBlock())].key;
        return std::nullopt;
    };
    band->focusBar(band->indexOf(trip), Qt::TabFocusReason);
    f.settle();
    ASSERT_EQ(focusedKey(), trip);
    const struct {
        Qt::Key key;
        OccurrenceKey item;
        const char* why;
    } moves[] = {
        {Qt::Key_Right, conference, "along the lane"},
        {Qt::Key_Right, conference, "nothing further along"},
        {Qt::Key_Left, trip, "back along the lane"},
        {Qt::Key_Up, trip, "no lane above"},
        {Qt::Key_Down, holiday, "the lane below, on the trip's days"},
        {Qt::Key_Left, holiday, "alone in its lane"},
        {Qt::Key_Up, trip, "the lane above"},
        {Qt::Key_Down, holiday, "down again"},
        {Qt::Key_Down, nine, "below the lowest lane: the hours, from the bar's day"},
        {Qt::Key_Up, holiday, "up from the first block: the lowest bar over the day"},
    };
    for (const auto& move : moves) {
        key(move.key);
        f.settle();
        EXPECT_EQ(focusedKey(), move.item) << move.why;
        EXPECT_EQ(state().selection, move.item) << move.why;
    }
}

// The labels assistive technology reads under a node, as the developer harness's semantics dump
// walks them: hidden nodes and what lies under them are left out.
void collectLabels(QAccessibleInterface* node, QStringList& labels, int depth = 0)
{
    if (!node || !node->isValid() || depth > 100 || node->state().invisible)
        return;
    if (const QString name = node->text(QAccessible::Name); !name.isEmpty())
        labels << name;
    for (int i = 0; i < node->childCount(); ++i)
        collectLabels(node->child(i), labels, depth + 1);
}

// What assistive technology hears has the focus in a painted element: its focused child.
QString focusedItemName(QWidget* element)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(element);
    QAccessibleInterface* child = iface ? iface->focusChild() : nullptr;
    return child && child->state().focused ? child->text(QAccessible::Name) : QString();
}

// The "+N" of the all-day band and of a crowded hour are items of their grid: assistive
// technology reads them with their count, the arrows reach them like the events, and Enter
// opens the list of what they stand for, from which an event opens.
TEST_F(WindowTabOrder, TheBandsAndTheHoursPlusNAreItemsTheKeyboardReachesAndEnterLists)
{
    // Five all-day events over Monday to Wednesday: two lanes' worth hidden on each day. Twelve
    // events at Thursday 10:00: more than a day column has room for side by side.
    QList<CalendarEvent> events;
    for (int i = 1; i <= 5; ++i)
        events << *allDayEvent(i, QStringLiteral("Trip %1").arg(i), at(2026, 3, 9), at(2026, 3, 11));
    for (int i = 11; i <= 22; ++i)
        events << *timedEvent(i, QStringLiteral("Call %1").arg(i), at(2026, 3, 12, 10), at(2026, 3, 12, 11));
    f.setEvents(events);
    CalendarWindow& w = make();
    AllDayBandArea* band = w.timeGrid()->band()->area();
    TimeGridDayColumn* thursday = w.timeGrid()->columns().at(4);
    ASSERT_EQ(band->bars().size(), 3u);
    ASSERT_EQ(band->counts().size(), 3);
    ASSERT_EQ(thursday->overflows().size(), 1);
    const TimeGridOverflow mark = thursday->overflows()[0];
    const QString markLabel = QStringLiteral("%1 more events").arg(mark.hiddenCount);

    // Read out: three "2 more events" in the band, the hour's count in Thursday's column.
    QStringList labels;
    collectLabels(QAccessible::queryAccessibleInterface(f.host.get()), labels);
    EXPECT_EQ(labels.count(QStringLiteral("2 more events")), 3) << labels.join(u'|').toStdString();
    EXPECT_EQ(labels.count(markLabel), 1) << labels.join(u'|').toStdString();

    // The band: down from the lowest bar shown to Monday's count, along the counts, Enter lists
    // the day's five events and one of them opens.
    int lowest = -1;
    for (int i = 0; i < int(band->bars().size()); ++i)
        if (band->bars()[size_t(i)].bar.lane == 2)
            lowest = i;
    ASSERT_GE(lowest, 0);
    band->focusBar(lowest);
    f.settle();
    const std::optional<OccurrenceKey> selected = state().selection;
    key(Qt::Key_Down);
    f.settle();
    ASSERT_EQ(focus(), band);
    EXPECT_EQ(focusedItemName(band), QStringLiteral("2 more events"));
    EXPECT_EQ(band->focusedItem(), int(band->bars().size())) << "Monday's count, the first after the bars";
    EXPECT_EQ(state().selection, selected) << "a count selects nothing";
    key(Qt::Key_Right);
    EXPECT_EQ(band->focusedItem(), int(band->bars().size()) + 1) << "along the counts";
    key(Qt::Key_Up);
    EXPECT_EQ(band->focusedItem(), lowest) << "up to the lowest bar";
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    const auto openMenu = [&]() -> QvMenuSurface* {
        const QList<QvMenuSurface*> open = QvMenuHost::of(f.window)->openSurfaces();
        return open.isEmpty() ? nullptr : open.first();
    };
    ASSERT_NE(openMenu(), nullptr);
    ASSERT_EQ(openMenu()->rows().size(), 5);
    EXPECT_TRUE(openMenu()->rows()[4]->entry().item()->label.startsWith(QStringLiteral("Trip")));
    f.panel->openedEvents.clear();
    openMenu()->choose(4);
    f.settle();
    ASSERT_EQ(f.panel->openedEvents.size(), 1u);
    EXPECT_GE(f.panel->openedEvents[0].first, 1);
    EXPECT_LE(f.panel->openedEvents[0].first, 5);

    // The hour: Down walks the blocks shown and then comes to the mark, Enter lists all twelve.
    thursday->focusBlock(0);
    f.settle();
    QStringList heard;
    for (int i = 0; i < 20 && !focusedItemName(thursday).endsWith(QStringLiteral("more events")); ++i) {
        key(Qt::Key_Down);
        f.settle();
        heard << focusedItemName(thursday);
    }
    ASSERT_EQ(focus(), thursday);
    ASSERT_EQ(thursday->focusedItem(), int(thursday->blocks().size())) << heard.join(u'|').toStdString();
    // The panel that opened meanwhile left the days narrower: the count is the column's now.
    ASSERT_EQ(thursday->overflows().size(), 1);
    EXPECT_EQ(heard.last(), QStringLiteral("%1 more events").arg(thursday->overflows()[0].hiddenCount));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(thursday)->focusChild()->state().hasPopup);
    key(Qt::Key_Return);
    ASSERT_NE(openMenu(), nullptr);
    ASSERT_EQ(openMenu()->rows().size(), 12);
    f.panel->openedEvents.clear();
    openMenu()->choose(11);
    f.settle();
    ASSERT_EQ(f.panel->openedEvents.size(), 1u);
    EXPECT_EQ(f.panel->openedEvents[0].first, thursday->blocks()[size_t(mark.items[11])].key.eventId);
}

TEST_F(WindowTabOrder, RightToLeftTheArrowsFollowTheDaysAsDrawn)
{
    f.setEvents({*timedEvent(1, QStringLiteral("Nine"), at(2026, 3, 11, 9), at(2026, 3, 11, 10)),
                 *timedEvent(2, QStringLiteral("Ten"), at(2026, 3, 12, 10), at(2026, 3, 12, 11))});
    CalendarWindow& w = make();
    f.host->setLayoutDirection(Qt::RightToLeft);
    f.settle();
    TimeGridDayColumn* wednesday = w.timeGrid()->columns().at(3);
    TimeGridDayColumn* thursday = w.timeGrid()->columns().at(4);
    // Towards Thursday is the arrow pointing where Thursday is drawn.
    const bool thursdayRight = thursday->mapTo(&w, QPoint(0, 0)).x() > wednesday->mapTo(&w, QPoint(0, 0)).x();
    const Qt::Key towards = thursdayRight ? Qt::Key_Right : Qt::Key_Left;
    const Qt::Key back = thursdayRight ? Qt::Key_Left : Qt::Key_Right;
    wednesday->focusBlock(0, Qt::TabFocusReason);
    key(back);
    EXPECT_EQ(focus(), wednesday) << "no day with a block that way";
    key(towards);
    EXPECT_EQ(focus(), thursday);
    EXPECT_EQ(thursday->focusedBlock(), 0);
    key(back);
    EXPECT_EQ(focus(), wednesday);
}

TEST_F(WindowTabOrder, AGridWithTheFocusKeepsItOnAnItemAfterAStepAndAChangeOfView)
{
    const OccurrenceKey lunch{1, at(2026, 3, 11, 12)};
    const OccurrenceKey review{2, at(2026, 3, 19, 10)};
    f.setEvents({*timedEvent(1, QStringLiteral("Lunch"), at(2026, 3, 11, 12), at(2026, 3, 11, 13)),
                 *timedEvent(2, QStringLiteral("Review"), at(2026, 3, 19, 10), at(2026, 3, 19, 11))});
    CalendarWindow& w = make();
    TimeGridDayColumn* wednesday = w.timeGrid()->columns().at(3);
    ASSERT_EQ(wednesday->blocks().size(), 1u);
    wednesday->focusBlock(0, Qt::TabFocusReason);
    f.settle();
    ASSERT_EQ(state().selection, lunch);

    // Next week: Wednesday's column shows nothing now; the focus goes to the week's item.
    key(Qt::Key_Right, Qt::ControlModifier);
    f.settle();
    ASSERT_EQ(state().anchor, at(2026, 3, 18));
    TimeGridDayColumn* thursday = w.timeGrid()->columns().at(4);
    ASSERT_EQ(thursday->blocks().size(), 1u);
    ASSERT_EQ(thursday->blocks()[0].key, review);
    EXPECT_EQ(focus(), thursday) << nameOf(focus()).toStdString();
    EXPECT_EQ(thursday->focusedBlock(), 0);

    // The month view takes the focus on its anchor day, and the week view gives it back to an item.
    key(Qt::Key_3, Qt::ControlModifier);
    f.settle();
    ASSERT_EQ(state().view, CalendarView::month);
    EXPECT_EQ(focus(), w.monthGrid()) << nameOf(focus()).toStdString();
    EXPECT_TRUE(showsFocus(w.monthGrid()));
    key(Qt::Key_2, Qt::ControlModifier);
    f.settle();
    ASSERT_EQ(state().view, CalendarView::week);
    EXPECT_TRUE(w.timeGrid()->isAncestorOf(focus())) << nameOf(focus()).toStdString();
    EXPECT_TRUE(showsFocus(focus())) << nameOf(focus()).toStdString();

    // A week without items: the window itself keeps the keys, and they still work.
    key(Qt::Key_Right, Qt::ControlModifier);
    f.settle();
    ASSERT_EQ(state().anchor, at(2026, 3, 25));
    EXPECT_EQ(focus(), &w);
    key(Qt::Key_Left, Qt::ControlModifier);
    f.settle();
    EXPECT_EQ(state().anchor, at(2026, 3, 18));
}

TEST_F(WindowTabOrder, ACalendarShownInAWindowAlreadyInFrontTakesTheKeysAndTabStartsAtItsFirstStop)
{
    CalendarWindow& w = make();
    // As at start-up, the calendar comes into a window that is already active with the focus
    // nowhere in it.
    w.hide();
    if (focus())
        focus()->clearFocus();
    f.settle();
    ASSERT_EQ(focus(), nullptr);
    w.show();
    f.settle();
    EXPECT_EQ(focus(), &w);
    key(Qt::Key_Tab);
    EXPECT_EQ(nameOf(focus()), QStringLiteral("window-sidebar-toggle"));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), syncItem()) << "Shift+Tab from the first stop goes round to the status bar";
}

TEST_F(WindowTabOrder, TheEmptyCalendarNoticeHidesTheGridFromTab)
{
    // The month grid is a stop of its own (it has no items to wait for); under the notice it is not.
    f.source->storeHasEvents = false;
    CalendarWindow& w = make();
    key(Qt::Key_3, Qt::ControlModifier);
    f.settle();
    ASSERT_EQ(state().view, CalendarView::month);
    ASSERT_TRUE(w.emptyOverlay()->isVisible());
    for (QWidget* stop : w.tabStops()) {
        EXPECT_FALSE(w.calendarBody()->isAncestorOf(stop)) << nameOf(stop).toStdString();
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(stop), nullptr) << nameOf(stop).toStdString();
    }
    bool notice = false;
    for (QWidget* stop : w.tabStops())
        notice = notice || w.emptyOverlay()->isAncestorOf(stop);
    EXPECT_TRUE(notice) << "its New event button is a stop";
}

} // namespace
} // namespace orvanta::testing
