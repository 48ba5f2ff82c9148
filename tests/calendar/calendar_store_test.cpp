// The calendar state holder over a real database file: a change written through the use case
// reaches the calendar through the database's own change notices.
#include "calendar/state/calendar_controller.h"
#include "calendar/state/calendar_sources.h"
#include "tests/app/channel_test_support.h"
#include "tests/support/fake_timers.h"
#include "tests/calendar/calendar_fakes.h"
#include "tests/database/store_fixture.h"
#include "tests/support/test_support.h"

namespace orvanta::testing {
namespace {

using namespace std::chrono;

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

} // namespace
} // namespace orvanta::testing
