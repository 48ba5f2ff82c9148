// The calendar state holder over a real database file: a change written through the use case
// reaches the calendar through the database's own change notices.
#include "calendar/state/calendar_controller.h"
#include "calendar/state/calendar_sources.h"
#include "tests/app/channel_test_support.h"
#include "tests/support/fake_timers.h"
#include "tests/calendar/calendar_fakes.h"
#include "tests/database/store_fixture.h"
#include "tests/support/test_support.h"

#include "database/sql_connection.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <atomic>
#include <cstring>
#include <sqlite3.h>

namespace orvanta::testing {
namespace {

using namespace std::chrono;

// How many range queries (the statements joined by UNION ALL) the connection has run while counted.
std::atomic<int> rangeQueries{0};

int countRangeQuery(unsigned, void*, void* statement, void*)
{
    if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement)); sql && std::strstr(sql, "UNION ALL"))
        ++rangeQueries;
    return 0;
}

void countRangeQueries(AppDatabase& db, bool on)
{
    std::function<void(SqlConnection&)> job = [on](SqlConnection& c) {
        sqlite3_trace_v2(c.db().getHandle(), on ? SQLITE_TRACE_STMT : 0, on ? countRangeQuery : nullptr, nullptr);
    };
    awaitTask(db.run<void>(std::move(job)));
}

// Counts the range queries the controller makes.
class CountingSource final : public CalendarEventSource {
public:
    explicit CountingSource(CalendarEventSource& inner) : inner_(inner) {}
    QCoro::Task<LoadOccurrencesResult> loadOccurrences(DateRange range) override
    {
        ++loads;
        QCoro::Task<LoadOccurrencesResult> task = inner_.loadOccurrences(range);
        co_return co_await task;
    }
    QCoro::Task<bool> hasAnyEvent() override
    {
        QCoro::Task<bool> task = inner_.hasAnyEvent();
        co_return co_await task;
    }
    int loads = 0;

private:
    CalendarEventSource& inner_;
};

class CalendarStoreTest : public StoreFixture {
protected:
    FakeClock clock{at(2026, 3, 14, 9)};
    ReminderReplanTrigger trigger;
    SaveEventUseCase save{store, trigger, clock};
    LoadOccurrencesUseCase loader{store};
    StoreCalendarEventSource storeSource{loader, store};
    std::shared_ptr<CountingSource> source = std::make_shared<CountingSource>(storeSource);
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    CalendarController controller{clock, source, std::make_shared<FakePreferences>(),
                                  std::make_shared<WatchEventTablesUseCase>(store), timers};
};

TEST_F(CalendarStoreTest, ASavedEventReachesTheCalendarWithOneReload)
{
    controller.add(CalendarStarted{at(2026, 3, 14), OvWeekFirstDay::monday});
    ASSERT_TRUE(waitUntil([&] { return controller.state().status == CalendarStatus::ready; }));
    EXPECT_TRUE(controller.state().calendarEmpty);
    EXPECT_EQ(source->loads, 1);

    const SaveEventResult saved = awaitTask(save.call({timedDraft(QStringLiteral("Dentista"), at(2026, 3, 12, 15), at(2026, 3, 12, 16)), std::nullopt}));
    ASSERT_TRUE(saved.eventId);
    // The row and its outbox entry were announced together: one burst, one timer.
    ASSERT_TRUE(waitUntil([&] { return !timers->live().empty(); }));
    awaitTask(db.select(QStringLiteral("SELECT 1"))); // every notice of the save has arrived
    ASSERT_EQ(timers->live().size(), 1u);
    ASSERT_TRUE(timers->fire(CalendarController::kChangeCoalescing));
    ASSERT_TRUE(waitUntil([&] { return controller.state().revision == 2; }));
    EXPECT_EQ(source->loads, 2);
    ASSERT_EQ(controller.state().events.size(), 1u);
    EXPECT_EQ(controller.state().events.front()->id, *saved.eventId);
    EXPECT_EQ(controller.state().events.front()->title, u"Dentista");
    EXPECT_FALSE(controller.state().calendarEmpty);
    EXPECT_TRUE(timers->live().empty());

    // An event outside the week: a reload, nothing new shown, and the calendar is not empty.
    awaitTask(save.call({timedDraft(QStringLiteral("Viagem"), at(2026, 5, 2, 8), at(2026, 5, 2, 9)), std::nullopt}));
    ASSERT_TRUE(waitUntil([&] { return !timers->live().empty(); }));
    timers->fire(CalendarController::kChangeCoalescing);
    ASSERT_TRUE(waitUntil([&] { return controller.state().revision == 3; }));
    EXPECT_EQ(controller.state().events.size(), 1u);

    // After close, changes are no longer heard.
    controller.close();
    awaitTask(save.call({timedDraft(QStringLiteral("Aula"), at(2026, 3, 13, 8), at(2026, 3, 13, 9)), std::nullopt}));
    awaitTask(db.select(QStringLiteral("SELECT 1")));
    EXPECT_TRUE(timers->live().empty());
}

