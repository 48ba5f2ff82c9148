// Costs of the sync layer on the local database: applying a received page of 500 events in one
// transaction, enqueueing every event of a 10,000-event calendar, and reading the next 500 rows
// of a full outbox.
#include "bench/support/bench_support.h"
#include "app/startup/data_change_hub.h"
#include "database/app_database.h"
#include "database/events_dao.h"
#include "events/clock.h"
#include "settings/backup/backup_format.h"
#include "sync/sources/event_sync_source.h"
#include "sync/store/sync_store.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <optional>

namespace orvanta {
namespace {

using namespace std::chrono;
using bench::benchEvent;
using bench::FixedClock;
using bench::measuredStep;
using bench::run;
using bench::uidOf;

// Members are built from top to bottom and destroyed in reverse. Later ones are built on earlier
// ones, and dir comes first so that its folder is removed only after db is gone.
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
        const CalendarEvent event = benchEvent(i);
        // The leading number grows by one per event: event 7 gets 1773000000007-0000- followed by
        // the sending device's id.
        changes.push_back({event.uid, QStringLiteral("%1-0000-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb").arg(1773000000000LL + i),
                           nlohmann::json(eventToBackupJson(event))});
    }
    return changes;
}

// The coroutine keeps only the two pointers, so the caller must hold the source and the list until
// the task ends; run does so by not returning earlier. Changes are awaited one at a time, in list
// order.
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
        // Seeding happens before the loop, so the first measured page already meets stored events.
        std::function<QCoro::Task<void>()> seed = [&] { return applyAll(&stack.events, &existing); };
        run(stack.db.transaction<void>(seed));
    }
    double cpuMs = 0;
    for (auto _ : state) {
        // measuredStep expects a paused timer and leaves it paused, so the page is built outside
        // the timing and the timer is resumed for the loop's next round.
        state.PauseTiming();
        const auto changes = page(updates ? 0 : next, 500);
        // New events need uids not used before: the first round takes 0 to 499, the second 500 to
        // 999, so the database grows from round to round.
        next += 500;
        std::function<QCoro::Task<void>()> work = [&] { return applyAll(&stack.events, &changes); };
        cpuMs += measuredStep(state, [&] { run(stack.db.transaction<void>(work)); });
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
        // Emptied while the timer is paused, so that a round does not meet the rows enqueued by
        // the round before.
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
    // The value is overwritten in each round, so the counter shows the size of the last read and
    // tells whether a full page came back.
    for (auto _ : state) rows = run(stack.store.nextUnbatched()).size();
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_NextUnbatched)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvanta
