// The applier over a real database file: which received version wins (clock texts, then the tie
// rule for equal zero-node values), parked deletions, pages with repeated uids, re-stamped tie
// winners, the replay of parked records, and the tie rule itself.
#include "database/change_recorder.h"
#include "sync/engine/sync_pull_api.h"
#include "tests/sync/engine/receive_fixture.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// The base of the three values below, which lie one second apart and carry a node that is not all
// zeros, so that equal ones among them count as the same version and not as a tie. The zero-node
// value further down is older than all three.
const std::int64_t kRemoteMs = 1773478800000;
const QString kOlder = hlcText(kRemoteMs - 1000);
const QString kNewer = hlcText(kRemoteMs);
const QString kNewest = hlcText(kRemoteMs + 1000);
// The zero-node value two devices derive from the same update time.
const QString kDerived = hlcText(1773000000000, 0, kZeroNode);

// ---- the tie rule ----

struct TieCase {
    // Each side is a deletion without a payload or a live version with one. The expected result is
    // seen from side A: 1 when A wins, -1 when B wins, 0 when both are the same version and
    // nothing has to be settled.
    const char* name;
    bool deletedA;
    std::optional<nlohmann::json> payloadA;
    bool deletedB;
    std::optional<nlohmann::json> payloadB;
    int expected;
};

// The result must depend on content alone, so that two devices comparing the same pair, each from
// its own side, pick the same winner. That is why key order is levelled out and why the way texts
// are compared is fixed to one encoding.
TEST(TieComparison, DeletionFirstThenTheLargerCanonicalText) {
    const nlohmann::json small{{"title", "A"}};
    const nlohmann::json large{{"title", "B"}};
    const TieCase cases[] = {
        {"a deletion beats a live version", true, std::nullopt, false, small, 1},
        {"a live version loses to a deletion", false, large, true, std::nullopt, -1},
        {"two deletions are the same", true, std::nullopt, true, std::nullopt, 0},
        {"the larger text wins", false, large, false, small, 1},
        {"the smaller text loses", false, small, false, large, -1},
        {"equal content", false, small, false, small, 0},
        {"key order does not matter", false, nlohmann::json::parse(R"({"b":1,"a":{"d":2,"c":3}})"), false,
         nlohmann::json::parse(R"({"a":{"c":3,"d":2},"b":1})"), 0},
        // Keys sorted: {"a":...} sorts before {"b":...} although "z" > "a" inside.
        {"the first differing key decides", false, nlohmann::json{{"a", "z"}}, false, nlohmann::json{{"b", "a"}}, -1},
        // UTF-16 order: the surrogate pair of U+1F600 (0xD83D...) sorts below U+FFFF, though its
        // UTF-8 bytes sort above.
        {"texts compare by UTF-16 code units", false, nlohmann::json{{"v", "\xF0\x9F\x98\x80"}}, false,
         nlohmann::json{{"v", "\xEF\xBF\xBF"}}, -1},
    };
    // The cases share one loop, so the name is printed on failure to tell which of them broke.
    for (const TieCase& c : cases)
        EXPECT_EQ(tieComparison(c.deletedA, c.payloadA, c.deletedB, c.payloadB), c.expected) << c.name;
}

TEST(TieComparison, ZeroNodeMeansThirtyTwoTrailingZeros) {
    EXPECT_TRUE(hasZeroNode(kDerived));
    EXPECT_TRUE(hasZeroNode(QStringLiteral("0000000000000-0000-00000000000000000000000000000000")));
    EXPECT_FALSE(hasZeroNode(kNewer));
    // A single 1 at the end, or in the next check at the start, is enough to make it a real node:
    // all thirty-two digits count, not just some of them.
    EXPECT_FALSE(hasZeroNode(hlcText(1773000000000, 0, QStringLiteral("00000000000000000000000000000001"))));
    EXPECT_FALSE(hasZeroNode(hlcText(1773000000000, 0, QStringLiteral("10000000000000000000000000000000"))));
    EXPECT_FALSE(hasZeroNode(QStringLiteral("0000000000")));  // too short to have a node
}