// The store's source keeps the ranges it read last or ahead until the event tables change: a load
// of one of them, or one that comes while its read is under way, runs no query of its own.
TEST_F(CalendarStoreTest, RangesReadLastOrAheadAreServedUntilTheEventTablesChange)
{
    const auto titles = [](const LoadOccurrencesResult& result) {
        QStringList out;
        for (const CalendarEvent& event : result.events)
            out << event.title;
        return out;
    };
    const auto week = [](int k) { return DateRange{addDays(at(2026, 3, 9), 7 * k), addDays(at(2026, 3, 16), 7 * k)}; };
    const auto saveAt = [this](const char* title, FloatingDateTime start) {
        awaitTask(save.call({timedDraft(QString::fromLatin1(title), start, start + hours(1)), std::nullopt}));
        awaitTask(db.select(QStringLiteral("SELECT 1"))); // every notice of the save has arrived
    };
    saveAt("Dentista", at(2026, 3, 10, 9));
    countRangeQueries(db, true);

    rangeQueries = 0;
    awaitTask(storeSource.prefetch(week(0)));
    EXPECT_EQ(titles(awaitTask(storeSource.loadOccurrences(week(0)))), QStringList{QStringLiteral("Dentista")});
    EXPECT_EQ(rangeQueries, 1) << "read ahead once, then served";

    // A load that comes while the read ahead of its range is under way waits for that read.
    rangeQueries = 0;
    QCoro::Task<> ahead = storeSource.prefetch(week(1));
    EXPECT_TRUE(awaitTask(storeSource.loadOccurrences(week(1))).events.isEmpty());
    awaitTask(std::move(ahead));
    EXPECT_EQ(rangeQueries, 1);

    // A change through the store: what was kept is read again.
    saveAt("Aula", at(2026, 3, 11, 9));
    rangeQueries = 0;
    EXPECT_EQ(titles(awaitTask(storeSource.loadOccurrences(week(0)))),
              (QStringList{QStringLiteral("Dentista"), QStringLiteral("Aula")}));
    EXPECT_EQ(titles(awaitTask(storeSource.loadOccurrences(week(0)))),
              (QStringList{QStringLiteral("Dentista"), QStringLiteral("Aula")}));
    EXPECT_EQ(rangeQueries, 1);

    // The ranges read last are kept, the older ones read again.
    for (int k = 1; k <= StoreCalendarEventSource::kKeptRanges; ++k)
        awaitTask(storeSource.loadOccurrences(week(k)));
    rangeQueries = 0;
    for (int k = 1; k <= StoreCalendarEventSource::kKeptRanges; ++k)
        awaitTask(storeSource.loadOccurrences(week(k)));
    EXPECT_EQ(rangeQueries, 0);
    awaitTask(storeSource.loadOccurrences(week(0)));
    EXPECT_EQ(rangeQueries, 1);
    countRangeQueries(db, false);
}

// A step to a week next to the one shown is answered from what was read ahead.
TEST_F(CalendarStoreTest, AStepToANeighbouringWeekReadsNothing)
{
    auto ahead = std::make_shared<StoreCalendarEventSource>(loader, store);
    CalendarController calendar{clock, ahead, std::make_shared<FakePreferences>(),
                                std::make_shared<WatchEventTablesUseCase>(store), timers};
    awaitTask(save.call({timedDraft(QStringLiteral("Aula"), at(2026, 3, 17, 9), at(2026, 3, 17, 10)), std::nullopt}));
    awaitTask(db.select(QStringLiteral("SELECT 1"))); // every notice of the save has arrived
    countRangeQueries(db, true);
    rangeQueries = 0;
    awaitTask(calendar.handle(CalendarStarted{at(2026, 3, 14), OvWeekFirstDay::monday}));
    // The week shown, then the next and the previous one read ahead.
    ASSERT_TRUE(waitUntil([&] { return rangeQueries == 3; }));
    awaitTask(db.select(QStringLiteral("SELECT 1")));
    rangeQueries = 0;
    // Shown at once, before the event loop runs again; then the week after it is read ahead.
    calendar.add(CalendarStepped{1});
    EXPECT_EQ(calendar.state().anchor, at(2026, 3, 21));
    ASSERT_EQ(calendar.state().events.size(), 1u);
    EXPECT_EQ(calendar.state().events.front()->title, u"Aula");
    EXPECT_TRUE(waitUntil([&] { return rangeQueries == 1; }));
    awaitTask(db.select(QStringLiteral("SELECT 1")));
    EXPECT_EQ(rangeQueries, 1) << "the week before it was kept";
    countRangeQueries(db, false);
}

} // namespace
} // namespace orvanta::testing
