// The receiving pass against the local cloud server over a real database file: pull pages and
// their cursor, this device's own changes, the 410 fallback to a snapshot, the schema stop,
// snapshots over several pages and what they remove, and pages that fail while being applied.
#include "sync/engine/sync_receiver.h"
#include "sync/hlc/hlc_persistence.h"
#include "sync/store/sync_meta_keys.h"
#include "sync/store/sync_store.h"
#include "sync/store/sync_store_hlc_state.h"
#include "tests/support/task_wait.h"
#include "tests/sync/account/account_test_support.h"
#include "tests/sync/engine/receive_fixture.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

using Json = nlohmann::ordered_json;

const QString kUser = QStringLiteral("ana");
// Also the scope segment in both paths below, so changes pushed under it are the ones the
// receiver's requests return.
const QString kScope = QStringLiteral("orvanta");
const QString kPullPath = QStringLiteral("/v1/sync/orvanta/pull");
const QString kSnapshotPath = QStringLiteral("/v1/sync/orvanta/snapshot");
// Base time in milliseconds for remote clock values. Tests add offsets to it to order changes or
// to recognise which value the clock has observed.
const std::int64_t kRemoteMs = 1773478800000;
const QString kCursorKey = QString::fromLatin1(sync_meta::cursor);
const QString kSnapshotPendingKey = QString::fromLatin1(sync_meta::snapshotPending);

// Joins the receiver to a signed-in account, the local server and the database of ReceiveFixture.
// Tests fill the server's log or queue prepared answers, run a pass, then check the rows, the
// stored cursor and the requests that were sent.
class SyncReceiverTest : public ReceiveFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(account.start()) << account.server.errorString().toStdString();
        account.google->next = ScriptedProvider::google(QStringLiteral("test:ana:ana@example.org:Ana"));
        ASSERT_EQ(waitForTask(account.service->signIn(*account.google)).status, SignInStatus::ok);
        // The clock's stored state is loaded for this device before the context is built, so a
        // pass starts from a clock that already has its device id.
        awaitTask(persistence.loadState(kThisDevice));
        // The pass works on the fixture's own cursor and snapshotNeeded: a test sets them before a
        // pull and reads afterwards what the pass left in them. The lambda counts how often the
        // family callback ran.
        context.reset(new ReceiveContext{cursor, snapshotNeeded, deviceId, [this] { ++familyDirty; }, syncStore, clock,
                                         sources, recorder, applier, *account.service, *account.cloud, &persistence});
    }

    // A change on the server's log, pushed by `device`; its sequence number.
    qint64 push(const SyncChange& change, const QString& device = kOtherDevice) {
        // Sequence numbers start at 1 and rise by one per push, so after n pushes a complete pull
        // ends with the cursor at n.
        return account.server.service().appendChange(kUser, kScope, change.toJson(), device);
    }
    // Receiver and context are reused, so a second pull in a test carries on from the state the
    // first one left, including after a failure.
    void pull() { waitForTask(receiver.pull(*context)); }
    void downloadSnapshot() { waitForTask(receiver.downloadSnapshot(*context)); }
    QList<QByteArray> queries(const QString& path) {
        QList<QByteArray> out;
        for (const CapturedRequest& captured : account.server.requestsTo(path)) out << captured.request.rawQuery;
        return out;
    }
    void answerSnapshot(const Json& page) {
        // A queued answer serves one request, and several are used in the order they were added. A
        // test of a snapshot with three pages therefore queues three; the requests after that
        // reach the real endpoint.
        account.server.addFault(CloudFault::answer(QStringLiteral("GET"), kSnapshotPath, 200, QByteArray::fromStdString(page.dump())));
    }
    static Json snapshotPage(std::vector<SyncChange> state, std::optional<std::string> nextAfter, bool hasMore, qint64 cursor) {
        Json records = Json::array();
        for (const SyncChange& change : state) records.push_back(change.toJson());
        // A missing token is written as an explicit null and is independent of has_more, which
        // lets a test build a page that claims more but does not say where to go on.
        return Json{{"state", records},
                    {"next_after", nextAfter ? Json(*nextAfter) : Json(nullptr)},
                    {"has_more", hasMore},
                    {"cursor", cursor},
                    {"max_schema_version", 1}};
    }
    // A local event with no unsent change (as after it was pushed).
    QString settledLocal(const QString& title) {
        const QString uid = createLocal(title);
        // Empties the whole outbox, not just this event's entry. A test that needs an unsent event
        // must create it after its last call to this method.
        exec(QStringLiteral("DELETE FROM sync_outbox"));
        return uid;
    }

    AccountHarness account;
    // A second store object over the same database, used for the clock's state. The members below
    // it refer to one another in turn, so their order of declaration matters.
    SyncStore hlcSyncStore{db};
    SyncStoreHlcState hlcStore{hlcSyncStore};
    HlcPersistence persistence{clock, hlcStore};
    std::int64_t cursor = 0;
    bool snapshotNeeded = false;
    QString deviceId = kThisDevice;
    int familyDirty = 0;
    std::unique_ptr<ReceiveContext> context;
    SyncReceiver receiver;
};

