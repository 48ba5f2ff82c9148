// Which account the local data belongs to, against the local cloud server: binding after a lost
// session, a switch of accounts with and without unsent changes, the crash-safe wipe, signing out
// and deleting the account.
#include "sync/store/parked_record.h"
#include "tests/support/qt_printers.h"
#include "tests/sync/engine/engine_harness.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// Takes a device through sign-ins, lost sessions, sign-outs and account deletions against a local
// cloud server, and checks whose data stays on the device and what reaches which account. Many
// tests start from anasDevice(), end the session with loseSession() and bring a user in with
// signInAndSettle(). The outcome is read from the engine's status, the outbox, the sync_meta keys
// such as owner_user_id and clear_pending, and the requests the server recorded. The engine's
// timers are virtual, so a delayed run starts only when a test advances the time, whereas answers
// from the server have to be waited for.
const QString kPushPath = QStringLiteral("/v1/sync/orvanta/push");
const QString kPullPath = QStringLiteral("/v1/sync/orvanta/pull");
const QString kLogoutPath = QStringLiteral("/v1/auth/logout");
const QString kMinutes = QStringLiteral("default_reminder_minutes");
const QString kTheme = QStringLiteral("theme_mode");

// The two static helpers take the device as a parameter, so they also serve tests that build
// devices of their own beside or instead of the fixture's.
class SyncEngineAccountTest : public OneDeviceTest {
protected:
    // Bound to "ana" with two events and the reminder default and theme set, all sent.
    Device& anasDevice()
    {
        Device& a = *device;
        a.signIn(QStringLiteral("ana"));
        a.start();
        a.createEvent(QStringLiteral("Ana 1"));
        a.createEvent(QStringLiteral("Ana 2"));
        // The two settings stand for the two fates a setting can have in a wipe: the reminder
        // default is removed, the theme stays.
        waitForTask(a.prefs->write(kMinutes, QStringLiteral("30")));
        waitForTask(a.prefs->write(kTheme, QStringLiteral("dark")));
        a.sync();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a reference.
        EXPECT_EQ(a.outboxCount(), 0);
        EXPECT_EQ(a.meta(QStringLiteral("owner_user_id")), QStringLiteral("ana"));
        return a;
    }
    // The session ends here without a sign-out (as when the server refuses it).
    static void loseSession(Device& d)
    {
        // Ended at the account service and not through the engine's signOut(), which would first
        // deal with unsent changes and clear the data. Here the events, the outbox and the owner
        // key all stay, and the tests build on that.
        waitForTask(d.account->signOutLocally());
        // A failed ASSERT leaves only this helper; the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(waitUntil([&] { return d.engine->status().state == SyncState::signedOut; }));
        d.settle();
    }
    // Signs `sub` in and waits for the binding and the runs it set off.
    static void signInAndSettle(Device& d, const QString& sub)
    {
        d.signIn(sub);
        // Does not wait for idle, because a binding may also end in accountSwitchPending or error.
        // Whatever state is reached counts, once it is neither signedOut nor syncing and no run is
        // in flight.
        ASSERT_TRUE(waitUntil([&] {
            const SyncState s = d.engine->status().state;
            return s != SyncState::signedOut && s != SyncState::syncing && !d.engine->runInFlight();
        }));
        d.settle();
    }
};

TEST_F(SyncEngineAccountTest, TheSameAccountAfterALostSessionContinuesWhereItLeftOff)
{
    Device& a = anasDevice();
    // Revoked at the server only, so the device still believes it is signed in and finds out when
    // the run for the next edit is refused.
    server.service().revokeSessions(QStringLiteral("ana"));
    a.createEvent(QStringLiteral("Offline 1"));
    a.statuses.clear();
    // Ends the pause that follows a local edit, which starts the run that sends Offline 1.
    a.time->advance(2s);
    a.settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(a.engine->status().state, SyncState::signedOut);
    // Searches all the statuses recorded since the clear, so the test does not depend on the last
    // one still carrying the error.
    const bool lostShown = std::any_of(a.statuses.begin(), a.statuses.end(), [](const SyncStatus& s) {
        return s.state == SyncState::signedOut && s.error == SyncError::sessionLost(QStringLiteral("invalid_token"));
    });
    EXPECT_TRUE(lostShown);
    EXPECT_EQ(a.realtime->enabled, false);

    a.createEvent(QStringLiteral("Offline 2"));
    // The refused push took nothing out of the outbox: Offline 1 is still there beside Offline 2,
    // hence 2.
    EXPECT_EQ(a.outboxCount(), 2) << "local edits keep filling the outbox";
    // Forgets the refused push, so that the bodies read below are only those sent after the new
    // sign-in.
    server.clearRequests();
    signInAndSettle(a, QStringLiteral("ana"));
    EXPECT_EQ(a.engine->status().state, SyncState::idle);
    EXPECT_EQ(a.titles(), (QStringList{"Ana 1", "Ana 2", "Offline 1", "Offline 2"})) << "nothing wiped";
    EXPECT_EQ(a.outboxCount(), 0);
    // The batch the refused push had formed goes first, then the change made since.
    const auto pushes = pushBodies(server);
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0]["changes"][0]["payload"]["title"], "Offline 1");
    EXPECT_EQ(pushes[1]["changes"][0]["payload"]["title"], "Offline 2");
    EXPECT_EQ(a.meta(QStringLiteral("first_sync_done")), QStringLiteral("1")) << "no new seeding";
}

