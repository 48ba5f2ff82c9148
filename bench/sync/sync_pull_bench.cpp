// The receiving side against the local cloud server: pulling 10,000 changes another device
// pushed into an empty database (20 pages of 500, each applied in one transaction), downloading
// a snapshot of as many records, and applying one received page of 500 events through the applier.
#include "bench/support/bench_support.h"
#include "app/startup/data_change_hub.h"
#include "database/app_database.h"
#include "database/change_recorder.h"
#include "database/events_dao.h"
#include "events/clock.h"
#include "settings/backup/backup_format.h"
#include "sync/account/account_service.h"
#include "sync/account/file_session_store.h"
#include "sync/cloud/cloud_api_client.h"
#include "sync/engine/change_applier.h"
#include "sync/engine/sync_change.h"
#include "sync/engine/sync_receiver.h"
#include "sync/hlc/hlc_clock.h"
#include "sync/hlc/hlc_persistence.h"
#include "sync/sources/event_sync_source.h"
#include "sync/sources/sync_source_set.h"
#include "sync/store/sync_store.h"
#include "sync/store/sync_store_hlc_state.h"
#include "tests/support/cloud_server/local_cloud_server.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvanta {
namespace {

using namespace std::chrono;
using bench::benchEvent;
using bench::FixedClock;
using bench::measuredStep;
using bench::run;

const QString kOtherDevice = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
const QString kThisDevice = QStringLiteral("dddddddddddddddddddddddddddddddd");

// Signs in as the local server's test account without a browser.
class TestTokenProvider final : public SignInProvider {
public:
    QCoro::Task<SignInAttempt> signIn() override {
        co_return SignInAttempt::success(SignInCredential{QStringLiteral("google"), QStringLiteral("test:ana:ana@example.org:Ana"), std::nullopt});
    }
    QCoro::Task<> signOut() override { co_return; }
    bool isConfigured() const override { return true; }
};

// A received event as another device sends it.
SyncChange eventChange(int i) {
    const CalendarEvent event = benchEvent(i);
    SyncChange change;
    change.entity = QStringLiteral("event");
    change.uid = event.uid;
    change.hlc = HlcTimestamp{1773000000000LL + i, 0, kOtherDevice}.toString();
    change.payload = nlohmann::json(eventToBackupJson(event));
    return change;
}

// This device's side: an empty database with the event source, the store, the clock and the
// applier, as the engine holds them.
struct Device {
    QTemporaryDir dir;
    AppDatabase db{dir.filePath(QStringLiteral("orvanta.sqlite"))};
    EventsDao dao{db};
    FixedClock now;
    DataChangeHub hub;
    SyncSourceSet sources{std::make_shared<EventSyncSource>(dao, now, hub), nullptr};
    SyncStore store{db};
    HlcClock clock{{}, kThisDevice};
    SyncStoreHlcState hlcStore{store};
    HlcPersistence persistence{clock, hlcStore};
    ChangeRecorder recorder{db};
    ChangeApplier applier{sources, clock, store};
    std::int64_t cursor = 0;
    bool snapshotNeeded = false;
    QString deviceId = kThisDevice;

    Device() {
        run(store.ensureReady());
        run(persistence.loadState(kThisDevice));
    }
};

// The cloud with `count` changes of another device, and this device's account signed in.
struct Cloud {
    testing::LocalCloudServer server;
    std::shared_ptr<CloudApiClient> client;
    std::shared_ptr<TestTokenProvider> google = std::make_shared<TestTokenProvider>();
    QTemporaryDir sessionDir;
    std::unique_ptr<AccountService> account;

