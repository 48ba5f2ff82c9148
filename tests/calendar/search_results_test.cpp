// The search results as one painted list over a database file of 10,000 matching events: the
// first rows show at once, the keyboard reaches the last one, a click or Enter opens a row, and
// assistive technology hears every heading and row.
#include "bench/calendar/bench_calendar_file.h"
#include "calendar/state/search_controller.h"
#include "calendar/window/search_results_canvas.h"
#include "calendar/window/search_results_list.h"
#include "database/change_recorder.h"
#include "database/event_store.h"
#include "database/events_dao.h"
#include "database/local_change_tracker.h"
#include "events/usecases/event_use_cases.h"
#include "sync/hlc/hlc_clock.h"
#include "tests/calendar/grid_fixture.h"
#include "tests/support/task_wait.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

// Every event of the benchmark calendar is titled "Reunião de equipe <n>": "reuniao" finds all.
class TenThousandResults : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        const QString path = dir_->filePath(QStringLiteral("calendar.sqlite"));
        bench::writeCalendar(path, bench::mixedCalendar(floatingSeconds(at(2026, 3, 11))));
        AppDatabase db(path);
        HlcClock hlc;
        ChangeRecorder recorder(db);
        LocalChangeTracker tracker(hlc, recorder);
        EventsDao dao(db);
        EventStore store(dao, tracker);
        SearchEventsUseCase search(store);
        results_ = new QList<CalendarEvent>(waitForTask(search.call(QStringLiteral("reuniao"))));
    }
    static void TearDownTestSuite()
    {
        delete results_;
        delete dir_;
    }

    void SetUp() override
    {
        ASSERT_EQ(results_->size(), 10000);
        host = themedHost(OvBrightness::light, OvThemeTokens::defaultLight(), {800, 600});
        list = new SearchResultsList(host.get());
        list->setGeometry(host->rect());
        host->show();
        SearchState state;
        state.query = QStringLiteral("reuniao");
        state.status = SearchStatus::ready;
        state.results = *results_;
        list->set(state, englishTexts(), [this](const CalendarEvent& e) { opened.push_back(e.id); });
        QApplication::processEvents();
        canvas = list->canvas();
    }

    // Paints the list as the screen shows it.
    void paint() { (void)host->grab(); }
    // The entry of the last row.
    int lastRow() const { return int(canvas->entries().size()) - 1; }
    bool inView(int entry) const { return canvas->visibleRegion().boundingRect().contains(canvas->entryRect(entry)); }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline QList<CalendarEvent>* results_ = nullptr;
    std::unique_ptr<QWidget> host;
    SearchResultsList* list = nullptr;
    SearchResultsCanvas* canvas = nullptr;
    std::vector<int> opened;
};

TEST_F(TenThousandResults, TheFirstRowsShowAndOnlyTheyArePainted)
{
    EXPECT_EQ(list->shows(), SearchResultsList::Shows::results);
    // Every event has its row under a month heading; the first entry is the first month.
    int rows = 0;
    for (const SearchResultsCanvas::Entry& e : canvas->entries())
        rows += e.event >= 0 ? 1 : 0;
    EXPECT_EQ(rows, 10000);
    EXPECT_EQ(canvas->entries()[0].event, -1);
    EXPECT_EQ(canvas->entryKey(canvas->firstRow()), QStringLiteral("search-row-%1").arg(results_->first().id));

    paint();
    EXPECT_TRUE(inView(canvas->firstRow()));
    // 600 px of list: about a dozen rows of 44 px, not ten thousand.
    EXPECT_GT(canvas->paintedRows(), 5);
    EXPECT_LT(canvas->paintedRows(), 20);
    EXPECT_EQ(list->scrollArea()->verticalScrollBar()->value(), 0);
}

