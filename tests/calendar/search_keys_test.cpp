// The search from the keyboard alone, through real key events on the real window: Down moves from
// the query into its results and Up from the first result back; Tab reaches the results in the
// calendar's turn, before the panel; opening a result with Enter (on the row, or in the field for
// the first one) puts the focus in the panel, and Escape there brings it back to the row or the
// field that opened it.
#include "calendar/window/search_results_canvas.h"
#include "calendar/window/search_results_list.h"
#include "design/controls/qv_icon_button.h"
#include "design/fields/qv_search_field.h"
#include "design/interaction/qv_interaction.h"
#include "tests/calendar/window_fixture.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

// A key press and release to the focus (the active window when nothing holds it).
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &up);
}

QString focusName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("(nothing)");
}

// A panel of two fields that, as the event panel does, closes on an Escape no field used.
class EscapingPanel : public QWidget {
public:
    explicit EscapingPanel(QWidget* parent) : QWidget(parent)
    {
        auto* box = new QVBoxLayout(this);
        box->addWidget(title = new QLineEdit(this));
        box->addWidget(new QLineEdit(this));
    }
    QLineEdit* title;
    std::function<void()> close;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && close) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

class SearchKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three results in two months: March's heading, two rows, April's heading, one row.
        results = {*timedEvent(1, QStringLiteral("Team sync"), at(2026, 3, 16, 9), at(2026, 3, 16, 10)),
                   *timedEvent(2, QStringLiteral("Team lunch"), at(2026, 3, 20, 12), at(2026, 3, 20, 13)),
                   *timedEvent(3, QStringLiteral("Team review"), at(2026, 4, 2, 15), at(2026, 4, 2, 16))};
        f.searchSource->autoAnswer = results;
        f.inspector = [this](QWidget* parent) {
            auto* panel = new EscapingPanel(parent);
            title = panel->title;
            return InspectorPanel{panel, [panel](const EventPanelCallbacks& callbacks) { panel->close = callbacks.close; }};
        };
        // The application's panel shows the inspector once it opens an event.
        f.panel->opened = [this] {
            if (!f.calendar->state().inspectorOpen)
                f.calendar->add(CalendarInspectorToggled{});
        };
    }
    void TearDown() override { QvInputModality::instance()->setKeyboardNavigationActive(false); }

    CalendarWindow& make()
    {
        CalendarWindow& w = f.make();
        f.host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.host.get()));
        QvInputModality::instance()->setKeyboardNavigationActive(true);
        f.settle();
        return w;
    }
    // Types the query into the header's field (which keeps the focus) and lets the search answer.
    void typeQuery(const QString& query)
    {
        search()->setFocus(Qt::ShortcutFocusReason);
        QTest::keyClicks(search(), query);
        f.settle();
        ASSERT_TRUE(f.timers->fire(SearchController::kDebounce));
        f.settle();
        ASSERT_EQ(list()->shows(), SearchResultsList::Shows::results);
        ASSERT_EQ(QApplication::focusWidget(), search());
    }
    QLineEdit* search() { return qobject_cast<QLineEdit*>(f.window->searchField()->editor()); }
    SearchResultsList* list() { return f.window->searchResults(); }
    SearchResultsCanvas* rows() { return list()->canvas(); }
    // The key of the focused row, when the list holds the keyboard focus.
    const CalendarState& state() { return f.calendar->state(); }
    // The list's entry of the event's row.
    int rowFor(int eventId)
    {
        for (size_t i = 0; i < rows()->entries().size(); ++i)
            if (rows()->entryKey(int(i)) == QStringLiteral("search-row-%1").arg(eventId))
                return int(i);
        return -1;
    }
    QString focusedRow()
    {
        if (QApplication::focusWidget() != rows() || !rows()->focusedEntry())
            return {};
        return rows()->entryKey(*rows()->focusedEntry());
    }

    // Waits for the focus to settle where `expected` says, turning frames and timers meanwhile.
    bool focusComesTo(const std::function<bool()>& expected)
    {
        return waitUntil([&] {
            f.settle();
            return expected();
        });
    }

    QList<CalendarEvent> results;
    QPointer<QLineEdit> title;
    WindowFixture f;
};

TEST_F(SearchKeys, DownFromTheQueryGoesToTheFirstResultAndUpFromThereComesBack)
{
    make();
    typeQuery(QStringLiteral("team"));
    press(Qt::Key_Down);
    EXPECT_EQ(focusedRow(), QStringLiteral("search-row-1")) << "focus on " << focusName().toStdString();
    // Down and Up walk the rows, over the month heading between them.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(focusedRow(), QStringLiteral("search-row-3"));
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(focusedRow(), QStringLiteral("search-row-1"));
    // Up on the first row hands the focus back to the query, which keeps its text.
    press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), search());
    EXPECT_EQ(search()->text(), QStringLiteral("team"));
    // Down again starts at the first result, wherever the list's focus was left.
    rows()->focusEntry(rows()->firstRow() + 1);
    search()->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Down);
    EXPECT_EQ(focusedRow(), QStringLiteral("search-row-1"));
    EXPECT_TRUE(f.panel->openedEvents.empty()) << "moving opens nothing";
}

