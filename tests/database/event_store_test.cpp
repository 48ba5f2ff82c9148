// The event store, its outbox records and clock values, the transaction runner's hooks and the
// change recorder.
#include "database/transaction_runner.h"
#include "events/usecases/reminder_replan_trigger.h"
#include "tests/database/store_fixture.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Drives the event store against a database and checks, after a write, the event row, its
// sync_outbox record and the clock value together. Tests write through the store and read back
// through raw SQL or the dao, since the store's own reads leave deleted rows out. Several empty
// sync_outbox between the set-up and the step under test, so that what they count comes from that
// step. The batch tests at the end wrap store calls in a TransactionRunner and share one log
// between work and trigger, which shows what ran before and after the commit.
class EventStoreTest : public StoreFixture {
public:
    // Public because the batch tests call it through an EventStoreTest pointer: a test body
    // belongs to a derived class, and C++ lets such a class reach protected members only through
    // its own type.
    EventDraft draft(const QString& title = QStringLiteral("Dentista")) {
        return timedDraft(title, at(2024, 5, 10, 9), at(2024, 5, 10, 10));
    }

protected:
    // The tests pick columns by position: 0 is entity, 2 enqueued_at, 3 batch_id and 4
    // changed_after_send. Adding or moving a column in the SELECT means changing those indexes
    // too.
    std::vector<SqlRow> outbox() {
        return rows(QStringLiteral("SELECT entity, uid, enqueued_at, batch_id, changed_after_send FROM sync_outbox ORDER BY uid"));
    }
    // Goes from id to uid because findByUid also returns deleted rows, which findById leaves out,
    // and the deletion tests need to see them. A missing row throws, so the test fails there
    // instead of reading an empty optional.
    EventModelData row(int id) {
        const auto r = awaitTask(dao.findByUid(uidOf(id)));
        if (!r) throw std::runtime_error("no row");
        return *r;
    }
    QString uidOf(int id) {
        const auto r = rows(QStringLiteral("SELECT uid FROM event_model WHERE id = ?"), {std::int64_t(id)});
        return std::get<QString>(r.at(0).at(0));
    }
    // Makes every later outbox write fail, as a full disk or a broken table would.
    void breakOutbox() {
        // ABORT undoes just the failing statement and leaves an open transaction standing. An
        // event row written before it therefore disappears only if the caller rolls the whole
        // transaction back, which is what the atomicity test relies on.
        exec(QStringLiteral("CREATE TRIGGER outbox_fails BEFORE INSERT ON sync_outbox BEGIN SELECT RAISE(ABORT, 'outbox "
                            "broken'); END"));
    }
};

} // namespace

TEST_F(EventStoreTest, CreateStampsTimesClockAndOutbox) {
    const int first = awaitTask(store.create(draft(), instantAt(1700000000)));
    const int second = awaitTask(store.create(draft(QStringLiteral("Outro")), instantAt(1700000001)));
    const EventModelData a = row(first);
    const EventModelData b = row(second);
    EXPECT_EQ(a.createdAt, instantAt(1700000000));
    EXPECT_EQ(a.updatedAt, instantAt(1700000000));
    EXPECT_EQ(a.uid.size(), 32);
    EXPECT_NE(a.uid, b.uid);
    EXPECT_TRUE(isHlcText(a.hlc));
    // Clock values are compared as text, so this holds only while their text order follows their
    // time order.
    EXPECT_GT(b.hlc, a.hlc);
    const auto box = outbox();
    ASSERT_EQ(box.size(), 2u);
    for (const auto& r : box) {
        EXPECT_EQ(std::get<QString>(r[0]), QStringLiteral("event"));
        EXPECT_EQ(std::get<std::int64_t>(r[2]), outboxNow);
        EXPECT_TRUE(isSqlNull(r[3]));
    }
    EXPECT_EQ(awaitTask(store.findById(first))->title, QStringLiteral("Dentista"));
}

