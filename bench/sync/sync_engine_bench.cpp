// The sync engine end to end against the local cloud server on 127.0.0.1: the first sync of a
// 10,000-event calendar (seeding the outbox and pushing it in batches), receiving 10,000 changes
// another device pushed, and what an idle engine keeps doing afterwards (server requests and
// armed timers over a quiet second).
#include "bench/support/bench_support.h"
#include "app/host/client_identity.h"
#include "app/startup/data_change_hub.h"
#include "database/app_database.h"
#include "database/change_recorder.h"
#include "database/events_dao.h"
#include "engine/one_shot_timer.h"
#include "events/clock.h"
#include "settings/backup/backup_format.h"
#include "settings/preferences_backend.h"
#include "settings/preferences_store.h"
#include "sync/account/account_service.h"
#include "sync/account/file_session_store.h"
#include "sync/account/sign_in_provider.h"
#include "sync/cloud/cloud_api_client.h"
#include "sync/engine/sync_engine.h"
#include "sync/store/sync_store_hlc_state.h"
#include "sync/hlc/hlc_clock.h"
#include "sync/hlc/hlc_persistence.h"
#include "sync/sources/event_sync_source.h"
#include "sync/sources/settings_sync_source.h"
#include "sync/store/sync_store.h"
#include "tests/support/cloud_server/local_cloud_server.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace orvanta {
namespace {

using namespace std::chrono;
using bench::benchEvent;
using bench::run;
using testing::LocalCloudServer;

// Used both to fill and to check: the pull benchmark also expects the cursor to end at this
// number.
constexpr int kEvents = 10000;

// Runs the event loop until `done` holds (checked every millisecond).
void spinUntil(const std::function<bool()>& done)
{
    // The condition is tested once before the loop starts, so one that already holds returns
    // without waiting. Otherwise the timer tests it inside the running loop, which lets network
    // replies and other timers proceed between tests.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
}

// Keeps settings in memory, so a device starts without stored preferences and leaves none behind.
// Keys and values are passed by value, so a coroutine's frame has its own copies.
class MemoryBackend final : public PreferencesBackend {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto found = values_.constFind(key);
        co_return found == values_.cend() ? std::nullopt : std::optional<QString>(*found);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        values_.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        values_.remove(key);
        co_return;
    }

private:
    QHash<QString, QString> values_;
};

// Hands the local server's test token of one user to the account service.
class TokenProvider final : public SignInProvider {
public:
    explicit TokenProvider(QString sub) : sub_(std::move(sub)) {}
    QCoro::Task<SignInAttempt> signIn() override
    {
        // The single argument fills all three places of %1: for the user first0, the token has
        // first0 in each of them.
        co_return SignInAttempt::success(SignInCredential{QStringLiteral("google"),
                                                          QStringLiteral("test:%1:%1@example.org:%1").arg(sub_),
                                                          std::nullopt});
    }
    QCoro::Task<> signOut() override { co_return; }
    bool isConfigured() const override { return true; }

private:
    QString sub_;
};

// The event loop's timers, counting how many of those the engine armed are still armed.
class CountingTimers final : public TimerFactory {
public:
    // Each timer shares a flag with its handle and with the list here. The flag falls when the
    // timer fires or when its handle is destroyed, whichever comes first.
    std::unique_ptr<OneShotTimer> start(microseconds delay, std::function<void()> fire) override
    {
        auto armed = std::make_shared<bool>(true);
        flags_.push_back(armed);
        // The flag is cleared before fire runs, so a callback that arms the next timer adds one
        // live timer and is no longer counted itself.
        auto inner = qt_.start(delay, [armed, fire = std::move(fire)] {
            *armed = false;
            fire();
        });
        return std::make_unique<Handle>(std::move(inner), armed);
    }
    // The list keeps an entry for every timer ever started, and shared ownership keeps the flags
    // valid after their handles are gone. Five started, three fired and one dropped early gives 1.
    int live() const
    {
        return int(std::count_if(flags_.begin(), flags_.end(), [](const auto& f) { return *f; }));
    }

private:
    class Handle final : public OneShotTimer {
    public:
        Handle(std::unique_ptr<OneShotTimer> inner, std::shared_ptr<bool> armed)
            : inner_(std::move(inner)), armed_(std::move(armed))
        {
        }
        ~Handle() override { *armed_ = false; }