TEST(ApplyOutcomeNames, AreTheOutcomesWords) {
    // The words are spelled out here so that renaming an outcome in the code cannot change its
    // text unnoticed.
    EXPECT_EQ(applyOutcomeName(ApplyOutcome::applied), QStringLiteral("applied"));
    EXPECT_EQ(applyOutcomeName(ApplyOutcome::parked), QStringLiteral("parked"));
    EXPECT_EQ(applyOutcomeName(ApplyOutcome::skippedOlder), QStringLiteral("skippedOlder"));
    EXPECT_EQ(applyOutcomeName(ApplyOutcome::skippedUnknownEntity), QStringLiteral("skippedUnknownEntity"));
    EXPECT_EQ(applyOutcomeName(ApplyOutcome::tieKeptLocal), QStringLiteral("tieKeptLocal"));
}

// ---- applying ----

class ChangeApplierTest : public ReceiveFixture {
protected:
    ApplyOutcome apply(SyncChange change) { return awaitTask(applier.apply(std::move(change))); }
    std::vector<ApplyOutcome> applyAll(std::vector<SyncChange> changes) { return awaitTask(applier.applyAll(std::move(changes))); }

    // A local event whose stored clock value is `hlc` (no outbox row).
    QString localWithClock(const char* tag, const QString& title, const QString& hlc) {
        const QString uid = uidOf(tag);
        // Goes in the way a received version does, so the row keeps exactly the clock value it was
        // given. An ordinary local edit would be stamped with a fresh one and could not set up a
        // tie.
        awaitTask(events->applyRemote(uid, false, hlc, liveEvent(uid, title, hlc).payload));
        return uid;
    }
};

TEST_F(ChangeApplierTest, AnUnknownEntityIsSkippedButItsClockValueIsObserved) {
    // The value lies five seconds past the base and has a counter of 7, so both parts can be
    // recognised in the clock afterwards.
    SyncChange change = liveEvent(uidOf("a1"), QStringLiteral("Lembrete"), hlcText(kRemoteMs + 5000, 7));
    change.entity = QStringLiteral("reminder");
    EXPECT_EQ(apply(change), ApplyOutcome::skippedUnknownEntity);
    EXPECT_EQ(eventRow(uidOf("a1")), std::nullopt);
    EXPECT_TRUE(parkedRows().isEmpty());
    // The clock takes over the received time and counter as they are, without adding one.
    // Observing it even for a skipped record keeps later local stamps from sorting below a value
    // this device has already seen.
    EXPECT_EQ(clock.lastMillis(), kRemoteMs + 5000);
    EXPECT_EQ(clock.counter(), 7);
}

TEST_F(ChangeApplierTest, TheLargerClockTextWins) {
    const QString uid = localWithClock("b1", QStringLiteral("Local"), kNewer);
    // The setup wrote a row too, so the count restarts here and covers the received versions only.
    hubNotices = 0;

    EXPECT_EQ(apply(liveEvent(uid, QStringLiteral("Older"), kOlder)), ApplyOutcome::skippedOlder);
    EXPECT_EQ(titleOf(uid), QStringLiteral("Local"));
    // The same value from a real device is the same version, whatever its content says.
    EXPECT_EQ(apply(liveEvent(uid, QStringLiteral("Same clock"), kNewer)), ApplyOutcome::skippedOlder);
    EXPECT_EQ(titleOf(uid), QStringLiteral("Local"));
    EXPECT_EQ(hubNotices, 0);

    EXPECT_EQ(apply(liveEvent(uid, QStringLiteral("Newest"), kNewest)), ApplyOutcome::applied);
    EXPECT_EQ(titleOf(uid), QStringLiteral("Newest"));
    // The row keeps the sender's clock value and nothing enters the outbox: a received change that
    // was stamped anew or queued would travel back to the server as if it had been made here.
    EXPECT_EQ(eventRow(uid)->hlc, kNewest);
    EXPECT_EQ(hubNotices, 1);
    EXPECT_TRUE(outboxRows().isEmpty());
}

TEST_F(ChangeApplierTest, ANewerTombstoneDeletesTheLocalRecord) {
    const QString uid = localWithClock("b2", QStringLiteral("Local"), kNewer);
    // The same version still parked, as one applied while what it depends on is missing stays.
    awaitTask(syncStore.park(ParkedRecord{QStringLiteral("event"), uid, kNewer,
                                          liveEvent(uid, QStringLiteral("Local"), kNewer).payload, 5}));
    // The row holds the middle value, so an older deletion loses to it just as an older live
    // version would.
    EXPECT_EQ(apply(tombstone(QStringLiteral("event"), uid, kOlder)), ApplyOutcome::skippedOlder);
    EXPECT_FALSE(eventRow(uid)->deletedAt.has_value());

    EXPECT_EQ(apply(tombstone(QStringLiteral("event"), uid, kNewest)), ApplyOutcome::applied);
    const auto row = eventRow(uid);
    ASSERT_TRUE(row.has_value());
    EXPECT_TRUE(row->deletedAt.has_value());
    EXPECT_EQ(row->hlc, kNewest);
    // The parked version is older than the deletion just applied. Left in place, it would be one
    // more version of a deleted record waiting for a replay.
    EXPECT_TRUE(parkedRows().isEmpty());
    EXPECT_TRUE(applier.takeDeferred().empty());
}

TEST_F(ChangeApplierTest, ADeletionOfAnUnknownRecordIsParkedAndKeepsOlderVersionsOut) {
    const QString uid = uidOf("c1");
    // The fixture's time source for parking, set to a known value so that the stored park time can
    // be compared exactly.
    parkNow = 1773478812345;
    EXPECT_EQ(apply(tombstone(QStringLiteral("event"), uid, kNewer)), ApplyOutcome::parked);
    EXPECT_EQ(parkedRows(), QStringList{"event/" + uid + "@" + kNewer + " tombstone"});
    EXPECT_EQ(scalar(QStringLiteral("SELECT parked_at FROM sync_parked")), 1773478812345);
    EXPECT_EQ(eventRow(uid), std::nullopt);

    // An older version leaves the parked row as it was, its park time included.
    parkNow += 60000;
    EXPECT_EQ(apply(liveEvent(uid, QStringLiteral("Resurrected"), kOlder)), ApplyOutcome::skippedOlder);
    EXPECT_EQ(eventRow(uid), std::nullopt);
    EXPECT_EQ(parkedRows().size(), 1);
    // A minute has passed on the parking clock, yet the first park time stands: a version that
    // loses must not rewrite the row and so make it look newly parked.
    EXPECT_EQ(scalar(QStringLiteral("SELECT parked_at FROM sync_parked")), 1773478812345);

    // Newer than the parked deletion, so the record is created after all and the parked row goes,
    // since it no longer has anything to keep out.
    EXPECT_EQ(apply(liveEvent(uid, QStringLiteral("Recreated"), kNewest)), ApplyOutcome::applied);
    EXPECT_EQ(titleOf(uid), QStringLiteral("Recreated"));
    EXPECT_TRUE(parkedRows().isEmpty());
}

TEST_F(ChangeApplierTest, AParkedTombstoneIsReplacedByANewerOne) {
    const QString uid = uidOf("c2");
    EXPECT_EQ(apply(tombstone(QStringLiteral("event"), uid, kOlder)), ApplyOutcome::parked);
    EXPECT_EQ(apply(tombstone(QStringLiteral("event"), uid, kNewest)), ApplyOutcome::parked);
    // One row is left, with the newer value: a record has a single parked version, and parking
    // again replaces it. If the older value stayed, versions between the two would be let in.
    EXPECT_EQ(parkedRows(), QStringList{"event/" + uid + "@" + kNewest + " tombstone"});
}

