// The first-sync guard: the account service signed in against the local cloud server, the long
// task over the host's real activity channel, and the engine's statuses published by the test.
#include "sync/coordinator/initial_sync_guard.h"

#include "app/host/keep_awake.h"
#include "app/host/long_task.h"
#include "engine/binary_messenger.h"
#include "host/linux/channel_activity.h"
#include "host/linux/sleep_inhibitor.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"
#include "tests/sync/account/account_test_support.h"
#include "tests/sync/coordinator/status_feed_double.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::AccountHarness;
using testing::ScriptedProvider;
using testing::StatusFeedDouble;
using testing::waitForTask;
using testing::waitUntil;

// The machine's sleep lock, had at once.
class HeldSleepInhibitor final : public SleepInhibitor {
public:
    void acquire(const QString&, Done done) override { done(QString()); }
    void release() override {}
};

class InitialSyncGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(h.start()) << h.server.errorString().toStdString();
        guardPtr = std::make_unique<InitialSyncGuard>(feed, *h.service, longTasks);
        QObject::connect(guardPtr.get(), &InitialSyncGuard::busyChanged, &context,
                         [this](bool busy) { told << (busy ? QStringLiteral("busy") : QStringLiteral("done")); });
    }

    void signIn(const QString& idToken)
    {
        h.google->next = ScriptedProvider::google(idToken);
        ASSERT_EQ(waitForTask(h.service->signIn(*h.google)).status, SignInStatus::ok);
    }
    // The host's activities open now, as reasons.
    QStringList activities() const
    {
        QStringList reasons;
        for (const auto& [token, reason] : activity.activities())
            reasons << reason;
        return reasons;
    }
    bool activityHeld() { return waitUntil([&] { return activities() == QStringList{LongTaskRunner::reason()}; }); }
    bool activityEnded() { return waitUntil([&] { return activities().isEmpty(); }); }

    AccountHarness h;
    EngineMessenger messenger;
    HeldSleepInhibitor inhibitor;
    ActivityChannel activity{messenger.host(), inhibitor};
    KeepAwakeService keepAwake{messenger.app()};
    LongTaskRunner longTasks{keepAwake};
    std::shared_ptr<StatusFeedDouble> feed = std::make_shared<StatusFeedDouble>();
    // Every test ends with no first sync guarded, so no long task outlives the runner; the guard
    // goes first, and the long task hears the host's last answer before the test ends.
    void TearDown() override
    {
        if (guardPtr) {
            EXPECT_FALSE(guardPtr->busy());
        }
        guardPtr.reset();
        EXPECT_TRUE(activityEnded());
        testing::waitPastTimers(std::chrono::milliseconds(0));
    }

    std::unique_ptr<InitialSyncGuard> guardPtr;
    InitialSyncGuard& guard() { return *guardPtr; }
    QStringList told;
    QObject context;
};

TEST_F(InitialSyncGuardTest, AFirstSignInIsGuardedFromItsFirstSyncingStatusUntilTheRunEnds)
{
    signIn(QStringLiteral("test:ana:ana@example.org:Ana"));
    guard().start();
    feed->publish(SyncState::syncing);
    EXPECT_TRUE(guard().busy());
    EXPECT_EQ(guard().count(), 1);
    ASSERT_TRUE(activityHeld());
    // Further syncing statuses of the same run change nothing.
    feed->publish(SyncState::syncing, 5);
    EXPECT_EQ(guard().count(), 1);
    feed->publish(SyncState::idle);
    EXPECT_FALSE(guard().busy());
    EXPECT_EQ(guard().lastDoneUserId(), QStringLiteral("ana"));
    EXPECT_TRUE(activityEnded());
    EXPECT_EQ(told, QStringList({QStringLiteral("busy"), QStringLiteral("done")}));

    // The next run, with a cursor above 0, is not a first sync.
    feed->cursorValue = 42;
    feed->publish(SyncState::syncing);
    EXPECT_FALSE(guard().busy());
    EXPECT_EQ(guard().count(), 1);

    // After a restart nobody is marked done: the cursor alone says the first sync is over.
    feed->publish(SyncState::idle);
    InitialSyncGuard restarted(feed, *h.service, longTasks);
    restarted.start();
    feed->publish(SyncState::syncing);
    EXPECT_FALSE(restarted.busy());
    EXPECT_EQ(restarted.count(), 0);
    feed->publish(SyncState::idle);
}