    private:
        std::unique_ptr<OneShotTimer> inner_;
        std::shared_ptr<bool> armed_;
    };
    QtTimerFactory qt_;
    std::vector<std::shared_ptr<bool>> flags_;
};

// A whole device: database file, event source, settings, account service and engine.
struct Device {
    // Members are initialised in the order of their declaration below, not of this list:
    // wallClock, hub and dao must stand above events, db above dao, recorder and hlcStore, and
    // clock and hlcState above hlc.
    Device(LocalCloudServer& server, const QString& user, const QString& folder)
        : db(std::make_shared<AppDatabase>(folder + QStringLiteral("/orvanta.sqlite"))),
          dao(*db),
          events(std::make_shared<DatabaseEventSyncSource>(dao, wallClock, hub)),
          settings(std::make_shared<SettingsSyncSource>(PreferencesStore::syncedKeys(), std::make_shared<MemoryBackend>())),
          clock(std::make_shared<HlcClock>()),
          recorder(std::make_shared<ChangeRecorder>(*db)),
          hlcStore(*db),
          hlcState(hlcStore),
          hlc(std::make_shared<HlcPersistence>(*clock, hlcState)),
          provider(std::make_shared<TokenProvider>(user))
    {
        cloud = std::make_shared<CloudApiClient>(server.baseUrl().toString());
        AccountService::Services services;
        services.cloud = cloud;
        services.store = std::make_shared<FileSessionStore>(folder + QStringLiteral("/session.json"));
        services.google = provider;
        services.apple = provider;
        services.identity = ClientIdentity{QStringLiteral("orvanta"), DevicePlatform::linux, QStringLiteral("0.1.0"),
                                           QStringLiteral("bench")};
        account = std::make_shared<AccountService>(std::move(services));
        SyncEngine::Parts parts;
        parts.sources.events = events;
        parts.sources.settings = settings;
        parts.database = db;
        parts.account = account;
        parts.cloud = cloud;
        parts.recorder = recorder;
        parts.clock = clock;
        parts.hlc = hlc;
        parts.timers = timers;
        engine = std::make_unique<SyncEngine>(std::move(parts));
    }
    // The engine goes first, while the parts it was built from are still there; the explicit reset
    // keeps this true even if members are reordered.
    ~Device() { engine.reset(); }

    // Signs in, starts and waits until the first run has ended.
    void firstSync()
    {
        // Signing in comes first, so that the engine starts with a signed-in account. Both
        // conditions have to hold: a run that is no longer in flight does not count as ended while
        // the status still says syncing.
        run(account->signIn(*provider));
        run(engine->start());
        spinUntil([this] { return !engine->runInFlight() && engine->status().state != SyncState::syncing; });
    }

    SystemClock wallClock;
    DataChangeHub hub;
    std::shared_ptr<AppDatabase> db;
    EventsDao dao;
    std::shared_ptr<DatabaseEventSyncSource> events;
    std::shared_ptr<SettingsSyncSource> settings;
    std::shared_ptr<HlcClock> clock;
    std::shared_ptr<ChangeRecorder> recorder;
    SyncStore hlcStore;
    SyncStoreHlcState hlcState;
    std::shared_ptr<HlcPersistence> hlc;
    std::shared_ptr<TokenProvider> provider;
    std::shared_ptr<CloudApiClient> cloud;
    std::shared_ptr<AccountService> account;
    std::shared_ptr<CountingTimers> timers = std::make_shared<CountingTimers>();
    std::unique_ptr<SyncEngine> engine;
};

// Writes straight to the source, without the engine, under the hlc of a made-up other device:
// event 2 gets 1773000000002-0000- and that device's id. The source must stay valid until the task
// ends.
QCoro::Task<void> storeEvents(EventSyncSource* source, int count)
{
    for (int i = 0; i < count; ++i) {
        const CalendarEvent event = benchEvent(i);
        const QString hlc = QStringLiteral("%1-0000-cccccccccccccccccccccccccccccccc").arg(1773000000000LL + i);
        QCoro::Task<void> apply = source->applyRemote(event.uid, false, hlc, nlohmann::json(eventToBackupJson(event)));
        co_await apply;
    }
}

