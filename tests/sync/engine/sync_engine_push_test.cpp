// The outbox and the push against the local cloud server: batches and their limits, what each
// server answer does to the outbox and the cursor, the seeding after a binding, and the push's
// request and answer forms.
#include "sync/engine/sync_push_api.h"
#include "tests/sync/engine/engine_harness.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// Injected faults are matched to a request by method and path, so each fault aimed at the push
// pairs this path with POST.
const QString kPushPath = QStringLiteral("/v1/sync/orvanta/push");

// The helpers read sync_outbox with plain SQL instead of asking the engine, so a test can compare
// what the engine sent with what the database really holds.
class SyncEnginePushTest : public OneDeviceTest {
protected:
    // Bound and started, with the server's request log cleared.
    Device& boundDevice()
    {
        // The qualified call reaches the base version that this method hides; an unqualified one
        // would call itself without end.
        Device& d = OneDeviceTest::boundDevice();
        // pushBodies and requestCount read the server's log, so requests made while binding and
        // starting would otherwise be counted as the test's own.
        server.clearRequests();
        return d;
    }

    // The uids of the rows that wait in the outbox, in the order they are sent.
    QStringList outboxOrder(Device& d)
    {
        // Rows with the same enqueued_at are sorted by entity and then uid, so the order is
        // defined even for ties. Call this before a sync, because settled rows leave the outbox.
        QStringList uids;
        for (const auto& row : waitForTask(d.db->select(QStringLiteral(
                 "SELECT uid FROM sync_outbox ORDER BY enqueued_at, entity, uid"))))
            uids << std::get<QString>(row[0]);
        return uids;
    }
    // (uid, batch id or "") of every outbox row.
    std::map<QString, QString> outboxBatches(Device& d)
    {
        std::map<QString, QString> rows;
        for (const auto& row : waitForTask(d.db->select(QStringLiteral("SELECT uid, batch_id FROM sync_outbox")))) {
            // The column is NULL while a row belongs to no batch. get_if then yields a null
            // pointer, which becomes an empty string, where std::get would throw.
            const auto* batch = std::get_if<QString>(&row[1]);
            // The key is the uid alone, so two rows of different entities with the same uid would
            // fall into one entry.
            rows[std::get<QString>(row[0])] = batch ? *batch : QString();
        }
        return rows;
    }
    // The payload size of an event's record as the push measures it.
    std::int64_t payloadSize(Device& d, int id)
    {
        // Both the record and its payload are dereferenced unchecked, so the id must belong to an
        // event that exists and is not deleted.
        const auto record = waitForTask(d.eventSource->read(d.uidOf(id)));
        return std::int64_t(record->payload->dump().size());
    }
    // An event whose record payload is exactly `bytes` long.
    int eventOfSize(Device& d, const QString& title, std::int64_t bytes)
    {
        // The event is first stored with a single x as its notes, to measure what everything else
        // in the payload costs.
        const int id = d.createEvent(title, 9, QStringLiteral("x"));
        const std::int64_t base = payloadSize(d, id);
        // The base already contains one x, hence the 1 +. With a base of 200 and a target of 60000
        // the notes get 59801 characters: 199 bytes of other content plus 59801 make 60000. An x
        // takes one byte in UTF-8 and needs no JSON escape, so characters and bytes agree. The
        // target must not be below the base.
        EventDraft draft = eventDraft(title, 9, QString(int(1 + bytes - base), QLatin1Char('x')));
        waitForTask(d.events.update(id, draft, false, d.time->nowInstant()));
        // Measured again after the update, so a change in any other payload field cannot silently
        // shift the size that the limit tests depend on.
        EXPECT_EQ(payloadSize(d, id), bytes);
        return id;
    }
    // The run that the last local change set off, 2 s later.
    static void runAfterLocalChange(Device& d)
    {
        // The timer may be armed slightly after the change itself, so this waits until exactly one
        // is live. A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(waitUntil([&] { return d.time->liveCount() == 1; }));
        d.time->advance(2s);
        // Proves that the timer started a run; without it, settle() would also succeed when
        // nothing had been set off.
        EXPECT_TRUE(d.engine->runInFlight());
        d.settle();
    }
    static QStringList uidsOf(const nlohmann::json& body)
    {
        // Keeps the order of the changes array, so the result can be compared directly with
        // outboxOrder.
        QStringList uids;
        for (const auto& change : body["changes"])
            uids << QString::fromStdString(change["uid"].get<std::string>());
        return uids;
    }
};

