// The realtime link inside a real sync engine, against the local cloud server: what the server
// announces decides whether the engine syncs. The engine's and the link's timers run in virtual
// time; the sockets are real.
#include "sync/realtime/realtime_connection.h"
#include "sync/realtime/sync_socket_api.h"

#include "tests/sync/engine/engine_harness.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::CloudFault;
using testing::Device;
using testing::LocalCloudServer;
using testing::waitForTask;
using testing::waitUntil;

const QString wsPath = QStringLiteral("/v1/sync/orvanta/ws");

// Opens the socket with the account's fresh token; the frame keeps what it uses alive.
QCoro::Task<std::unique_ptr<RealtimeSocket>> openFor(std::shared_ptr<AccountService> account,
                                                     std::shared_ptr<CloudApiClient> cloud,
                                                     std::shared_ptr<TimerFactory> timers,
                                                     std::shared_ptr<RealtimeOpenAbort> abort)
{
    // The shared pointers are parameters of this coroutine and so stay in its frame until the
    // opening is done. Returning the inner task directly would release them as soon as the
    // function returned, while the task still works with *account and *cloud.
    QCoro::Task<std::unique_ptr<RealtimeSocket>> opening =
        openSyncSocket(*account, *cloud, QStringLiteral("orvanta"), SyncSocketOptions{15s, timers}, std::move(abort));
    co_return co_await std::move(opening);
}

class RealtimeEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << server.errorString().toStdString();
        device = std::make_unique<Device>(server, QStringLiteral("a"));
        // The device's engine again, this time with the real link.
        device->engine.reset();
        // The new engine is built on the parts of the device, so its database, account and
        // recorder stay the same. The old engine is gone by now, so two never share them.
        SyncEngine::Parts parts;
        parts.sources.events = device->eventSource;
        parts.sources.settings = device->settingsSource;
        parts.database = device->db;
        parts.account = device->account;
        parts.cloud = device->cloud;
        parts.recorder = device->recorder;
        parts.clock = device->clock;
        parts.hlc = device->hlc;
        // One object serves as clock and as timers, and the link gets it too. Advancing it by 2 s
        // moves the engine's time and also fires a reconnect that was due.
        parts.now = device->time;
        parts.timers = device->time;
        parts.realtime = [this](RealtimeCallbacks callbacks) {
            // Copies the shared pointers into the closure, so opening a socket does not depend on
            // the fixture's device pointer.
            RealtimeConnection::OpenSocket open = [account = device->account, cloud = device->cloud,
                                                   timers = device->time](std::shared_ptr<RealtimeOpenAbort> abort) {
                return openFor(account, cloud, timers, std::move(abort));
            };
            auto made = std::make_unique<RealtimeConnection>(std::move(open), std::move(callbacks), device->time);
            // The engine owns the link. This plain pointer is for looking at its state and is
            // valid only while that engine lives.
            link = made.get();
            return std::unique_ptr<RealtimeLink>(std::move(made));
        };
        device->engine = std::make_unique<SyncEngine>(std::move(parts));
        QObject::connect(device->engine.get(), &SyncEngine::mediaChanges, &context,
                         [this](qint64 seq) { media << seq; });
    }

    // Signed in, started, synced once and with the link up.
    void startLinked()
    {
        device->signIn(QStringLiteral("ana"));
        device->start();
        // The realtime flag can turn true while the first sync is still running; settle lets that
        // end before the state is checked.
        ASSERT_TRUE(waitUntil([&] { return device->engine->status().realtime; }, 10000))
            << device->engine->status().toString().toStdString();
        device->settle();
        ASSERT_EQ(device->engine->status().state, SyncState::idle);
    }
    // Pulls and snapshot pages that this device asked for.
    int pulls() const
    {
        // Requests are matched by access token, which leaves out those of the second device. Two
        // counts can be compared as long as the token was not renewed between them.
        const QString token = device->account->currentSession() ? device->account->currentSession()->accessToken : QString();
        int count = 0;
        for (const char* action : {"pull", "snapshot"})
            for (const auto& captured : server.requestsTo(QStringLiteral("/v1/sync/orvanta/") + QLatin1String(action)))
                if (captured.request.bearerToken() == token)
                    ++count;
        return count;
    }
    // A media announcement sent after `text` arrives after it: once it is seen, `text` was handled.
    void announceThenFence(const QString& text, qint64 fence)
    {
        // The fence must be a number that media does not hold yet, or the wait would end before
        // the text was handled. The final settle lets a sync that the text asked for run, so it
        // shows up in pulls().
        server.sendToSockets(QStringLiteral("ana"), text);
        server.sendToSockets(QStringLiteral("ana"),
                             QStringLiteral(R"({"type":"media_changed","seq":%1,"server_time":1})").arg(fence));
        ASSERT_TRUE(waitUntil([&] { return media.contains(fence); }));
        device->settle();
    }
    // Another device of the account pushes one event.
    void anotherDevicePushes(const QString& title)
    {
        // The second device is created on first use and signs in to the same account, so the
        // server announces its pushes to the first device's socket.
        if (!other) {
            other = std::make_unique<Device>(server, QStringLiteral("b"));
            other->signIn(QStringLiteral("ana"));
            other->start();
        }
        other->createEvent(title);
        // Moves the time of the second device so that it pushes its change. The first device's
        // reconnect wait runs on device->time and is not moved by this.
        other->time->advance(2s);
        other->settle();
    }

    // Destroyed in reverse order: context cuts the signal connection first, then the devices go,
    // and the server they talk to goes last.
    LocalCloudServer server;
    std::unique_ptr<Device> device;
    std::unique_ptr<Device> other;
    RealtimeConnection* link = nullptr;
    QList<qint64> media;
    QObject context;
};

