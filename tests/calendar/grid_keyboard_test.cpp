// The grids from the keyboard alone, through real key events on the real window: the month grid
// keeps its focus on the anchor day across month changes; Enter on a focused block opens it with
// the focus in the panel's first field, and Escape there brings the focus back to the block; a new
// event started from the keyboard gives the focus back to what started it when its panel closes.
#include "calendar/views/month_grid_view.h"
#include "calendar/views/time_grid_view.h"
#include "design/interaction/qv_interaction.h"
#include "design/interaction/qv_interactive.h"
#include "tests/calendar/window_fixture.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

// A key press to the focus, with the shortcut-override step Qt runs before the press.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    QKeyEvent override(QEvent::ShortcutOverride, key, modifiers);
    QApplication::sendEvent(target, &override);
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &up);
}

class GridKeyboard : public ::testing::Test {
protected:
    CalendarWindow& make()
    {
        CalendarWindow& w = f.make();
        f.host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.host.get()));
        QvInputModality::instance()->setKeyboardNavigationActive(true);
        f.settle();
        return w;
    }
    void TearDown() override { QvInputModality::instance()->setKeyboardNavigationActive(false); }
    const CalendarState& state() { return f.calendar->state(); }
    WindowFixture f;
};

TEST_F(GridKeyboard, PageDownTwiceInTheMonthStepsTwoMonthsAndTheFocusStaysOnTheAnchorDay)
{
    CalendarWindow& w = make();
    press(Qt::Key_3, Qt::ControlModifier);
    f.settle();
    ASSERT_EQ(state().view, CalendarView::month);
    MonthGridView* grid = w.monthGrid();
    // A click on a day gives the grid the focus; from then on the keys alone.
    MonthDayCell* day = grid->cellFor(at(2026, 3, 12));
    ASSERT_TRUE(day);
    QTest::mouseClick(day, Qt::LeftButton, {}, QPoint(day->width() / 2, day->height() - 4));
    f.settle();
    QvInputModality::instance()->setKeyboardNavigationActive(true);
    ASSERT_TRUE(grid->hasFocus());
    press(Qt::Key_PageDown);
    f.settle();
    EXPECT_EQ(monthStart(state().anchor), at(2026, 4, 1));
    EXPECT_TRUE(grid->hasFocus()) << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    press(Qt::Key_PageDown);
    f.settle();
    EXPECT_EQ(monthStart(state().anchor), at(2026, 5, 1));
    ASSERT_TRUE(grid->hasFocus());
    // The arrows go on from the anchor day, which shows the focus.
    const FloatingDateTime anchor = dateOnly(state().anchor);
    press(Qt::Key_Right);
    f.settle();
    EXPECT_EQ(dateOnly(state().anchor), addDays(anchor, 1));
    ASSERT_TRUE(grid->cellFor(state().anchor));
    EXPECT_TRUE(grid->cellFor(state().anchor)->data().focused);
}

TEST_F(GridKeyboard, EnterOnABlockPutsTheFocusInThePanelsFirstFieldAndEscapeBringsItBack)
{
    QPointer<QLineEdit> title;
    f.inspector = [&title](QWidget* parent) {
        auto* panel = new QWidget(parent);
        auto* box = new QVBoxLayout(panel);
        box->addWidget(title = new QLineEdit(panel));
        box->addWidget(new QLineEdit(panel));
        return InspectorPanel{panel, {}};
    };
    f.setEvents({*timedEvent(1, QStringLiteral("Dentist"), at(2026, 3, 11, 15), at(2026, 3, 11, 16)),
                 *timedEvent(2, QStringLiteral("Lunch"), at(2026, 3, 11, 12), at(2026, 3, 11, 13))});
    CalendarWindow& w = make();
    TimeGridDayColumn* wednesday = w.timeGrid()->columns().at(3);
    ASSERT_EQ(wednesday->blocks().size(), 2u);
    wednesday->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Down);
    f.settle();
    ASSERT_EQ(wednesday->focusedBlock(), 1);
    const OccurrenceKey dentist = wednesday->blocks()[1].key;
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        f.settle();
        return title && QApplication::focusWidget() == title.data();
    })) << "the focus went to the panel's first field";
    EXPECT_EQ(f.panel->openedEvents, (std::vector<std::pair<int, FloatingDateTime>>{{1, at(2026, 3, 11, 15)}}));
    EXPECT_TRUE(state().inspectorOpen);

    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] {
        f.settle();
        return QApplication::focusWidget() == wednesday;
    })) << "Escape brought the focus back to the block";
    ASSERT_TRUE(wednesday->focusedBlock());
    EXPECT_EQ(wednesday->blocks()[size_t(*wednesday->focusedBlock())].key, dentist);
    EXPECT_FALSE(state().inspectorOpen);
}

