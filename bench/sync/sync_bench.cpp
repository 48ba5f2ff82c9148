// Costs of the sync layer on the local database: applying a received page of 500 events in one
// transaction, enqueueing every event of a 10,000-event calendar, and reading the next 500 rows
// of a full outbox.
#include "app/startup/data_change_hub.h"
#include "database/app_database.h"
#include "database/events_dao.h"
#include "events/clock.h"
#include "settings/backup/backup_format.h"
#include "sync/sources/event_sync_source.h"
#include "sync/store/sync_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <optional>
#include <sys/resource.h>

namespace orvanta {
namespace {

using namespace std::chrono;

template <typename T>
QCoro::Task<void> driveTask(QCoro::Task<T> task, std::optional<T>* out, bool* done, QEventLoop* loop) {
    out->emplace(co_await task);
    *done = true;
    loop->quit();
}

QCoro::Task<void> driveVoid(QCoro::Task<void> task, bool* done, QEventLoop* loop) {
    co_await task;
    *done = true;
    loop->quit();
}

// Runs the event loop until the task ends (the benchmark's tasks do not fail).
template <typename T>
T run(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto driver = driveVoid(std::move(task), &done, &loop);
        if (!done) loop.exec();
    } else {
        std::optional<T> out;
        auto driver = driveTask<T>(std::move(task), &out, &done, &loop);
        if (!done) loop.exec();
        return std::move(*out);
    }
}

// CPU time of every thread of the process (the UI thread and the database worker): next to the
// real time it shows how much of a run was work and how much was waiting for a processor.
double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec)) /
           1e3;
}

class FixedClock : public Clock {
public:
    FloatingDateTime now() const override { return floatingDateTime(2026, 3, 14, 9); }
    Instant nowInstant() const override { return Instant{seconds{1773478800}}; }
};

QString uidOf(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')); }

struct Stack {
    QTemporaryDir dir;
    AppDatabase db{dir.filePath(QStringLiteral("orvanta.sqlite"))};
    EventsDao dao{db};
    FixedClock clock;
    DataChangeHub hub;
    EventSyncSource events{dao, clock, hub};
    SyncStore store{db};
};

struct ReceivedChange {
    QString uid;
    QString hlc;
    nlohmann::json payload;
};

// A page of received events as another device sends them.
std::vector<ReceivedChange> page(int first, int count) {
    std::vector<ReceivedChange> changes;
    for (int i = first; i < first + count; ++i) {
        CalendarEvent event;
        event.uid = uidOf(i);
        event.title = QStringLiteral("Reunião de planejamento %1").arg(i);
        event.location = QStringLiteral("Sala %1").arg(i % 20);
        event.start = floatingDateTime(2026, 1, 1) + hours(i % 5000);
        event.end = event.start + minutes(45);
        event.reminder = MinutesBeforeReminder{10};
        event.createdAt = Instant{seconds{1773000000 + i}};
        event.updatedAt = event.createdAt;
        changes.push_back({event.uid, QStringLiteral("%1-0000-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb").arg(1773000000000LL + i),
                           nlohmann::json(eventToBackupJson(event))});
    }
    return changes;
}

QCoro::Task<void> applyAll(EventSyncSource* source, const std::vector<ReceivedChange>* changes) {
    for (const ReceivedChange& change : *changes) {
        QCoro::Task<void> apply = source->applyRemote(change.uid, false, change.hlc, change.payload);
        co_await apply;
    }
}

// One received page of 500 events applied in one transaction; arg 0: new events, 1: changes of
// events already stored.
void BM_ApplyReceivedPage(benchmark::State& state) {
    Stack stack;
    const bool updates = state.range(0) == 1;
    int next = 0;
    if (updates) {
        const auto existing = page(0, 500);
        std::function<QCoro::Task<void>()> seed = [&] { return applyAll(&stack.events, &existing); };
        run(stack.db.transaction<void>(seed));
    }
    double cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto changes = page(updates ? 0 : next, 500);
        next += 500;
        std::function<QCoro::Task<void>()> work = [&] { return applyAll(&stack.events, &changes); };
        const double before = processCpuMs();
        state.ResumeTiming();
        run(stack.db.transaction<void>(work));
        state.PauseTiming();
        cpuMs += processCpuMs() - before;
        state.ResumeTiming();
    }
    state.counters["process_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.SetLabel(updates ? "500 changed events" : "500 new events");
}
BENCHMARK(BM_ApplyReceivedPage)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

QStringList manyUids(int count) {
    QStringList uids;
    for (int i = 0; i < count; ++i) uids << uidOf(i);
    return uids;
}

void BM_EnqueueAll(benchmark::State& state) {
    Stack stack;
    const QStringList uids = manyUids(int(state.range(0)));
    run(stack.store.ensureReady());
    for (auto _ : state) {
        state.PauseTiming();
        run(stack.store.clearOutbox());
        state.ResumeTiming();
        run(stack.store.enqueueAll(QStringLiteral("event"), uids, 1773000000000));
    }
}
BENCHMARK(BM_EnqueueAll)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NextUnbatched(benchmark::State& state) {
    Stack stack;
    run(stack.store.enqueueAll(QStringLiteral("event"), manyUids(int(state.range(0))), 1773000000000));
    std::size_t rows = 0;
    for (auto _ : state) rows = run(stack.store.nextUnbatched()).size();
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_NextUnbatched)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvanta

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