TEST_F(SyncEngineAccountTest, AnotherAccountOverDataWithNothingUnsentWipesItAndTakesTheAccountsData)
{
    // Bea's account already holds an event from another device.
    {
        Device other(server, QStringLiteral("other"));
        other.signIn(QStringLiteral("bea"));
        other.start();
        other.createEvent(QStringLiteral("Bea"));
        other.sync();
        // Without this event in Bea's account, the check of the titles below could not show that
        // her data came in.
        ASSERT_EQ(server.service().changes(QStringLiteral("bea"), QStringLiteral("orvanta")).size(), 1u);
    }
    Device& a = anasDevice();
    // Read before the switch, because the wipe removes the rows that hold these uids.
    QSet<QString> anasUids;
    for (const EventModelData& row : waitForTask(a.dao.allLive()))
        anasUids.insert(row.uid);
    loseSession(a);
    signInAndSettle(a, QStringLiteral("bea"));

    EXPECT_EQ(a.engine->status().state, SyncState::idle);
    EXPECT_EQ(a.titles(), QStringList{"Bea"}) << "Ana's events went; Bea's came with the snapshot";
    EXPECT_EQ(waitForTask(a.backend->read(kMinutes)), std::nullopt) << "the reminder defaults are cleared";
    EXPECT_EQ(waitForTask(a.backend->read(kTheme)), QStringLiteral("dark")) << "other settings stay";
    EXPECT_EQ(a.meta(QStringLiteral("owner_user_id")), QStringLiteral("bea"));
    EXPECT_EQ(a.meta(QStringLiteral("snapshot_pending")), std::nullopt) << "the snapshot ran";
    EXPECT_EQ(a.meta(QStringLiteral("clear_pending")), std::nullopt);
    // The request log was not cleared, so it also covers the first runs of both devices: the one
    // snapshot is that of Bea's binding over Ana's data.
    EXPECT_EQ(requestCount(server, "snapshot"), 1);
    // None of Ana's events reached Bea's account.
    for (const auto& stored : server.service().changes(QStringLiteral("bea"), QStringLiteral("orvanta")))
        EXPECT_FALSE(anasUids.contains(QString::fromStdString(stored.change["uid"].get<std::string>())));
}

TEST_F(SyncEngineAccountTest, UnsentChangesOfThePreviousOwnerWaitForTheUsersDecision)
{
    Device& a = anasDevice();
    loseSession(a);
    for (int i = 0; i < 3; ++i)
        a.createEvent(QStringLiteral("Não enviado %1").arg(i));
    signInAndSettle(a, QStringLiteral("bea"));

    // The same switch as in the test before, but the three unsent changes keep the engine from
    // wiping: it stops and reports how many would be lost.
    EXPECT_EQ(a.engine->status().state, SyncState::accountSwitchPending);
    EXPECT_EQ(a.engine->status().pending, 3);
    EXPECT_FALSE(a.realtime->enabled);
    EXPECT_EQ(waitForTask(a.engine->readPendingSwitch()), PendingAccountSwitch{3});
    // The 2 events of anasDevice() and the 3 unsent ones.
    EXPECT_EQ(a.titles().size(), 5) << "nothing deleted";
    // Earlier runs have already pulled, so the checks below compare with the counts taken here and
    // not with zero.
    const int pulls = requestCount(server, "pull");
    const int reconnects = a.realtime->reconnects;
    a.sync();
    a.engine->nudge();
    a.settle();
    EXPECT_EQ(requestCount(server, "pull"), pulls) << "no run while the switch waits";
    EXPECT_EQ(a.realtime->reconnects, reconnects) << "nor a reconnect";

    // Refused: Bea leaves, Ana's data stays with its three changes.
    waitForTask(a.engine->dropPendingSwitch());
    // Dropping the switch also ends Bea's session. The device is then back where loseSession()
    // left it, with Ana as owner and her outbox untouched.
    EXPECT_FALSE(a.account->currentSession());
    EXPECT_EQ(a.engine->status().state, SyncState::signedOut);
    EXPECT_EQ(waitForTask(a.engine->readPendingSwitch()), std::nullopt);
    EXPECT_EQ(a.outboxCount(), 3);
    EXPECT_EQ(a.meta(QStringLiteral("owner_user_id")), QStringLiteral("ana"));

    // Asked again, and accepted: wiped and bound to Bea.
    signInAndSettle(a, QStringLiteral("bea"));
    // Refusing left the outbox as it was, so the question comes back with the same 3. Fatal,
    // because accepting makes sense only while a switch waits.
    ASSERT_EQ(waitForTask(a.engine->readPendingSwitch()), PendingAccountSwitch{3});
    waitForTask(a.engine->acceptAccountSwitch());
    a.settle();
    EXPECT_EQ(a.engine->status().state, SyncState::idle);
    // Bea's account holds no events in this test, so the empty list means that all five of Ana's
    // went.
    EXPECT_TRUE(a.titles().isEmpty());
    EXPECT_EQ(a.meta(QStringLiteral("owner_user_id")), QStringLiteral("bea"));
    EXPECT_EQ(waitForTask(a.engine->readPendingSwitch()), std::nullopt);
    EXPECT_TRUE(a.realtime->enabled);
}