TEST_F(SyncEnginePushTest, RowsGoInBatchesOfAHundredEachUnderItsOwnIdInOutboxOrder)
{
    Device& a = boundDevice();
    for (int i = 0; i < 250; ++i)
        a.createEvent(QStringLiteral("E%1").arg(i), 8 + i % 10);
    // Taken before the sync, which empties the outbox.
    const QStringList order = outboxOrder(a);
    ASSERT_EQ(order.size(), 250);
    a.sync();

    const auto pushes = pushBodies(server);
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes[0]["changes"].size(), 100u);
    EXPECT_EQ(pushes[1]["changes"].size(), 100u);
    EXPECT_EQ(pushes[2]["changes"].size(), 50u);
    // A set drops repeated ids, so three entries at the end mean that each of the three batches
    // had its own.
    QSet<QString> ids;
    QStringList sent;
    for (const auto& body : pushes) {
        const QString id = QString::fromStdString(body["batch_id"].get<std::string>());
        EXPECT_EQ(id.size(), 32);
        ids.insert(id);
        sent << uidsOf(body);
    }
    EXPECT_EQ(ids.size(), 3);
    // The uids of all three batches joined together equal the outbox order, so no row was skipped,
    // repeated or moved at a batch boundary.
    EXPECT_EQ(sent, order);
    EXPECT_EQ(a.outboxCount(), 0);
    EXPECT_EQ(server.service().changes(QStringLiteral("ana"), QStringLiteral("orvanta")).size(), 250u);
}

TEST_F(SyncEnginePushTest, OversizedRecordsLeaveTheOutboxAndBatchesCloseBeforeTheByteLimit)
{
    Device& a = boundDevice();
    // Notes of 100000 characters alone exceed the 65536 bytes a record may have. All three rows
    // are dropped before a batch is formed, so there is no push at all.
    for (int i = 0; i < 3; ++i)
        a.createEvent(QStringLiteral("Enorme %1").arg(i), 9, QString(100000, QLatin1Char('y')));
    a.sync();
    EXPECT_TRUE(pushBodies(server).empty()) << "nothing is sent";
    EXPECT_EQ(a.outboxCount(), 0);
    EXPECT_EQ(a.engine->status().error, SyncError::recordRejected(QStringLiteral("payload_too_large")));

    for (int i = 0; i < 5; ++i)
        eventOfSize(a, QStringLiteral("Grande %1").arg(i), 60000);
    a.sync();
    auto pushes = pushBodies(server);
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0]["changes"].size(), 4u) << "240000 bytes; a fifth would pass 262144";
    EXPECT_EQ(pushes[1]["changes"].size(), 1u);
    // A run that rejects nothing clears the rejection left by the run before.
    EXPECT_FALSE(a.engine->status().error);

    server.clearRequests();
    // The limit is inclusive: 65536 bytes are sent, one byte more is rejected. The good row still
    // goes out although its neighbour is dropped in the same run.
    const int fits = eventOfSize(a, QStringLiteral("No limite"), 65536);
    const int over = eventOfSize(a, QStringLiteral("Acima"), 65537);
    a.sync();
    pushes = pushBodies(server);
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(uidsOf(pushes[0]), QStringList{a.uidOf(fits)});
    EXPECT_EQ(a.engine->status().error, SyncError::recordRejected(QStringLiteral("payload_too_large")));
    EXPECT_EQ(a.outboxCount(), 0);
    Q_UNUSED(over);

    // Four of the largest fill a batch exactly; the fifth goes in the next.
    server.clearRequests();
    // 4 × 65536 = 262144, exactly the byte limit of a batch, so that limit is inclusive too; a
    // fifth record would bring it to 327680.
    for (int i = 0; i < 5; ++i)
        eventOfSize(a, QStringLiteral("Máximo %1").arg(i), 65536);
    a.sync();
    pushes = pushBodies(server);
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0]["changes"].size(), 4u);
    EXPECT_EQ(pushes[1]["changes"].size(), 1u);
}

TEST_F(SyncEnginePushTest, AnEventEditedWhileItsBatchIsOutIsSentAgainWithItsNewVersion)
{
    Device& a = boundDevice();
    const int id = a.createEvent(QStringLiteral("Antes"));
    // The delay holds the push open for 300 ms, so the edit below falls between the sending of the
    // batch and its acknowledgement.
    server.addFault(slowAnswer(QStringLiteral("POST"), kPushPath, 300ms));
    // The task is kept instead of awaited, so the test can act while the run is in progress.
    QCoro::Task<void> run = a.engine->requestSync();
    // The edit must wait until the server has logged the push. Made earlier, it could already be
    // part of the first batch, and there would be no second version to send.
    ASSERT_TRUE(waitUntil([&] { return requestCount(server, "push") == 1; }));
    waitForTask(a.events.update(id, eventDraft(QStringLiteral("Depois")), false, a.time->nowInstant()));
    // The edit reuses the event's outbox row instead of adding one, so the acknowledgement has to
    // tell the version that was sent from the newer one.
    EXPECT_EQ(outboxBatches(a).size(), 1u);
    waitForTask(std::move(run));

    // Acknowledged, yet still waiting: the same push sends the new version in a batch of its own.
    const auto pushes = pushBodies(server);
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0]["changes"][0]["payload"]["title"], "Antes");
    EXPECT_EQ(pushes[1]["changes"][0]["payload"]["title"], "Depois");
    EXPECT_NE(pushes[0]["batch_id"], pushes[1]["batch_id"]);
    EXPECT_EQ(a.outboxCount(), 0);
}