// A title is null where there is no live version to name: the received one for a deletion, the one
// afterwards for a deleted row. The local title is set in each case, because even a row that ends
// up deleted is first written live.
struct LocalTieCase {
    const char* name;
    bool localDeleted;
    const char* localTitle;
    bool receivedDeleted;
    const char* receivedTitle;
    ApplyOutcome expected;
    // The row afterwards: deleted, or live with this title.
    bool deletedAfter;
    const char* titleAfter;
};

TEST_F(ChangeApplierTest, EqualZeroNodeValuesAreSettledByContent) {
    // Two devices back-filled the same legacy event from the same update time.
    const LocalTieCase cases[] = {
        {"a deletion beats the live version", false, "Bravo", true, nullptr, ApplyOutcome::applied, true, nullptr},
        {"the larger payload text wins", false, "Alpha", false, "Bravo", ApplyOutcome::applied, false, "Bravo"},
        {"the local larger text stays", false, "Bravo", false, "Alpha", ApplyOutcome::tieKeptLocal, false, "Bravo"},
        {"the same content is the same version", false, "Bravo", false, "Bravo", ApplyOutcome::skippedOlder, false, "Bravo"},
        {"a local deletion stays", true, "Bravo", false, "Zulu", ApplyOutcome::tieKeptLocal, true, nullptr},
        {"two deletions are the same", true, "Bravo", true, nullptr, ApplyOutcome::skippedOlder, true, nullptr},
    };
    int n = 0;
    for (const LocalTieCase& c : cases) {
        // Tags d1 to d6 give each case a record of its own, so no case sees the row another one
        // left behind.
        const QByteArray tag = "d" + QByteArray::number(++n);
        const QString uid = localWithClock(tag.constData(), QString::fromLatin1(c.localTitle), kDerived);
        // Deletes the row under the same clock value it was created with. This write doesn't weigh
        // versions, the applier does that, so it can put the local side of the tie in place.
        if (c.localDeleted) awaitTask(events->applyRemote(uid, true, kDerived, std::nullopt));
        const SyncChange received = c.receivedDeleted ? tombstone(QStringLiteral("event"), uid, kDerived)
                                                      : liveEvent(uid, QString::fromLatin1(c.receivedTitle), kDerived);
        // A local win and equal content both leave the row alone but have different outcomes. Only
        // a real win needs a new stamp, because the other device still holds the losing content;
        // with equal content both sides already agree.
        EXPECT_EQ(apply(received), c.expected) << c.name;
        const auto row = eventRow(uid);
        ASSERT_TRUE(row.has_value()) << c.name;
        EXPECT_EQ(row->deletedAt.has_value(), c.deletedAfter) << c.name;
        if (!c.deletedAfter) {
            EXPECT_EQ(row->title, QString::fromLatin1(c.titleAfter)) << c.name;
        }
    }
    EXPECT_TRUE(outboxRows().isEmpty());  // apply alone never enqueues
}

TEST_F(ChangeApplierTest, EqualZeroNodeValuesAgainstAParkedTombstoneKeepTheTombstone) {
    const QString uid = uidOf("e1");
    EXPECT_EQ(apply(tombstone(QStringLiteral("event"), uid, kDerived)), ApplyOutcome::parked);
    // The parked deletion wins the tie; the parked side is never re-stamped.
    EXPECT_EQ(apply(liveEvent(uid, QStringLiteral("Zulu"), kDerived)), ApplyOutcome::skippedOlder);
    EXPECT_EQ(apply(tombstone(QStringLiteral("event"), uid, kDerived)), ApplyOutcome::skippedOlder);
    EXPECT_EQ(eventRow(uid), std::nullopt);
    EXPECT_EQ(parkedRows().size(), 1);
}