TEST_F(SyncEngineAccountTest, AWipeCutShortIsFinishedByTheNextBindingOfAUser)
{
    Device& a = anasDevice();
    loseSession(a);
    // As if the process had ended right after marking the wipe.
    a.setMeta(QStringLiteral("clear_pending"), QStringLiteral("1"));
    // Only the engine is new; the database, the preferences and the account service carry over, so
    // the marker is what tells it of the unfinished wipe.
    a.makeEngine();
    a.start();
    EXPECT_EQ(a.engine->status().state, SyncState::signedOut);
    EXPECT_EQ(a.meta(QStringLiteral("clear_pending")), QStringLiteral("1")) << "no user: the marker stays";
    EXPECT_EQ(a.titles().size(), 2);

    signInAndSettle(a, QStringLiteral("ana"));
    // The marker counts for more than the matching owner: Ana signs in over her own data and it is
    // still wiped.
    EXPECT_EQ(a.meta(QStringLiteral("clear_pending")), std::nullopt);
    EXPECT_EQ(a.meta(QStringLiteral("owner_user_id")), QStringLiteral("ana"));
    EXPECT_EQ(a.engine->status().state, SyncState::idle);
    // Wiped, then the account's own snapshot brought its events back.
    EXPECT_EQ(a.titles(), (QStringList{"Ana 1", "Ana 2"}));
    // The titles alone cannot tell a wipe from no wipe, as both end with the same two events. The
    // snapshot request proves that they were fetched again.
    EXPECT_EQ(requestCount(server, "snapshot"), 1);
}

TEST_F(SyncEngineAccountTest, AFailedWipeIsShownAndARequestedSyncRedoesIt)
{
    Device& a = anasDevice();
    loseSession(a);
    // Makes the removal of the reminder default fail. By then the wipe has emptied the outbox and
    // deleted the events, as the checks below show.
    a.backend->failingWrites.insert(kMinutes);
    signInAndSettle(a, QStringLiteral("bea"));
    EXPECT_EQ(a.engine->status().state, SyncState::error);
    EXPECT_EQ(a.engine->status().error, SyncError::clearFailed());
    EXPECT_FALSE(a.engine->status().realtime);
    EXPECT_EQ(a.meta(QStringLiteral("clear_pending")), QStringLiteral("1"));
    EXPECT_EQ(a.outboxCount(), 0);
    EXPECT_TRUE(a.titles().isEmpty()) << "the steps before the failure stay done";
    a.engine->nudge();
    a.settle();
    EXPECT_EQ(a.engine->status().error, SyncError::clearFailed()) << "still failing";
    // Only a sync the user asks for tries the wipe again: a local edit arms no run.
    a.createEvent(QStringLiteral("Entretanto"));
    ASSERT_TRUE(waitUntil([&] { return a.engine->status().pending == 1; }));
    // On a bound device this edit would arm the pause that other tests end with advance(2s).
    EXPECT_EQ(a.time->liveCount(), 0u);

    // The fault has to go before the sync is asked for, or the wipe would fail at the same step
    // again.
    a.backend->failingWrites.clear();
    a.sync();
    a.settle();
    EXPECT_EQ(a.engine->status().state, SyncState::idle);
    EXPECT_EQ(a.meta(QStringLiteral("clear_pending")), std::nullopt);
    EXPECT_EQ(a.meta(QStringLiteral("owner_user_id")), QStringLiteral("bea"));
    EXPECT_EQ(waitForTask(a.backend->read(kMinutes)), std::nullopt);
}

