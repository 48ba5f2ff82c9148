#pragma once
// One device around a sync engine, on real parts: a database file, the event store with its change
// tracker, the synced settings over preferences in memory, the account service with a session
// file, and the local cloud server (shared by every device of a test). The engine's clock and
// timers are virtual; its realtime link records what the engine asks of it.
#include "app/startup/data_change_hub.h"
#include "database/app_database.h"
#include "database/change_recorder.h"
#include "database/event_store.h"
#include "database/events_dao.h"
#include "database/local_change_tracker.h"
#include "events/event_draft.h"
#include "settings/preferences_store.h"
#include "sync/engine/sync_engine.h"
#include "sync/hlc/hlc_clock.h"
#include "sync/hlc/hlc_persistence.h"
#include "sync/sources/event_sync_source.h"
#include "sync/sources/settings_sync_source.h"
#include "sync/store/sync_store.h"
#include "sync/store/sync_store_hlc_state.h"
#include "tests/support/cloud_server/local_cloud_server.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"
#include "tests/sync/account/account_test_support.h"
#include "tests/sync/engine/virtual_time.h"

#include <QDir>
#include <chrono>
#include <gtest/gtest.h>
#include <ostream>

namespace orvanta {

inline void PrintTo(const SyncStatus& status, std::ostream* os)
{
    *os << status.toString().toStdString();
}
inline void PrintTo(const SyncError& error, std::ostream* os)
{
    *os << error.toString().toStdString() << " status=" << (error.status ? *error.status : 0);
}
inline void PrintTo(SyncState state, std::ostream* os)
{
    *os << enumText(state).toStdString();
}

} // namespace orvanta

namespace orvanta::testing {

// The engine's realtime link: records the engine's calls; the test reports for the server.
class RecordingRealtime final : public RealtimeLink {
public:
    int starts = 0;
    int stops = 0;
    int reconnects = 0;
    bool enabled = false;
    RealtimeCallbacks callbacks;

    void start() override
    {
        ++starts;
        enabled = true;
    }
    // Like the real link, closing reports the link down.
    void stop() override
    {
        ++stops;
        enabled = false;
        if (callbacks.onConnected)
            callbacks.onConnected(false);
    }
    void reconnectNow() override { ++reconnects; }
};

// A timed event of an hour on 2026-03-20 at `hour`, with `notes`.
inline EventDraft eventDraft(const QString& title, int hour = 9, const QString& notes = {})
{
    EventDraft draft;
    draft.title = title;
    draft.notes = notes;
    draft.start = floatingDateTime(2026, 3, 20, hour);
    draft.end = floatingDateTime(2026, 3, 20, hour + 1);
    return draft;
}

class Device {
public:
    // `name` names its folder; every device of a test talks to `server`. `store`: where the account
    // keeps its session and the device id; none: a session file in the device's folder.
    Device(LocalCloudServer& server, const QString& name, std::shared_ptr<SessionStore> store = {})
        : server_(server),
          folder_(QDir(testHome()).filePath(name)),
          db(std::make_shared<AppDatabase>((QDir().mkpath(folder_), QDir(folder_).filePath("orvanta.sqlite")))),
          clock(std::make_shared<HlcClock>()),
          recorder(std::make_shared<ChangeRecorder>(*db)),
          tracker(*clock, *recorder),
          dao(*db),
          events(dao, tracker),
          eventSource(std::make_shared<DatabaseEventSyncSource>(dao, *time, hub)),
          settingsSource(std::make_shared<SettingsSyncSource>(PreferencesStore::syncedKeys(), backend)),
          prefs(std::make_shared<PreferencesStore>(vault, backend, settingsSource)),
          hlcStore(*db),
          hlcState(hlcStore),
          hlc(std::make_shared<HlcPersistence>(*clock, hlcState)),
          probe(*db)
    {
        cloud = std::make_shared<CloudApiClient>(server.baseUrl().toString());
        sessions = store ? std::move(store)
                         : std::make_shared<FileSessionStore>(QDir(folder_).filePath("session.json"));
        AccountService::Services services;
        services.cloud = cloud;
        services.store = sessions;
        services.google = google;
        services.apple = apple;
        services.identity = ClientIdentity{QStringLiteral("orvanta"), DevicePlatform::linux, QStringLiteral("0.1.0"), name};
        services.timers = accountTimers;
        account = std::make_shared<AccountService>(std::move(services));
        makeEngine();
    }

    ~Device() { engine.reset(); }

    // A new engine over the same data (a restart of the app).
    void makeEngine()
    {
        engine.reset();
        SyncEngine::Parts parts;
        parts.sources.events = eventSource;
        parts.sources.settings = settingsSource;
        parts.database = db;
        parts.account = account;
        parts.cloud = cloud;
        parts.recorder = recorder;
        parts.clock = clock;
        parts.hlc = hlc;
        parts.now = time;
        parts.timers = time;
        parts.realtime = [this](RealtimeCallbacks callbacks) {
            auto link = std::make_unique<RecordingRealtime>();
            link->callbacks = std::move(callbacks);
            realtime = link.get();
            return link;
        };
        engine = std::make_unique<SyncEngine>(std::move(parts));
        statuses.clear();
        QObject::connect(engine.get(), &SyncEngine::statusChanges, engine.get(),
                         [this](const SyncStatus& status) { statuses.push_back(status); });
    }