    explicit Cloud(int count) {
        if (!server.start()) throw std::runtime_error(server.errorString().toStdString());
        for (int i = 0; i < count; ++i)
            server.service().appendChange(QStringLiteral("ana"), QStringLiteral("orvanta"), eventChange(i).toJson(), kOtherDevice);
        client = std::make_shared<CloudApiClient>(server.baseUrl().toString());
        AccountService::Services services;
        services.cloud = client;
        services.store = std::make_shared<FileSessionStore>(sessionDir.filePath(QStringLiteral("session.json")));
        services.google = google;
        services.apple = google;
        services.identity = ClientIdentity{QStringLiteral("orvanta"), DevicePlatform::linux, QStringLiteral("0.1.0"), QStringLiteral("bench")};
        account = std::make_unique<AccountService>(std::move(services));
        if (run(account->signIn(*google)).status != SignInStatus::ok) throw std::runtime_error("sign-in failed");
    }
};

// A new device with an empty database pulls all there is (from a snapshot when asked); only the
// pull is timed, and its CPU time is added to cpuMs. The cursor the device reached.
std::int64_t pullIntoNewDevice(benchmark::State& state, Cloud& cloud, SyncReceiver& receiver, bool fromSnapshot,
                               double& cpuMs) {
    state.PauseTiming();
    auto device = std::make_unique<Device>();
    device->snapshotNeeded = fromSnapshot;
    ReceiveContext context{device->cursor, device->snapshotNeeded, device->deviceId, {}, device->store, device->clock,
                           device->sources, device->recorder, device->applier, *cloud.account, *cloud.client,
                           &device->persistence};
    cpuMs += measuredStep(state, [&] { run(receiver.pull(context)); });
    const std::int64_t cursor = device->cursor;
    device.reset();
    state.ResumeTiming();
    return cursor;
}

void BM_PullRemoteChanges(benchmark::State& state) {
    const int count = int(state.range(0));
    Cloud cloud(count);
    SyncReceiver receiver;
    std::int64_t applied = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        applied = pullIntoNewDevice(state, cloud, receiver, false, cpuMs);
        if (applied != count) state.SkipWithError("the pull did not reach the last change");
    }
    state.counters["changes"] = double(applied);
    state.counters["process_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.SetLabel("pages of 500 from the local cloud server into an empty database");
}
BENCHMARK(BM_PullRemoteChanges)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A device that starts from a snapshot of an account of 10,000 events (after a wipe, or when the
// server no longer has the changes after its cursor): 20 snapshot pages, then an empty pull.
void BM_DownloadSnapshot(benchmark::State& state) {
    const int count = int(state.range(0));
    Cloud cloud(count);
    SyncReceiver receiver;
    double cpuMs = 0;
    for (auto _ : state) {
        if (pullIntoNewDevice(state, cloud, receiver, true, cpuMs) != count)
            state.SkipWithError("the snapshot did not stand for the last change");
    }
    state.counters["process_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.SetLabel("snapshot pages of 500 into an empty database");
}
BENCHMARK(BM_DownloadSnapshot)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One received page of 500 events through the applier in one transaction; arg 0: new events,
// 1: newer versions of events already stored.
void BM_ApplyPageThroughApplier(benchmark::State& state) {
    Device device;
    const bool updates = state.range(0) == 1;
    auto pageOf = [](int first) {
        std::vector<SyncChange> changes;
        for (int i = first; i < first + 500; ++i) changes.push_back(eventChange(i));
        return changes;
    };
    int next = 0;
    int round = 0;
    double cpuMs = 0;
    if (updates) {
        std::vector<SyncChange> existing = pageOf(0);
        std::function<QCoro::Task<void>()> seed = [&]() -> QCoro::Task<void> {
            QCoro::Task<std::vector<ApplyOutcome>> apply = device.applier.applyAll(existing);
            co_await apply;
        };
        run(device.db.transaction<void>(seed));
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<SyncChange> changes = pageOf(updates ? 0 : next);
        next += 500;
        ++round;
        if (updates)
            for (SyncChange& change : changes) change.hlc = HlcTimestamp{1774000000000LL + round, 0, kOtherDevice}.toString();
        std::function<QCoro::Task<void>()> work = [&]() -> QCoro::Task<void> {
            QCoro::Task<std::vector<ApplyOutcome>> apply = device.applier.applyAll(changes);
            co_await apply;
        };
        cpuMs += measuredStep(state, [&] { run(device.db.transaction<void>(work)); });
        state.ResumeTiming();
    }
    state.counters["process_cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.SetLabel(updates ? "500 changed events" : "500 new events");
}
BENCHMARK(BM_ApplyPageThroughApplier)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvanta
