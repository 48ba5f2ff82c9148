// The sync coordinator over a real engine, database files and the local cloud server, in virtual
// time: the start, the tombstone purge and the reminder re-plan after received changes.
#include "sync/coordinator/sync_coordinator.h"

#include "events/usecases/reminder_replan_trigger.h"
#include "tests/sync/engine/engine_harness.h"

#include <QtGlobal>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::Device;
using testing::LocalCloudServer;
using testing::waitForTask;
using testing::waitUntil;

// Counts the re-plans the coordinator asks for.
class RecordingTrigger final : public ReminderReplanTrigger {
public:
    QCoro::Task<void> replanAsLongTask() override
    {
        // The body never suspends, so the count is already up when the call returns.
        ++replans;
        co_return;
    }
    int replans = 0;
};

// The log lines of the sync categories while it lives.
class SyncLog {
public:
    SyncLog()
    {
        // The message handler is a plain function with no object behind it, so it finds the log
        // through this static. That allows one living instance at a time, set before the handler
        // can be called.
        current_ = this;
        previous_ = qInstallMessageHandler(&SyncLog::handler);
    }
    ~SyncLog()
    {
        // The earlier handler goes back first; clearing the pointer before that would lose any
        // line logged in between.
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    QStringList lines;

private:
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        // A message may come without a category name, which counts here as an empty one and never
        // matches. Messages that don't match are dropped, not passed on to the previous handler.
        if (current_ && QByteArray(context.category ? context.category : "").startsWith("orvanta.sync"))
            current_->lines << message;
    }
    static inline SyncLog* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

// A session store whose keyring cannot be read.
class BrokenSessionStore final : public SessionStore {
public:
    QCoro::Task<std::optional<AccountSession>> read() override
    {
        // The co_return below is never reached, but it makes this function a coroutine: the
        // exception is then kept in the task and thrown at whoever awaits it, not out of the call
        // itself.
        throw std::runtime_error("keyring locked");
        co_return std::nullopt;
    }
    QCoro::Task<> write(AccountSession) override { co_return; }
    QCoro::Task<> remove() override { co_return; }
    QCoro::Task<QString> deviceId() override { co_return QStringLiteral("0123456789abcdef0123456789abcdef"); }
};

class SyncCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.errorString().toStdString(); }

    std::unique_ptr<SyncCoordinator> coordinatorOf(Device& device)
    {
        // The tests declare the device before the coordinator, so the coordinator is destroyed
        // first, while the engine, hub and database it was built on still exist. The trigger
        // belongs to the fixture and outlives both.
        return std::make_unique<SyncCoordinator>(*device.engine, *device.account, device.hub, trigger, device.dao,
                                                 device.time);
    }
    QStringList tombstoneUids(Device& device)
    {
        QStringList uids;
        for (const auto& [uid, at] : waitForTask(device.dao.listTombstones()))
            uids << uid;
        // Sorted so that comparisons don't depend on the order in which the database lists the
        // rows.
        uids.sort();
        return uids;
    }
    void startAndSettle(SyncCoordinator& coordinator, Device& device)
    {
        waitForTask(coordinator.ensureStarted());
        device.settle();
    }

    LocalCloudServer server;
    RecordingTrigger trigger;
};

TEST_F(SyncCoordinatorTest, EveryCallSharesOneStartThatLoadsTheSessionAndStartsTheEngine)
{
    Device device(server, QStringLiteral("a"));
    device.signIn(QStringLiteral("ana"));
    auto coordinator = coordinatorOf(device);
    EXPECT_FALSE(coordinator->isStarted());
    // Both tasks exist before either is awaited, so the second call is made without waiting for
    // the first start to end. The call further down covers the other case, a start already
    // complete.
    QCoro::Task<> first = coordinator->ensureStarted();
    QCoro::Task<> second = coordinator->ensureStarted();
    waitForTask(std::move(first));
    waitForTask(std::move(second));
    EXPECT_TRUE(coordinator->isStarted());
    EXPECT_TRUE(device.account->isLoaded());
    EXPECT_TRUE(device.engine->isStarted());
    device.settle();
    EXPECT_EQ(device.engine->status().state, SyncState::idle);
    // The start ran once: one binding, one first run.
    EXPECT_EQ(testing::requestCount(server, "pull") + testing::requestCount(server, "snapshot"), 1);
    waitForTask(coordinator->ensureStarted());
    device.settle();
    // Pulls and snapshots are added up because either may serve as a first run. A start that ran
    // again would bring the sum to 2.
    EXPECT_EQ(testing::requestCount(server, "pull") + testing::requestCount(server, "snapshot"), 1);
}