TEST_F(SyncEngineAccountTest, AWipeThatFailsAtAnyStepEndsCleanAfterARestart)
{
    // One way to break the wipe: the step's name, the fault that stops it there and whether Ana
    // leaves a change unsent.
    struct Case {
        const char* step;
        // A trigger that makes the step fail; none: the reminder default cannot be removed.
        const char* trigger;
        // Ana leaves a change unsent (the user then accepts to lose it): the outbox has a row.
        bool unsent = false;
    };
    // The step names the device's folder and both accounts, so it must be unique: with "outbox"
    // the users are ana_outbox and bea_outbox, and no case sees another's data on the shared
    // server.
    const std::vector<Case> cases = {
        {"marker", "BEFORE INSERT ON sync_meta WHEN NEW.key = 'clear_pending'"},
        {"outbox", "BEFORE DELETE ON sync_outbox", true},
        {"events", "BEFORE DELETE ON event_model"},
        {"settings", nullptr},
        {"parked", "BEFORE DELETE ON sync_parked"},
        {"meta", "BEFORE DELETE ON sync_meta WHEN OLD.key = 'cursor'"},
        {"marks", "BEFORE INSERT ON sync_meta WHEN NEW.key = 'snapshot_pending'"},
        {"owner", "BEFORE DELETE ON sync_meta WHEN OLD.key = 'owner_user_id'"},
        {"last", "BEFORE DELETE ON sync_meta WHEN OLD.key = 'clear_pending'"},
    };
    // Each case makes its own device, so the fixture's goes first; TearDown() accepts that it is
    // gone.
    device.reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const QString ana = QStringLiteral("ana_%1").arg(QLatin1String(c.step));
        const QString bea = QStringLiteral("bea_%1").arg(QLatin1String(c.step));
        Device d(server, QLatin1String(c.step));
        d.signIn(ana);
        d.start();
        d.createEvent(QStringLiteral("De Ana"));
        waitForTask(d.prefs->write(kMinutes, QStringLiteral("15")));
        d.sync();
        // Parked by hand to give the wipe a row to delete: a row trigger on sync_parked does not
        // fire on an empty table, and that case would pass its step without failing.
        ParkedRecord parked{QStringLiteral("event"), QStringLiteral("p1"), QStringLiteral("h"), std::nullopt, 1};
        waitForTask(d.probe.park(parked));
        loseSession(d);
        // The outbox needs a row for its trigger in the same way. The unsent change also makes the
        // engine ask before it wipes, so this case has to accept the switch below.
        if (c.unsent)
            d.createEvent(QStringLiteral("Não enviado"));

        if (c.trigger) {
            // RAISE(ABORT) makes the statement that fired the trigger fail and undoes what it did.
            // For "events" the text reads CREATE TRIGGER injected BEFORE DELETE ON event_model
            // BEGIN SELECT RAISE(ABORT, 'injected'); END. It is created only after Ana's sync and
            // the lost session, so that their own writes go through.
            const QString sql = QStringLiteral("CREATE TRIGGER injected %1 BEGIN SELECT RAISE(ABORT, 'injected'); END")
                                    .arg(QLatin1String(c.trigger));
            waitForTask(d.db->execute(sql));
        } else {
            // Preferences live outside the database, where no trigger reaches them, so the fault
            // is put into their backend.
            d.backend->failingWrites.insert(kMinutes);
        }
        signInAndSettle(d, bea);
        if (c.unsent) {
            EXPECT_EQ(d.engine->status().state, SyncState::accountSwitchPending);
            waitForTask(d.engine->acceptAccountSwitch());
        }
        EXPECT_EQ(d.engine->status().error, SyncError::clearFailed());
        EXPECT_EQ(d.engine->status().state, SyncState::error);
        // In the "marker" case writing the marker is itself what fails, so there is none to find.
        if (std::string_view(c.step) != "marker") {
            EXPECT_EQ(d.meta(QStringLiteral("clear_pending")), QStringLiteral("1")) << "the marker stays until the end";
        }

        // The process ends here and starts again without the fault.
        d.makeEngine();
        // The old engine is already gone when the fault is lifted, so finishing the wipe falls to
        // the new one.
        waitForTask(d.db->execute(QStringLiteral("DROP TRIGGER IF EXISTS injected")));
        d.backend->failingWrites.clear();
        // Nothing is accepted a second time here. In the "outbox" case the unsent row survived the
        // failed delete, but with the marker set the wipe goes on without asking again.
        d.start();
        d.settle();
        EXPECT_EQ(d.engine->status().state, SyncState::idle);
        EXPECT_FALSE(d.engine->status().error);
        EXPECT_TRUE(d.titles().isEmpty());
        EXPECT_EQ(d.outboxCount(), 0);
        EXPECT_EQ(waitForTask(d.probe.getParked(QStringLiteral("event"), QStringLiteral("p1"))), std::nullopt);
        EXPECT_EQ(waitForTask(d.backend->read(kMinutes)), std::nullopt);
        EXPECT_EQ(d.meta(QStringLiteral("owner_user_id")), bea);
        EXPECT_EQ(d.meta(QStringLiteral("clear_pending")), std::nullopt);
        EXPECT_EQ(d.meta(QStringLiteral("snapshot_pending")), std::nullopt);
    }
}

TEST_F(SyncEngineAccountTest, ABindingThatFailsIsShownAndRunsStayRefused)
{
    Device& a = *device;
    // Fails only the write of the owner key, so the sign-in itself succeeds and it is the binding
    // that breaks.
    waitForTask(a.db->execute(QStringLiteral("CREATE TRIGGER injected BEFORE INSERT ON sync_meta "
                                             "WHEN NEW.key = 'owner_user_id' BEGIN SELECT RAISE(ABORT, 'injected'); END")));
    a.signIn(QStringLiteral("ana"));
    a.start();
    EXPECT_EQ(a.engine->status().state, SyncState::error);
    ASSERT_TRUE(a.engine->status().error);
    EXPECT_EQ(a.engine->status().error->reason, QStringLiteral("internal"));
    a.sync();
    a.engine->nudge();
    a.settle();
    // Counted from the start of the test: no pull went out at the start, for the requested sync or
    // for the nudge.
    EXPECT_EQ(requestCount(server, "pull"), 0);
    EXPECT_EQ(a.realtime->starts, 0);
}

TEST_F(SyncEngineAccountTest, ASyncAskedForDuringADeletionDoesNotRedoAFailedWipe)
{
    Device& a = anasDevice();
    loseSession(a);
    a.backend->failingWrites.insert(kMinutes);
    signInAndSettle(a, QStringLiteral("bea"));
    ASSERT_EQ(a.engine->status().error, SyncError::clearFailed());
    // From here on the wipe could succeed, so only the deletion under way can be what holds it
    // back.
    a.backend->failingWrites.clear();
    const int starts = a.realtime->starts;

    // The late answer opens a window in which the deletion is in flight. Waiting for its request
    // to reach the server puts the nudge inside that window.
    server.addFault(slowAnswer(QStringLiteral("DELETE"), QStringLiteral("/v1/me"), 300ms));
    QCoro::Task<QString> deleting = a.engine->deleteAccount(QStringLiteral("bea@example.org"));
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(QStringLiteral("/v1/me")).isEmpty(); }));
    a.engine->nudge();
    waitForTask(std::move(deleting));
    a.settle();
    EXPECT_FALSE(a.account->currentSession());
    // A redone wipe would have gone on to bind Bea, and the binding starts the realtime link.
    EXPECT_EQ(a.realtime->starts, starts) << "no binding while the deletion ran";
    EXPECT_EQ(a.meta(QStringLiteral("clear_pending")), QStringLiteral("1")) << "left for the next binding";
}

