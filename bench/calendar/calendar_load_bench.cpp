// What the month grid costs from the user's click to what it draws: the calendar holder's load
// (one range query over a real database file, the events handed over shared) and the day items of
// every visible day, for a first load and for stepping to the next month and back; over 10,000
// events of every kind (a third repeating, many daily) and over 100,000 events of ten years.
#include "bench/calendar/bench_calendar_fakes.h"
#include "bench/support/bench_support.h"
#include "bench/calendar/bench_calendar_file.h"
#include "calendar/state/calendar_controller.h"
#include "calendar/state/calendar_sources.h"
#include "database/app_database.h"
#include "database/change_recorder.h"
#include "database/event_mapping.h"
#include "database/event_store.h"
#include "database/events_dao.h"
#include "database/local_change_tracker.h"
#include "events/clock.h"
#include "events/day_items.h"
#include "events/usecases/event_use_cases.h"
#include "events/usecases/watch_event_tables.h"
#include "sync/hlc/hlc_clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <map>
#include <random>

namespace orvanta {
namespace {

using namespace std::chrono;

using bench::run;

// Today in the benchmarks: the month grid of March 2026 from Monday has 42 days.
const FloatingDateTime kToday = floatingDateTime(2026, 3, 14);

// 100,000 events over ten years around today, one in fifty repeating.
std::vector<bench::Row> largeCalendar()
{
    std::mt19937 rng(7);
    std::vector<bench::Row> rows;
    const std::int64_t first = floatingSeconds(floatingDateTime(2021, 1, 1));
    for (int id = 1; id <= 100000; ++id) {
        bench::Row row;
        row.allDay = rng() % 10 == 0;
        const std::int64_t day = first + std::int64_t(rng() % 3650) * 86400;
        row.start = row.allDay ? day : day + (7 + std::int64_t(rng() % 12)) * 3600 + std::int64_t(rng() % 4) * 900;
        row.end = row.allDay ? day + std::int64_t(rng() % 3) * 86400 : row.start + (1 + std::int64_t(rng() % 6)) * 1800;
        if (rng() % 50 == 0) {
            static const char* kinds[] = {"daily", "weekly", "monthly", "yearly"};
            const int kind = int(rng() % 4);
            row.repeat = kinds[kind];
            if (kind == 1)
                row.weekdays = "[2,4]";
            if (rng() % 2 == 0)
                row.until = day + std::int64_t(rng() % 1000) * 86400;
        }
        rows.push_back(row);
    }
    return rows;
}

QString calendarFile(int count)
{
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    if (auto it = made.find(count); it != made.end())
        return it->second;
    const QString path = dir.filePath(QStringLiteral("calendar-%1.sqlite").arg(count));
    bench::writeCalendar(path, count == 10000 ? bench::mixedCalendar(floatingSeconds(kToday)) : largeCalendar());
    made[count] = path;
    return path;
}

// The calendar holder over one database file, started on the month of today.
struct Calendar {
    explicit Calendar(const QString& path)
        : db(path), recorder(db), tracker(hlc, recorder), dao(db), store(dao, tracker), loader(store),
          controller(clock, std::make_shared<StoreCalendarEventSource>(loader, store), std::make_shared<bench::MemoryPreferences>(QStringLiteral("month")),
                     std::make_shared<WatchEventTablesUseCase>(store))
    {
        run(controller.handle(CalendarStarted{kToday, OvWeekFirstDay::monday}));
    }
    // Everything the month grid draws from: its day items.
    std::size_t dayItems()
    {
        const VisibleRange range = controller.visibleRange();
        const auto items = dayItemsByDay(range.days, controller.state().events);
        std::size_t n = 0;
        for (const auto& [day, list] : items)
            n += std::size_t(list.items().size());
        return n;
    }
    bench::StoppedClock clock{kToday + hours{9}};
    AppDatabase db;
    HlcClock hlc;
    ChangeRecorder recorder;
    LocalChangeTracker tracker;
    EventsDao dao;
    EventStore store;
    LoadOccurrencesUseCase loader;
    CalendarController controller;
};

void BM_MonthLoad(benchmark::State& state)
{
    Calendar calendar(calendarFile(int(state.range(0))));
    std::size_t items = 0;
    for (auto _ : state) {
        run(calendar.controller.handle(CalendarDateShown{kToday, std::nullopt}));
        items = calendar.dayItems();
        benchmark::DoNotOptimize(items);
    }
    state.counters["days"] = double(calendar.controller.visibleRange().days.size());
    state.counters["events"] = double(calendar.controller.state().events.size());
    state.counters["day_items"] = double(items);
}
BENCHMARK(BM_MonthLoad)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

// One step to the next month, then one back: each is a load and the day items of its grid.
void BM_MonthStep(benchmark::State& state)
{
    Calendar calendar(calendarFile(int(state.range(0))));
    const int delta = int(state.range(1));
    for (auto _ : state) {
        run(calendar.controller.handle(CalendarStepped{delta}));
        benchmark::DoNotOptimize(calendar.dayItems());
        state.PauseTiming();
        run(calendar.controller.handle(CalendarStepped{-delta}));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MonthStep)->Args({10000, 1})->Args({10000, -1})->Args({100000, 1})->UseRealTime()->Unit(benchmark::kMillisecond);

// The range query alone, as the store runs it for a 42-day grid.
void BM_RangeQuery(benchmark::State& state)
{
    Calendar calendar(calendarFile(int(state.range(0))));
    const DateRange range = loadRangeOf(calendar.controller.visibleRange());
    QList<CalendarEvent> events;
    for (auto _ : state) {
        run([&]() -> QCoro::Task<> {
            QCoro::Task<QList<CalendarEvent>> q = calendar.store.inRange(range.from, range.to);
            events = co_await q;
        }());
    }
    state.counters["candidates"] = double(events.size());
}
BENCHMARK(BM_RangeQuery)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvanta

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