TEST_F(SearchKeys, DownStaysInTheFieldWhileThereIsNoResultToGoTo)
{
    f.searchSource->autoAnswer = QList<CalendarEvent>{};
    make();
    search()->setFocus(Qt::ShortcutFocusReason);
    QTest::keyClicks(search(), QStringLiteral("nothing"));
    f.settle();
    ASSERT_TRUE(f.timers->fire(SearchController::kDebounce));
    f.settle();
    ASSERT_EQ(list()->shows(), SearchResultsList::Shows::noResults);
    press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), search());
    // With the search still running (results of the previous text not shown), also nothing.
    f.searchSource->autoAnswer = results;
    QTest::keyClicks(search(), QStringLiteral("x"));
    f.settle();
    ASSERT_EQ(list()->shows(), SearchResultsList::Shows::nothing);
    press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), search());
}

TEST_F(SearchKeys, TabReachesTheResultsInTheCalendarsTurnBeforeThePanel)
{
    CalendarWindow& w = make();
    typeQuery(QStringLiteral("team"));
    f.calendar->add(CalendarInspectorToggled{});
    f.settle();
    ASSERT_TRUE(w.inspectorPanel()->isVisible());
    search()->setFocus(Qt::ShortcutFocusReason);
    // Forward from the field: the rest of the header, the sidebar, then the results that stand in
    // the calendar's place, before the panel; never the hidden calendar.
    QStringList walked;
    for (int i = 0; i < 40 && QApplication::focusWidget() != rows(); ++i) {
        press(Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        EXPECT_FALSE(w.calendarBody()->isAncestorOf(now)) << "the hidden calendar took " << focusName().toStdString();
        EXPECT_FALSE(w.inspectorPanel()->isAncestorOf(now)) << "the panel came before the results";
        walked << focusName();
    }
    ASSERT_EQ(QApplication::focusWidget(), rows()) << walked.join(u' ').toStdString();
    EXPECT_TRUE(walked.contains(QStringLiteral("header-new-event"))) << walked.join(u' ').toStdString();
    EXPECT_EQ(focusedRow(), QStringLiteral("search-row-1")) << "the list starts on its first row";
    // Then the panel; Shift+Tab comes back to the results and on to where it came from.
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), title.data()) << "focus on " << focusName().toStdString();
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), rows());
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusName(), walked[walked.size() - 2]);
}

TEST_F(SearchKeys, EnterOpensWithTheFocusInThePanelAndEscapeBringsItBackToTheRowOrTheField)
{
    CalendarWindow& w = make();
    typeQuery(QStringLiteral("team"));
    // Return in the field: the first result, at its occurrence; the focus goes into the panel.
    press(Qt::Key_Return);
    ASSERT_TRUE(focusComesTo([&] { return title && QApplication::focusWidget() == title.data(); }))
        << "focus on " << focusName().toStdString();
    EXPECT_EQ(f.panel->openedEvents, (std::vector<std::pair<int, FloatingDateTime>>{{1, at(2026, 3, 16, 9)}}));
    EXPECT_EQ(w.screen().searchText(), QStringLiteral("team")) << "the search stays";
    // Escape there closes the panel, and the focus is back in the field, which keeps its query.
    press(Qt::Key_Escape);
    ASSERT_TRUE(focusComesTo([&] { return QApplication::focusWidget() == search(); })) << "focus on " << focusName().toStdString();
    EXPECT_FALSE(state().inspectorOpen);
    EXPECT_EQ(search()->text(), QStringLiteral("team"));

    // Enter on a row: that row's event; Escape brings the focus back to the same row.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    ASSERT_EQ(focusedRow(), QStringLiteral("search-row-3"));
    press(Qt::Key_Return);
    ASSERT_TRUE(focusComesTo([&] { return title && QApplication::focusWidget() == title.data(); }))
        << "focus on " << focusName().toStdString();
    ASSERT_EQ(f.panel->openedEvents.size(), 2u);
    EXPECT_EQ(f.panel->openedEvents[1].first, 3);
    press(Qt::Key_Escape);
    ASSERT_TRUE(focusComesTo([&] { return QApplication::focusWidget() == rows(); })) << "focus on " << focusName().toStdString();
    EXPECT_EQ(focusedRow(), QStringLiteral("search-row-3"));
    EXPECT_FALSE(state().inspectorOpen);
}

TEST_F(SearchKeys, AClickOnAResultOpensItWithoutTakingTheFocusIntoThePanel)
{
    make();
    typeQuery(QStringLiteral("team"));
    QvInputModality::instance()->setKeyboardNavigationActive(false);
    const QRect row = rows()->entryRect(rowFor(2));
    ASSERT_FALSE(row.isEmpty());
    QTest::mouseClick(rows(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(waitUntil([&] {
        f.settle();
        return !f.panel->openedEvents.empty();
    }));
    for (int i = 0; i < 5; ++i)
        f.settle();
    EXPECT_EQ(f.panel->openedEvents.front().first, 2);
    EXPECT_EQ(QApplication::focusWidget(), rows());
}

TEST_F(SearchKeys, WhenTheRowThatOpenedThePanelIsGoneTheWindowTakesTheFocus)
{
    CalendarWindow& w = make();
    typeQuery(QStringLiteral("team"));
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_TRUE(focusComesTo([&] { return title && QApplication::focusWidget() == title.data(); }));
    // The search ends while the panel is open (another search would do the same): the list goes.
    w.screen().clearSearch();
    f.settle();
    ASSERT_FALSE(list()->isVisible());
    ASSERT_EQ(QApplication::focusWidget(), title.data());
    press(Qt::Key_Escape);
    ASSERT_TRUE(focusComesTo([&] { return !state().inspectorOpen; }));
    EXPECT_EQ(QApplication::focusWidget(), &w) << "focus on " << focusName().toStdString();
    EXPECT_NE(QApplication::focusWidget(), static_cast<QWidget*>(w.sidebarButton()));
}

} // namespace
} // namespace orvanta::testing
