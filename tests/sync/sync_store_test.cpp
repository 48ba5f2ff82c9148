// The sync store over a real database file: outbox, meta keys, parked records, and the tables
// made on first use and again after one disappeared.
#include "database/app_database.h"
#include "sync/store/parked_record.h"
#include "sync/store/sync_store.h"
#include "tests/database/db_test_support.h"
#include "tests/support/qt_printers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvanta;
using orvanta::testing::awaitTask;

namespace {

// Runs the sync store against a real SQLite file and checks what it leaves in the tables. A test
// drives the store through awaitTask, which waits for each call to end, then compares either the
// store's own answer or the rows read back by raw SQL over the same database object. Failures are
// provoked inside SQLite itself: triggers refuse single rows in the middle of a batch, and tables
// are dropped without the store being told. Each test has its own temporary directory, so no rows
// carry over from one test to the next.
class SyncStoreTest : public ::testing::Test {
protected:
    // Goes straight to the database and past the store, so the store doesn't learn of a table
    // dropped or a trigger added this way.
    void exec(const char* sql) { awaitTask(db.execute(QString::fromUtf8(sql))); }

    // The outbox as "entity/uid@enqueued_at[batch]*" in (enqueued_at, entity, uid) order; * marks
    // a row changed after it was sent.
    QStringList outboxRows() {
        const auto rows = awaitTask(db.select(QStringLiteral(
            "SELECT entity, uid, enqueued_at, batch_id, changed_after_send FROM sync_outbox ORDER BY enqueued_at, entity, uid")));
        QStringList out;
        for (const auto& row : rows) {
            QString text = std::get<QString>(row[0]) + "/" + std::get<QString>(row[1]) + "@" +
                           QString::number(std::get<std::int64_t>(row[2]));
            // The batch column is null for a waiting row, so it has to be tested before std::get
            // reads it as text. A row sent in a batch and then changed comes out as
            // "event/u2@500[batch]*".
            if (!isSqlNull(row[3])) text += "[" + std::get<QString>(row[3]) + "]";
            if (std::get<std::int64_t>(row[4]) == 1) text += "*";
            out << text;
        }
        return out;
    }