TEST_F(SyncEnginePushTest, TheCursorMovesOnlyWhenTheBatchContinuesIt)
{
    Device& a = boundDevice();
    ASSERT_EQ(a.engine->cursor(), 0);
    for (int i = 0; i < 150; ++i)
        a.createEvent(QStringLiteral("C%1").arg(i));
    a.sync();
    auto pushes = pushBodies(server);
    ASSERT_EQ(pushes.size(), 2u);
    // The first batch gets numbers 1 to 100. Its first_seq of 1 is cursor 0 + 1, so the cursor
    // moves to 100 and the second batch, 101 to 150, continues it again.
    EXPECT_EQ(pushes[0]["cursor"], 0);
    EXPECT_EQ(pushes[1]["cursor"], 100) << "first_seq was cursor + 1: the cursor took accepted_until_seq";
    EXPECT_EQ(requestCount(server, "snapshot"), 0);
    EXPECT_EQ(a.engine->cursor(), 150);

    // Another device pushed four changes meanwhile: first_seq = cursor + 5 holds the cursor for
    // the rest of the push.
    server.clearRequests();
    // These four changes take numbers 151 to 154 on the server without this device knowing. Its
    // own next batch then starts at 155, which is 150 + 5, and moving the cursor past that gap
    // would lose the four.
    for (int i = 0; i < 4; ++i) {
        nlohmann::ordered_json change = {{"entity", "settings"}, {"uid", QString("%1").arg(i, 32, 10, QLatin1Char('0')).toStdString()},
                                         {"hlc", "1773478800000-0000-bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
                                         {"deleted", true}, {"schema_version", 1}, {"payload", nullptr}};
        server.service().appendChange(QStringLiteral("ana"), QStringLiteral("orvanta"), change,
                                      QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"));
    }
    for (int i = 0; i < 150; ++i)
        a.createEvent(QStringLiteral("D%1").arg(i));
    // The pull after the push fails: the held cursor is neither moved nor stored.
    server.addFault(CloudFault::apiError(QStringLiteral("GET"), QStringLiteral("/v1/sync/orvanta/pull"), 500, "failed",
                                         "busy"));
    a.sync();
    pushes = pushBodies(server);
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0]["cursor"], 150);
    EXPECT_EQ(pushes[1]["cursor"], 150) << "held";
    EXPECT_EQ(a.engine->cursor(), 150);
    EXPECT_EQ(a.meta(QStringLiteral("cursor")), QStringLiteral("150"));
    // The outbox is already empty, so this run only has to pull. Starting from the held 150 it
    // reaches 304: the four foreign changes plus the device's own 150.
    a.sync();
    // A gap above the cursor is closed by an ordinary pull; only a number at or below the cursor
    // calls for a snapshot.
    EXPECT_EQ(requestCount(server, "snapshot"), 0);
    EXPECT_EQ(a.engine->cursor(), 304) << "the pull fetched what lay between";
    EXPECT_EQ(a.meta(QStringLiteral("cursor")), QStringLiteral("304"));
}

TEST_F(SyncEnginePushTest, AFirstSequenceNumberNotAboveTheCursorAsksForASnapshot)
{
    // This device's cursor is ahead of the server's numbering, which starts at 1 for each account.
    device.reset();
    // The first push of a new account is numbered 1. A cursor of 7 lies above it and a cursor of 1
    // equals it, so both the plain case and the boundary are covered.
    for (const QString& cursor : {QStringLiteral("7"), QStringLiteral("1")}) {
        SCOPED_TRACE(cursor.toStdString());
        // Each round uses its own account, so the second one also starts numbering at 1.
        const QString user = QStringLiteral("ana") + cursor;
        Device a(server, user);
        server.clearRequests();
        // The stored state has to be in place before start(): the owner matches the user who signs
        // in and the first sync counts as done, so the device takes itself for one already bound,
        // with the given cursor.
        a.setMeta(QStringLiteral("owner_user_id"), user);
        a.setMeta(QStringLiteral("first_sync_done"), QStringLiteral("1"));
        a.setMeta(QStringLiteral("cursor"), cursor);
        a.createEvent(QStringLiteral("Adiante"));
        a.signIn(user);
        a.start();
        EXPECT_EQ(requestCount(server, "push"), 1);
        EXPECT_EQ(requestCount(server, "snapshot"), 1);
        EXPECT_EQ(a.engine->status().state, SyncState::idle);
    }
}