TEST_F(SyncEngineAccountTest, SigningOutWithUnsentChangesOfflineAsksFirstThenDiscards)
{
    Device& a = anasDevice();
    server.addFault(CloudFault::dropConnection(QStringLiteral("POST"), kPushPath).withTimes(-1));
    a.createEvent(QStringLiteral("Preso 1"));
    a.createEvent(QStringLiteral("Preso 2"));

    const SignOutResult asked = waitForTask(a.engine->signOut(false));
    // The fields are status, unsent, offline and cleared, in the order the text further down
    // prints them: 2 changes unsent, server out of reach, nothing cleared.
    EXPECT_EQ(asked, (SignOutResult{SignOutStatus::unsentChanges, 2, true, false}));
    EXPECT_TRUE(a.account->currentSession()) << "nothing changes";
    EXPECT_EQ(a.titles().size(), 4);

    const SignOutResult done = waitForTask(a.engine->signOut(true));
    // Still 2 unsent, now as the number of changes that were discarded.
    EXPECT_EQ(done, (SignOutResult{SignOutStatus::signedOut, 2, true, true}));
    EXPECT_EQ(done.toString(), QStringLiteral("SignOutResult(SignOutStatus.signedOut unsent=2 offline=true cleared=true)"));
    EXPECT_FALSE(a.account->currentSession());
    EXPECT_EQ(a.engine->status().state, SyncState::signedOut);
    EXPECT_EQ(a.engine->status().pending, 0);
    EXPECT_FALSE(a.engine->status().lastSyncAt);
    EXPECT_TRUE(a.titles().isEmpty());
    EXPECT_EQ(a.outboxCount(), 0);
    EXPECT_EQ(a.meta(QStringLiteral("owner_user_id")), std::nullopt);
    EXPECT_EQ(a.meta(QStringLiteral("clear_pending")), std::nullopt);
    EXPECT_EQ(a.time->liveCount(), 0u) << "no retry left armed";
    server.clearFaults();
}

TEST_F(SyncEngineAccountTest, SigningOutWithNothingUnsentSendsNothing)
{
    Device& a = anasDevice();
    server.clearRequests();
    const SignOutResult result = waitForTask(a.engine->signOut(false));
    EXPECT_EQ(result, (SignOutResult{SignOutStatus::signedOut, 0, false, true}));
    EXPECT_EQ(requestCount(server, "push") + requestCount(server, "pull"), 0);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/v1/auth/logout")).size(), 1);
    // With no session left there is nothing to end, and cleared is false because this call wiped
    // nothing.
    EXPECT_EQ(waitForTask(a.engine->signOut(false)), (SignOutResult{SignOutStatus::notSignedIn, 0, false, false}));

    // Signed in again, the account syncs as before.
    signInAndSettle(a, QStringLiteral("ana"));
    EXPECT_EQ(a.engine->status().state, SyncState::idle);
    // The sum leaves open whether the cleared device catches up by pulling or by snapshot; one
    // request of either kind is enough.
    EXPECT_GE(requestCount(server, "pull") + requestCount(server, "snapshot"), 1);
}

TEST_F(SyncEngineAccountTest, SigningOutWithOneChangeUnsentSendsItFirst)
{
    Device& a = anasDevice();
    a.createEvent(QStringLiteral("Última"));
    // The virtual time is not advanced, so the edit's own delayed run cannot start: the push
    // counted below is the one that signOut() makes.
    server.clearRequests();
    const SignOutResult result = waitForTask(a.engine->signOut(false));
    // Unsent is 0 although a change was waiting, since it had been sent by the time the sign-out
    // ended.
    EXPECT_EQ(result, (SignOutResult{SignOutStatus::signedOut, 0, false, true}));
    ASSERT_EQ(pushBodies(server).size(), 1u);
    EXPECT_EQ(pushBodies(server)[0]["changes"][0]["payload"]["title"], "Última");
}

TEST_F(SyncEngineAccountTest, SigningOutWhileASwitchWaitsSignsTheNewAccountOutAndKeepsTheOldData)
{
    Device& a = anasDevice();
    loseSession(a);
    // This one unsent change is what makes Bea's sign-in wait for a decision and not wipe at once.
    a.createEvent(QStringLiteral("Guardado"));
    signInAndSettle(a, QStringLiteral("bea"));
    ASSERT_EQ(a.engine->status().state, SyncState::accountSwitchPending);

    const SignOutResult result = waitForTask(a.engine->signOut(false));
    // Reports 0 unsent although the outbox holds a change: it belongs to Ana, not to the account
    // signing out. For the same reason signOut(false) neither asks nor clears.
    EXPECT_EQ(result, (SignOutResult{SignOutStatus::signedOut, 0, false, false}));
    EXPECT_FALSE(a.account->currentSession());
    EXPECT_EQ(a.outboxCount(), 1);
    EXPECT_EQ(a.titles().size(), 3);
    EXPECT_EQ(a.meta(QStringLiteral("owner_user_id")), QStringLiteral("ana"));
}