LocalCloudServer& server()
{
    // Started at the first call and shared by both benchmarks. It is never deleted, so it lasts
    // until the process ends; a failed start aborts, because neither benchmark can run without it.
    static LocalCloudServer* instance = [] {
        auto* s = new LocalCloudServer;
        if (!s->start())
            qFatal("the local cloud server did not start");
        return s;
    }();
    return *instance;
}

// Counts on across rounds and benchmarks, so each round gets a user of its own; with a reused name
// the checks on change counts would include earlier rounds.
int nextUser = 0;

// Seeding and pushing a calendar of 10,000 events that never synced, until the first run is over.
// Afterwards, one quiet second: the requests the engine sent and the timers it kept armed.
void BM_FirstSyncOfLocalEvents(benchmark::State& state)
{
    double idleRequests = 0;
    double idleTimers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString user = QStringLiteral("first%1").arg(nextUser++);
        auto device = std::make_unique<Device>(server(), user, dir.path());
        std::function<QCoro::Task<void>()> fill = [&] { return storeEvents(device->events.get(), kEvents); };
        run(device->db->transaction<void>(fill));
        state.ResumeTiming();

        device->firstSync();

        state.PauseTiming();
        // Without this check, a sync that stopped early would pass for a fast one.
        if (device->engine->status().state != SyncState::idle || device->engine->status().pending != 0)
            state.SkipWithError("the first sync did not end idle with an empty outbox");
        if (server().service().changes(user, QStringLiteral("orvanta")).size() < std::size_t(kEvents))
            state.SkipWithError("the server did not receive every event");
        // Only the difference counts, as the requests of the sync itself are still in the server's
        // list. The event loop has to run during this second, or the engine's timers could not
        // fire and no request would be seen.
        const int before = int(server().requests().size());
        QEventLoop quiet;
        QTimer::singleShot(1000, &quiet, &QEventLoop::quit);
        quiet.exec();
        idleRequests += double(int(server().requests().size()) - before);
        // Read before the device is reset, since destroying the engine would drop its timers.
        idleTimers += double(device->timers->live());
        server().clearRequests();
        device.reset();
        state.ResumeTiming();
    }
    state.counters["events"] = kEvents;
    // The quiet period lasts one second per round, so the average per round is also a rate per
    // second: 2, 1 and 0 requests in three rounds give 1.
    state.counters["idle_requests_per_s"] = benchmark::Counter(idleRequests, benchmark::Counter::kAvgIterations);
    state.counters["idle_armed_timers"] = benchmark::Counter(idleTimers, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FirstSyncOfLocalEvents)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// A device new to an account that already holds 10,000 changes of another device: the first run
// pulls them in pages of 500 and applies them.
void BM_PullRemoteChanges(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString user = QStringLiteral("pull%1").arg(nextUser++);
        for (int i = 0; i < kEvents; ++i) {
            const CalendarEvent event = benchEvent(i);
            nlohmann::ordered_json change = {
                {"entity", "event"},
                {"uid", event.uid.toStdString()},
                {"hlc", QStringLiteral("%1-0000-dddddddddddddddddddddddddddddddd").arg(1773000000000LL + i).toStdString()},
                {"deleted", false},
                {"schema_version", 1},
                {"payload", nlohmann::ordered_json(eventToBackupJson(event))}};
            // The changes are put into the server's service directly, so preparing them costs no
            // requests. The last argument repeats the device id at the end of the hlc.
            server().service().appendChange(user, QStringLiteral("orvanta"), change,
                                            QStringLiteral("dddddddddddddddddddddddddddddddd"));
        }
        auto device = std::make_unique<Device>(server(), user, dir.path());
        state.ResumeTiming();

        device->firstSync();

        state.PauseTiming();
        // The user is new and was given exactly kEvents changes, so the cursor is expected to end
        // at 10,000.
        if (device->engine->status().state != SyncState::idle || device->engine->cursor() != kEvents)
            state.SkipWithError("the pull did not reach the server's last change");
        // The cursor shows only how far the device has read; counting the live events shows that
        // they were also written.
        if (run(device->dao.allLive()).size() != kEvents)
            state.SkipWithError("not every received event was stored");
        server().clearRequests();
        device.reset();
        state.ResumeTiming();
    }
    state.counters["changes"] = kEvents;
}
BENCHMARK(BM_PullRemoteChanges)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvanta
