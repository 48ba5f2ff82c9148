// The version record of one event and the watch that reports its changes, over a real database.
#include "events/usecases/event_change_watcher.h"
#include "tests/database/counting_watcher.h"
#include "tests/database/store_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Checks what a watch reports when rows change under it. The helpers write through the store, and
// each watch made by watchUid re-reads its record through the counting watcher, appending
// deliveries to records and adding to failures on errors. Tests wait for an expected count
// together with idle(), so no read is still running when they assert or close the gate. Reads and
// deliveries are counted apart, because a read that finds the same record delivers nothing.
class WatcherTest : public StoreFixture {
protected:
    int create(const QString& title) {
        return awaitTask(store.create(timedDraft(title, at(2024, 5, 10, 9), at(2024, 5, 10, 10)), instantAt(1715331600)));
    }
    // Dereferences the lookup unchecked, so the id must belong to a row that findById returns.
    QString uidOf(int id) { return awaitTask(dao.findById(id))->uid; }
    QString hlcOf(const QString& uid) { return awaitTask(dao.findByUid(uid))->hlc; }
    // Returns void because ASSERT_TRUE needs it; a failure leaves this helper but not the calling
    // test.
    void retitle(int id, const QString& title) {
        ASSERT_TRUE(awaitTask(store.update(id, timedDraft(title, at(2024, 5, 10, 9), at(2024, 5, 10, 10)), false,
                                           instantAt(1715331700))));
    }

    // Both callbacks write to fixture members. Tests keep the watch in a local variable, which is
    // destroyed before the fixture.
    std::unique_ptr<EventWatch> watchUid(const QString& uid) {
        return watcher.watch(
            uid, [this](const EventVersion& record) { records.append(record); },
            [this](std::exception_ptr) { ++failures; });
    }

    CountingWatcher watcher{store};
    QList<EventVersion> records;
    int failures = 0;
};

} // namespace

TEST_F(WatcherTest, LoadTellsMissingDeletedAndLiveRowsApart) {
    const int live = create(QStringLiteral("Vivo"));
    const int gone = create(QStringLiteral("Apagado"));
    const QString goneUid = uidOf(gone);
    awaitTask(store.deleteEvent(gone, instantAt(1715331800)));

    const EventVersion missing = awaitTask(watcher.load(QStringLiteral("nope")));
    EXPECT_EQ(missing, (EventVersion{QStringLiteral("nope"), std::nullopt, std::nullopt}));

    // A deleted row has no event but keeps its version, which is what separates it from a missing
    // uid, where both are empty.
    const EventVersion tombstone = awaitTask(watcher.load(goneUid));
    EXPECT_FALSE(tombstone.event);
    EXPECT_EQ(tombstone.version, hlcOf(goneUid));

    const EventVersion record = awaitTask(watcher.load(uidOf(live)));
    ASSERT_TRUE(record.event);
    EXPECT_EQ(record.event->title, QStringLiteral("Vivo"));
    EXPECT_EQ(record.version, hlcOf(uidOf(live)));

    // A row without a clock text has no version.
    exec(QStringLiteral("UPDATE event_model SET hlc = '' WHERE id = ?"), {std::int64_t(live)});
    EXPECT_EQ(awaitTask(watcher.load(uidOf(live))).version, std::nullopt);
}

TEST_F(WatcherTest, DeliversTheFirstRecordAndThenOnlyRealChanges) {
    const int id = create(QStringLiteral("Um"));
    auto watch = watchUid(uidOf(id));
    ASSERT_TRUE(waitUntil([&] { return records.size() == 1 && watcher.idle(); }));
    EXPECT_EQ(records.first().event->title, QStringLiteral("Um"));

    // A write to another event's row announces a change; the record read again is the same.
    const int other = create(QStringLiteral("Outro"));
    // idle() alone would already be true here, so the count of 2 makes the wait cover the read
    // that the other event caused.
    ASSERT_TRUE(waitUntil([&] { return watcher.finished >= 2 && watcher.idle(); }));
    EXPECT_EQ(records.size(), 1);

    retitle(id, QStringLiteral("Dois"));
    ASSERT_TRUE(waitUntil([&] { return records.size() == 2 && watcher.idle(); }));
    EXPECT_EQ(records.last().event->title, QStringLiteral("Dois"));

    const QString uid = uidOf(id);
    awaitTask(store.deleteEvent(id, instantAt(1715331900)));
    ASSERT_TRUE(waitUntil([&] { return records.size() == 3 && watcher.idle(); }));
    EXPECT_FALSE(records.last().event);
    EXPECT_EQ(records.last().version, hlcOf(uid));
    Q_UNUSED(other);
}

// The gate stands before the database read, so read 2, started by the first write, sees the title
// of the last one, "Rajada 9". Read 3 finds the same record and delivers nothing: three reads, two
// records.
TEST_F(WatcherTest, ABurstOfWritesDuringOneReadCausesOneMoreRead) {
    const int id = create(QStringLiteral("Rajada"));
    auto watch = watchUid(uidOf(id));
    ASSERT_TRUE(waitUntil([&] { return records.size() == 1 && watcher.idle(); }));
    ASSERT_EQ(watcher.started, 1);

    watcher.gate.close();
    for (int i = 0; i < 10; ++i) retitle(id, QStringLiteral("Rajada %1").arg(i));
    // The first write started a read that waits at the gate; the other nine only asked for one more.
    EXPECT_EQ(watcher.started, 2);
    watcher.gate.open();
    ASSERT_TRUE(waitUntil([&] { return watcher.started == 3 && watcher.idle(); }));
    EXPECT_EQ(watcher.started, 3);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.last().event->title, QStringLiteral("Rajada 9"));
}

TEST_F(WatcherTest, NothingIsDeliveredAfterCancelEvenFromARunningRead) {
    const int id = create(QStringLiteral("Fim"));
    auto watch = watchUid(uidOf(id));
    ASSERT_TRUE(waitUntil([&] { return records.size() == 1 && watcher.idle(); }));
    watcher.gate.close();
    retitle(id, QStringLiteral("Mudou"));
    ASSERT_EQ(watcher.started, 2);
    // The watch object stays alive to the end of the test, so the silence comes from cancel() and
    // not from its destruction. Read 2 still runs to its end once the gate opens, but its record
    // is dropped.
    watch->cancel();
    watcher.gate.open();
    ASSERT_TRUE(waitUntil([&] { return watcher.idle(); }));
    retitle(id, QStringLiteral("De novo"));
    EXPECT_EQ(watcher.started, 2);
    EXPECT_EQ(records.size(), 1);
}

TEST_F(WatcherTest, AFailedReadIsReportedAndTheNextChangeReadsAfresh) {
    const int id = create(QStringLiteral("Falha"));
    auto watch = watchUid(uidOf(id));
    ASSERT_TRUE(waitUntil([&] { return records.size() == 1 && watcher.idle(); }));
    // Set while no read is running, so it hits the read caused by "Falha 2". That read clears the
    // flag, and the one for "Falha 3" succeeds.
    watcher.failNext = true;
    retitle(id, QStringLiteral("Falha 2"));
    ASSERT_TRUE(waitUntil([&] { return failures == 1 && watcher.idle(); }));
    EXPECT_EQ(records.size(), 1);
    retitle(id, QStringLiteral("Falha 3"));
    ASSERT_TRUE(waitUntil([&] { return records.size() == 2 && watcher.idle(); }));
    EXPECT_EQ(records.last().event->title, QStringLiteral("Falha 3"));
}