TEST_F(EventStoreTest, ReadsReturnLiveEventsInStartOrderThenId) {
    const int late = awaitTask(store.create(timedDraft(QStringLiteral("late"), at(2024, 5, 12, 9), at(2024, 5, 12, 10)), instantAt(1)));
    const int tie1 = awaitTask(store.create(timedDraft(QStringLiteral("tie1"), at(2024, 5, 11, 9), at(2024, 5, 11, 10)), instantAt(1)));
    // This one starts earliest, so a deleted row that leaked into all() would show up in front.
    const int gone = awaitTask(store.create(timedDraft(QStringLiteral("gone"), at(2024, 5, 10, 9), at(2024, 5, 10, 10)), instantAt(1)));
    const int tie2 = awaitTask(store.create(timedDraft(QStringLiteral("tie2"), at(2024, 5, 11, 9), at(2024, 5, 11, 10)), instantAt(1)));
    awaitTask(store.deleteEvent(gone, instantAt(2)));
    QList<int> ids;
    for (const auto& e : awaitTask(store.all())) ids << e.id;
    // late was created first and has the lowest id, yet comes last: the start decides, and the id
    // only separates tie1 from tie2.
    EXPECT_EQ(ids, (QList<int>{tie1, tie2, late}));
    EXPECT_EQ(awaitTask(findEventById(store, tie2))->title, QStringLiteral("tie2"));
    EXPECT_FALSE(awaitTask(findEventById(store, gone)));
    EXPECT_EQ(awaitTask(store.search({QStringLiteral("tie")})).size(), 2);
}

TEST_F(EventStoreTest, UpdateKeepsOrClearsTheSnooze) {
    const int id = awaitTask(store.create(draft(), instantAt(1000)));
    awaitTask(store.setSnooze(id, at(2024, 5, 10, 9), at(2024, 5, 10, 9, 10)));
    const QString hlcBefore = row(id).hlc;
    // The third argument says whether to clear the snooze: false keeps 09:10 here, true below
    // drops both the end and the occurrence it belongs to.
    EXPECT_TRUE(awaitTask(store.update(id, draft(QStringLiteral("Dentista 2")), false, instantAt(2000))));
    EventModelData r = row(id);
    EXPECT_EQ(r.title, QStringLiteral("Dentista 2"));
    EXPECT_EQ(r.updatedAt, instantAt(2000));
    EXPECT_EQ(r.createdAt, instantAt(1000));
    EXPECT_GT(r.hlc, hlcBefore);
    EXPECT_EQ(r.snoozedUntil, at(2024, 5, 10, 9, 10));
    EXPECT_TRUE(awaitTask(store.update(id, draft(QStringLiteral("Dentista 3")), true, instantAt(3000))));
    r = row(id);
    EXPECT_EQ(r.snoozedUntil, std::nullopt);
    EXPECT_EQ(r.snoozedOccurrenceStartAt, std::nullopt);
}

TEST_F(EventStoreTest, DeleteMakesATombstoneAndRecordsIt) {
    const int id = awaitTask(store.create(draft(), instantAt(1000)));
    exec(QStringLiteral("INSERT INTO event_completion_model (event_id, occurrence_start_at, done_at) VALUES (?, 1, 2)"),
         {std::int64_t(id)});
    exec(QStringLiteral("DELETE FROM sync_outbox"));
    const QString hlcBefore = row(id).hlc;
    awaitTask(store.deleteEvent(id, instantAt(5000)));
    const EventModelData r = row(id);
    EXPECT_EQ(r.deletedAt, instantAt(5000));
    // A deletion sets deletedAt and a new clock value but leaves updatedAt at 1000; the title and
    // search text are blanked while the row stays.
    EXPECT_EQ(r.updatedAt, instantAt(1000));
    EXPECT_EQ(r.createdAt, instantAt(1000));
    EXPECT_EQ(r.title, QString());
    EXPECT_EQ(r.searchText, QString());
    EXPECT_GT(r.hlc, hlcBefore);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_completion_model")), 0);
    EXPECT_EQ(outbox().size(), 1u);
    EXPECT_FALSE(awaitTask(store.findById(id)));

    // Updating or deleting a tombstone or a missing id writes nothing and takes no clock value.
    exec(QStringLiteral("DELETE FROM sync_outbox"));
    // Taken before the refused calls: a clock value drawn and then thrown away would leave no
    // trace in the row, only here.
    const auto lastMillis = clock.lastMillis();
    const auto counter = clock.counter();
    EXPECT_FALSE(awaitTask(store.update(id, draft(QStringLiteral("back")), false, instantAt(6000))));
    awaitTask(store.deleteEvent(id, instantAt(7000)));
    awaitTask(store.deleteEvent(9999, instantAt(7000)));
    EXPECT_EQ(row(id), r);
    EXPECT_TRUE(outbox().empty());
    EXPECT_EQ(clock.lastMillis(), lastMillis);
    EXPECT_EQ(clock.counter(), counter);
}