TEST_F(RealtimeEngineTest, AChangedAboveTheCursorRequestsOneSyncAndOneAtTheCursorNothing)
{
    startLinked();
    const int before = pulls();
    const qint64 cursor = device->engine->cursor();
    // A number equal to the cursor means the device already has that change, so no request may
    // follow.
    announceThenFence(QStringLiteral(R"({"type":"changed","seq":%1,"server_time":1})").arg(cursor), 1);
    EXPECT_EQ(pulls(), before);
    anotherDevicePushes(QStringLiteral("From B")); // the server announces it to A's socket
    EXPECT_TRUE(waitUntil([&] { return device->titles() == QStringList{QStringLiteral("From B")}; }, 10000));
    device->settle();
    // One announcement leads to exactly one request. The media list still holds just the fence, so
    // the change was not taken for a media one.
    EXPECT_EQ(pulls(), before + 1);
    EXPECT_GT(device->engine->cursor(), cursor);
    EXPECT_EQ(media, QList<qint64>{1});
}

TEST_F(RealtimeEngineTest, AHelloAboveTheCursorAfterAReconnectSyncsOnce)
{
    startLinked();
    const int before = pulls();
    // The link is lost; a change arrives at the server meanwhile; the link comes back.
    server.closeSockets(QStringLiteral("ana"));
    ASSERT_TRUE(waitUntil([&] { return link->isReconnectArmed(); }));
    EXPECT_FALSE(device->engine->status().realtime);
    anotherDevicePushes(QStringLiteral("While away"));
    // Without a socket the device hears nothing of the push, and its own time stands still, so it
    // has no cause to ask.
    EXPECT_EQ(pulls(), before);
    // Ends the first reconnect wait. The hello of the new socket carries the server's number, now
    // above the device's cursor, and that alone makes it sync.
    device->time->advance(2s);
    ASSERT_TRUE(waitUntil([&] { return device->engine->status().realtime; }));
    EXPECT_TRUE(waitUntil([&] { return device->titles() == QStringList{QStringLiteral("While away")}; }, 10000));
    device->settle();
    EXPECT_EQ(pulls(), before + 1);
}

TEST_F(RealtimeEngineTest, AHelloOfANewerSchemaStopsSyncingWithoutARun)
{
    startLinked();
    const int before = pulls();
    CloudFault newer;
    newer.path = wsPath;
    // The usual hello announces schema 1. The fault is added before the sockets close, so that the
    // next handshake is the one that announces 2.
    newer.maxSchemaVersion = 2;
    server.addFault(newer);
    server.closeSockets(QStringLiteral("ana"));
    ASSERT_TRUE(waitUntil([&] { return link->isReconnectArmed(); }));
    device->time->advance(2s);
    ASSERT_TRUE(waitUntil([&] { return device->engine->status().state == SyncState::needsUpdate; }))
        << device->engine->status().toString().toStdString();
    device->settle();
    // The hello was enough to stop: the engine must not first ask for changes it may be unable to
    // read.
    EXPECT_EQ(pulls(), before);
}

TEST_F(RealtimeEngineTest, SigningOutStopsTheLinkAndClosesTheSocket)
{
    startLinked();
    ASSERT_EQ(server.openSocketCount(QStringLiteral("ana")), 1);
    waitForTask(device->account->signOutLocally());
    // The link object still exists after the sign-out, switched off by the engine, so its state
    // can be read here.
    EXPECT_TRUE(waitUntil([&] { return !link->isEnabled(); }));
    EXPECT_TRUE(waitUntil([&] { return server.openSocketCount(QStringLiteral("ana")) == 0; }));
    EXPECT_FALSE(device->engine->status().realtime);
}

} // namespace
} // namespace orvanta