TEST_F(TenThousandResults, TheKeyboardReachesTheLastRowAndOpensIt)
{
    canvas->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(canvas->focusedEntry(), canvas->firstRow());
    QTest::keyClick(canvas, Qt::Key_Down);
    EXPECT_EQ(canvas->focusedEntry(), canvas->firstRow() + 1);

    QTest::keyClick(canvas, Qt::Key_End);
    ASSERT_EQ(canvas->focusedEntry(), lastRow());
    QScrollBar* bar = list->scrollArea()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->maximum(), 10000 * 40);
    paint();
    EXPECT_TRUE(inView(lastRow()));
    EXPECT_FALSE(inView(canvas->firstRow()));
    EXPECT_LT(canvas->paintedRows(), 20);

    QTest::keyClick(canvas, Qt::Key_Return);
    EXPECT_EQ(opened, std::vector<int>{results_->last().id});

    // Page Up moves a screenful back, Home to the top.
    QTest::keyClick(canvas, Qt::Key_PageUp);
    const int paged = *canvas->focusedEntry();
    EXPECT_LT(paged, lastRow() - 5);
    EXPECT_GT(paged, lastRow() - 20);
    EXPECT_TRUE(inView(paged));
    QTest::keyClick(canvas, Qt::Key_Home);
    EXPECT_EQ(canvas->focusedEntry(), canvas->firstRow());
    EXPECT_EQ(bar->value(), 0);
    // Up at the first row stays there.
    QTest::keyClick(canvas, Qt::Key_Up);
    EXPECT_EQ(canvas->focusedEntry(), canvas->firstRow());
}

TEST_F(TenThousandResults, APointerHoversAndOpensTheRowUnderIt)
{
    const int second = canvas->firstRow() + 1;
    const QPoint middle = canvas->entryRect(second).center();
    QTest::mouseMove(canvas, middle);
    EXPECT_EQ(canvas->hoveredEntry(), second);
    // A heading is not a row: no hover there.
    QTest::mouseMove(canvas, canvas->entryRect(0).center());
    EXPECT_EQ(canvas->hoveredEntry(), std::nullopt);
    // A press released elsewhere opens nothing; a click opens the row and focuses it.
    QTest::mousePress(canvas, Qt::LeftButton, {}, middle);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, canvas->entryRect(second + 2).center());
    EXPECT_TRUE(opened.empty());
    QTest::mouseClick(canvas, Qt::LeftButton, {}, middle);
    EXPECT_EQ(opened, std::vector<int>{(*results_)[canvas->entries()[size_t(second)].event].id});
    EXPECT_EQ(canvas->focusedEntry(), second);
    // The margins beside the rows are no row.
    EXPECT_EQ(canvas->entryAt({4, middle.y()}), -1);
}

TEST_F(TenThousandResults, AssistiveTechnologyHearsEveryRow)
{
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(canvas);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->role(), QAccessible::List);
    EXPECT_EQ(heard->text(QAccessible::Name), englishTexts()->texts->searchResultsLabel());
    ASSERT_EQ(heard->childCount(), int(canvas->entries().size()));

    const int first = canvas->firstRow();
    QAccessibleInterface* row = heard->child(first);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), results_->first().title + QStringLiteral(", ") + canvas->entrySubtitle(first));
    EXPECT_TRUE(row->text(QAccessible::Name).startsWith(QStringLiteral("Reunião de equipe ")));
    EXPECT_EQ(heard->indexOfChild(row), first);
    EXPECT_EQ(row->parent(), heard);
    EXPECT_EQ(heard->child(0)->role(), QAccessible::Heading);
    EXPECT_TRUE(row->state().focusable);
    EXPECT_FALSE(row->state().focused);
    EXPECT_FALSE(row->state().offscreen);
    EXPECT_EQ(heard->childAt(row->rect().center().x(), row->rect().center().y()), row);

    QAccessibleInterface* last = heard->child(lastRow());
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->state().offscreen);
    // Its press action focuses and opens it, and brings it into view.
    QAccessibleActionInterface* actions = last->actionInterface();
    ASSERT_TRUE(actions);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened, std::vector<int>{results_->last().id});
    EXPECT_TRUE(last->state().focused);
    EXPECT_FALSE(last->state().offscreen);
    EXPECT_EQ(heard->focusChild(), last);
    EXPECT_TRUE(row->state().offscreen);

    // New results make the old children stale.
    SearchState fewer;
    fewer.query = QStringLiteral("x");
    fewer.status = SearchStatus::ready;
    fewer.results = results_->mid(0, 3);
    list->set(fewer, englishTexts(), {});
    EXPECT_EQ(heard->childCount(), int(canvas->entries().size()));
    EXPECT_LT(heard->childCount(), 10);
}

} // namespace
} // namespace orvanta::testing