TEST_F(InitialSyncGuardTest, AFirstSyncThatEndsOfflineIsGuardedAgainOnTheNextAttempt)
{
    signIn(QStringLiteral("test:ana:ana@example.org:Ana"));
    guard().start();
    feed->publish(SyncState::syncing);
    feed->publish(SyncState::offline);
    EXPECT_FALSE(guard().busy());
    EXPECT_FALSE(guard().lastDoneUserId());
    ASSERT_TRUE(activityEnded());
    feed->publish(SyncState::syncing);
    EXPECT_TRUE(guard().busy());
    EXPECT_EQ(guard().count(), 2);
    feed->publish(SyncState::error);
    EXPECT_FALSE(guard().busy());
    EXPECT_FALSE(guard().lastDoneUserId());
}

TEST_F(InitialSyncGuardTest, ADoneUserIsNotGuardedAgainUntilSignedOut)
{
    signIn(QStringLiteral("test:ana:ana@example.org:Ana"));
    guard().start();
    feed->publish(SyncState::syncing);
    feed->publish(SyncState::idle);
    ASSERT_EQ(guard().lastDoneUserId(), QStringLiteral("ana"));
    // The cursor is back at 0 (a wipe, say), yet this user's first sync already completed.
    feed->publish(SyncState::syncing);
    EXPECT_FALSE(guard().busy());
    feed->publish(SyncState::idle);
    // Signing out forgets the user: the next first sync is guarded again.
    feed->publish(SyncState::signedOut);
    EXPECT_FALSE(guard().lastDoneUserId());
    feed->publish(SyncState::syncing);
    EXPECT_TRUE(guard().busy());
    EXPECT_EQ(guard().count(), 2);
    feed->publish(SyncState::idle);
}

TEST_F(InitialSyncGuardTest, AnotherUsersFirstSyncIsGuardedAfterOneWhoseWasDone)
{
    signIn(QStringLiteral("test:ana:ana@example.org:Ana"));
    guard().start();
    feed->publish(SyncState::syncing);
    feed->publish(SyncState::idle);
    waitForTask(h.service->signOutLocally());
    signIn(QStringLiteral("test:bruno:bruno@example.org:Bruno"));
    feed->publish(SyncState::syncing);
    EXPECT_TRUE(guard().busy());
    feed->publish(SyncState::idle);
    EXPECT_EQ(guard().lastDoneUserId(), QStringLiteral("bruno"));
}

TEST_F(InitialSyncGuardTest, NothingIsGuardedSignedOutOrBeforeStart)
{
    guard().start();
    feed->publish(SyncState::syncing);
    EXPECT_FALSE(guard().busy());
    signIn(QStringLiteral("test:ana:ana@example.org:Ana"));
    InitialSyncGuard notStarted(feed, *h.service, longTasks);
    feed->publish(SyncState::idle);
    feed->publish(SyncState::syncing);
    EXPECT_FALSE(notStarted.busy());
    EXPECT_TRUE(guard().busy());
    // A second start keeps the one subscription.
    const int subscriptions = feed->subscriptions;
    guard().start();
    EXPECT_EQ(feed->subscriptions, subscriptions);
    feed->publish(SyncState::idle);
}

TEST_F(InitialSyncGuardTest, WithoutAHostActivityTheGuardStillMarksTheFirstSync)
{
    // No activity handler: the long task runs without a token.
    EngineMessenger bare;
    KeepAwakeService noHost(bare.app());
    LongTaskRunner tasks(noHost);
    InitialSyncGuard plain(feed, *h.service, tasks);
    signIn(QStringLiteral("test:ana:ana@example.org:Ana"));
    plain.start();
    feed->publish(SyncState::syncing);
    EXPECT_TRUE(plain.busy());
    feed->publish(SyncState::idle);
    EXPECT_FALSE(plain.busy());
    EXPECT_EQ(plain.lastDoneUserId(), QStringLiteral("ana"));
    // The long task hears that no handler answers, and ends, before what it uses goes.
    testing::waitPastTimers(std::chrono::milliseconds(0));
}

} // namespace
} // namespace orvanta