TEST_F(SyncEnginePushTest, ABatchCutOffByADroppedConnectionIsSentAgainUnderItsId)
{
    Device& a = boundDevice();
    const int id = a.createEvent(QStringLiteral("Reenvio"));
    // The fault stays in force until clearFaults, so no attempt in this run can get through.
    server.addFault(CloudFault::dropConnection(QStringLiteral("POST"), kPushPath).withTimes(-1));
    a.sync();
    EXPECT_EQ(a.engine->status().state, SyncState::offline);
    const auto batches = outboxBatches(a);
    ASSERT_EQ(batches.size(), 1u);
    // The id is kept in the outbox after the failure. The server may have accepted the batch
    // before the connection broke, and only the same id lets it recognise the repeat.
    const QString batchId = batches.at(a.uidOf(id));
    EXPECT_EQ(batchId.size(), 32) << "the batch stays assigned";

    server.clearFaults();
    server.clearRequests();
    // The failed run armed a retry 2 s later; no new sync is requested here.
    a.time->advance(2s);
    a.settle();
    const auto pushes = pushBodies(server);
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(QString::fromStdString(pushes[0]["batch_id"].get<std::string>()), batchId);
    EXPECT_EQ(a.outboxCount(), 0);
    EXPECT_EQ(a.engine->status().state, SyncState::idle);
}

TEST_F(SyncEnginePushTest, ABatchInFlightGoesWholeEvenWhenItsRecordsGrewPastTheByteLimit)
{
    Device& a = boundDevice();
    std::vector<int> ids;
    // 5 × 50000 = 250000 bytes, still under 262144, so all five records share one batch.
    for (int i = 0; i < 5; ++i)
        ids.push_back(eventOfSize(a, QStringLiteral("Cresce %1").arg(i), 50000));
    server.addFault(CloudFault::dropConnection(QStringLiteral("POST"), kPushPath).withTimes(-1));
    a.sync();
    ASSERT_EQ(a.engine->status().state, SyncState::offline);
    server.clearFaults();
    const QString batchId = outboxBatches(a).at(a.uidOf(ids[0]));
    ASSERT_EQ(batchId.size(), 32);

    // Each record grows to the largest size a record may have: 327680 bytes together.
    for (const int id : ids) {
        // Padding is added to the existing notes while the title stays the same. From 50000 bytes,
        // 15536 more characters give 65536.
        const std::int64_t base = payloadSize(a, id);
        const auto record = waitForTask(a.dao.findById(id));
        const QString notes = record->notes.value_or(QString()) + QString(int(65536 - base), QLatin1Char('x'));
        waitForTask(a.events.update(id, eventDraft(record->title, 9, notes), false, a.time->nowInstant()));
        ASSERT_EQ(payloadSize(a, id), 65536);
    }
    server.clearRequests();
    a.sync();
    const auto pushes = pushBodies(server);
    ASSERT_FALSE(pushes.empty());
    EXPECT_EQ(QString::fromStdString(pushes[0]["batch_id"].get<std::string>()), batchId);
    // Splitting the batch would put different contents under an id the server may already have
    // seen.
    EXPECT_EQ(pushes[0]["changes"].size(), 5u) << "the limits only shape new batches";
    EXPECT_EQ(a.outboxCount(), 0);
}

TEST_F(SyncEnginePushTest, AReplayedAnswerSettlesTheBatchWithoutASnapshot)
{
    Device& a = boundDevice();
    const int id = a.createEvent(QStringLiteral("Já enviado"));
    a.sync();
    const auto first = pushBodies(server);
    ASSERT_EQ(first.size(), 1u);
    const QString batchId = QString::fromStdString(first[0]["batch_id"].get<std::string>());
    const std::int64_t cursor = a.engine->cursor();
    ASSERT_EQ(cursor, 1);

    // As after a crash between the send and the acknowledgement: the batch is still assigned.
    waitForTask(a.probe.enqueue(QStringLiteral("event"), a.uidOf(id), 5));
    waitForTask(a.probe.assignBatch(batchId, {OutboxEntry{QStringLiteral("event"), a.uidOf(id), std::nullopt}}));
    a.sync();
    const auto pushes = pushBodies(server);
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(QString::fromStdString(pushes[1]["batch_id"].get<std::string>()), batchId);
    EXPECT_EQ(a.outboxCount(), 0);
    // A first_seq of 1 with the cursor already at 1 would ask for a snapshot in a fresh answer; a
    // replayed one is exempt.
    EXPECT_EQ(requestCount(server, "snapshot"), 0);
    EXPECT_EQ(a.engine->cursor(), 1);
    // The server still holds one change: it knew the batch id and stored nothing twice.
    EXPECT_EQ(server.service().changes(QStringLiteral("ana"), QStringLiteral("orvanta")).size(), 1u);
}

TEST_F(SyncEnginePushTest, AConflictSendsTheSameRowsAtOnceUnderANewId)
{
    Device& a = boundDevice();
    a.createEvent(QStringLiteral("Um"));
    a.createEvent(QStringLiteral("Dois"));
    // The fault applies to one request, so the second push, under its new id, is accepted within
    // the same run.
    server.addFault(CloudFault::conflict(QStringLiteral("orvanta")));
    a.sync();
    const auto pushes = pushBodies(server);
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_NE(pushes[0]["batch_id"], pushes[1]["batch_id"]);
    EXPECT_EQ(uidsOf(pushes[0]), uidsOf(pushes[1]));
    EXPECT_EQ(a.outboxCount(), 0);
    EXPECT_EQ(a.engine->status().state, SyncState::idle);
    EXPECT_FALSE(a.engine->status().error);
}

TEST_F(SyncEnginePushTest, AfterAConflictTheCursorStaysForTheRestOfThePush)
{
    Device& a = boundDevice();
    for (int i = 0; i < 150; ++i)
        a.createEvent(QStringLiteral("K%1").arg(i));
    server.addFault(CloudFault::conflict(QStringLiteral("orvanta")));
    a.sync();
    const auto pushes = pushBodies(server);
    // The first push of 100 rows meets the conflict, the second repeats those rows under a new id,
    // and the third carries the remaining 50.
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes[1]["cursor"], 0);
    EXPECT_EQ(pushes[2]["cursor"], 0) << "held, although the batch after the conflict continued the cursor";
    EXPECT_EQ(a.engine->cursor(), 150) << "the pull caught up";
    EXPECT_EQ(a.outboxCount(), 0);
}

TEST_F(SyncEnginePushTest, ARefusalNamingAChangeDropsThatRowAndSendsTheRest)
{
    Device& a = boundDevice();
    // Index 7 lies inside the batch; index 0 is the lowest valid value and must not be mistaken
    // for a missing one.
    for (const int index : {7, 0}) {
        SCOPED_TRACE(index);
        server.clearRequests();
        for (int i = 0; i < 10; ++i)
            a.createEvent(QStringLiteral("R%1 %2").arg(index).arg(i));
        const QStringList order = outboxOrder(a);
        server.addFault(CloudFault::apiError(QStringLiteral("POST"), kPushPath, 413, "too_large", "grande demais",
                                             {{"index", index}}));
        a.sync();
        const auto pushes = pushBodies(server);
        ASSERT_EQ(pushes.size(), 2u);
        QStringList expected = order;
        // The index counts positions in the batch's changes array, which here match the outbox
        // order because all ten rows fit in one batch.
        expected.removeAt(index);
        EXPECT_EQ(uidsOf(pushes[1]), expected);
        EXPECT_NE(pushes[0]["batch_id"], pushes[1]["batch_id"]);
        EXPECT_EQ(a.engine->status().state, SyncState::idle);
        EXPECT_EQ(a.engine->status().error, SyncError::recordRejected(QStringLiteral("grande demais")));
        EXPECT_EQ(a.outboxCount(), 0);
    }

    // Without an index the run fails and is not retried.
    a.createEvent(QStringLiteral("Sem índice"));
    server.addFault(CloudFault::apiError(QStringLiteral("POST"), kPushPath, 413, "too_large", "grande demais"));
    // The run is started by the timer, so no timer left afterwards means that no retry was
    // planned. The row itself stays in the outbox.
    runAfterLocalChange(a);
    EXPECT_EQ(a.engine->status().state, SyncState::error);
    EXPECT_EQ(a.engine->status().error, SyncError::api(QStringLiteral("grande demais"), 413));
    EXPECT_EQ(a.time->liveCount(), 0u);
    EXPECT_EQ(a.outboxCount(), 1);

    // An index outside the batch is no index either.
    server.addFault(CloudFault::apiError(QStringLiteral("POST"), kPushPath, 400, "bad", "estranho", {{"index", 1}}));
    a.sync();
    EXPECT_EQ(a.engine->status().error, SyncError::api(QStringLiteral("estranho"), 400));
    EXPECT_EQ(a.outboxCount(), 1);
}

TEST_F(SyncEnginePushTest, RejectedIndexesInTheAnswerDropOnlyRowsOfTheBatch)
{
    Device& a = boundDevice();
    for (int i = 0; i < 10; ++i)
        a.createEvent(QStringLiteral("X%1").arg(i));
    const QStringList order = outboxOrder(a);
    // Two of the ten rows are refused inside an otherwise successful answer. The server stores
    // eight, yet all ten leave the outbox, so refused rows are not sent again.
    server.service().rejectInNextPush(QStringLiteral("ana"), {0, 3});
    a.sync();
    EXPECT_EQ(a.engine->status().error, SyncError::recordRejected(QStringLiteral("rejected")));
    EXPECT_EQ(a.outboxCount(), 0);
    EXPECT_EQ(server.service().changes(QStringLiteral("ana"), QStringLiteral("orvanta")).size(), 8u);

    for (int i = 0; i < 10; ++i)
        a.createEvent(QStringLiteral("Y%1").arg(i));
    // None of the three entries counts: 99 is outside the ten rows, "2" is a string and not a
    // number, and the last has no index. The batch is settled as if nothing had been rejected.
    const QByteArray answer = R"({"accepted_until_seq": 19, "first_seq": 10, "rejected": [{"index": 99},
        {"index": "2"}, {"reason": "x"}], "server_time": 1, "max_schema_version": 1, "replayed": false})";
    server.addFault(CloudFault::answer(QStringLiteral("POST"), kPushPath, 200, answer));
    a.sync();
    EXPECT_EQ(a.engine->status().state, SyncState::idle);
    EXPECT_FALSE(a.engine->status().error) << "no index names a row of the batch";
    EXPECT_EQ(a.outboxCount(), 0);
}