TEST_F(SyncCoordinatorTest, WithNoAccountEverBoundEveryDeletedEventIsPurgedAtStartWithItsOutboxRow)
{
    Device device(server, QStringLiteral("a"));
    const int kept = device.createEvent(QStringLiteral("Kept"));
    const int gone = device.createEvent(QStringLiteral("Gone"), 10);
    const int alsoGone = device.createEvent(QStringLiteral("Also gone"), 11);
    waitForTask(device.events.deleteEvent(gone, device.time->nowInstant()));
    waitForTask(device.events.deleteEvent(alsoGone, device.time->nowInstant()));
    ASSERT_EQ(tombstoneUids(device).size(), 2);
    // Three events and two deletions make three rows, not five: a deletion shares the outbox row
    // its event already has.
    ASSERT_EQ(device.outboxCount(), 3);

    auto coordinator = coordinatorOf(device);
    startAndSettle(*coordinator, device);
    // With no account there is nobody to send a deletion to, so neither age nor the waiting outbox
    // row holds a tombstone back: both were deleted a moment ago and still go, which takes the
    // outbox from three rows to one.
    EXPECT_TRUE(waitUntil([&] { return tombstoneUids(device).isEmpty(); }));
    EXPECT_EQ(device.outboxCount(), 1); // the live event's row waits for a first sign-in
    EXPECT_EQ(device.titles(), QStringList{QStringLiteral("Kept")});
    EXPECT_TRUE(waitForTask(device.dao.findById(kept)));
}

TEST_F(SyncCoordinatorTest, WithAnAccountOnlyTombstonesOlderThanNinetyDaysAndAlreadySentArePurged)
{
    Device device(server, QStringLiteral("a"));
    device.signIn(QStringLiteral("ana"));
    auto coordinator = coordinatorOf(device);
    startAndSettle(*coordinator, device);
    ASSERT_EQ(device.engine->status().state, SyncState::idle);

    const int recent = device.createEvent(QStringLiteral("Recent"));
    const int old = device.createEvent(QStringLiteral("Old"), 10);
    const QString recentUid = device.uidOf(recent);
    const QString oldUid = device.uidOf(old);
    waitForTask(device.events.deleteEvent(recent, device.time->nowInstant()));
    // Dated 91 days back, one day past the limit, while the other event is deleted now. Age is
    // then the only thing that tells the two apart once both are sent.
    waitForTask(device.events.deleteEvent(old, device.time->nowInstant() - std::chrono::hours(24 * 91)));
    // Both wait in the outbox: neither may go yet.
    waitForTask(coordinator->purgeTombstones());
    // The old tombstone is past the limit but unsent. Purging it here would lose the deletion
    // before the server heard of it.
    EXPECT_EQ(tombstoneUids(device).size(), 2);

    // The run that sends them ends idle, and the purge after it removes only the old one.
    device.time->advance(2s);
    device.settle();
    ASSERT_EQ(device.outboxCount(), 0);
    ASSERT_EQ(device.engine->status().state, SyncState::idle);
    EXPECT_TRUE(waitUntil([&] { return tombstoneUids(device) == QStringList{recentUid}; }))
        << tombstoneUids(device).join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(tombstoneUids(device).contains(oldUid));
}