TEST_F(ChangeApplierTest, EqualZeroNodeValuesAgainstAParkedLiveVersionAreSettledWithIt) {
    // An older version here and the tied version parked: the parked one is what the tie is about.
    const QString uid = localWithClock("e2", QStringLiteral("Zulu"), hlcText(1772000000000));
    awaitTask(syncStore.park(ParkedRecord{QStringLiteral("event"), uid, kDerived,
                                          liveEvent(uid, QStringLiteral("Mike"), kDerived).payload, 5}));
    // Bravo sorts below the parked Mike and is skipped, although its clock value is newer than the
    // local row's.
    EXPECT_EQ(apply(liveEvent(uid, QStringLiteral("Bravo"), kDerived)), ApplyOutcome::skippedOlder);
    EXPECT_EQ(titleOf(uid), QStringLiteral("Zulu"));
    // Yankee sorts above the parked Mike and is applied, although it is below the local Zulu: the
    // local row is simply older and has no part in the tie. The parked version has lost with it
    // and is removed.
    EXPECT_EQ(apply(liveEvent(uid, QStringLiteral("Yankee"), kDerived)), ApplyOutcome::applied);
    EXPECT_EQ(titleOf(uid), QStringLiteral("Yankee"));
    EXPECT_TRUE(parkedRows().isEmpty());
    EXPECT_TRUE(outboxRows().isEmpty());
}

TEST_F(ChangeApplierTest, APageWithRepeatedUidsEndsAsIfAppliedOneByOne) {
    const QString first = uidOf("f1");
    const QString second = uidOf("f2");
    const QString third = uidOf("f3");
    // Each change must be weighed against what the ones before it on the page have done, not
    // against the database as it was when the page began. The third record shows it: created,
    // deleted by a newer value, and then closed to the version that created it.
    const std::vector<ApplyOutcome> outcomes = applyAll({
        liveEvent(first, QStringLiteral("Second version"), kNewest),
        liveEvent(first, QStringLiteral("First version"), kNewer),  // arrives later, older clock
        tombstone(QStringLiteral("event"), second, kOlder),         // unknown: parked
        liveEvent(second, QStringLiteral("Recreated"), kNewer),     // newer: applied, unparked
        liveEvent(third, QStringLiteral("Created"), kOlder),
        tombstone(QStringLiteral("event"), third, kNewer),  // the row of this very page is deleted
        liveEvent(third, QStringLiteral("Too old"), kOlder),
    });
    // The outcomes come back in the order of the changes, one for each, also for those that were
    // skipped or parked.
    EXPECT_EQ(outcomes, (std::vector<ApplyOutcome>{ApplyOutcome::applied, ApplyOutcome::skippedOlder, ApplyOutcome::parked,
                                                   ApplyOutcome::applied, ApplyOutcome::applied, ApplyOutcome::applied,
                                                   ApplyOutcome::skippedOlder}));
    EXPECT_EQ(titleOf(first), QStringLiteral("Second version"));
    EXPECT_EQ(eventRow(first)->hlc, kNewest);
    EXPECT_EQ(titleOf(second), QStringLiteral("Recreated"));
    EXPECT_FALSE(eventRow(second)->deletedAt.has_value());
    EXPECT_TRUE(eventRow(third)->deletedAt.has_value());
    EXPECT_EQ(eventRow(third)->hlc, kNewer);
    EXPECT_TRUE(parkedRows().isEmpty());
    // One notice for the page's event writes.
    EXPECT_EQ(hubNotices, 1);
}

TEST_F(ChangeApplierTest, AReceivedSettingIsWrittenPastThePreferencesStore) {
    EXPECT_EQ(apply(setting(preference_keys::defaultReminderMinutes, 30.0, kNewer)), ApplyOutcome::applied);
    // The number arrives as 30.0 and is stored as 30, so a whole number reads the same whichever
    // way the sender wrote it.
    EXPECT_EQ(storedSetting(preference_keys::defaultReminderMinutes), QStringLiteral("30"));
    EXPECT_EQ(apply(setting(preference_keys::defaultReminderMinutes, 45, kOlder)), ApplyOutcome::skippedOlder);
    EXPECT_EQ(storedSetting(preference_keys::defaultReminderMinutes), QStringLiteral("30"));
    // A setting is addressed by a uid derived from its key, so its deletion has to name that uid.
    // Applying it removes the stored value altogether instead of leaving an empty one.
    EXPECT_EQ(apply(tombstone(QStringLiteral("settings"), settingsUid(QString::fromLatin1(preference_keys::defaultReminderMinutes)),
                              kNewest)),
              ApplyOutcome::applied);
    EXPECT_EQ(storedSetting(preference_keys::defaultReminderMinutes), std::nullopt);
}