TEST_F(SyncEnginePushTest, ClockValuesAheadOfTheServerAreRestampedTwiceAtMost)
{
    Device& a = boundDevice();
    const int id = a.createEvent(QStringLiteral("Futuro"));
    const QString before = waitForTask(a.dao.findById(id))->hlc;
    // The server's time, an hour ahead of this device's.
    const qint64 serverMs = 1773478800000 + 3600000;
    // Two refusals followed by an accepted push make three requests, which uses up both permitted
    // re-stampings.
    server.addFault(CloudFault::hlcInFuture(QStringLiteral("orvanta"), serverMs).withTimes(2));
    a.sync();
    auto pushes = pushBodies(server);
    ASSERT_EQ(pushes.size(), 3u);
    // The id survives re-stamping, unlike after a conflict; only the clock values of the changes
    // differ.
    EXPECT_EQ(pushes[0]["batch_id"], pushes[1]["batch_id"]);
    EXPECT_EQ(pushes[1]["batch_id"], pushes[2]["batch_id"]);
    EXPECT_NE(pushes[0]["changes"][0]["hlc"], pushes[1]["changes"][0]["hlc"]);
    EXPECT_NE(pushes[1]["changes"][0]["hlc"], pushes[2]["changes"][0]["hlc"]);
    const QString after = waitForTask(a.dao.findById(id))->hlc;
    EXPECT_NE(after, before);
    // The new value is written to the local record as well, so the device and the server end up
    // with the same one.
    EXPECT_EQ(QString::fromStdString(pushes[2]["changes"][0]["hlc"].get<std::string>()), after);
    // The clock took the time the server reported.
    const qint64 stamped = after.section(QLatin1Char('-'), 0, 0).toLongLong();
    EXPECT_GE(stamped, serverMs);
    EXPECT_LT(stamped, serverMs + 60000);
    EXPECT_EQ(a.outboxCount(), 0) << "re-stamping records nothing new";
    EXPECT_EQ(a.engine->status().state, SyncState::idle);

    server.clearRequests();
    a.createEvent(QStringLiteral("Futuro demais"));
    // The third refusal arrives when both re-stampings are spent, so the run ends with the
    // server's error.
    server.addFault(CloudFault::hlcInFuture(QStringLiteral("orvanta"), serverMs).withTimes(3));
    runAfterLocalChange(a);
    EXPECT_EQ(pushBodies(server).size(), 3u);
    EXPECT_EQ(a.engine->status().state, SyncState::error);
    EXPECT_EQ(a.engine->status().error, SyncError::api(QStringLiteral("hlc_in_future"), 400));
    EXPECT_EQ(a.time->liveCount(), 0u) << "not retried";
}

TEST_F(SyncEnginePushTest, MissingRecordsGoAsDeletionsAndUnknownEntitiesAreRejected)
{
    Device& a = boundDevice();
    // No event has this uid, so the push has no record to read and sends a deletion in its place.
    waitForTask(a.probe.enqueue(QStringLiteral("event"), QStringLiteral("ghost"), 1));
    // No record type goes by this name. The row is dropped on the device, which is why the push
    // below holds one change only.
    waitForTask(a.probe.enqueue(QStringLiteral("photo"), QStringLiteral("p1"), 2));
    a.sync();
    const auto pushes = pushBodies(server);
    ASSERT_EQ(pushes.size(), 1u);
    ASSERT_EQ(pushes[0]["changes"].size(), 1u);
    const auto& change = pushes[0]["changes"][0];
    EXPECT_EQ(change["uid"], "ghost");
    EXPECT_EQ(change["deleted"], true);
    EXPECT_TRUE(change["payload"].is_null());
    // section from the third field onward yields the device part of the clock value. With no
    // record to take one from, the deletion is stamped by this device.
    EXPECT_EQ(QString::fromStdString(change["hlc"].get<std::string>()).section('-', 2), a.engine->deviceId());
    EXPECT_EQ(a.engine->status().error, SyncError::recordRejected(QStringLiteral("entity_unknown")));
    EXPECT_EQ(a.outboxCount(), 0);
}