// ---- pull ----

TEST_F(SyncReceiverTest, ThisDevicesOwnChangesAreNeitherAppliedNorObservedButTheCursorMoves) {
    push(liveEvent(uidOf("a1"), QStringLiteral("Theirs"), hlcText(kRemoteMs)));
    // This device's own change lies 60 seconds ahead of the others. Had the pass observed it, the
    // clock would stand at kRemoteMs + 60000 instead of kRemoteMs.
    push(liveEvent(uidOf("a2"), QStringLiteral("Mine"), hlcText(kRemoteMs + 60000, 0, kThisDevice)), kThisDevice);
    push(setting(preference_keys::timeFormat, "24h", hlcText(kRemoteMs)));
    pull();

    EXPECT_EQ(titleOf(uidOf("a1")), QStringLiteral("Theirs"));
    EXPECT_EQ(eventRow(uidOf("a2")), std::nullopt);
    EXPECT_EQ(clock.lastMillis(), kRemoteMs);
    // Three, not two: the cursor also counts the skipped change at sequence 2, which would
    // otherwise be fetched again.
    EXPECT_EQ(cursor, 3);
    EXPECT_EQ(meta(kCursorKey), QStringLiteral("3"));
    EXPECT_EQ(storedSetting(preference_keys::timeFormat), QStringLiteral("24h"));
    // One call for the whole pull, although two changes from the other device were applied.
    EXPECT_EQ(familyDirty, 1);
    EXPECT_EQ(queries(kPullPath), QList<QByteArray>{"since=0&limit=500"});
    // The clock's state is written once the pages were applied.
    EXPECT_EQ(meta(QStringLiteral("hlc_last")), QString::number(kRemoteMs) + "-0");
}