TEST_F(GridKeyboard, AClickOpensWithoutTakingTheFocusIntoThePanel)
{
    QPointer<QLineEdit> title;
    f.inspector = [&title](QWidget* parent) {
        auto* panel = new QWidget(parent);
        auto* box = new QVBoxLayout(panel);
        box->addWidget(title = new QLineEdit(panel));
        return InspectorPanel{panel, {}};
    };
    f.setEvents({*timedEvent(1, QStringLiteral("Dentist"), at(2026, 3, 11, 15), at(2026, 3, 11, 16))});
    CalendarWindow& w = make();
    QvInputModality::instance()->setKeyboardNavigationActive(false);
    TimeGridDayColumn* wednesday = w.timeGrid()->columns().at(3);
    ASSERT_EQ(wednesday->blocks().size(), 1u);
    QTest::mouseClick(wednesday, Qt::LeftButton, {}, wednesday->blocks()[0].rect.center());
    ASSERT_TRUE(waitUntil([&] {
        f.settle();
        return !f.panel->openedEvents.empty();
    }));
    for (int i = 0; i < 5; ++i)
        f.settle();
    EXPECT_NE(QApplication::focusWidget(), title.data());
    EXPECT_EQ(QApplication::focusWidget(), wednesday);
}

TEST_F(GridKeyboard, ClosingANewEventsPanelGivesTheFocusBackToWhatStartedIt)
{
    QPointer<QLineEdit> title;
    f.inspector = [&title](QWidget* parent) {
        auto* panel = new QWidget(parent);
        auto* box = new QVBoxLayout(panel);
        box->addWidget(title = new QLineEdit(panel));
        return InspectorPanel{panel, {}};
    };
    f.setEvents({*timedEvent(1, QStringLiteral("Dentist"), at(2026, 3, 11, 15), at(2026, 3, 11, 16))});
    // The panel puts a new event's title in the focus by itself once it shows.
    f.panel->opened = [this, &title] {
        QTimer::singleShot(0, title.data(), [&title] {
            if (title)
                title->setFocus(Qt::OtherFocusReason);
        });
    };
    CalendarWindow& w = make();
    const auto backTo = [&](QWidget* expected) {
        return waitUntil([&] {
            f.settle();
            return !state().inspectorOpen && QApplication::focusWidget() == expected;
        });
    };
    const auto inTitle = [&] {
        return waitUntil([&] {
            f.settle();
            return state().inspectorOpen && title && QApplication::focusWidget() == title.data();
        });
    };

    // The header's New event button, from the keyboard (while the panel is open the narrower
    // header shows it as an icon; the focus comes back to the labelled one).
    QWidget* add = nullptr;
    for (QvInteractive* candidate : w.findChildren<QvInteractive*>(QStringLiteral("header-new-event")))
        if (candidate->isVisible())
            add = candidate;
    ASSERT_NE(add, nullptr);
    add->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(inTitle());
    ASSERT_EQ(f.panel->newEvents.size(), 1u);
    press(Qt::Key_Escape);
    EXPECT_TRUE(backTo(add)) << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");

    // Control+N on a block: back to the same block.
    TimeGridDayColumn* wednesday = w.timeGrid()->columns().at(3);
    ASSERT_EQ(wednesday->blocks().size(), 1u);
    wednesday->focusBlock(0, Qt::TabFocusReason);
    f.settle();
    ASSERT_EQ(QApplication::focusWidget(), wednesday);
    QTest::keyClick(wednesday, Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(inTitle());
    ASSERT_EQ(f.panel->newEvents.size(), 2u);
    press(Qt::Key_Escape);
    ASSERT_TRUE(backTo(wednesday));
    EXPECT_EQ(wednesday->focusedBlock(), 0);
}

} // namespace
} // namespace orvanta::testing