TEST_F(EventStoreTest, ImportInsertsWithItsOwnTimesOrRevivesATombstone) {
    const QString uid = QStringLiteral("aaaabbbbccccddddeeeeffff00001111");
    const int id = awaitTask(store.importEvent(draft(), instantAt(100), uid, instantAt(200)));
    EventModelData r = row(id);
    EXPECT_EQ(r.uid, uid);
    EXPECT_EQ(r.createdAt, instantAt(100));
    EXPECT_EQ(r.updatedAt, instantAt(200));
    awaitTask(store.deleteEvent(id, instantAt(300)));
    // Reuses the tombstone found by uid: the id stays, the deletion time goes, and createdAt
    // becomes the imported 400, not the 100 of the first import.
    const int again = awaitTask(store.importEvent(draft(QStringLiteral("Restaurado")), instantAt(400), uid, instantAt(500)));
    EXPECT_EQ(again, id);
    r = row(id);
    EXPECT_EQ(r.deletedAt, std::nullopt);
    EXPECT_EQ(r.title, QStringLiteral("Restaurado"));
    EXPECT_EQ(r.createdAt, instantAt(400));
    EXPECT_EQ(outbox().size(), 1u);
}

TEST_F(EventStoreTest, SnoozeRecordsNothingForSync) {
    const int id = awaitTask(store.create(draft(), instantAt(1000)));
    exec(QStringLiteral("DELETE FROM sync_outbox"));
    const EventModelData before = row(id);
    // A snooze must not look like an edit to sync, so the clock counter, the row's hlc and
    // updatedAt all have to stay where they are.
    const auto counter = clock.counter();
    awaitTask(store.setSnooze(id, at(2024, 5, 10, 9), at(2024, 5, 10, 9, 10)));
    EXPECT_TRUE(outbox().empty());
    EXPECT_EQ(row(id).hlc, before.hlc);
    EXPECT_EQ(row(id).updatedAt, before.updatedAt);
    EXPECT_EQ(clock.counter(), counter);
}

TEST_F(EventStoreTest, RowAndOutboxRecordAreWrittenTogetherOrNotAtAll) {
    const int id = awaitTask(store.create(draft(), instantAt(1000)));
    exec(QStringLiteral("DELETE FROM sync_outbox"));
    breakOutbox();
    QSignalSpy changes(&recorder, &ChangeRecorder::localChange);
    EXPECT_THROW(awaitTask(store.create(draft(QStringLiteral("Perdido?")), instantAt(2000))), std::exception);
    EXPECT_THROW(awaitTask(store.update(id, draft(QStringLiteral("Editado")), true, instantAt(2000))), std::exception);
    EXPECT_THROW(awaitTask(store.deleteEvent(id, instantAt(2000))), std::exception);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_model")), 1);
    EXPECT_EQ(row(id).title, QStringLiteral("Dentista"));
    EXPECT_EQ(row(id).deletedAt, std::nullopt);
    EXPECT_TRUE(outbox().empty());
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(EventStoreTest, RecorderMarksRowsOfABatchAndSignalsAfterTheCommit) {
    QSignalSpy changes(&recorder, &ChangeRecorder::localChange);
    awaitTask(recorder.record(QStringLiteral("event"), QStringLiteral("u1")));
    EXPECT_EQ(changes.count(), 1);
    // Stands in for a send in progress: the row now belongs to a batch, so the next record for the
    // same uid must keep the one row, take the new time and set changed_after_send to 1.
    exec(QStringLiteral("UPDATE sync_outbox SET batch_id = 'b1'"));
    outboxNow += 5;
    awaitTask(recorder.record(QStringLiteral("event"), QStringLiteral("u1")));
    auto box = outbox();
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(box[0][2]), outboxNow);
    EXPECT_EQ(std::get<std::int64_t>(box[0][4]), 1);
    // A waiting (unbatched) row moves to the new time and is not marked changed after send.
    exec(QStringLiteral("UPDATE sync_outbox SET batch_id = NULL"));
    outboxNow += 5;
    awaitTask(recorder.record(QStringLiteral("event"), QStringLiteral("u1")));
    box = outbox();
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(box[0][2]), outboxNow);
    EXPECT_TRUE(isSqlNull(box[0][3]));
    EXPECT_EQ(std::get<std::int64_t>(box[0][4]), 0);

    int signalsInside = -1;
    std::function<QCoro::Task<void>()> work = [&]() -> QCoro::Task<void> {
        // The coroutine takes what it needs as reference parameters because captures live in the
        // lambda object, which can be gone when the coroutine resumes. The referenced objects
        // belong to the test and outlive the awaited transaction.
        return [](ChangeRecorder& r, QSignalSpy& spy, int& inside) -> QCoro::Task<void> {
            QCoro::Task<void> t = r.record(QStringLiteral("event"), QStringLiteral("u2"));
            co_await t;
            inside = spy.count();
        }(recorder, changes, signalsInside);
    };
    awaitTask(db.transaction<void>(work));
    // Three earlier records gave three signals. The fourth is held back while the transaction is
    // open and arrives after its commit, hence 3 inside and 4 after.
    EXPECT_EQ(signalsInside, 3);
    EXPECT_EQ(changes.count(), 4);
    recorder.close();
    awaitTask(recorder.record(QStringLiteral("event"), QStringLiteral("u3")));
    EXPECT_EQ(changes.count(), 4);
}