TEST_F(SyncEnginePushTest, AnUnreadableAnswerFailsTheRunAndTheBatchGoesAgainUnderItsId)
{
    Device& a = boundDevice();
    a.createEvent(QStringLiteral("Ilegível"));
    // accepted_until_seq is a string here, which the strict reading refuses although the status is
    // 200.
    const QByteArray answer = R"({"accepted_until_seq": "1", "first_seq": 1, "server_time": 1,
        "max_schema_version": 1, "replayed": false})";
    server.addFault(CloudFault::answer(QStringLiteral("POST"), kPushPath, 200, answer));
    runAfterLocalChange(a);
    EXPECT_EQ(a.engine->status().state, SyncState::error);
    EXPECT_EQ(a.engine->status().error, SyncError::internal(QStringLiteral("PushAnswerError")));
    // Exactly one timer, set to 2 s: an unreadable answer is retried, unlike the refusals with
    // status 400 or 413 tested above.
    EXPECT_EQ(a.time->armedDelays(), std::vector<std::chrono::microseconds>{2s});
    a.time->advance(2s);
    a.settle();
    const auto pushes = pushBodies(server);
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[0]["batch_id"], pushes[1]["batch_id"]);
    EXPECT_EQ(a.engine->status().state, SyncState::idle);
    EXPECT_EQ(a.outboxCount(), 0);
}

TEST_F(SyncEnginePushTest, ANewerSchemaInThePushAnswerSettlesTheBatchThenStops)
{
    Device& a = boundDevice();
    a.createEvent(QStringLiteral("Novo esquema"));
    // Only the highest schema version in the answer is changed. It becomes 2 while this device
    // writes version 1.
    CloudFault newer;
    newer.method = QStringLiteral("POST");
    newer.path = kPushPath;
    newer.maxSchemaVersion = 2;
    server.addFault(newer);
    a.sync();
    EXPECT_EQ(a.engine->status().state, SyncState::needsUpdate);
    EXPECT_EQ(a.engine->status().pending, 0);
    EXPECT_FALSE(a.engine->status().error);
    // The batch was accepted, so its rows are settled before the engine stops; otherwise they
    // would wait to be sent a second time.
    EXPECT_EQ(a.outboxCount(), 0);
    // The run stops before the pull that would normally follow the push.
    EXPECT_EQ(requestCount(server, "pull"), 0);
}

TEST_F(SyncEnginePushTest, SeedingEnqueuesEveryLocalRecordOncePerBindingAndLeavesAdoptedSettingsOut)
{
    // The unbound device is used directly, because the records must exist before the sign-in binds
    // it.
    Device& a = *device;
    a.createEvent(QStringLiteral("Local 1"));
    a.createEvent(QStringLiteral("Local 2"));
    const int gone = a.createEvent(QStringLiteral("Apagado"));
    // The deleted event remains as a record marked deleted, and so it still counts among the three
    // that are seeded.
    waitForTask(a.events.deleteEvent(gone, a.time->nowInstant()));
    waitForTask(a.backend->write(QStringLiteral("theme_mode"), QStringLiteral("dark")));
    // The edits above queued rows of their own. With those removed, whatever is pushed after the
    // start comes from the seeding.
    waitForTask(a.probe.clearOutbox());

    a.signIn(QStringLiteral("ana"));
    a.start();
    auto pushes = pushBodies(server);
    ASSERT_GE(pushes.size(), 1u);
    EXPECT_EQ(pushes[0]["changes"].size(), 3u) << "every event, the deleted one too; no settings while adopting";
    for (const auto& change : pushes[0]["changes"])
        EXPECT_EQ(change["entity"], "event");
    EXPECT_EQ(a.meta(QStringLiteral("first_sync_done")), QStringLiteral("1"));

    // The adoption ended with the run: this device's settings became the account's.
    EXPECT_EQ(a.meta(QStringLiteral("settings_adopt")), std::nullopt);
    // Ending the adoption queued the settings, and they go out with the run that follows 2 s
    // later.
    a.time->advance(2s);
    a.settle();
    pushes = pushBodies(server);
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_EQ(pushes[1]["changes"][0]["entity"], "settings");

    server.clearRequests();
    // With the outbox emptied once more, a second seeding would show up as a push.
    waitForTask(a.probe.clearOutbox());
    a.sync();
    EXPECT_TRUE(pushBodies(server).empty()) << "seeded once";
}

TEST_F(SyncEnginePushTest, SeedingOutsideAnAdoptionTakesTheSettingsToo)
{
    Device& a = *device;
    a.createEvent(QStringLiteral("Local"));
    waitForTask(a.backend->write(QStringLiteral("theme_mode"), QStringLiteral("dark")));
    waitForTask(a.probe.clearOutbox());
    // The owner is already the user who signs in, so no adoption begins. first_sync_done is not
    // set, so the seeding still takes place and includes the settings.
    a.setMeta(QStringLiteral("owner_user_id"), QStringLiteral("ana"));
    a.signIn(QStringLiteral("ana"));
    a.start();
    const auto pushes = pushBodies(server);
    ASSERT_EQ(pushes.size(), 1u);
    QStringList entities;
    for (const auto& change : pushes[0]["changes"])
        entities << QString::fromStdString(change["entity"].get<std::string>());
    EXPECT_EQ(entities, (QStringList{"event", "settings"}));
}