TEST_F(SyncEngineAccountTest, DeletingTheAccountKeepsTheEventsAndTheClockButNotTheBinding)
{
    Device& a = anasDevice();
    const QString seenKey = QStringLiteral("settings_seen:") + kTheme;
    // The key must exist beforehand, or finding it after the deletion would prove nothing.
    ASSERT_TRUE(a.meta(seenKey));
    // The text has to match the address that Device::signIn() built for this user; the next test
    // passes another one and gets an exception.
    const QString jobId = waitForTask(a.engine->deleteAccount(QStringLiteral("ana@example.org")));
    EXPECT_FALSE(jobId.isEmpty());
    EXPECT_FALSE(a.account->currentSession());
    EXPECT_EQ(a.engine->status().state, SyncState::signedOut);
    EXPECT_FALSE(a.engine->status().lastSyncAt);
    // Unlike a sign-out, which clears the events, a deletion leaves them on the device and removes
    // only what ties them to the account.
    EXPECT_EQ(a.titles(), (QStringList{"Ana 1", "Ana 2"}));
    EXPECT_EQ(a.meta(QStringLiteral("owner_user_id")), std::nullopt);
    EXPECT_EQ(a.meta(QStringLiteral("cursor")), std::nullopt);
    EXPECT_EQ(a.meta(QStringLiteral("first_sync_done")), std::nullopt);
    // The events keep the stamps they were given, and a clock begun anew could stamp a later edit
    // lower than an earlier one.
    EXPECT_TRUE(a.meta(QStringLiteral("hlc_last")));
    EXPECT_TRUE(a.meta(QStringLiteral("hlc_device")));
    EXPECT_TRUE(a.meta(seenKey));
    // The engine's own copy of the cursor has to go back to 0 together with the stored key.
    EXPECT_EQ(a.engine->cursor(), 0);
}

TEST_F(SyncEngineAccountTest, AFailedDeletionKeepsTheAccountSyncing)
{
    Device& a = anasDevice();
    const int pulls = requestCount(server, "pull");
    EXPECT_ANY_THROW(waitForTask(a.engine->deleteAccount(QStringLiteral("wrong"))));
    EXPECT_TRUE(a.account->currentSession());
    a.settle();
    // The virtual time has not moved since the failure, so this one extra pull was not started by
    // a timer.
    EXPECT_EQ(requestCount(server, "pull"), pulls + 1) << "it syncs at once";
    EXPECT_EQ(a.engine->status().state, SyncState::idle);
    EXPECT_EQ(a.meta(QStringLiteral("owner_user_id")), QStringLiteral("ana"));
    a.createEvent(QStringLiteral("Continua"));
    // Ends the pause of the new edit, which shows that delayed runs still work after the failure.
    a.time->advance(2s);
    a.settle();
    EXPECT_EQ(a.outboxCount(), 0) << "runs go on";
}

TEST_F(SyncEngineAccountTest, DeletingWhileAWipeIsUnfinishedLeavesTheStateForTheNextBinding)
{
    Device& a = anasDevice();
    // Set by hand on a device that is bound and idle, so the marker is the only difference from
    // the deletion test above.
    a.setMeta(QStringLiteral("clear_pending"), QStringLiteral("1"));
    const std::optional<QString> cursor = a.meta(QStringLiteral("cursor"));
    waitForTask(a.engine->deleteAccount(QStringLiteral("ana@example.org")));
    // Without the marker a deletion removes the owner and the cursor. With it all three keys stay,
    // and the next binding finds the wipe still to be done.
    EXPECT_EQ(a.meta(QStringLiteral("owner_user_id")), QStringLiteral("ana"));
    EXPECT_EQ(a.meta(QStringLiteral("cursor")), cursor);
    EXPECT_EQ(a.meta(QStringLiteral("clear_pending")), QStringLiteral("1"));
}

TEST_F(SyncEngineAccountTest, RepeatedReportsOfTheSameUserBindOnceAndAnOlderOwnerKeyMoves)
{
    Device& a = *device;
    // Written before the first start, as data whose owner is stored under the older key. The
    // binding moves the value to owner_user_id and removes this key.
    a.setMeta(QStringLiteral("user_id"), QStringLiteral("ana"));
    a.setMeta(QStringLiteral("first_sync_done"), QStringLiteral("1"));
    a.signIn(QStringLiteral("ana"));
    a.start();
    EXPECT_EQ(a.meta(QStringLiteral("owner_user_id")), QStringLiteral("ana"));
    EXPECT_EQ(a.meta(QStringLiteral("user_id")), std::nullopt);
    EXPECT_EQ(a.meta(QStringLiteral("settings_adopt")), std::nullopt) << "the same owner: not new to the account";
    EXPECT_EQ(a.realtime->starts, 1);

    // The account service reports Ana again (a second sign-in of the same user).
    a.signIn(QStringLiteral("ana"));
    a.settle();
    EXPECT_EQ(waitForTask(a.engine->readPendingSwitch()), std::nullopt);
    // Starts of the link stand for bindings: the second report of Ana leaves the count at 1.
    EXPECT_EQ(a.realtime->starts, 1) << "no second binding";
}

// No request reached the server with this access token.
void expectNothingSentWith(LocalCloudServer& server, const QString& token)
{
    // Goes through every recorded request whatever its path, so a test must not clear the requests
    // between the sign-in and this check.
    for (const CapturedRequest& captured : server.requests())
        EXPECT_NE(captured.request.bearerToken(), token) << captured.request.path.toStdString();
}