// ---- batches and their hooks ----

namespace {

class RecordingTrigger : public ReminderReplanTrigger {
public:
    QCoro::Task<void> replanAsLongTask() override {
        // The number grows across the whole test and is not reset with the log, which is why the
        // run outside the batch is 'replan 4'.
        log.push_back(QStringLiteral("replan %1").arg(++runs));
        co_return;
    }
    int runs = 0;
    QStringList log;
};

} // namespace

TEST_F(EventStoreTest, DeferredHooksRunOnceAfterTheOutermostCommitInOrder) {
    TransactionRunner runner(db);
    RecordingTrigger trigger;
    std::function<QCoro::Task<void>()> inner = [&]() -> QCoro::Task<void> {
        return [](RecordingTrigger& t, EventStore& s, EventStoreTest* self) -> QCoro::Task<void> {
            QCoro::Task<int> create = s.create(self->draft(QStringLiteral("inner")), instantAt(1));
            co_await create;
            QCoro::Task<void> request = t.request();
            co_await request;
            t.log.push_back(QStringLiteral("inner done"));
        }(trigger, store, this);
    };
    std::function<QCoro::Task<int>()> outer = [&]() -> QCoro::Task<int> {
        return [](RecordingTrigger& t, TransactionRunner& r, std::function<QCoro::Task<void>()>& in) -> QCoro::Task<int> {
            QCoro::Task<void> first = t.request();
            co_await first;
            // The nested run joins the outer batch: its end is no commit, so the request made
            // inside it waits with the other two.
            QCoro::Task<void> nested = r.run<void>(in);
            co_await nested;
            QCoro::Task<void> second = t.request();
            co_await second;
            t.log.push_back(QStringLiteral("work done"));
            co_return 7;
        }(trigger, runner, inner);
    };
    EXPECT_EQ(awaitTask(runner.run<int>(outer)), 7);
    // Both work entries come before the first re-plan, and three requests give three runs: they
    // are not merged into one.
    EXPECT_EQ(trigger.log, (QStringList{QStringLiteral("inner done"), QStringLiteral("work done"), QStringLiteral("replan 1"),
                                        QStringLiteral("replan 2"), QStringLiteral("replan 3")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_model")), 1);

    // Outside a batch the re-plan runs before request() completes.
    trigger.log.clear();
    awaitTask(trigger.request());
    EXPECT_EQ(trigger.log, QStringList{QStringLiteral("replan 4")});
    EXPECT_FALSE(TransactionRunner::deferHook([]() -> QCoro::Task<void> { co_return; }));
}

TEST_F(EventStoreTest, AFailedBatchRunsNoHookAndKeepsNothing) {
    TransactionRunner runner(db);
    RecordingTrigger trigger;
    std::function<QCoro::Task<void>()> work = [&]() -> QCoro::Task<void> {
        return [](RecordingTrigger& t, EventStore& s, EventStoreTest* self) -> QCoro::Task<void> {
            QCoro::Task<int> create = s.create(self->draft(), instantAt(1));
            co_await create;
            QCoro::Task<void> request = t.request();
            co_await request;
            // Thrown after the event is written and the re-plan requested, so both have to be
            // undone: the row by rollback, the hook by being dropped.
            throw std::runtime_error("batch fails");
        }(trigger, store, this);
    };
    EXPECT_THROW(awaitTask(runner.run<void>(work)), std::runtime_error);
    EXPECT_EQ(trigger.runs, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_model")), 0);
    EXPECT_TRUE(outbox().empty());
    // The next write outside the batch works normally.
    awaitTask(store.create(draft(), instantAt(2)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM event_model")), 1);
}