TEST_F(ChangeApplierTest, APullPageSkipsThisDevicesChangesAndReStampsLocalTieWinners) {
    // Zulu sorts above the Alpha on the page under the same zero-node value, so this row is the
    // local winner of a tie.
    const QString tied = localWithClock("g1", QStringLiteral("Zulu"), kDerived);
    const QString own = uidOf("g2");
    PullPage page;
    page.changes = {
        pulled(liveEvent(own, QStringLiteral("Mine"), hlcText(kRemoteMs + 90000)), kThisDevice),
        pulled(liveEvent(tied, QStringLiteral("Alpha"), kDerived)),
        pulled(setting(preference_keys::themeMode, "dark", kNewer)),
        pulled(setting(preference_keys::themeMode, "light", kOlder)),  // older: skipped
    };
    page.nextCursor = 9;
    int familyDirty = 0;
    // Taken before the page so the check below can show that the clock has not gone backwards.
    const std::int64_t before = clock.lastMillis();
    awaitTask(applier.applyPullPage(page, kThisDevice, recorder, [&] { ++familyDirty; }));

    // This device's own change: neither applied nor observed.
    EXPECT_EQ(eventRow(own), std::nullopt);
    // This device's own change lies 90 seconds past the base. Had it been observed, the clock
    // would be at least that far; it is below, so the change was left out before its clock value
    // was looked at.
    EXPECT_LT(clock.lastMillis(), kRemoteMs + 90000);
    EXPECT_GE(clock.lastMillis(), before);
    // The tie's local winner keeps its content under a fresh clock value, once in the outbox.
    const auto row = eventRow(tied);
    EXPECT_EQ(row->title, QStringLiteral("Zulu"));
    // The new value is above the largest one received from other devices on the page and ends in
    // this device's node. A device still holding Alpha then sees a plainly newer version and takes
    // Zulu, with no tie left to settle.
    EXPECT_GT(row->hlc, kNewer);
    EXPECT_TRUE(row->hlc.endsWith(clock.node()));
    // The outbox row is what carries the winner to the server. The skipped change of this device
    // and the applied setting add none.
    EXPECT_EQ(outboxRows(), QStringList{"event/" + tied});
    // An applied setting marks the family-scope sync dirty; a skipped one does not.
    EXPECT_EQ(storedSetting(preference_keys::themeMode), QStringLiteral("dark"));
    // One call for two settings on the page: dark was applied, and light, with its older value,
    // was not.
    EXPECT_EQ(familyDirty, 1);
}

TEST_F(ChangeApplierTest, ASnapshotPageCollectsItsUidsAndFiltersNoDevice) {
    SnapshotPage page;
    page.state = {liveEvent(uidOf("h1"), QStringLiteral("Mine too"), kNewer),
                  setting(preference_keys::weekFirstDay, "monday", kNewer),
                  tombstone(QStringLiteral("event"), uidOf("h2"), kNewer)};
    // A uid already collected, as from an earlier page. It must still be there afterwards, because
    // the set grows over the whole snapshot and is not restarted for each page.
    EntityUids seen;
    seen[QStringLiteral("event")].insert(uidOf("h0"));
    awaitTask(applier.applySnapshotPage(page, seen, recorder));
    // The deleted record is collected as well: the set holds what the snapshot mentions, whether
    // live or deleted.
    EXPECT_EQ(seen[QStringLiteral("event")], (QSet<QString>{uidOf("h0"), uidOf("h1"), uidOf("h2")}));
    EXPECT_EQ(seen[QStringLiteral("settings")], QSet<QString>{settingsUid(QString::fromLatin1(preference_keys::weekFirstDay))});
    EXPECT_EQ(titleOf(uidOf("h1")), QStringLiteral("Mine too"));
    EXPECT_EQ(storedSetting(preference_keys::weekFirstDay), QStringLiteral("monday"));
    // The deletion of h2, a record never seen here, is parked in a snapshot just as it is in a
    // pull.
    EXPECT_EQ(parkedRows().size(), 1);
}