TEST_F(SyncReceiverTest, PagesArePulledUntilTheServerHasNoMore) {
    // 1100 changes make pages of 500, 500 and 100. The third page reports no more, so there is no
    // fourth request.
    for (int i = 0; i < 1100; ++i)
        push(liveEvent(uidOf(QStringLiteral("b%1").arg(i).toLatin1().constData()), QStringLiteral("Event %1").arg(i),
                       hlcText(kRemoteMs + i)));
    cursor = 0;
    pull();
    EXPECT_EQ(queries(kPullPath), (QList<QByteArray>{"since=0&limit=500", "since=500&limit=500", "since=1000&limit=500"}));
    EXPECT_EQ(cursor, 1100);
    EXPECT_EQ(meta(kCursorKey), QStringLiteral("1100"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_model WHERE deleted_at IS NULL")), 1100);
    EXPECT_EQ(titleOf(uidOf("b1099")), QStringLiteral("Event 1099"));
    // Applied changes must not be queued for sending, or devices would keep passing the same
    // change back and forth.
    EXPECT_TRUE(outboxRows().isEmpty());

    // Nothing new: one request, the cursor stays.
    account.server.clearRequests();
    pull();
    EXPECT_EQ(queries(kPullPath), QList<QByteArray>{"since=1100&limit=500"});
    EXPECT_EQ(cursor, 1100);
}

TEST_F(SyncReceiverTest, APageThatSaysMoreWithoutMovingPastTheCursorEndsThePull) {
    // The answer repeats without end and its next_cursor equals the cursor already held, 7.
    // Trusting has_more alone would loop forever; the pull goes on only if the cursor has
    // advanced.
    cursor = 7;
    account.server.addFault(CloudFault::answer(QStringLiteral("GET"), kPullPath, 200,
                                               R"({"changes":[],"next_cursor":7,"has_more":true,"max_schema_version":1})")
                                .withTimes(-1));
    pull();
    EXPECT_EQ(queries(kPullPath).size(), 1);
    EXPECT_EQ(cursor, 7);
}

TEST_F(SyncReceiverTest, A410LeadsToOneSnapshotAndThenPullsFromItsCursor) {
    for (int i = 0; i < 6; ++i)
        push(liveEvent(uidOf(QStringLiteral("c%1").arg(i).toLatin1().constData()), QStringLiteral("Old %1").arg(i),
                       hlcText(kRemoteMs + i)));
    // A cursor of 2 is below the floor of 4, so the first pull gets a 410. The snapshot then gives
    // the log's end, 6, and the pull is tried again from there.
    account.server.service().setRetentionFloor(kUser, kScope, 4);
    cursor = 2;
    pull();
    EXPECT_EQ(queries(kPullPath), (QList<QByteArray>{"since=2&limit=500", "since=6&limit=500"}));
    EXPECT_EQ(queries(kSnapshotPath), QList<QByteArray>{"limit=500"});
    EXPECT_EQ(cursor, 6);
    EXPECT_EQ(meta(kCursorKey), QStringLiteral("6"));
    EXPECT_EQ(titleOf(uidOf("c0")), QStringLiteral("Old 0"));
    EXPECT_EQ(titleOf(uidOf("c5")), QStringLiteral("Old 5"));
}

TEST_F(SyncReceiverTest, ASecond410InTheSamePullFails) {
    push(liveEvent(uidOf("d1"), QStringLiteral("Kept"), hlcText(kRemoteMs)));
    // Only the pull path keeps failing; the snapshot is answered normally. The order is pull,
    // snapshot, pull, and the second 410 is passed on instead of starting another snapshot, which
    // could go on endlessly.
    account.server.addFault(CloudFault::apiError(QStringLiteral("GET"), kPullPath, 410, "gone", "cursor_too_old").withTimes(-1));
    try {
        pull();
        FAIL() << "the second 410 was expected to fail the pull";
    } catch (const SyncApiException& e) {
        EXPECT_EQ(e.status(), 410);
    }
    EXPECT_EQ(queries(kPullPath).size(), 2);
    EXPECT_EQ(queries(kSnapshotPath).size(), 1);
    // The snapshot in between was applied and kept.
    EXPECT_EQ(titleOf(uidOf("d1")), QStringLiteral("Kept"));
    // No pull page was ever read, so this 1 comes from the snapshot.
    EXPECT_EQ(cursor, 1);
}

TEST_F(SyncReceiverTest, APageOfANewerSchemaStopsBeforeAnythingOfItIsApplied) {
    for (int i = 0; i < 501; ++i)
        push(liveEvent(uidOf(QStringLiteral("e%1").arg(i).toLatin1().constData()), QStringLiteral("E"), hlcText(kRemoteMs + i)));
    // The first page as the server answers it, the second with a newer schema.
    CloudFault normal;
    normal.method = QStringLiteral("GET");
    normal.path = kPullPath;
    // This fault changes nothing and only uses up the first request, so that the one added after
    // it meets the second page.
    account.server.addFault(normal);
    CloudFault newer = normal;
    newer.maxSchemaVersion = 2;
    account.server.addFault(newer);
    try {
        pull();
        FAIL() << "the schema stop was expected";
    } catch (const SyncSchemaException& e) {
        EXPECT_EQ(e.maxSchemaVersion(), 2);
    }
    // The first page stays applied with its cursor; nothing of the second.
    EXPECT_EQ(cursor, 500);
    EXPECT_EQ(meta(kCursorKey), QStringLiteral("500"));
    // 500 of the 501 events: each page is committed with its own cursor, so a stop at a later page
    // does not undo an earlier one.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_model")), 500);
    EXPECT_EQ(eventRow(uidOf("e500")), std::nullopt);
}

TEST_F(SyncReceiverTest, AnUnreadablePageFailsWithNothingApplied) {
    push(liveEvent(uidOf("f1"), QStringLiteral("F"), hlcText(kRemoteMs)));
    // The one change has only an entity, so reading fails before the applying starts, and
    // next_cursor 1 is not taken over. The answer serves a single request, so the second pull gets
    // the real page.
    account.server.addFault(CloudFault::answer(QStringLiteral("GET"), kPullPath, 200,
                                               R"({"changes":[{"entity":"event"}],"next_cursor":1,"has_more":false,"max_schema_version":1})"));
    EXPECT_THROW(pull(), SyncFormatError);
    EXPECT_EQ(eventRow(uidOf("f1")), std::nullopt);
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(meta(kCursorKey), std::nullopt);
    // The next run fetches the page again.
    pull();
    EXPECT_EQ(titleOf(uidOf("f1")), QStringLiteral("F"));
    EXPECT_EQ(cursor, 1);
}

TEST_F(SyncReceiverTest, APageThatFailsWhileAppliedLeavesNothingOfItself) {
    const QString good = uidOf("g1");
    const QString unknownDeleted = uidOf("g2");
    const QString bad = uidOf("g3");
    push(liveEvent(good, QStringLiteral("Good"), hlcText(kRemoteMs)));
    // Deleting an event this device never had leaves a parked record instead of an event row. The
    // page therefore writes to two tables, and both must be undone.
    push(tombstone(QStringLiteral("event"), unknownDeleted, hlcText(kRemoteMs)));
    // Placed last and 9 seconds later than the others, so the rows before it have been handled
    // when it fails and its clock value is easy to recognise.
    push(liveEvent(bad, QStringLiteral("Bad"), hlcText(kRemoteMs + 9000)));
    // ABORT undoes only the failing statement in SQLite and leaves the transaction open. That the
    // first event is gone as well shows that the whole page was rolled back.
    exec(QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON event_model WHEN NEW.uid = '%1' "
                        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
             .arg(bad));

    EXPECT_ANY_THROW(pull());
    EXPECT_EQ(eventRow(good), std::nullopt);
    EXPECT_TRUE(parkedRows().isEmpty());
    EXPECT_EQ(meta(kCursorKey), std::nullopt);
    EXPECT_EQ(cursor, 0);
    // Listeners are told nothing about rows that were rolled back.
    EXPECT_EQ(hubNotices, 0);
    // The clock still keeps what it observed.
    EXPECT_EQ(meta(QStringLiteral("hlc_last")), QString::number(kRemoteMs + 9000) + "-0");

    exec(QStringLiteral("DROP TRIGGER refuse_bad"));
    pull();
    EXPECT_EQ(titleOf(good), QStringLiteral("Good"));
    EXPECT_EQ(titleOf(bad), QStringLiteral("Bad"));
    EXPECT_EQ(parkedRows().size(), 1);
    EXPECT_EQ(cursor, 3);
}

TEST_F(SyncReceiverTest, AFailedCursorWriteTakesThePagesRowsWithIt) {
    const QString uid = uidOf("h1");
    push(liveEvent(uid, QStringLiteral("H"), hlcText(kRemoteMs)));
    push(tombstone(QStringLiteral("event"), uidOf("h2"), hlcText(kRemoteMs)));
    awaitTask(syncStore.metaSet(QStringLiteral("probe"), QStringLiteral("1")));  // the table exists
    // The trigger refuses only the cursor key, so the page's rows are written without trouble and
    // the failure comes from the cursor. Rows and cursor share one transaction; otherwise the rows
    // would stay while the cursor did not.
    exec(QStringLiteral("CREATE TRIGGER refuse_cursor BEFORE INSERT ON sync_meta WHEN NEW.key = 'cursor' "
                        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    EXPECT_ANY_THROW(pull());
    EXPECT_EQ(eventRow(uid), std::nullopt);
    EXPECT_TRUE(parkedRows().isEmpty());
    EXPECT_EQ(cursor, 0);
}

// ---- snapshot ----

TEST_F(SyncReceiverTest, ASnapshotOfThreePagesTakesTheCursorOfItsFirst) {
    // The pages report cursors 40, 41 and 42, as if the log grew during the download. A change
    // logged after page one may belong to a page already read, so only 40 is sure to miss nothing;
    // the pull from there fetches the rest.
    answerSnapshot(snapshotPage({liveEvent(uidOf("i1"), QStringLiteral("One"), hlcText(kRemoteMs))}, "t1", true, 40));
    answerSnapshot(snapshotPage({liveEvent(uidOf("i2"), QStringLiteral("Two"), hlcText(kRemoteMs))}, "t2", true, 41));
    answerSnapshot(snapshotPage({tombstone(QStringLiteral("event"), uidOf("i3"), hlcText(kRemoteMs))}, std::nullopt, false, 42));
    // Set in memory only, with no pending mark in the store. That is enough for the pull to start
    // with a snapshot.
    snapshotNeeded = true;
    pull();
    EXPECT_EQ(queries(kSnapshotPath), (QList<QByteArray>{"limit=500", "after=t1&limit=500", "after=t2&limit=500"}));
    EXPECT_FALSE(snapshotNeeded);
    EXPECT_EQ(titleOf(uidOf("i1")), QStringLiteral("One"));
    EXPECT_EQ(titleOf(uidOf("i2")), QStringLiteral("Two"));
    EXPECT_EQ(parkedRows(), QStringList{"event/" + uidOf("i3") + "@" + hlcText(kRemoteMs) + " tombstone"});
    // The pull after it starts from the snapshot's cursor.
    EXPECT_EQ(queries(kPullPath), QList<QByteArray>{"since=40&limit=500"});
    EXPECT_EQ(cursor, 40);
    EXPECT_EQ(meta(kCursorKey), QStringLiteral("40"));
    // Snapshot records set no family flag.
    EXPECT_EQ(familyDirty, 0);
}

TEST_F(SyncReceiverTest, ASnapshotRemovesWhatTheServerLacksUnlessItWaitsToBeSent) {
    const QString unknownToServer = settledLocal(QStringLiteral("Gone elsewhere"));
    const QString listed = settledLocal(QStringLiteral("Listed"));
    // Deleted here already: it stays the tombstone it is.
    const QString deletedHere = settledLocal(QStringLiteral("Deleted here"));
    const QString deletedHlc = hlcText(kRemoteMs - 5000);
    awaitTask(events->applyRemote(deletedHere, true, deletedHlc, std::nullopt));
    // Created after the settled events, because settledLocal() would have removed its outbox
    // entry.
    const QString unsent = createLocal(QStringLiteral("Not sent yet"));
    const QString listedHlc = eventRow(listed)->hlc;
    // Two parked records of which the snapshot lists only j9, so that keeping and dropping are
    // both seen.
    awaitTask(syncStore.park(ParkedRecord{QStringLiteral("event"), uidOf("j8"), hlcText(kRemoteMs), std::nullopt, 1}));
    awaitTask(syncStore.park(ParkedRecord{QStringLiteral("event"), uidOf("j9"), hlcText(kRemoteMs), std::nullopt, 1}));
    // Taken before the snapshot, so a later hlc on the removed event proves that the deletion was
    // stamped during the pass.
    const QString before = clock.nextText();

    answerSnapshot(snapshotPage({liveEvent(listed, QStringLiteral("Listed"), listedHlc),
                                 tombstone(QStringLiteral("event"), uidOf("j9"), hlcText(kRemoteMs))},
                                std::nullopt, false, 12));
    downloadSnapshot();

    const auto removed = eventRow(unknownToServer);
    ASSERT_TRUE(removed.has_value());
    EXPECT_TRUE(removed->deletedAt.has_value());
    EXPECT_GT(removed->hlc, before);  // a fresh clock value
    EXPECT_FALSE(eventRow(unsent)->deletedAt.has_value());
    EXPECT_FALSE(eventRow(listed)->deletedAt.has_value());
    EXPECT_TRUE(eventRow(deletedHere)->deletedAt.has_value());
    // An event that was already deleted is not stamped again, though the snapshot does not list it
    // either.
    EXPECT_EQ(eventRow(deletedHere)->hlc, deletedHlc);
    // The tombstone is not pushed: only the unsent event waits in the outbox.
    EXPECT_EQ(outboxRows(), QStringList{"event/" + unsent});
    // Parked rows the snapshot does not mention are dropped.
    EXPECT_EQ(parkedRows(), QStringList{"event/" + uidOf("j9") + "@" + hlcText(kRemoteMs) + " tombstone"});
    // The snapshot's cursor is stored with it, not only by a pull after it.
    EXPECT_EQ(cursor, 12);
    EXPECT_EQ(meta(kCursorKey), QStringLiteral("12"));
}

// The second page in each case still says has_more, but its token leads nowhere: either the one
// just used or none.
struct EarlyStop {
    const char* name;
    std::optional<std::string> secondNextAfter;
};

TEST_F(SyncReceiverTest, ASnapshotWhosePagingStopsEarlyDeletesNoLocalEvent) {
    const EarlyStop cases[] = {{"a repeated continuation token", "t1"}, {"no continuation token", std::nullopt}};
    // The second round runs on the database the first one left, so requests are cleared and the
    // local event, parked record and pending mark are set up again.
    for (const EarlyStop& c : cases) {
        account.server.clearRequests();
        const QString local = settledLocal(QStringLiteral("Only here"));
        awaitTask(syncStore.park(ParkedRecord{QStringLiteral("event"), uidOf("k9"), hlcText(kRemoteMs), std::nullopt, 1}));
        // Set in the store only, while snapshotNeeded is still false: a snapshot left over from an
        // earlier run must be found there.
        awaitTask(syncStore.metaSet(kSnapshotPendingKey, QStringLiteral("1")));
        answerSnapshot(snapshotPage({liveEvent(uidOf("k1"), QStringLiteral("One"), hlcText(kRemoteMs))}, "t1", true, 50));
        answerSnapshot(snapshotPage({liveEvent(uidOf("k2"), QStringLiteral("Two"), hlcText(kRemoteMs))}, c.secondNextAfter, true, 51));
        pull();

        EXPECT_EQ(queries(kSnapshotPath).size(), 2) << c.name;
        // An incomplete listing cannot show that the server lacks an event, so nothing is removed,
        // and the parked record stays for the same reason. What the two pages did contain is
        // applied.
        EXPECT_FALSE(eventRow(local)->deletedAt.has_value()) << c.name;
        EXPECT_EQ(parkedRows().size(), 1) << c.name;
        EXPECT_EQ(titleOf(uidOf("k2")), QStringLiteral("Two")) << c.name;
        EXPECT_EQ(cursor, 50) << c.name;
        // The snapshot counts as finished all the same: the mark is cleared and the pull goes on
        // from the first page's cursor, 50.
        EXPECT_EQ(meta(kSnapshotPendingKey), std::nullopt) << c.name;
        EXPECT_EQ(queries(kPullPath), QList<QByteArray>{"since=50&limit=500"}) << c.name;
    }
}

TEST_F(SyncReceiverTest, APendingSnapshotRunsFirstAndIsDoneOnlyWhenItFinished) {
    push(liveEvent(uidOf("l1"), QStringLiteral("L"), hlcText(kRemoteMs)));
    awaitTask(syncStore.metaSet(kSnapshotPendingKey, QStringLiteral("1")));
    snapshotNeeded = true;
    // Fails one request only, so the second pull gets a normal snapshot. Its cursor is 1, from the
    // single pushed change, and the pull request after it starts there.
    account.server.addFault(CloudFault::apiError(QStringLiteral("GET"), kSnapshotPath, 503, "unavailable", "try_later"));
    EXPECT_THROW(pull(), SyncApiException);
    // Still due, in memory and on disk; nothing was pulled.
    EXPECT_TRUE(snapshotNeeded);
    EXPECT_EQ(meta(kSnapshotPendingKey), QStringLiteral("1"));
    EXPECT_TRUE(queries(kPullPath).isEmpty());

    pull();
    EXPECT_FALSE(snapshotNeeded);
    EXPECT_EQ(meta(kSnapshotPendingKey), std::nullopt);
    EXPECT_EQ(titleOf(uidOf("l1")), QStringLiteral("L"));
    EXPECT_EQ(queries(kSnapshotPath).size(), 2);
    EXPECT_EQ(queries(kPullPath), QList<QByteArray>{"since=1&limit=500"});
}

TEST_F(SyncReceiverTest, ASnapshotOfANewerSchemaAppliesNothing) {
    push(liveEvent(uidOf("m1"), QStringLiteral("M"), hlcText(kRemoteMs)));
    const QString local = settledLocal(QStringLiteral("Only here"));
    awaitTask(syncStore.metaSet(kSnapshotPendingKey, QStringLiteral("1")));
    CloudFault newer;
    newer.method = QStringLiteral("GET");
    newer.path = kSnapshotPath;
    // The schema is checked before the page is used, so neither its records nor the removal of
    // unlisted events take effect. The cursor stays at 0 and the pending mark remains, which makes
    // the snapshot due again on a later run.
    newer.maxSchemaVersion = 2;
    account.server.addFault(newer);
    EXPECT_THROW(pull(), SyncSchemaException);
    EXPECT_EQ(eventRow(uidOf("m1")), std::nullopt);
    EXPECT_FALSE(eventRow(local)->deletedAt.has_value());
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(meta(kSnapshotPendingKey), QStringLiteral("1"));
}

} // namespace
