// Costs of the local database on realistic loads: writing events through the store (with their
// outbox rows and clock values), loading a 42-day month grid and searching, over 10,000 and
// 100,000 stored events.
#include "bench/support/bench_support.h"
#include "database/app_database.h"
#include "database/change_recorder.h"
#include "database/event_mapping.h"
#include "database/event_store.h"
#include "database/events_dao.h"
#include "database/local_change_tracker.h"
#include "database/transaction_runner.h"
#include "events/occurrences.h"
#include "events/usecases/event_use_cases.h"
#include "sync/hlc/hlc_clock.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

namespace orvanta {
namespace {

using namespace std::chrono;
using bench::processCpuMs;
using bench::run;

// Measures the local database through the same classes that wrap it here in Stack: 10,000 creates
// are timed on a fresh file, while month loading and searching run against prepared files.
// createMany drives both write benchmarks, once with separate commits and once inside a single
// batch. The read benchmarks get their files from populatedFile, which builds one per event count
// and hands the same path out again, so they must leave it unchanged. main prints the range
// query's plan before the benchmarks run.
QCoro::Task<int> createMany(EventStore& store, int count, FloatingDateTime first) {
    int last = 0;
    for (int i = 0; i < count; ++i) {
        EventDraft draft;
        draft.title = QStringLiteral("Reunião de planejamento %1").arg(i);
        draft.location = QStringLiteral("Sala %1").arg(i % 20);
        // Starts repeat after 5,000 hours: event 5000 begins at the same hour as event 0.
        draft.start = first + hours(i % 5000);
        draft.end = draft.start + minutes(45);
        draft.reminder = MinutesBeforeReminder{10};
        QCoro::Task<int> create = store.create(draft, Instant{seconds{1700000000 + i}});
        // Each create is awaited before the next begins, so the writes run strictly one after
        // another.
        last = co_await create;
    }
    co_return last;
}

const FloatingDateTime kGridFirst = floatingDateTime(2025, 4, 28);
// The end is exclusive: 42 days from 28 April 2025 give 9 June 2025, the first day after the grid.
const FloatingDateTime kGridEnd = addDays(kGridFirst, 42);

// A title draws two of these 24 words, so a given word is in 1 - (23/24)^2, about 8%, of the
// titles. Changing the list shifts the shares named in the labels of BM_Search.
const char* const kWords[] = {"reunião", "almoço", "dentista", "treino", "projeto", "cliente", "revisão", "entrega",
                              "aula", "viagem", "consulta", "aniversário", "equipe", "orçamento", "café", "relatório",
                              "planejamento", "estudo", "yoga", "mercado", "banco", "escola", "médico", "jantar"};

// A file with `count` events written straight through SQL (set-up must stay quick): ten years of
// timed and all-day events, one in fifty repeating, a few tombstones.
QString populatedFile(int count) {
    // Static, so the files last until the process ends and later benchmarks can open them again.
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    if (auto it = made.find(count); it != made.end()) return it->second;
    const QString path = dir.filePath(QStringLiteral("events-%1.sqlite").arg(count));
    {
        // The inner scope closes this connection before the direct one below opens the same file.
        AppDatabase schema(path);  // creates the schema
        run(schema.select(QStringLiteral("SELECT 1")));
    }
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Transaction tx(db);
    // Parameter numbers are not column numbers, because colour, reminder and some others are
    // literals: all_day is the sixth column but parameter 5, and deleted_at is the sixteenth but
    // parameter 11.
    SQLite::Statement insert(db,
                             "INSERT INTO event_model (uid, title, location, search_text, color, all_day, start_at, end_at, "
                             "repeat, weekdays, repeat_until, reminder_minutes, created_at, updated_at, hlc, deleted_at) "
                             "VALUES (?, ?, ?, ?, 'blue', ?, ?, ?, ?, ?, ?, 10, 1700000000, 1700000000, '', ?)");
    // The fixed seed keeps runs comparable. An added or removed draw changes every row after it.
    std::mt19937 rng(42);
    const std::int64_t firstDay = floatingSeconds(floatingDateTime(2020, 1, 1));
    const int days = 3650;
    const int wordCount = int(std::size(kWords));
    for (int i = 0; i < count; ++i) {
        const bool allDay = rng() % 10 == 0;
        const std::int64_t day = firstDay + std::int64_t(rng() % days) * 86400;
        // Timed events start from 07:00 to 18:45 on a quarter hour; draws of 3 and 2 give 10:30.
        const std::int64_t start = allDay ? day : day + (7 + rng() % 12) * 3600 + (rng() % 4) * 900;
        // An all-day event ends at the midnight of its last day, so a one-day event has end equal
        // to start. A timed one lasts 30 minutes to 3 hours: a draw of 3 gives (1 + 3) * 1800
        // seconds, two hours.
        const std::int64_t end = allDay ? day + std::int64_t(rng() % 3) * 86400 : start + (1 + rng() % 6) * 1800;
        // The index closes the title, which makes "12345" a search for one event: no other index
        // below 100,000 contains those digits.
        const QString title = QStringLiteral("%1 %2 %3")
                                  .arg(QString::fromUtf8(kWords[rng() % wordCount]), QString::fromUtf8(kWords[rng() % wordCount]))
                                  .arg(i);
        const QString location = QStringLiteral("sala %1").arg(rng() % 50);
        // The index as 32 zero-padded hex digits, unique within the file: 255 becomes thirty zeros
        // and "ff".
        const std::string uid = QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')).toStdString();
        insert.bind(1, uid);
        insert.bind(2, title.toStdString());
        insert.bind(3, location.toStdString());
        // These rows bypass the store, so the search text has to be filled in here.
        insert.bind(4, buildSearchText(title, std::nullopt, location).toStdString());
        insert.bind(5, allDay ? 1 : 0);
        insert.bind(6, static_cast<int64_t>(start));
        insert.bind(7, static_cast<int64_t>(end));
        const int kind = rng() % 50 == 0 ? 1 + int(rng() % 4) : 0;
        static const char* kinds[] = {"none", "daily", "weekly", "monthly", "yearly"};
        insert.bind(8, kinds[kind]);
        // Bindings survive reset(), so the else branches here and below must bind NULL, or a row
        // would inherit the weekdays, end of repetition or deletion time of an earlier one.
        if (kind == 2)
            insert.bind(9, "[1,3,5]");
        else
            insert.bind(9);
        if (kind != 0 && rng() % 2 == 0)
            insert.bind(10, static_cast<int64_t>(day + std::int64_t(rng() % 1000) * 86400));
        else
            insert.bind(10);
        if (rng() % 50 == 0)
            insert.bind(11, static_cast<int64_t>(1700000000));
        else
            insert.bind(11);
        insert.exec();
        insert.reset();
    }
    tx.commit();
    // Gives SQLite's planner statistics on the finished rows, so it picks indexes by real
    // distribution instead of defaults.
    db.exec("ANALYZE");
    // Recorded last, so a build that throws is not remembered as finished.
    made[count] = path;
    return path;
}

// The store and everything it needs around one database file.
struct Stack {
    explicit Stack(const QString& path) : db(path), recorder(db), tracker(clock, recorder), dao(db), store(dao, tracker) {}
    // Members are built in declaration order and destroyed in reverse. Each one must stay below
    // those it is constructed from, whatever the initializer list says.
    AppDatabase db;
    HlcClock clock;
    ChangeRecorder recorder;
    LocalChangeTracker tracker;
    EventsDao dao;
    EventStore store;
};

void BM_CreateThroughStore(benchmark::State& state) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        // Declared before the stack, so the database is closed before its directory is removed.
        QTemporaryDir dir;
        Stack stack(dir.filePath(QStringLiteral("create.sqlite")));
        run(stack.db.select(QStringLiteral("SELECT 1")));  // schema creation is not measured
        const auto started = steady_clock::now();
        benchmark::DoNotOptimize(run(createMany(stack.store, count, floatingDateTime(2025, 1, 1, 8))));
        state.SetIterationTime(duration<double>(steady_clock::now() - started).count());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
// Manual time, because each iteration also creates a directory and a schema that must not count.
BENCHMARK(BM_CreateThroughStore)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same writes inside one batch (as a backup import runs them): one commit instead of 10,000,
// so this shows the store's own cost without the disk's flush per commit.
void BM_CreateInOneBatch(benchmark::State& state) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        Stack stack(dir.filePath(QStringLiteral("batch.sqlite")));
        run(stack.db.select(QStringLiteral("SELECT 1")));
        TransactionRunner runner(stack.db);
        EventStore* store = &stack.store;
        // The lambda is not a coroutine itself. It returns createMany's task, which holds count
        // and the first start by value and refers to the store, so only the stack has to outlive
        // it.
        std::function<QCoro::Task<int>()> work = [store, count]() {
            return createMany(*store, count, floatingDateTime(2025, 1, 1, 8));
        };
        const auto started = steady_clock::now();
        benchmark::DoNotOptimize(run(runner.run<int>(work)));
        state.SetIterationTime(duration<double>(steady_clock::now() - started).count());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CreateInOneBatch)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MonthGrid(benchmark::State& state) {
    Stack stack(populatedFile(int(state.range(0))));
    LoadOccurrencesUseCase load(stack.store);
    std::size_t events = 0;
    std::size_t occurrences = 0;
    for (auto _ : state) {
        const LoadOccurrencesResult result = run(load.call(DateRange{kGridFirst, kGridEnd}));
        occurrences = 0;
        // Repeating events are expanded into their occurrences inside the timed loop, which
        // BM_RangeQueryOnly leaves out.
        for (const CalendarEvent& event : result.events) occurrences += occurrencesInRange(event, kGridFirst, kGridEnd).size();
        events = result.events.size();
        benchmark::DoNotOptimize(occurrences);
    }
    state.counters["events"] = double(events);
    state.counters["occurrences"] = double(occurrences);
}
BENCHMARK(BM_MonthGrid)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RangeQueryOnly(benchmark::State& state) {
    Stack stack(populatedFile(int(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(run(stack.dao.inRange(kGridFirst, kGridEnd)).size());
}
BENCHMARK(BM_RangeQueryOnly)->Arg(10000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

// Searches over 100,000 events: terms of three characters and more go through the trigram index;
// a query of shorter terms only reads the table once.
void BM_Search(benchmark::State& state) {
    static const struct {
        const char* query;
        const char* label;
    } kQueries[] = {
        {"dentista", "one term in 8% of the events"},
        {"Dentista café sala", "three terms"},
        {"12345", "one event"},
        {"revi", "start of a word"},
        {"yo", "short term: no index"},
    };
    const auto& query = kQueries[state.range(0)];
    Stack stack(populatedFile(100000));
    SearchEventsUseCase search(stack.store);
    const QString text = QString::fromUtf8(query.query);
    std::size_t found = 0;
    // Read after the set-up, so building the file is not counted; kAvgIterations then divides the
    // difference by the iterations.
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        found = run(search.call(text)).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
    state.counters["process_cpu_ms"] =
        benchmark::Counter(processCpuMs() - cpuBefore, benchmark::Counter::kAvgIterations);
    state.SetLabel(query.label);
}
// The range indexes kQueries, so its upper bound must follow the table's last entry.
BENCHMARK(BM_Search)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);

// Prints the plan of the range query so a run shows that it uses the start indexes.
void printRangePlan() {
    Stack stack(populatedFile(100000));
    // The SQL is spelled out here and does not follow changes made in EventsDao. A repeating event
    // reaches the range if its last possible start plus its length does: repeating until 23:00
    // with a length of two hours, it extends to 01:00 the next day.
    const auto rows = run(stack.db.select(QStringLiteral(
        "EXPLAIN QUERY PLAN SELECT * FROM \"event_model\" WHERE \"deleted_at\" IS NULL AND (\"start_at\" < ?1 AND "
        "((\"repeat\" = 'none' AND \"end_at\" >= ?2) OR (NOT (\"repeat\" = 'none') AND (\"repeat_until\" IS NULL OR "
        "\"repeat_until\" + \"end_at\" - \"start_at\" >= ?3)))) ORDER BY \"start_at\" ASC, \"id\" ASC")));
    std::printf("range query plan:\n");
    // The last column of EXPLAIN QUERY PLAN is the readable description of the step.
    for (const auto& row : rows) std::printf("  %s\n", qPrintable(std::get<QString>(row.back())));
}

} // namespace
} // namespace orvanta

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Runs after the argument check, so a mistyped option exits before the 100,000-event file is
    // built.
    orvanta::printRangePlan();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