TEST_F(SyncCoordinatorTest, AFailedStartIsLoggedAndThePurgeStillRuns)
{
    Device device(server, QStringLiteral("a"));
    const int gone = device.createEvent(QStringLiteral("Gone"));
    waitForTask(device.events.deleteEvent(gone, device.time->nowInstant()));
    // An account service whose stored session cannot be read.
    AccountService::Services services;
    services.cloud = device.cloud;
    services.store = std::make_shared<BrokenSessionStore>();
    services.google = device.google;
    services.apple = device.apple;
    AccountService broken(std::move(services));
    // Only the account service differs from the usual setup; the engine is the device's own, so it
    // staying stopped is the result of the failed session load.
    SyncCoordinator coordinator(*device.engine, broken, device.hub, trigger, device.dao, device.time);
    SyncLog log;
    // The failure doesn't reach the caller: the task ends normally and the log line is the only
    // sign of it, so the log has to be in place before this call.
    waitForTask(coordinator.ensureStarted());
    ASSERT_FALSE(log.lines.isEmpty());
    EXPECT_TRUE(log.lines.first().startsWith(QStringLiteral("sync: falha ao começar: "))) << log.lines.first().toStdString();
    EXPECT_TRUE(log.lines.first().contains(QStringLiteral("keyring locked")));
    EXPECT_FALSE(device.engine->isStarted());
    // Read at once, without waiting, so the purge must be over when the start's task ends. No
    // account was ever bound on this device, so a deletion made just now is old enough to go.
    EXPECT_TRUE(tombstoneUids(device).isEmpty());
}

TEST_F(SyncCoordinatorTest, TwoHundredReceivedEventsInOnePageRequestOneReplanHalfASecondAfterThePage)
{
    Device other(server, QStringLiteral("b"));
    other.signIn(QStringLiteral("ana"));
    other.start();
    for (int i = 0; i < 200; ++i)
        other.createEvent(QStringLiteral("Event %1").arg(i), 8 + i % 10);
    other.time->advance(2s);
    other.settle();
    ASSERT_EQ(other.outboxCount(), 0);

    Device device(server, QStringLiteral("a"));
    device.signIn(QStringLiteral("ana"));
    auto coordinator = coordinatorOf(device);
    startAndSettle(*coordinator, device);
    ASSERT_EQ(device.titles().size(), 200);
    // All 200 events are in the database by now, yet no re-plan has been asked for, because the
    // wait runs on virtual time and that has not been moved yet.
    EXPECT_EQ(trigger.replans, 0);
    // Steps of 499 ms and 1 ms pin the wait to exactly 500 ms: nothing before it, one re-plan on
    // it.
    device.time->advance(499ms);
    EXPECT_EQ(trigger.replans, 0);
    device.time->advance(1ms);
    EXPECT_TRUE(waitUntil([&] { return trigger.replans == 1; }));
    // Ten more seconds and a turn of the event loop would bring out a second re-plan, had the page
    // asked for more than one.
    device.time->advance(10s);
    QCoreApplication::processEvents();
    EXPECT_EQ(trigger.replans, 1);
}

TEST_F(SyncCoordinatorTest, EachBurstOfNotificationsReplansOnceAfterItsLastAndOnlyWhenTheHubChanged)
{
    Device device(server, QStringLiteral("a"));
    auto coordinator = coordinatorOf(device);
    startAndSettle(*coordinator, device);
    for (int i = 0; i < 5; ++i) {
        device.hub.notifyChanged();
        device.time->advance(300ms); // each one restarts the wait
    }
    // The notifications fall at 0, 300, 600, 900 and 1200 ms and the time is now 1500 ms. A wait
    // that didn't restart would have fired at 500 ms; this one has run for 300 ms since the last
    // notification, so 200 more complete it.
    EXPECT_EQ(trigger.replans, 0);
    device.time->advance(200ms);
    EXPECT_TRUE(waitUntil([&] { return trigger.replans == 1; }));
    EXPECT_FALSE(device.hub.changed()); // taken
    // A notification whose flag someone else already took re-plans nothing.
    device.hub.notifyChanged();
    (void)device.hub.takeChanged();
    // The full wait passes, so the count staying at 1 is due to the flag being down when the wait
    // ends, not to a wait still running.
    device.time->advance(500ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(trigger.replans, 1);
}

} // namespace
} // namespace orvanta