    // Signs `sub` in through the account service (its user id is `sub`).
    void signIn(const QString& sub)
    {
        google->next = ScriptedProvider::google(QStringLiteral("test:%1:%1@example.org:%1").arg(sub));
        const SignInResult result = waitForTask(account->signIn(*google));
        if (result.status != SignInStatus::ok)
            throw std::runtime_error("sign-in failed");
    }
    // Starts the engine and waits for the runs it set off.
    void start()
    {
        waitForTask(engine->start());
        settle();
    }
    // Waits until no run is under way, no queued step is left and every database call made (the
    // clock's state written after a run, say) has answered: the device may go after it.
    void settle()
    {
        waitUntil([this] { return !engine->runInFlight(); }, 20000);
        QCoreApplication::processEvents();
        waitUntil([this] { return !engine->runInFlight(); }, 20000);
        EXPECT_TRUE(finishDatabaseCalls(std::chrono::seconds(20)));
    }
    void sync() { waitForTask(engine->requestSync()); }

    int createEvent(const QString& title, int hour = 9, const QString& notes = {})
    {
        return waitForTask(events.create(eventDraft(title, hour, notes), time->nowInstant()));
    }
    QString uidOf(int id) { return waitForTask(dao.findById(id))->uid; }
    std::optional<QString> meta(const QString& key) { return waitForTask(probe.metaGet(key)); }
    void setMeta(const QString& key, std::optional<QString> value) { waitForTask(probe.metaSet(key, value)); }
    int outboxCount() { return waitForTask(probe.count()); }
    // The live events' titles, sorted.
    QStringList titles()
    {
        QStringList out;
        for (const EventModelData& row : waitForTask(dao.allLive()))
            out << row.title;
        out.sort();
        return out;
    }

private:
    LocalCloudServer& server_;
    QString folder_;

public:
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>();
    std::shared_ptr<AppDatabase> db;
    std::shared_ptr<HlcClock> clock;
    std::shared_ptr<ChangeRecorder> recorder;
    LocalChangeTracker tracker;
    EventsDao dao;
    EventStore events;
    DataChangeHub hub;
    std::shared_ptr<DatabaseEventSyncSource> eventSource;
    std::shared_ptr<MemoryPreferencesBackend> backend = std::make_shared<MemoryPreferencesBackend>();
    std::shared_ptr<MemorySecretStore> vault = std::make_shared<MemorySecretStore>();
    std::shared_ptr<SettingsSyncSource> settingsSource;
    std::shared_ptr<PreferencesStore> prefs;
    SyncStore hlcStore;
    SyncStoreHlcState hlcState;
    std::shared_ptr<HlcPersistence> hlc;
    // For reading and writing the sync tables from the test.
    SyncStore probe;
    std::shared_ptr<CloudApiClient> cloud;
    std::shared_ptr<SessionStore> sessions;
    // The account service's timers (the waits for the server's logout and the providers).
    std::shared_ptr<FakeTimers> accountTimers = std::make_shared<FakeTimers>();
    std::shared_ptr<ScriptedProvider> google = std::make_shared<ScriptedProvider>();
    std::shared_ptr<ScriptedProvider> apple = std::make_shared<ScriptedProvider>();
    std::shared_ptr<AccountService> account;
    RecordingRealtime* realtime = nullptr;
    std::vector<SyncStatus> statuses;
    std::unique_ptr<SyncEngine> engine;
};

// The push requests the server read, their bodies as JSON.
inline std::vector<nlohmann::json> pushBodies(LocalCloudServer& server)
{
    std::vector<nlohmann::json> bodies;
    for (const CapturedRequest& captured : server.requestsTo(QStringLiteral("/v1/sync/orvanta/push")))
        bodies.push_back(nlohmann::json::parse(captured.request.body.toStdString()));
    return bodies;
}

inline int requestCount(LocalCloudServer& server, const char* action)
{
    return int(server.requestsTo(QStringLiteral("/v1/sync/orvanta/") + QLatin1String(action)).size());
}

// Matching requests are answered normally, `delay` late (to catch the engine mid-run).
inline CloudFault slowAnswer(QString method, QString path, std::chrono::milliseconds delay)
{
    CloudFault slow;
    slow.method = std::move(method);
    slow.path = std::move(path);
    slow.delay = delay;
    return slow;
}

// One device against a fresh local cloud server; the device settles before it is torn down.
class OneDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        device = std::make_unique<Device>(server, QStringLiteral("a"));
    }
    void TearDown() override
    {
        if (device)
            device->settle();
        device.reset();
    }

    // Signed in as "ana", started, first run over.
    Device& boundDevice()
    {
        device->signIn(QStringLiteral("ana"));
        device->start();
        EXPECT_EQ(device->engine->status().state, SyncState::idle);
        return *device;
    }

    LocalCloudServer server;
    std::unique_ptr<Device> device;
};

} // namespace orvanta::testing