TEST_F(SyncEngineAccountTest, AnAccountSwitchDuringAPushSendsNoneOfTheOldOwnersChangesWithTheNewSession)
{
    Device& a = anasDevice();
    QSet<QString> anas;
    // More than one batch of 100, so the run still has 50 changes to send when the session
    // changes. That second push is the one that could go out with Bea's token.
    for (int i = 0; i < 150; ++i)
        anas.insert(a.uidOf(a.createEvent(QStringLiteral("Ana %1").arg(i))));
    const std::optional<QString> cursor = a.meta(QStringLiteral("cursor"));
    // The server already holds what anasDevice() sent, so the batch is recognised by the growth
    // from this count.
    const std::size_t anasBefore = server.service().changes(QStringLiteral("ana"), QStringLiteral("orvanta")).size();
    auto hold = std::make_shared<AnswerHold>();
    server.addFault(CloudFault::held(QStringLiteral("POST"), kPushPath, hold));
    // The local changes' pause ends: a run starts, and its first batch of 100 waits at the server.
    a.time->advance(2s);
    ASSERT_TRUE(waitUntil([&] { return hold->held() == 1; }));

    // Ana's session ends (as a refused one does) and Bea signs in while that push is out.
    waitForTask(a.account->signOutLocally());
    // Returns once Bea is signed in, without waiting for a run: Ana's push is still held at the
    // server at this point.
    a.signIn(QStringLiteral("bea"));
    // Kept now, so that the requests can be searched for this token afterwards.
    const QString bea = a.account->currentSession()->accessToken;
    hold->release();
    ASSERT_TRUE(waitUntil([&] { return hold->held() == 0; }));
    // The server took the batch for Ana; its answer reaches the device after the switch.
    ASSERT_TRUE(waitUntil([&] {
        // Exactly one batch: the other 50 changes were not sent after the release.
        return server.service().changes(QStringLiteral("ana"), QStringLiteral("orvanta")).size() == anasBefore + 100;
    }));
    a.settle();

    EXPECT_EQ(a.engine->status().state, SyncState::accountSwitchPending);
    expectNothingSentWith(server, bea);
    EXPECT_TRUE(server.service().changes(QStringLiteral("bea"), QStringLiteral("orvanta")).empty());
    EXPECT_EQ(a.meta(QStringLiteral("cursor")), cursor) << "the answer to Ana's push came too late to move her cursor";
    // All 150 are still here, including the 100 the server has stored, because a change leaves the
    // outbox only when the answer to its push is taken.
    EXPECT_EQ(a.outboxCount(), 150);

    // Ana back: each of her changes reaches her account once (the batch whose answer was dropped
    // goes again under its id).
    waitForTask(a.engine->dropPendingSwitch());
    signInAndSettle(a, QStringLiteral("ana"));
    EXPECT_EQ(a.engine->status().state, SyncState::idle);
    EXPECT_EQ(a.outboxCount(), 0);
    // Counts the stored versions of each uid: 150 keys show that none was lost, and a value of 1
    // for each that the batch sent twice was stored once.
    QMap<QString, int> stored;
    for (const StoredChange& change : server.service().changes(QStringLiteral("ana"), QStringLiteral("orvanta"))) {
        const QString uid = QString::fromStdString(change.change["uid"].get<std::string>());
        // Skips what anasDevice() had sent before, which is in the same account.
        if (anas.contains(uid))
            ++stored[uid];
    }
    EXPECT_EQ(stored.size(), 150);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
}

TEST_F(SyncEngineAccountTest, AnAccountSwitchDuringAPullBringsNothingOfTheNewAccountIntoTheOldOwnersData)
{
    // Bea's account holds events of another device.
    {
        Device other(server, QStringLiteral("other"));
        other.signIn(QStringLiteral("bea"));
        other.start();
        for (int i = 0; i < 8; ++i)
            other.createEvent(QStringLiteral("Bea %1").arg(i));
        other.sync();
        other.settle();
    }
    Device& a = anasDevice();
    const std::optional<QString> cursor = a.meta(QStringLiteral("cursor"));
    // The test bites only while Ana's cursor is below Bea's 8 changes: a next page read from there
    // with Bea's session would then hold events of hers.
    ASSERT_LT(a.engine->cursor(), 8);
    // Ana's pull waits at the server; its answer says that more pages follow.
    auto hold = std::make_shared<AnswerHold>();
    // Empty, but with has_more set, so a run that accepted it would ask for another page. Its
    // next_cursor is one past the present one, so accepting it would also show in the stored
    // cursor.
    const nlohmann::json page{{"changes", nlohmann::json::array()},
                              {"next_cursor", a.engine->cursor() + 1},
                              {"has_more", true},
                              {"max_schema_version", 1}};
    server.addFault(
        CloudFault::answer(QStringLiteral("GET"), kPullPath, 200, QByteArray::fromStdString(page.dump())).heldBy(hold));
    QCoro::Task<> run = a.engine->requestSync();
    ASSERT_TRUE(waitUntil([&] { return hold->held() == 1; }));

    // Meanwhile Ana edits offline (her data now waits for her), her session ends and Bea signs in.
    a.createEvent(QStringLiteral("Ana offline"));
    // Taken after the offline edit, so it holds Ana's three titles, which must be unchanged at the
    // end.
    QStringList anas = a.titles();
    waitForTask(a.account->signOutLocally());
    a.signIn(QStringLiteral("bea"));
    const QString bea = a.account->currentSession()->accessToken;
    hold->release();
    ASSERT_TRUE(waitUntil([&] { return hold->held() == 0; }));
    // The interrupted run still has to complete its task; a caller waiting for the sync is not
    // left hanging.
    waitForTask(std::move(run));
    a.settle();

    // The offline edit is what leads here: with nothing unsent, Bea's sign-in would have wiped
    // Ana's data and the check of the titles would fail.
    EXPECT_EQ(a.engine->status().state, SyncState::accountSwitchPending);
    expectNothingSentWith(server, bea);
    EXPECT_EQ(a.titles(), anas) << "none of Bea's events landed in Ana's data";
    EXPECT_EQ(a.meta(QStringLiteral("cursor")), cursor) << "nor did Ana's cursor move";
}