TEST_F(ChangeApplierTest, ParkedLiveVersionsAreReplayedOnlyWhenDue) {
    const QString waiting = uidOf("i1");
    const QString overtaken = uidOf("i2");
    // This row is newer than the version parked for it below, so the replay has to find that
    // version overtaken.
    localWithClock("i2", QStringLiteral("Newer here"), kNewest);
    awaitTask(syncStore.park(ParkedRecord{QStringLiteral("event"), waiting, kNewer,
                                          liveEvent(waiting, QStringLiteral("Waited"), kNewer).payload, 5}));
    awaitTask(syncStore.park(ParkedRecord{QStringLiteral("event"), overtaken, kNewer,
                                          liveEvent(overtaken, QStringLiteral("Stale"), kNewer).payload, 6}));
    awaitTask(syncStore.park(ParkedRecord{QStringLiteral("reminder"), uidOf("i3"), kNewer, nlohmann::json::object(), 7}));

    // Nothing applied and no replay asked for: nothing happens.
    EXPECT_FALSE(applier.replayDue());
    // Three rows are parked, but without a reason to try again the replay leaves them unread and
    // reports 0.
    EXPECT_EQ(awaitTask(applier.replayParked()), 0);
    EXPECT_EQ(parkedRows().size(), 3);

    applier.requestReplay();
    // Counts the versions applied, not the rows handled. The first is applied, the second is
    // dropped because the local row is newer, and the third belongs to an entity nobody here can
    // apply, so the result is 1 while two rows leave the table.
    EXPECT_EQ(awaitTask(applier.replayParked()), 1);
    // The request is used up even though a row is still parked; otherwise a row that can't be
    // applied would make a replay due for ever.
    EXPECT_FALSE(applier.replayDue());
    EXPECT_EQ(titleOf(waiting), QStringLiteral("Waited"));
    EXPECT_EQ(titleOf(overtaken), QStringLiteral("Newer here"));
    // The row of an unknown entity stays parked.
    EXPECT_EQ(parkedRows(), QStringList{"reminder/" + uidOf("i3") + "@" + kNewer + " live"});

    // An applied live version makes the next replay due; a tombstone does not.
    apply(tombstone(QStringLiteral("event"), waiting, hlcText(kRemoteMs + 5000)));
    EXPECT_FALSE(applier.replayDue());
    // A record that now exists may be the one a parked version was waiting for, so it is worth
    // trying again. A deletion brings nothing into existence and gives no such reason.
    apply(liveEvent(uidOf("i4"), QStringLiteral("New"), kNewer));
    EXPECT_TRUE(applier.replayDue());
}

TEST_F(ChangeApplierTest, ParkingStampsTheCurrentTimeAndNoDeletionIsDeferred) {
    parkNow = 1773478899999;
    // No payload means a deletion, and parking it directly takes the time from the same source as
    // parking through the applier.
    awaitTask(applier.park(QStringLiteral("event"), uidOf("j1"), kNewer, std::nullopt));
    EXPECT_EQ(scalar(QStringLiteral("SELECT parked_at FROM sync_parked")), 1773478899999);
    applier.noteDeleted(QStringLiteral("event"), uidOf("j1"));
    // Noting a deleted event leaves no follow-up work to collect.
    EXPECT_TRUE(applier.takeDeferred().empty());
    const DependencyCheck check = applier.checkDependencies(*events);
    // An event depends on no other record, so it is neither held back from being applied nor kept
    // parked once it has been.
    EXPECT_FALSE(check.blocked);
    EXPECT_FALSE(check.keepParked);
}

} // namespace