// ---- the push's forms ----

TEST(PushFormsTest, ABatchListsItsMembersAndEachChangesMembersInWireOrder)
{
    SyncChange live{QStringLiteral("event"), QStringLiteral("u1"), QStringLiteral("h1"), false, 1,
                    nlohmann::json{{"title", "T"}}};
    SyncChange gone{QStringLiteral("settings"), QStringLiteral("u2"), QStringLiteral("h2"), true, 1, std::nullopt};
    const PushBatch batch{QStringLiteral("abc"), 42, {live, gone}};
    // The exact string fixes the order of the members as well as their values. A deletion is
    // written with an explicit null payload instead of leaving the member out.
    EXPECT_EQ(batch.toJson().dump(),
              R"({"batch_id":"abc","cursor":42,"changes":[)"
              R"({"entity":"event","uid":"u1","hlc":"h1","deleted":false,"schema_version":1,"payload":{"title":"T"}},)"
              R"({"entity":"settings","uid":"u2","hlc":"h2","deleted":true,"schema_version":1,"payload":null}]})");
    // {"title":"T"} is 13 bytes long. A change without a payload counts as 0, although it is
    // written as null.
    EXPECT_EQ(payloadByteSize(live), 13);
    EXPECT_EQ(payloadByteSize(gone), 0);
    SyncChange accented = live;
    // {"t":"é"} has 9 characters, but é takes two bytes in UTF-8, which makes 10.
    accented.payload = nlohmann::json{{"t", "é"}};
    EXPECT_EQ(payloadByteSize(accented), 10) << "UTF-8 bytes";
}

TEST(PushFormsTest, AnAnswerIsReadStrictly)
{
    // The texts must be valid JSON, since a syntax error would be thrown by the JSON library and
    // not as PushAnswerError.
    const auto parse = [](const char* text) { return parsePushResult(nlohmann::ordered_json::parse(text)); };
    const PushResult full = parse(R"({"accepted_until_seq": 9, "first_seq": 5, "server_time": 1,
        "max_schema_version": 1, "replayed": true, "rejected": [{"index": 2}, {"index": "3"}, {}, {"index": 4.5}]})");
    EXPECT_EQ(full.acceptedUntilSeq, 9);
    EXPECT_EQ(full.firstSeq, 5);
    EXPECT_EQ(full.maxSchemaVersion, 1);
    EXPECT_TRUE(full.replayed);
    // Entries whose index is a string, absent or fractional are skipped, so of the four only 2
    // remains. A rejected member that is not a list counts as empty.
    EXPECT_EQ(full.rejected, (QList<std::int64_t>{2}));
    EXPECT_TRUE(parse(R"({"accepted_until_seq": 9, "first_seq": 5, "server_time": 1, "max_schema_version": 1,
        "replayed": false, "rejected": "none"})").rejected.isEmpty());

    // The first five each lack one required member and the next four give one the wrong type, such
    // as 9.5 for a whole number or 0 for a boolean. The last two have a list entry that is not an
    // object, and an answer that is not an object. A lenient reading of these could settle a batch
    // or move the cursor on false numbers.
    const std::vector<const char*> unreadable = {
        R"({"first_seq": 5, "server_time": 1, "max_schema_version": 1, "replayed": false})",
        R"({"accepted_until_seq": 9, "server_time": 1, "max_schema_version": 1, "replayed": false})",
        R"({"accepted_until_seq": 9, "first_seq": 5, "max_schema_version": 1, "replayed": false})",
        R"({"accepted_until_seq": 9, "first_seq": 5, "server_time": 1, "replayed": false})",
        R"({"accepted_until_seq": 9, "first_seq": 5, "server_time": 1, "max_schema_version": 1})",
        R"({"accepted_until_seq": 9.5, "first_seq": 5, "server_time": 1, "max_schema_version": 1, "replayed": false})",
        R"({"accepted_until_seq": 9, "first_seq": "5", "server_time": 1, "max_schema_version": 1, "replayed": false})",
        R"({"accepted_until_seq": 9, "first_seq": 5, "server_time": "1", "max_schema_version": 1, "replayed": false})",
        R"({"accepted_until_seq": 9, "first_seq": 5, "server_time": 1, "max_schema_version": 1, "replayed": 0})",
        R"({"accepted_until_seq": 9, "first_seq": 5, "server_time": 1, "max_schema_version": 1, "replayed": false,
            "rejected": [3]})",
        R"([1, 2])",
    };
    for (const char* text : unreadable)
        EXPECT_THROW(parse(text), PushAnswerError) << text;
}

} // namespace