TEST_F(SyncEngineAccountTest, ASignOutWithASilentServerEndsWithinItsBoundsAndADiscardingOneSendsNothing)
{
    Device& a = anasDevice();
    // The server goes silent: connections stay open, nothing is answered.
    auto silent = std::make_shared<AnswerHold>();
    // One hold serves all the paths, so held() counts the requests waiting on any of them.
    for (const char* path : {"/v1/sync/orvanta/push", "/v1/sync/orvanta/pull", "/v1/sync/orvanta/snapshot",
                             "/v1/auth/logout", "/v1/auth/refresh"})
        server.addFault(CloudFault::held({}, QLatin1String(path), silent).withTimes(-1));
    a.createEvent(QStringLiteral("Presa"));
    a.time->advance(2s);
    ASSERT_TRUE(waitUntil([&] { return silent->held() == 1; })) << "a run's push waits for the server";

    // Keeping the change: its sending is waited for a few seconds at most, then the user is asked.
    QCoro::Task<SignOutResult> asking = a.engine->signOut(false);
    // The limit's timer must be armed before the time moves; armed after the advance, it would run
    // from the later time and not end where the test expects.
    ASSERT_TRUE(waitUntil([&] {
        const auto armed = a.time->armedDelays();
        return std::find(armed.begin(), armed.end(), SyncEngine::signOutSendLimit) != armed.end();
    }));
    // Stops one millisecond short and then adds it, which pins the wait to the limit itself: not
    // ready before it, ready at it.
    a.time->advance(SyncEngine::signOutSendLimit - 1ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(asking.isReady()) << "the attempt has its few seconds";
    a.time->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return asking.isReady(); }, 10000)) << "not left waiting for the server";
    // The silent server counts as offline, and the one change is kept and reported as unsent.
    EXPECT_EQ(waitForTask(std::move(asking)), (SignOutResult{SignOutStatus::unsentChanges, 1, true, false}));
    EXPECT_TRUE(a.account->currentSession());

    // Losing it: nothing is sent for it, the run waiting for the server stops, and the server's
    // logout is waited for until its limit.
    const int pushes = requestCount(server, "push");
    QCoro::Task<SignOutResult> losing = a.engine->signOut(true);
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kLogoutPath).size() == 1; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(losing.isReady());
    // The account service has timers of its own, which advancing the engine's time does not move,
    // so the limit is fired by hand. The assertion also shows that such a timer was armed.
    ASSERT_TRUE(a.accountTimers->fire(AccountService::serverLogoutLimit));
    ASSERT_TRUE(waitUntil([&] { return losing.isReady(); }, 10000)) << "signed out without the server";
    const SignOutResult lost = waitForTask(std::move(losing));
    EXPECT_EQ(lost.status, SignOutStatus::signedOut);
    EXPECT_EQ(lost.unsent, 1);
    EXPECT_TRUE(lost.cleared);
    EXPECT_EQ(requestCount(server, "push"), pushes) << "nothing sent";
    EXPECT_FALSE(a.account->currentSession());
    EXPECT_EQ(a.engine->status().state, SyncState::signedOut);
    EXPECT_EQ(a.outboxCount(), 0);
    EXPECT_TRUE(a.titles().isEmpty());
    // The run was stopped without its answer: the server is still holding the push at this point.
    EXPECT_FALSE(a.engine->runInFlight());

    // The server answers again; the late answers change nothing.
    silent->release();
    // Lets the held answers go only after the sign-out, to check that they bring no state or data
    // back.
    ASSERT_TRUE(waitUntil([&] { return silent->held() == 0; }));
    a.settle();
    EXPECT_EQ(a.engine->status().state, SyncState::signedOut);
    EXPECT_EQ(a.outboxCount(), 0);
}

TEST_F(SyncEngineAccountTest, AStartWithNobodySignedInLeavesTheKeyringAlone)
{
    auto keychain = std::make_shared<RecordingKeychain>();
    // The device gets a session store over a recording keychain in place of the session file, so
    // each access to the keyring leaves an entry in calls.
    Device d(server, QStringLiteral("keyring"), std::make_shared<KeychainSessionStore>(keychain));
    // As the application starts: the stored session is read, then the engine starts.
    waitForTask(d.account->loadSession());
    d.start();
    EXPECT_EQ(d.engine->status().state, SyncState::signedOut);
    // Asking for the device id already at the start would add a second entry to this list.
    EXPECT_EQ(keychain->calls, QStringList{QStringLiteral("read veradyne_sync.session")}) << "nothing else";

    // The device id is made when it is first sent, at the sign-in, and the engine takes it then.
    d.signIn(QStringLiteral("ana"));
    ASSERT_TRUE(waitUntil([&] { return d.engine->status().state == SyncState::idle && !d.engine->runInFlight(); }));
    d.settle();
    // The same id must turn up in five places: the keychain, the sign-in request, the engine, the
    // clock's node and the stored hlc_device.
    const QString id = keychain->entries.value(QStringLiteral("veradyne_sync.device_id"));
    EXPECT_TRUE(isDeviceId(id));
    const auto signIns = server.requestsTo(QStringLiteral("/v1/auth/google"));
    ASSERT_EQ(signIns.size(), 1);
    EXPECT_EQ(nlohmann::json::parse(signIns[0].request.body.toStdString())["device"]["id"], id.toStdString());
    EXPECT_EQ(d.engine->deviceId(), id);
    EXPECT_EQ(d.clock->node(), id);
    EXPECT_EQ(d.meta(QStringLiteral("hlc_device")), id);
}

} // namespace