    // Asks sqlite_master what the file really holds, which can differ from what tablesReady()
    // reports after a table was dropped by raw SQL. ORDER BY makes the list comparable with a
    // fixed, alphabetical one.
    QStringList tables() {
        const auto rows = awaitTask(db.select(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'sync_%' ORDER BY name")));
        QStringList out;
        for (const auto& row : rows) out << std::get<QString>(row[0]);
        return out;
    }

    // Reads sync_meta by plain SQL, so unlike a store call it can't bring a missing table back:
    // the table has to exist before this is used.
    QStringList metaKeys() {
        const auto rows = awaitTask(db.select(QStringLiteral("SELECT key FROM sync_meta ORDER BY key")));
        QStringList out;
        for (const auto& row : rows) out << std::get<QString>(row[0]);
        return out;
    }

    // The order of these three members matters. The database opens a path inside the directory and
    // the store refers to the database; destruction runs in reverse, so the store goes first, then
    // the database, and the directory is removed last.
    QTemporaryDir dir;
    AppDatabase db{dir.filePath(QStringLiteral("orvanta.sqlite"))};
    SyncStore store{db};
};

// Without the third argument the entry is a waiting one, with no batch. Expected entries that are
// in flight have to name their batch, because the comparison would otherwise not match.
OutboxEntry entry(const char* entity, const char* uid, std::optional<QString> batch = std::nullopt) {
    return OutboxEntry{QString::fromUtf8(entity), QString::fromUtf8(uid), std::move(batch)};
}

const QString kBatchA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString kBatchB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");

} // namespace

// ---- outbox ----

TEST_F(SyncStoreTest, EnqueueingAWaitingRecordAgainMovesItBehindLaterOnes) {
    awaitTask(store.enqueue("event", "u1", 100));
    awaitTask(store.enqueue("event", "u2", 200));
    EXPECT_EQ(outboxRows(), (QStringList{"event/u1@100", "event/u2@200"}));
    // The pair of entity and uid identifies one row, so the second enqueue moves u1 from 100 to
    // 300 instead of adding a row. It now sorts after u2 at 200, and nextUnbatched() hands the two
    // out in that new order.
    awaitTask(store.enqueue("event", "u1", 300));
    EXPECT_EQ(outboxRows(), (QStringList{"event/u2@200", "event/u1@300"}));
    const QList<OutboxEntry> expected{entry("event", "u2"), entry("event", "u1")};
    EXPECT_EQ(awaitTask(store.nextUnbatched()), expected);
}

TEST_F(SyncStoreTest, ARecordChangedWhileInABatchStaysAfterTheAckAndWaitsAgain) {
    awaitTask(store.enqueueAll("event", {"u1", "u2", "u3"}, 100));
    awaitTask(store.assignBatch(kBatchA, {entry("event", "u1"), entry("event", "u2")}));
    // u2 is already in the batch when it changes again. The row keeps its batch id, takes the new
    // time 500 and gets the mark, which is how the acknowledgement can later tell it from u1.
    awaitTask(store.enqueue("event", "u2", 500));
    EXPECT_EQ(outboxRows(), (QStringList{"event/u1@100[" + kBatchA + "]", "event/u3@100", "event/u2@500[" + kBatchA + "]*"}));
    EXPECT_EQ(awaitTask(store.count()), 3);  // batched rows count

    // The ack deletes u1, whose sent state is still current, but only strips the batch and the
    // mark from u2. Deleting u2 as well would lose the change made at 500. It keeps that time and
    // so waits behind u3 at 100.
    awaitTask(store.ackBatch(kBatchA));
    EXPECT_EQ(outboxRows(), (QStringList{"event/u3@100", "event/u2@500"}));
    const QList<OutboxEntry> expected{entry("event", "u3"), entry("event", "u2")};
    EXPECT_EQ(awaitTask(store.nextUnbatched()), expected);
}

TEST_F(SyncStoreTest, AckAndReleaseOfAnUnknownBatchChangeNothing) {
    awaitTask(store.enqueue("event", "u1", 100));
    awaitTask(store.enqueue("settings", "s1", 100));
    awaitTask(store.assignBatch(kBatchA, {entry("event", "u1")}));
    // Gives the row both a batch and a mark before the snapshot is taken. An ack or release that
    // ignored the batch id would then show up as a lost row, a lost batch or a lost mark.
    awaitTask(store.enqueue("event", "u1", 150));
    const QStringList before = outboxRows();
    awaitTask(store.ackBatch(kBatchB));
    EXPECT_EQ(outboxRows(), before);
    awaitTask(store.releaseBatch(kBatchB));
    EXPECT_EQ(outboxRows(), before);

    awaitTask(store.releaseBatch(kBatchA));  // the batch's rows wait again, unmarked
    // The release keeps the row, unlike an ack of an unchanged one, and leaves its time alone: u1
    // stays at 150 and therefore sorts after s1 at 100.
    EXPECT_EQ(outboxRows(), (QStringList{"settings/s1@100", "event/u1@150"}));
}

TEST_F(SyncStoreTest, NextUnbatchedGivesAtMost500WaitingRowsInOrder) {
    QStringList uids;
    // Padding to four digits makes text order equal to number order. Without it "u10" would sort
    // before "u2" and the positions checked below would not hold.
    for (int i = 0; i < 520; ++i) uids << QStringLiteral("u%1").arg(i, 4, 10, QLatin1Char('0'));
    awaitTask(store.enqueueAll("event", uids, 1000));
    awaitTask(store.enqueue("settings", "early", 10));
    awaitTask(store.enqueue("event", "earliest-but-batched", 1));
    // This row has the lowest time of all, 1, yet must not appear in the result, since it is in a
    // batch.
    awaitTask(store.assignBatch(kBatchA, {entry("event", "earliest-but-batched")}));
    awaitTask(store.enqueue("an-entity-sorting-first", "same-time", 1000));

    const QList<OutboxEntry> next = awaitTask(store.nextUnbatched());
    // An ASSERT, because the checks below index up to 499 and must not run on a shorter list.
    ASSERT_EQ(next.size(), SyncStore::kUnbatchedLimit);
    EXPECT_EQ(next[0], entry("settings", "early"));
    EXPECT_EQ(next[1], entry("an-entity-sorting-first", "same-time"));  // same time: entity, then uid
    EXPECT_EQ(next[2], entry("event", "u0000"));
    // Two rows come before the event rows: the one at time 10 and the one whose entity sorts
    // before "event" at time 1000. Index 499 is therefore event number 497, and the other 22 event
    // rows are left for a later call.
    EXPECT_EQ(next[499], entry("event", "u0497"));
    for (const OutboxEntry& e : next) EXPECT_FALSE(e.batchId.has_value());
    // The count has no limit and includes the batched row: 520 + 1 + 1 + 1 = 523.
    EXPECT_EQ(awaitTask(store.count()), 523);
}

TEST_F(SyncStoreTest, InFlightBatchIsTheBatchOfTheFirstBatchedRowInOrder) {
    EXPECT_TRUE(awaitTask(store.inFlightBatch()).isEmpty());
    awaitTask(store.enqueue("event", "b1", 50));
    awaitTask(store.enqueue("event", "a1", 60));
    awaitTask(store.enqueue("event", "a2", 20));
    awaitTask(store.enqueue("event", "b2", 30));
    awaitTask(store.enqueue("event", "waiting", 1));
    // By time the rows are waiting@1, a2@20, b2@30, b1@50, a1@60. The earliest has no batch and is
    // passed over, so a2 decides for batch A. The answer is then every row of that batch in time
    // order, a2 and a1, leaving out the two rows of batch B that lie between them.
    awaitTask(store.assignBatch(kBatchA, {entry("event", "a1"), entry("event", "a2")}));
    awaitTask(store.assignBatch(kBatchB, {entry("event", "b1"), entry("event", "b2")}));
    const QList<OutboxEntry> expected{entry("event", "a2", kBatchA), entry("event", "a1", kBatchA)};
    EXPECT_EQ(awaitTask(store.inFlightBatch()), expected);
}

TEST_F(SyncStoreTest, BatchWritesAreAllOrNothing) {
    // The refused uid is the second of three, so u1 comes before the failure. Only a transaction
    // around the whole list leaves the outbox empty afterwards.
    exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON sync_outbox WHEN NEW.uid = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(awaitTask(store.enqueueAll("event", {"u1", "bad", "u3"}, 100)), std::exception);
    EXPECT_TRUE(outboxRows().isEmpty());

    awaitTask(store.enqueueAll("event", {"u1", "u2"}, 100));
    // Assigning a batch updates existing rows, hence a trigger on UPDATE this time. The refusal of
    // u2 must also take the batch id off u1; a half-assigned batch would keep u1 out of
    // nextUnbatched().
    exec("CREATE TRIGGER refuse_batch BEFORE UPDATE ON sync_outbox WHEN NEW.uid = 'u2' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(awaitTask(store.assignBatch(kBatchA, {entry("event", "u1"), entry("event", "u2")})), std::exception);
    EXPECT_EQ(outboxRows(), (QStringList{"event/u1@100", "event/u2@100"}));

    // An empty list is valid input for both calls: they finish without an error and leave the rows
    // as they were.
    awaitTask(store.enqueueAll("event", {}, 100));
    awaitTask(store.assignBatch(kBatchA, {}));
    EXPECT_EQ(outboxRows(), (QStringList{"event/u1@100", "event/u2@100"}));
}

TEST_F(SyncStoreTest, OutboxUidsDeleteEntryAndClear) {
    awaitTask(store.enqueueAll("event", {"u1", "u2"}, 100));
    awaitTask(store.enqueue("settings", "s1", 100));
    EXPECT_EQ(awaitTask(store.outboxUids("event")), (QSet<QString>{"u1", "u2"}));
    awaitTask(store.deleteEntry("event", "u1"));
    awaitTask(store.deleteEntry("settings", "u2"));  // another entity's uid: nothing
    EXPECT_EQ(awaitTask(store.outboxUids("event")), QSet<QString>{"u2"});
    EXPECT_EQ(awaitTask(store.outboxUids("settings")), QSet<QString>{"s1"});
    // Clearing works across entities: event/u2 and settings/s1 are both still there before it.
    awaitTask(store.clearOutbox());
    EXPECT_EQ(awaitTask(store.count()), 0);
}

// ---- meta ----

TEST_F(SyncStoreTest, MetaValuesAreTextsAndAnAbsentValueDeletesTheKey) {
    EXPECT_EQ(awaitTask(store.metaGet("cursor")), std::nullopt);
    awaitTask(store.metaSet("cursor", QStringLiteral("41")));
    awaitTask(store.metaSet("cursor", QStringLiteral("42")));
    // A null QString is still a value, unlike std::nullopt, so the key is stored. The later checks
    // rely on this: metaGet() gives an optional that holds a text, and the key is the one left in
    // the table.
    awaitTask(store.metaSet("empty", QString()));
    EXPECT_EQ(awaitTask(store.metaGet("cursor")), std::optional<QString>("42"));
    EXPECT_EQ(awaitTask(store.metaGet("empty")), std::optional<QString>(QString()));
    awaitTask(store.metaSet("cursor", std::nullopt));
    EXPECT_EQ(awaitTask(store.metaGet("cursor")), std::nullopt);
    EXPECT_EQ(metaKeys(), QStringList{"empty"});
}

TEST_F(SyncStoreTest, SettingManyMetaValuesIsAllOrNothing) {
    awaitTask(store.metaSet("hlc_last", QStringLiteral("old")));
    awaitTask(store.ensureReady());
    exec("CREATE TRIGGER refuse_offset BEFORE INSERT ON sync_meta WHEN NEW.key = 'hlc_offset_ms' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The accepted key comes first in the list, so its new value precedes the refused one. Reading
    // "old" afterwards proves the rollback covers the overwritten value and not just the missing
    // key.
    std::vector<std::pair<QString, QString>> refused{{"hlc_last", "new"}, {"hlc_offset_ms", "5"}};
    EXPECT_THROW(awaitTask(store.metaSetAll(refused)), std::exception);
    EXPECT_EQ(awaitTask(store.metaGet("hlc_last")), std::optional<QString>("old"));
    EXPECT_EQ(metaKeys(), QStringList{"hlc_last"});

    exec("DROP TRIGGER refuse_offset");
    std::vector<std::pair<QString, QString>> accepted{{"hlc_last", "new"}, {"hlc_offset_ms", "5"}, {"hlc_device", ""}};
    awaitTask(store.metaSetAll(accepted));
    EXPECT_EQ(awaitTask(store.metaGet("hlc_last")), std::optional<QString>("new"));
    EXPECT_EQ(awaitTask(store.metaGet("hlc_offset_ms")), std::optional<QString>("5"));
    EXPECT_EQ(awaitTask(store.metaGet("hlc_device")), std::optional<QString>(QString()));
    awaitTask(store.metaSetAll(std::vector<std::pair<QString, QString>>{}));
    EXPECT_EQ(metaKeys(), (QStringList{"hlc_device", "hlc_last", "hlc_offset_ms"}));
}

TEST_F(SyncStoreTest, MetaDeleteExceptKeepsOnlyTheNamedKeys) {
    struct Case {
        const char* name;
        QStringList keep;
        QStringList left;
    };
    const Case cases[] = {
        {"empty set deletes every key", {}, {}},
        {"unknown keys delete every other key", {"nope", "nada"}, {}},
        {"named keys stay", {"hlc_last", "nope", "hlc_device", "hlc_last"}, {"hlc_device", "hlc_last"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four keys are written again for each case, since the case before has deleted some or
        // all of them.
        for (const char* key : {"cursor", "hlc_last", "hlc_device", "settings_seen:theme_mode"})
            awaitTask(store.metaSet(key, QStringLiteral("v")));
        awaitTask(store.metaDeleteExcept(c.keep));
        EXPECT_EQ(metaKeys(), c.left);
    }
}

// ---- parked records ----

TEST_F(SyncStoreTest, ParkedRecordsRoundTripAndTheLatestParkWins) {
    // The fourth member is the payload. With std::nullopt there the record is a tombstone, which
    // has to come back as such and not as an empty object. The accented title checks that text
    // outside ASCII survives the trip through the database.
    const ParkedRecord alive{"event", "u1", "0000001700000-0000-aa", nlohmann::json{{"title", "Café"}, {"n", 2}}, 500};
    const ParkedRecord tomb{"event", "u2", "0000001700001-0000-aa", std::nullopt, 400};
    awaitTask(store.park(alive));
    awaitTask(store.park(tomb));
    EXPECT_EQ(awaitTask(store.getParked("event", "u1")), alive);
    EXPECT_EQ(awaitTask(store.getParked("event", "u2")), tomb);
    EXPECT_EQ(awaitTask(store.getParked("settings", "u1")), std::nullopt);

    // Parking the same entity and uid again replaces the whole row. The new payload has no "n", so
    // merging it into the old one would fail the comparison.
    const ParkedRecord later{"event", "u1", "0000001700009-0000-aa", nlohmann::json{{"title", "Chá"}}, 900};
    awaitTask(store.park(later));
    EXPECT_EQ(awaitTask(store.getParked("event", "u1")), later);

    awaitTask(store.unpark("event", "u1"));
    EXPECT_EQ(awaitTask(store.getParked("event", "u1")), std::nullopt);
    awaitTask(store.clearParked());
    EXPECT_EQ(awaitTask(store.getParked("event", "u2")), std::nullopt);
}

TEST_F(SyncStoreTest, ParkedAliveSkipsTombstonesInParkedOrder) {
    const nlohmann::json payload{{"key", "theme_mode"}};
    awaitTask(store.park({"settings", "s1", "h", payload, 300}));
    awaitTask(store.park({"event", "u9", "h", payload, 300}));
    awaitTask(store.park({"event", "u1", "h", payload, 100}));
    // At time 50 the tombstone would lead the list if it weren't skipped. The rest sort by parked
    // time, then entity, then uid: u1 at 100, then at 300 event/u9 before settings/s1, although s1
    // was parked first.
    awaitTask(store.park({"event", "gone", "h", std::nullopt, 50}));
    QStringList order;
    for (const ParkedRecord& r : awaitTask(store.parkedAlive())) order << r.entity + "/" + r.uid;
    EXPECT_EQ(order, (QStringList{"event/u1", "event/u9", "settings/s1"}));
}

TEST_F(SyncStoreTest, PurgeParkedNotInDeletesWhatWasNotSeen) {
    for (const char* uid : {"u1", "u2", "u3"}) awaitTask(store.park({"event", uid, "h", std::nullopt, 1}));
    awaitTask(store.park({"settings", "u1", "h", std::nullopt, 1}));
    // Only the event entity has a set here. An entity missing from the map counts as having
    // nothing seen, so its parked rows go too: settings/u1 is deleted even though event/u1 is
    // listed.
    std::map<QString, QSet<QString>> seen{{"event", {"u1", "u3"}}};
    EXPECT_EQ(awaitTask(store.purgeParkedNotIn(seen)), 2);  // event/u2 and settings/u1
    EXPECT_TRUE(awaitTask(store.getParked("event", "u1")).has_value());
    EXPECT_FALSE(awaitTask(store.getParked("event", "u2")).has_value());
    EXPECT_TRUE(awaitTask(store.getParked("event", "u3")).has_value());
    EXPECT_FALSE(awaitTask(store.getParked("settings", "u1")).has_value());
    EXPECT_EQ(awaitTask(store.purgeParkedNotIn(seen)), 0);
}

TEST_F(SyncStoreTest, ParkedRecordsOfManyUidsAreReadInOneStep) {
    const nlohmann::json payload{{"title", "Café"}};
    // Even numbers become tombstones and odd ones carry the payload. The parked time equals the
    // number, which gives the results below an order to be sorted by.
    for (int i = 0; i < 1200; ++i)
        awaitTask(store.park({"event", QStringLiteral("u%1").arg(i), "h", i % 2 ? std::optional<nlohmann::json>(payload) : std::nullopt, i}));
    awaitTask(store.park({"settings", "u1", "h", std::nullopt, 1}));
    // More uids than one statement takes; a uid with no row, and one parked under another entity.
    QStringList uids{"nobody"};
    for (int i = 0; i < 1200; i += 2) uids << QStringLiteral("u%1").arg(i);
    uids << "u1";
    std::vector<ParkedRecord> found = awaitTask(store.getParkedMany("event", uids));
    // The 600 even uids plus u1 make 601. The uid without a row adds nothing, and settings/u1
    // stays out because the lookup is by entity as well.
    EXPECT_EQ(found.size(), 601u);
    // The test doesn't count on any order across the pieces of a long read, so it sorts by parked
    // time first. That puts u0 at index 0, u1 at index 1 and u1198 last.
    std::sort(found.begin(), found.end(), [](const ParkedRecord& a, const ParkedRecord& b) { return a.parkedAt < b.parkedAt; });
    EXPECT_EQ(found.front(), (ParkedRecord{"event", "u0", "h", std::nullopt, 0}));
    EXPECT_EQ(found[1], (ParkedRecord{"event", "u1", "h", payload, 1}));
    EXPECT_EQ(found.back().uid, QStringLiteral("u1198"));
    EXPECT_TRUE(awaitTask(store.getParkedMany("settings", {})).empty());
}

TEST_F(SyncStoreTest, SettlingParkedRowsUnparksThenParksAllOrNothing) {
    awaitTask(store.park({"event", "stays", "h1", std::nullopt, 1}));
    awaitTask(store.park({"event", "leaves", "h1", std::nullopt, 1}));
    awaitTask(store.park({"event", "replaced", "h1", std::nullopt, 1}));
    // The first list is parked and the second unparked, with the unparking done first. The row
    // named in both shows it: it ends up with its new content, while the opposite order would have
    // deleted it.
    awaitTask(store.settleParked({{"event", "replaced", "h2", nlohmann::json{{"a", 1}}, 7}, {"settings", "new", "h3", std::nullopt, 8}},
                                 {{"event", "leaves"}, {"event", "replaced"}}));
    EXPECT_TRUE(awaitTask(store.getParked("event", "stays")).has_value());
    EXPECT_FALSE(awaitTask(store.getParked("event", "leaves")).has_value());
    EXPECT_EQ(awaitTask(store.getParked("event", "replaced")), (ParkedRecord{"event", "replaced", "h2", nlohmann::json{{"a", 1}}, 7}));
    EXPECT_EQ(awaitTask(store.getParked("settings", "new")), (ParkedRecord{"settings", "new", "h3", std::nullopt, 8}));

    // A failing row takes the whole step with it.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON sync_parked WHEN NEW.uid = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Three changes are at stake: unparking "stays", parking "fine" and parking "bad". The refusal
    // of the last one must undo the other two, so "stays" is still parked and "fine" is not.
    EXPECT_ANY_THROW(awaitTask(store.settleParked({{"event", "fine", "h", std::nullopt, 1}, {"event", "bad", "h", std::nullopt, 1}},
                                                  {{"event", "stays"}})));
    EXPECT_TRUE(awaitTask(store.getParked("event", "stays")).has_value());
    EXPECT_FALSE(awaitTask(store.getParked("event", "fine")).has_value());
}

TEST_F(SyncStoreTest, PurgeParkedBeforeKeepsTheRowAtTheCutOff) {
    awaitTask(store.park({"event", "old", "h", std::nullopt, 999}));
    awaitTask(store.park({"event", "edge", "h", std::nullopt, 1000}));
    awaitTask(store.park({"event", "new", "h", std::nullopt, 1001}));
    // The cut-off is exclusive. With 999 the row at 999 stays and nothing is deleted; with 1000
    // that row goes, while the one at exactly 1000 is kept.
    EXPECT_EQ(awaitTask(store.purgeParkedBefore(999)), 0);
    EXPECT_EQ(awaitTask(store.purgeParkedBefore(1000)), 1);
    EXPECT_FALSE(awaitTask(store.getParked("event", "old")).has_value());
    EXPECT_TRUE(awaitTask(store.getParked("event", "edge")).has_value());
    EXPECT_TRUE(awaitTask(store.getParked("event", "new")).has_value());
}

// ---- tables ----

TEST_F(SyncStoreTest, TheFirstOperationOnAFileWithoutTheTablesCreatesAllThree) {
    // These two drops come before any store call, so the two tables already exist once the
    // database is open. The empty list after them shows that sync_parked does not: it appears with
    // the store's first operation.
    exec("DROP TABLE sync_outbox");
    exec("DROP TABLE sync_meta");
    EXPECT_TRUE(tables().isEmpty());
    EXPECT_FALSE(store.tablesReady());
    EXPECT_EQ(awaitTask(store.count()), 0);
    EXPECT_TRUE(store.tablesReady());
    EXPECT_EQ(tables(), (QStringList{"sync_meta", "sync_outbox", "sync_parked"}));
}

TEST_F(SyncStoreTest, ATableDroppedBehindTheStoresBackIsMadeAgain) {
    struct Case {
        const char* table;
        std::function<QCoro::Task<void>(SyncStore&)> operation;
    };
    const Case cases[] = {
        {"sync_outbox", [](SyncStore& s) { return s.enqueue("event", "u1", 5); }},
        {"sync_meta", [](SyncStore& s) { return s.metaSet("cursor", QStringLiteral("7")); }},
        {"sync_parked", [](SyncStore& s) { return s.park({"event", "u1", "h", std::nullopt, 5}); }},
    };
    awaitTask(store.ensureReady());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        awaitTask(db.execute(QStringLiteral("DROP TABLE ") + c.table));
        // The store still believes its tables are there, because the drop went past it. The
        // operation below can thus only notice the loss when its own statement fails.
        ASSERT_TRUE(store.tablesReady());
        awaitTask(c.operation(store));
        EXPECT_TRUE(store.tablesReady());
        EXPECT_EQ(tables(), (QStringList{"sync_meta", "sync_outbox", "sync_parked"}));
    }
    // Recreating the table isn't enough: the operation that met the missing table must also have
    // done its write. The earlier rows also have to survive the later rounds, in which a different
    // table is dropped and made again.
    EXPECT_EQ(awaitTask(store.count()), 1);
    EXPECT_EQ(awaitTask(store.metaGet("cursor")), std::optional<QString>("7"));
    EXPECT_TRUE(awaitTask(store.getParked("event", "u1")).has_value());
}

TEST_F(SyncStoreTest, OtherFailuresAndASecondMissingTableReachTheCaller) {
    awaitTask(store.ensureReady());
    // An error that isn't about a missing table must reach the caller with SQLite's message
    // intact, which is why the text of the trigger is searched for.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON sync_meta WHEN NEW.key = 'refused' BEGIN SELECT RAISE(ABORT, 'not here'); END");
    try {
        awaitTask(store.metaSet("refused", QStringLiteral("v")));
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("not here"), std::string::npos) << e.what();
    }
    // A statement that always names a missing table: made again once, then the failure propagates.
    exec("CREATE TRIGGER lost BEFORE INSERT ON sync_meta WHEN NEW.key = 'lost' BEGIN INSERT INTO nowhere VALUES (1); END");
    try {
        awaitTask(store.metaSet("lost", QStringLiteral("v")));
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("no such table"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(store.tablesReady());
    // The trigger has to go before the next write. SQLite resolves the tables a trigger names when
    // it prepares the insert, so even a key the WHEN clause excludes would fail.
    exec("DROP TRIGGER lost");
    awaitTask(store.metaSet("fine", QStringLiteral("v")));
    EXPECT_EQ(metaKeys(), QStringList{"fine"});
}

TEST_F(SyncStoreTest, OperationsJoinTheCallersTransaction) {
    // Creates the tables ahead of the transaction, so that the rollback below is only about rows.
    awaitTask(store.ensureReady());
    std::function<QCoro::Task<void>()> work = [this]() -> QCoro::Task<void> {
        // The inner lambda captures nothing and gets the store as a parameter. Parameters live in
        // the coroutine's frame, while captures would live in a lambda object that may be gone
        // when the coroutine resumes.
        return [](SyncStore& s) -> QCoro::Task<void> {
            // Named tasks: GCC 12 mishandles temporaries inside a co_await expression.
            QCoro::Task<void> enqueue = s.enqueueAll(QStringLiteral("event"), QStringList{"u1", "u2"}, 5);
            co_await enqueue;
            QCoro::Task<void> cursor = s.metaSet(QStringLiteral("cursor"), QStringLiteral("9"));
            co_await cursor;
            QCoro::Task<void> ack = s.ackBatch(kBatchA);
            co_await ack;
            // Thrown after all three store calls have succeeded. Had any of them committed on its
            // own, the count or the cursor would still show it after the outer transaction rolled
            // back.
            throw std::runtime_error("page fails");
        }(store);
    };
    EXPECT_THROW(awaitTask(db.transaction<void>(work)), std::runtime_error);
    EXPECT_EQ(awaitTask(store.count()), 0);
    EXPECT_EQ(awaitTask(store.metaGet("cursor")), std::nullopt);
}
