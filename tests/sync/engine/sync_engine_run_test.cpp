// The engine's run loop in virtual time against the local cloud server: when runs start, how
// requests during a run collapse, the local-change pause, retries and their back-off, the
// realtime announcements, the published status and what the engine loads at start.
#include "sync/store/parked_record.h"
#include "tests/sync/engine/engine_harness.h"

#include <gtest/gtest.h>
#include <malloc.h>

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// Faults are matched by method and this path, so a fault on the pull leaves pushes to their normal
// answers. Request counts use the short name "pull" instead.
const QString kPullPath = QStringLiteral("/v1/sync/orvanta/pull");

// Runs `task` on its own and sets `done` when it has completed.
void track(QCoro::Task<void> task, bool& done)
{
    // The lambda captures nothing on purpose: coroutine parameters are kept in the coroutine's
    // frame, while captures would live in `runner`, which is gone once `track` returns and the
    // task may still be suspended.
    auto runner = [](QCoro::Task<void> t, bool* flag) -> QCoro::Task<void> {
        co_await std::move(t);
        *flag = true;
    };
    // A QCoro task starts running at the call, and destroying its handle does not cancel it, so
    // the wait goes on after `track` returns. The coroutine writes through a raw pointer, so the
    // caller's flag has to outlive it.
    QCoro::Task<void> detached = runner(std::move(task), &done);
    Q_UNUSED(detached);
}

using SyncEngineRunTest = OneDeviceTest;

TEST_F(SyncEngineRunTest, NoRunBeforeStartWhileSignedOutOrWhileAnUpdateIsNeeded)
{
    // Three gates are tried in turn on one device: not started, signed out, and blocked by a newer
    // schema. The pull count on the server is the evidence that a request was ignored.
    Device& a = *device;
    a.sync();
    EXPECT_EQ(requestCount(server, "pull"), 0) << "not started";

    a.start();
    EXPECT_EQ(a.engine->status().state, SyncState::signedOut);
    a.sync();
    a.engine->nudge();
    a.settle();
    EXPECT_EQ(requestCount(server, "pull"), 0) << "signed out";

    // Signing in binds the account and runs once.
    a.signIn(QStringLiteral("ana"));
    // Signing in starts the run asynchronously. Both conditions are needed, because an idle status
    // alone does not say that the run has completely ended.
    ASSERT_TRUE(waitUntil([&] { return a.engine->status().state == SyncState::idle && !a.engine->runInFlight(); }));
    a.settle();
    EXPECT_EQ(requestCount(server, "pull"), 1);
    EXPECT_EQ(a.realtime->starts, 1);

    // The first argument is a change number and the second the server's schema version. Version 2
    // is newer than the engine's, so the state becomes needsUpdate, and later requests and
    // announcements are dropped.
    a.engine->onRealtimeHello(5, 2);
    EXPECT_EQ(a.engine->status().state, SyncState::needsUpdate);
    EXPECT_FALSE(a.engine->runInFlight()) << "a newer schema requests nothing";
    a.sync();
    a.engine->onRemoteChanged(9);
    a.settle();
    EXPECT_EQ(requestCount(server, "pull"), 1) << "needs an update";
}

TEST_F(SyncEngineRunTest, RequestsDuringARunShareOneFollowUpRun)
{
    Device& a = boundDevice();
    const int pullsBefore = requestCount(server, "pull");
    // The two faults are used up in the order added: the first pull is slow, which leaves time for
    // more requests, and the second is held until released.
    server.addFault(slowAnswer(QStringLiteral("GET"), kPullPath, 300ms));
    // The follow-up run's pull waits until the test has looked, however quickly the first ends.
    auto followUp = std::make_shared<AnswerHold>();
    server.addFault(CloudFault::held(QStringLiteral("GET"), kPullPath, followUp));

    bool firstDone = false;
    track(a.engine->requestSync(), firstDone);
    // `requestSync` starts its run before it first suspends, so the run is already in flight here
    // and the three calls below are certain to arrive during it.
    ASSERT_TRUE(a.engine->runInFlight());
    bool done[3] = {false, false, false};
    for (bool& flag : done)
        track(a.engine->requestSync(), flag);

    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    ASSERT_TRUE(waitUntil([&] { return followUp->held() == 1; }));
    // A request made during a run may concern changes that run has already passed, so it must not
    // complete with it. Had the three joined the first run, their flags would be set by now.
    EXPECT_FALSE(done[0] || done[1] || done[2]) << "they wait for the follow-up run";
    followUp->release();
    ASSERT_TRUE(waitUntil([&] { return done[0] && done[1] && done[2]; }));
    a.settle();
    // Four requests make two pulls: one for the first request and one shared by the other three.
    EXPECT_EQ(requestCount(server, "pull"), pullsBefore + 2);
}

TEST_F(SyncEngineRunTest, ABurstOfLocalChangesRunsOnceTwoSecondsAfterTheLast)
{
    Device& a = boundDevice();
    const int pullsBefore = requestCount(server, "pull");
    for (int i = 0; i < 10; ++i) {
        a.createEvent(QStringLiteral("Evento %1").arg(i));
        // Local changes reach the engine asynchronously, so the loop waits for the timer. Exactly
        // one delay in the list means that a new change replaces the earlier pause instead of
        // adding a second one.
        ASSERT_TRUE(waitUntil([&] { return a.time->armedDelays() == std::vector<std::chrono::microseconds>{2s}; }));
        // After the last change the time is not advanced, so the full two seconds are still ahead
        // when the loop ends. By then nine seconds have passed without a run, because each change
        // restarted the pause.
        if (i < 9) {
            a.time->advance(1s);
            EXPECT_FALSE(a.engine->runInFlight());
        }
    }
    EXPECT_TRUE(waitUntil([&] { return a.engine->status().pending == 10; })) << "each change shows in the count";
    // 1999 ms and then 1 ms pin the pause to exactly two seconds: one millisecond early nothing
    // runs, and on the deadline the timer fires inside `advance`.
    a.time->advance(1999ms);
    EXPECT_FALSE(a.engine->runInFlight());
    a.time->advance(1ms);
    EXPECT_TRUE(a.engine->runInFlight());
    a.settle();

    const auto pushes = pushBodies(server);
    // The ten changes travel in a single push body, followed by a single pull.
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0]["changes"].size(), 10u);
    EXPECT_EQ(requestCount(server, "pull"), pullsBefore + 1);
    EXPECT_EQ(a.engine->status().pending, 0);
}

TEST_F(SyncEngineRunTest, NetworkFailuresBackOffUpToAMinuteAndASuccessResetsTheWait)
{
    Device& a = boundDevice();
    // A count of -1 keeps the fault in place until `clearFaults`, so each retry in the loop below
    // fails too.
    server.addFault(CloudFault::dropConnection(QStringLiteral("GET"), kPullPath).withTimes(-1));
    a.sync();
    EXPECT_EQ(a.engine->status().state, SyncState::offline);
    ASSERT_TRUE(a.engine->status().error);
    EXPECT_EQ(a.engine->status().error->reason, QStringLiteral("network"));
    EXPECT_EQ(a.time->armedDelays(), std::vector<std::chrono::microseconds>{2s});

    // The wait doubles from the first 2 s: 4, 8, 16, 32. The next step would be 64 and is cut to
    // 60, where it stays.
    for (const auto expected : {4s, 8s, 16s, 32s, 60s, 60s}) {
        // Advancing by the time left to the armed timer fires exactly that retry. The dereference
        // relies on a timer being armed, which the check before it has just shown.
        a.time->advance(*a.time->untilNext());
        EXPECT_TRUE(a.engine->runInFlight());
        a.settle();
        EXPECT_EQ(a.engine->status().state, SyncState::offline);
        EXPECT_EQ(a.time->armedDelays(), std::vector<std::chrono::microseconds>{expected});
    }

    server.clearFaults();
    a.time->advance(60s);
    a.settle();
    EXPECT_EQ(a.engine->status().state, SyncState::idle);
    EXPECT_FALSE(a.engine->status().error);
    EXPECT_EQ(a.time->liveCount(), 0u);
    // Success clears the stored back-off as well as the timer. Without that, the next failure
    // would go on from 60 s instead of starting at 2 s.
    EXPECT_EQ(a.engine->backoff(), 0ms);

    server.addFault(CloudFault::dropConnection(QStringLiteral("GET"), kPullPath).withTimes(-1));
    a.sync();
    EXPECT_EQ(a.time->armedDelays(), std::vector<std::chrono::microseconds>{2s}) << "the wait starts over";
    server.clearFaults();
    // This run is asked for by hand while the 2 s retry is still armed. If the retry stayed alive,
    // it would cause a needless second run later.
    a.sync();
    EXPECT_EQ(a.engine->status().state, SyncState::idle);
    EXPECT_EQ(a.time->liveCount(), 0u) << "a run that starts cancels the armed retry";
}

TEST_F(SyncEngineRunTest, ApiErrorsAreRetriedOnlyForTooManyRequestsAndServerFailures)
{
    // An empty `retryAfter` sends no header, and an empty `armed` means that no retry is expected.
    struct Case {
        int status;
        QByteArray retryAfter;
        std::vector<std::chrono::microseconds> armed;
    };
    // Client errors such as 400, 404 and 409 would fail the same way again, so they arm nothing. A
    // header value is in seconds and may exceed the 60 s back-off limit. 2147484 s is 2147484000
    // ms, just above the 2147483647 that a signed 32-bit millisecond count holds.
    const std::vector<Case> cases = {
        {400, {}, {}},
        {404, {}, {}},
        {409, {}, {}},
        {429, {}, {2s}},
        {500, {}, {2s}},
        {503, "7", {7s}},
        {502, "120", {120s}},
        // Never sooner than the first back-off step: a wait of 0 or 1 s would spin.
        {503, "0", {2s}},
        {429, "1", {2s}},
        // Waits beyond what one Qt timer holds (about 24.8 days), up to the longest one read.
        {503, "2147484", {2147484s}},
        {503, "999999999", {999999999s}},
    };
    Device& a = boundDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        CloudFault fault = CloudFault::apiError(QStringLiteral("GET"), kPullPath, c.status, "failed", "busy");
        if (!c.retryAfter.isEmpty())
            fault.withHeader("retry-after", c.retryAfter);
        // The fault answers one pull only, so the retry further down, or the plain sync where no
        // retry is armed, gets a normal answer.
        server.addFault(fault);
        a.sync();
        EXPECT_EQ(a.engine->status().state, SyncState::error);
        ASSERT_TRUE(a.engine->status().error);
        EXPECT_EQ(*a.engine->status().error, SyncError::api(QStringLiteral("busy"), c.status));
        EXPECT_EQ(a.time->armedDelays(), c.armed);
        if (!c.armed.empty()) {
            // The same check one millisecond before the deadline covers the very long waits too: a
            // wait that was cut short or had overflowed would start the run early.
            a.time->advance(c.armed.front() - 1ms);
            EXPECT_FALSE(a.engine->runInFlight());
            a.time->advance(1ms);
            EXPECT_TRUE(a.engine->runInFlight()) << "retried when the wait is over";
            a.settle();
        }
        // A run that succeeds puts the engine back to idle with no wait left.
        a.sync();
        EXPECT_EQ(a.engine->status().state, SyncState::idle);
        EXPECT_EQ(a.time->liveCount(), 0u);
    }

    // After a long retry-after, a failure without one waits the longest back-off.
    server.addFault(CloudFault::apiError(QStringLiteral("GET"), kPullPath, 503, "failed", "busy")
                        .withHeader("retry-after", "120"));
    a.sync();
    EXPECT_EQ(a.time->armedDelays(), std::vector<std::chrono::microseconds>{120s});
    // The new fault has to be in place before time moves, because the retry starts inside
    // `advance` and must meet the 500.
    server.addFault(CloudFault::apiError(QStringLiteral("GET"), kPullPath, 500, "failed", "busy"));
    a.time->advance(120s);
    a.settle();
    // The 120 s taken from the header counts as the previous wait, so the following step is not 2
    // s again. It is held to the 60 s limit of the engine's own back-off.
    EXPECT_EQ(a.time->armedDelays(), std::vector<std::chrono::microseconds>{60s});
}

TEST_F(SyncEngineRunTest, RealtimeAnnouncementsRequestARunOnlyForNewChanges)
{
    Device& a = boundDevice();
    ASSERT_NE(a.realtime, nullptr);
    const std::int64_t cursor = a.engine->cursor();
    const int pullsBefore = requestCount(server, "pull");

    // A number equal to the cursor names a change that is already here, so neither kind of
    // announcement starts a run.
    a.realtime->callbacks.onChanged(cursor);
    a.realtime->callbacks.onHello(cursor, 1);
    EXPECT_FALSE(a.engine->runInFlight());
    // The server has no change behind this number, so the run leaves the cursor where it was. That
    // is why the hello below, with the same number, still counts as new and starts a second run.
    a.realtime->callbacks.onChanged(cursor + 1);
    EXPECT_TRUE(a.engine->runInFlight());
    a.settle();
    a.realtime->callbacks.onHello(cursor + 1, 1);
    EXPECT_TRUE(a.engine->runInFlight());
    a.settle();
    EXPECT_EQ(requestCount(server, "pull"), pullsBefore + 2);

    // The number is ahead of the cursor again, but the newer schema version is decisive and no run
    // starts.
    a.realtime->callbacks.onHello(cursor + 1, 2);
    EXPECT_FALSE(a.engine->runInFlight());
    EXPECT_EQ(a.engine->status().state, SyncState::needsUpdate);
}

// Heap bytes in use now, over every arena and the large blocks of their own.
std::size_t heapInUse()
{
    // glibc's `mallinfo2` has size_t fields, so the figures do not wrap on large heaps as the int
    // fields of `mallinfo` do. Large blocks are mapped separately and counted in `hblkhd`, hence
    // the sum.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST_F(SyncEngineRunTest, AFloodOfAnnouncementsDuringAHeldPullCostsNoMemoryAndOneFollowUp)
{
    Device& a = boundDevice();
    ASSERT_NE(a.realtime, nullptr);
    const int pullsBefore = requestCount(server, "pull");
    server.addFault(slowAnswer(QStringLiteral("GET"), kPullPath, 1500ms));
    a.realtime->callbacks.onChanged(a.engine->cursor() + 1);
    // Waiting until the server has received the pull keeps the allocations for sending it out of
    // the baseline taken below.
    ASSERT_TRUE(waitUntil([&] { return requestCount(server, "pull") == pullsBefore + 1; }));
    ASSERT_TRUE(a.engine->runInFlight());

    // A server announcing changes as fast as it can while the page is held. Nothing runs on this
    // thread between the messages, so what the heap gains is what they left behind (a suspended
    // request each took about 600 bytes: 60 MB); the allowance is for the other threads.
    constexpr int messages = 100000;
    const std::size_t before = heapInUse();
    // The numbers rise with each message and stay above the cursor, so every one is a new change
    // and none is dismissed as already known.
    for (int i = 0; i < messages; ++i)
        a.realtime->callbacks.onChanged(a.engine->cursor() + 2 + i);
    const std::size_t after = heapInUse();
    // The sizes are unsigned, so a heap that shrank would give a huge difference; the condition
    // turns that into 0. The limit is 1 MiB, about 10 bytes for each of the 100000 messages.
    EXPECT_LT(after > before ? after - before : 0, std::size_t(1) << 20)
        << "the heap grew by " << (after - before) / messages << " bytes per message";

    a.settle();
    EXPECT_EQ(requestCount(server, "pull"), pullsBefore + 2) << "the held run and one follow-up";
    EXPECT_EQ(a.engine->status().state, SyncState::idle);
}

TEST_F(SyncEngineRunTest, APullPageNestedDeeperThanAnyRecordIsRefusedAndNothingOfItIsApplied)
{
    Device& a = boundDevice();
    const std::int64_t cursorBefore = a.engine->cursor();
    const QByteArray device(32, 'b');
    // The stamp is the time in milliseconds padded to 13 digits, a four-digit counter of 0 and the
    // device id, joined by dashes. Using the server's own time keeps the stamp plausible, so that
    // the nesting is what gets the page refused.
    const QByteArray hlc = QByteArray::number(server.clock().nowMs()).rightJustified(13, '0') + "-0000-" + device;
    // Brackets are opened and closed equally often, so the page is well-formed JSON at any depth
    // and has the fields of a normal page.
    const auto page = [&](int depth) {
        return R"({"changes":[{"seq":1,"device_id":")" + device + R"(","entity":"event","uid":"deep-1","hlc":")" + hlc
            + R"(","deleted":false,"schema_version":1,"payload":{"title":"Deep","x":)" + QByteArray(depth, '[')
            + QByteArray(depth, ']') + R"(}}],"next_cursor":1,"has_more":false,"max_schema_version":1})";
    };
    server.addFault(CloudFault::answer(QStringLiteral("GET"), kPullPath, 200, page(60000)));
    a.sync();
    // An unreadable answer is treated as a network failure, not as an API error, even though its
    // HTTP status was 200.
    EXPECT_EQ(a.engine->status().state, SyncState::offline);
    ASSERT_TRUE(a.engine->status().error);
    EXPECT_EQ(*a.engine->status().error, SyncError::network(QStringLiteral("bad_response")));
    // The page offered `next_cursor` 1. Taking it without the record would skip that change for
    // good, so the cursor must stay where it was.
    EXPECT_EQ(a.engine->cursor(), cursorBefore);
    EXPECT_TRUE(a.titles().isEmpty());
}

TEST_F(SyncEngineRunTest, PublishingAnEqualStatusNotifiesNobodyAndListenersHearOfChangesInOrder)
{
    Device& a = boundDevice();
    // Statuses are delivered through the event loop. Those still queued from binding are let out
    // first, or they would be counted among the ones below.
    QCoreApplication::processEvents();
    a.statuses.clear();
    a.realtime->callbacks.onConnected(true);
    a.realtime->callbacks.onConnected(true);
    // The list is still empty although the engine's own status has already changed. Listeners are
    // told later, so the engine is never re-entered from the middle of an update.
    EXPECT_TRUE(a.statuses.empty()) << "delivered after the engine moved on";
    EXPECT_TRUE(a.engine->status().realtime);
    a.realtime->callbacks.onConnected(false);
    // Three calls give two notifications, as the repeated `true` changes nothing. The further
    // round of events after the wait gives a surplus third one the chance to show up before the
    // exact count.
    ASSERT_TRUE(waitUntil([&] { return a.statuses.size() >= 2; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(a.statuses.size(), 2u);
    // Each notification carries the status as it was when published. The first still says true
    // although the engine had moved on to false before it was delivered.
    EXPECT_TRUE(a.statuses[0].realtime);
    EXPECT_FALSE(a.statuses[1].realtime);
    EXPECT_EQ(a.statuses[1].state, SyncState::idle);

    std::vector<qint64> media;
    QObject::connect(a.engine.get(), &SyncEngine::mediaChanges, a.engine.get(), [&](qint64 seq) { media.push_back(seq); });
    a.realtime->callbacks.onMediaChanged(4);
    a.realtime->callbacks.onMediaChanged(6);
    // Media announcements are passed on at once and in order, without a turn of the event loop.
    EXPECT_EQ(media, (std::vector<qint64>{4, 6}));
}

TEST_F(SyncEngineRunTest, ARejectedRecordEndsTheRunIdleWithTheErrorAndTheNextRunClearsIt)
{
    Device& a = boundDevice();
    // The text of 70000 characters makes the record too large to be accepted.
    a.createEvent(QStringLiteral("Grande"), 9, QString(70000, QLatin1Char('x')));
    a.statuses.clear();
    a.sync();
    const SyncStatus after = a.engine->status();
    EXPECT_EQ(after.state, SyncState::idle);
    EXPECT_EQ(after.error, SyncError::recordRejected(QStringLiteral("payload_too_large")));
    // The refused record no longer counts as waiting. Kept in the outbox, it would be sent and
    // refused again in each run.
    EXPECT_EQ(after.pending, 0);
    QCoreApplication::processEvents();
    // The final status cannot tell when the error appeared, so the delivered ones are searched for
    // one that was still syncing and already carried it.
    const bool shownWhileSyncing = std::any_of(a.statuses.begin(), a.statuses.end(), [](const SyncStatus& s) {
        return s.state == SyncState::syncing && s.error && s.error->reason == QStringLiteral("record_rejected");
    });
    EXPECT_TRUE(shownWhileSyncing);

    a.sync();
    EXPECT_EQ(a.engine->status().state, SyncState::idle);
    EXPECT_FALSE(a.engine->status().error);
}

TEST_F(SyncEngineRunTest, StartLoadsTheCursorTheClockAndTheLastSyncTime)
{
    Device& a = *device;
    // The values are written before `start`, which is when the engine reads them.
    a.setMeta(QStringLiteral("cursor"), QStringLiteral("17"));
    a.setMeta(QStringLiteral("hlc_last"), QStringLiteral("12345"));
    a.setMeta(QStringLiteral("hlc_offset_ms"), QStringLiteral("250"));
    a.start();
    EXPECT_EQ(a.engine->cursor(), 17);
    EXPECT_EQ(a.clock->lastMillis(), 0) << "a stored value without '-' starts the clock from zero";
    EXPECT_EQ(a.clock->counter(), 0);
    EXPECT_EQ(a.clock->offsetMs(), 250);
    EXPECT_FALSE(a.engine->status().lastSyncAt);
    // Nobody is signed in: the device id is not asked for, and the clock runs on a node of its own.
    EXPECT_EQ(a.engine->deviceId(), QString(32, QLatin1Char('0')));
    EXPECT_TRUE(isDeviceId(a.clock->node()));
    EXPECT_EQ(a.meta(QStringLiteral("hlc_device")), a.clock->node());

    Device b(server, QStringLiteral("b"));
    // A cursor that is not a number is read as 0, so the device pulls from the beginning.
    b.setMeta(QStringLiteral("cursor"), QStringLiteral("not a number"));
    // The stored clock is milliseconds, a dash and a counter in hexadecimal: "1f" is 31.
    b.setMeta(QStringLiteral("hlc_last"), QStringLiteral("1773478800000-1f"));
    b.setMeta(QStringLiteral("last_sync_at"), QStringLiteral("1773478800000"));
    // The row is queued before the engine exists as a listener, so the pending count of 1 below
    // comes from counting the outbox at start.
    waitForTask(b.probe.enqueue(QStringLiteral("event"), QStringLiteral("u1"), 1));
    b.start();
    EXPECT_EQ(b.engine->cursor(), 0);
    EXPECT_EQ(b.clock->lastMillis(), 1773478800000);
    EXPECT_EQ(b.clock->counter(), 0x1f);
    EXPECT_EQ(b.engine->status().lastSyncAt, instantToLocal(Instant(std::chrono::milliseconds(1773478800000))));
    EXPECT_EQ(b.engine->status().pending, 1);
    b.settle();
}

TEST_F(SyncEngineRunTest, ASuccessfulRunStoresItsEndAndPublishesIt)
{
    Device& a = boundDevice();
    // Moving the clock sets the end of this run apart from the end of the run that bound the
    // account.
    a.time->advance(90s);
    a.sync();
    // Virtual time stands still unless advanced, so the time now is also the time at which the run
    // ended.
    const Instant end = a.time->nowInstant();
    EXPECT_EQ(a.meta(QStringLiteral("last_sync_at")),
              QString::number(std::chrono::floor<std::chrono::milliseconds>(end.time_since_epoch()).count()));
    EXPECT_EQ(a.engine->status().lastSyncAt, instantToLocal(end));
}

TEST_F(SyncEngineRunTest, TombstonesMayGoForGoodUnlessStillToBeSentOrDeletedRecently)
{
    Device& a = *device;
    a.start();
    const Instant now = a.time->nowInstant();
    const Instant old = now - std::chrono::hours(24 * 91);
    waitForTask(a.probe.enqueue(QStringLiteral("event"), QStringLiteral("waiting"), 1));
    // This row has the uid of a tombstone tested below but belongs to another entity. It must not
    // hold the event's tombstone back, so the outbox has to be matched by entity and uid.
    waitForTask(a.probe.enqueue(QStringLiteral("settings"), QStringLiteral("fresh"), 1));

    // Never bound to an account: every tombstone may go, and its outbox row with it.
    const QList<std::pair<QString, Instant>> none;
    EXPECT_TRUE(waitForTask(a.engine->purgeableTombstones(none)).isEmpty());
    // Without an account there is no server to tell, so even a deletion made just now and still
    // queued may go.
    QList<std::pair<QString, Instant>> unbound{{QStringLiteral("waiting"), now}, {QStringLiteral("other"), old}};
    EXPECT_EQ(waitForTask(a.engine->purgeableTombstones(unbound)), (QStringList{"waiting", "other"}));
    EXPECT_EQ(a.outboxCount(), 1) << "the settings row stays";

    waitForTask(a.probe.enqueue(QStringLiteral("event"), QStringLiteral("waiting"), 1));
    const std::chrono::milliseconds ninetyDays = std::chrono::hours(24 * 90);
    // The age must exceed 90 days: "exactly" stays and "justOver", one millisecond older, goes.
    // "waiting" is old enough but its deletion has not been sent; purging it would leave the
    // server with the record.
    const QList<std::pair<QString, Instant>> deletions{
        {QStringLiteral("old"), old},
        {QStringLiteral("waiting"), old},
        {QStringLiteral("recent"), now - std::chrono::hours(24 * 89)},
        {QStringLiteral("exactly"), now - ninetyDays},
        {QStringLiteral("fresh"), old},
        {QStringLiteral("justOver"), now - ninetyDays - 1ms},
    };
    // An owner under the older key counts as bound too.
    a.setMeta(QStringLiteral("user_id"), QStringLiteral("ana"));
    EXPECT_EQ(waitForTask(a.engine->purgeableTombstones(deletions)), (QStringList{"old", "fresh", "justOver"}));
    a.setMeta(QStringLiteral("user_id"), std::nullopt);
    a.setMeta(QStringLiteral("owner_user_id"), QStringLiteral("ana"));
    EXPECT_EQ(waitForTask(a.engine->purgeableTombstones(deletions)), (QStringList{"old", "fresh", "justOver"}));
    EXPECT_EQ(a.outboxCount(), 2) << "nothing leaves the outbox once bound";
}

TEST_F(SyncEngineRunTest, AFailedStartIsShownAndTheNextNudgeStartsAgain)
{
    Device& a = *device;
    a.signIn(QStringLiteral("ana"));
    const QString theme = QStringLiteral("theme_mode");
    // The preference is written before the start and stays pending. Making its read fail is what
    // breaks the start.
    waitForTask(a.prefs->write(theme, QStringLiteral("dark")));
    ASSERT_EQ(a.settingsSource->pendingKeys(), QStringList{theme});
    a.backend->failingReads.insert(theme);

    EXPECT_ANY_THROW(waitForTask(a.engine->start()));
    EXPECT_FALSE(a.engine->isStarted());
    EXPECT_EQ(a.engine->status().state, SyncState::error);
    ASSERT_TRUE(a.engine->status().error);
    EXPECT_EQ(a.engine->status().error->reason, QStringLiteral("internal"));
    // A plain sync request does not retry the start and sends nothing; the nudge below does.
    a.sync();
    EXPECT_EQ(requestCount(server, "pull"), 0);

    a.backend->failingReads.clear();
    a.engine->nudge();
    ASSERT_TRUE(waitUntil([&] { return a.engine->isStarted() && a.engine->status().state == SyncState::idle; }));
    a.settle();
    EXPECT_EQ(requestCount(server, "pull"), 1);
    EXPECT_TRUE(a.settingsSource->pendingKeys().isEmpty());
    // Listening once: a local change arms one pause.
    a.createEvent(QStringLiteral("Depois"));
    // If the failed start had left its connections behind, the second start would add another set,
    // and one change could arm more than one timer.
    ASSERT_TRUE(waitUntil([&] { return a.time->liveCount() == 1; }));
    EXPECT_EQ(a.time->armedDelays(), std::vector<std::chrono::microseconds>{2s});
}

TEST_F(SyncEngineRunTest, AFollowUpAskedForDuringARunThatMeetsANewerSchemaDoesNotStart)
{
    Device& a = boundDevice();
    const int pullsBefore = requestCount(server, "pull");
    CloudFault newer = slowAnswer(QStringLiteral("GET"), kPullPath, 200ms);
    // The first pull's answer announces schema version 2, so the block is discovered while the
    // second request is already waiting.
    newer.maxSchemaVersion = 2;
    server.addFault(newer);

    bool first = false;
    bool followUp = false;
    track(a.engine->requestSync(), first);
    track(a.engine->requestSync(), followUp);
    // The second waiter has to complete even though its run is never started, or its caller would
    // wait forever.
    ASSERT_TRUE(waitUntil([&] { return first && followUp; }));
    a.settle();
    EXPECT_EQ(a.engine->status().state, SyncState::needsUpdate);
    EXPECT_EQ(requestCount(server, "pull"), pullsBefore + 1);
}

TEST_F(SyncEngineRunTest, ANudgeReconnectsTheLinkAndAsksForARunOnlyWhenBoundAndNotBlocked)
{
    Device& a = *device;
    a.engine->nudge();
    EXPECT_FALSE(a.engine->isStarted()) << "a nudge starts nothing that never failed to start";
    a.start();
    a.engine->nudge();
    a.settle();
    EXPECT_EQ(a.realtime->reconnects, 0) << "signed out";
    EXPECT_EQ(requestCount(server, "pull"), 0);

    a.signIn(QStringLiteral("ana"));
    ASSERT_TRUE(waitUntil([&] { return a.engine->status().state == SyncState::idle && !a.engine->runInFlight(); }));
    a.settle();
    // Signing in has already caused a run, so the count is taken afresh before the nudge.
    const int pulls = requestCount(server, "pull");
    a.engine->nudge();
    EXPECT_EQ(a.realtime->reconnects, 1);
    EXPECT_TRUE(a.engine->runInFlight());
    a.settle();
    EXPECT_EQ(requestCount(server, "pull"), pulls + 1);
}

TEST_F(SyncEngineRunTest, OldParkedRecordsGoAtStartAndThenAtMostOnceADay)
{
    Device& a = *device;
    const std::int64_t nowMs =
        std::chrono::floor<std::chrono::milliseconds>(a.time->nowInstant().time_since_epoch()).count();
    const std::int64_t ninetyDays = 90LL * 24 * 60 * 60 * 1000;
    // `at` is the time of parking in milliseconds; the age limit is measured from it.
    auto park = [&](const QString& uid, std::int64_t at) {
        waitForTask(a.probe.park(ParkedRecord{QStringLiteral("event"), uid, QStringLiteral("h"), std::nullopt, at}));
    };
    auto parked = [&](const QString& uid) {
        return waitForTask(a.probe.getParked(QStringLiteral("event"), uid)).has_value();
    };
    park(QStringLiteral("old"), nowMs - ninetyDays - 1);
    park(QStringLiteral("edge"), nowMs - ninetyDays);
    a.signIn(QStringLiteral("ana"));
    a.start();
    EXPECT_FALSE(parked(QStringLiteral("old")));
    EXPECT_TRUE(parked(QStringLiteral("edge"))) << "exactly 90 days old stays";

    // The day after, a run purges again; within the day it does not.
    park(QStringLiteral("later"), nowMs - ninetyDays - 1);
    // The purge at start opens the one-day window. After 23 hours the record is over the limit but
    // stays; one more hour completes the day, and the next run removes it. By then "edge" is 91
    // days old and goes too.
    a.time->advance(std::chrono::hours(23));
    a.sync();
    EXPECT_TRUE(parked(QStringLiteral("later")));
    a.time->advance(std::chrono::hours(1));
    a.sync();
    EXPECT_FALSE(parked(QStringLiteral("later")));
    EXPECT_FALSE(parked(QStringLiteral("edge")));
}

TEST_F(SyncEngineRunTest, AnEngineThatGoesAwayMidRunLetsTheRunFinishQuietly)
{
    Device& a = boundDevice();
    a.createEvent(QStringLiteral("Em voo"));
    // The change reaches the outbox and the engine asynchronously. Destroying the engine before
    // that would test a run with nothing to send.
    ASSERT_TRUE(waitUntil([&] { return a.time->liveCount() == 1; }));
    const std::optional<QString> before = a.meta(QStringLiteral("last_sync_at"));
    server.addFault(slowAnswer(QStringLiteral("GET"), kPullPath, 200ms));
    // The pause ends and starts the run. The two seconds also make its end time differ from
    // `before`, which the wait below depends on.
    a.time->advance(2s);
    ASSERT_TRUE(a.engine->runInFlight());
    bool asked = false;
    track(a.engine->requestSync(), asked);
    // The run is suspended on its slow pull when the engine is destroyed, so whatever it touches
    // afterwards must not belong to the engine.
    a.engine.reset();

    // The run goes on to its end on its own: its waiter completes and its end is stored.
    ASSERT_TRUE(waitUntil([&] { return asked; }));
    ASSERT_TRUE(waitUntil([&] { return a.meta(QStringLiteral("last_sync_at")) != before; }));
    EXPECT_EQ(a.outboxCount(), 0);
    EXPECT_EQ(server.service().changes(QStringLiteral("ana"), QStringLiteral("orvanta")).size(), 1u);

    // A new engine over the same data carries on.
    a.makeEngine();
    a.start();
    EXPECT_EQ(a.engine->status().state, SyncState::idle);
}

TEST_F(SyncEngineRunTest, ASessionThatEndsDuringARunLeavesItSignedOutWithTheLinkDown)
{
    Device& a = boundDevice();
    // The link is marked as up first, so that finding it down after the sign-out proves a change.
    a.realtime->callbacks.onConnected(true);
    a.createEvent(QStringLiteral("Quase"));
    server.clearRequests();
    // A run pushes before it pulls. Slowing the push opens a gap for the sign-out between the two.
    server.addFault(slowAnswer(QStringLiteral("POST"), QStringLiteral("/v1/sync/orvanta/push"), 300ms));
    bool ran = false;
    track(a.engine->requestSync(), ran);
    ASSERT_TRUE(waitUntil([&] { return requestCount(server, "push") == 1; }));
    // The push is answered after the session ended here: the pull that follows finds nobody.
    waitForTask(a.account->signOutLocally());
    ASSERT_TRUE(waitUntil([&] { return ran; }));
    a.settle();
    EXPECT_EQ(requestCount(server, "pull"), 0);
    EXPECT_EQ(a.engine->status().state, SyncState::signedOut);
    EXPECT_FALSE(a.engine->status().realtime);
    EXPECT_FALSE(a.engine->status().error);

    // A run whose last answer comes after the sign-out ends without claiming the account is idle.
    a.signIn(QStringLiteral("ana"));
    ASSERT_TRUE(waitUntil([&] { return a.engine->status().state == SyncState::idle && !a.engine->runInFlight(); }));
    a.settle();
    server.clearRequests();
    // The pull is the last request of a run, so this time the sign-out falls after the final
    // request has been sent and before its answer.
    server.addFault(slowAnswer(QStringLiteral("GET"), kPullPath, 300ms));
    ran = false;
    track(a.engine->requestSync(), ran);
    ASSERT_TRUE(waitUntil([&] { return requestCount(server, "pull") == 1; }));
    waitForTask(a.account->signOutLocally());
    ASSERT_TRUE(waitUntil([&] { return ran; }));
    a.settle();
    EXPECT_EQ(a.engine->status().state, SyncState::signedOut);
}

TEST_F(SyncEngineRunTest, ARunThatFailsAfterTheSignOutLeavesItSignedOutWithNoRetry)
{
    struct Case {
        const char* name;
        CloudFault fault; // fails the pull once the sign-out has happened
        SyncState state;  // what the failure shows while the account stays signed in
        QString reason;
    };
    // Qt sends a request once more when its connection closes under it: every attempt is dropped.
    CloudFault dropped = CloudFault::dropConnection(QStringLiteral("GET"), kPullPath).withTimes(-1);
    // The delay leaves time to sign out between the request's arrival and its failure.
    dropped.delay = 300ms;
    CloudFault busy = CloudFault::apiError(QStringLiteral("GET"), kPullPath, 503, "failed", "busy");
    busy.delay = 300ms;
    const std::vector<Case> cases = {
        {"connection dropped", dropped, SyncState::offline, QStringLiteral("network")},
        {"server failure", busy, SyncState::error, QStringLiteral("api")},
    };
    Device& a = boundDevice();
    for (const Case& c : cases) {
        // The signed-in pass comes first and shows that the failure really does set an error and
        // arm a retry. Without it, finding neither after a sign-out would prove little.
        for (const bool signOut : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (signOut ? ", signed out during the run" : ", still signed in"));
            // The previous case ended signed out, so the next one has to sign in again and let
            // that run finish before its fault is added.
            if (a.engine->status().state == SyncState::signedOut) {
                a.signIn(QStringLiteral("ana"));
                ASSERT_TRUE(waitUntil(
                    [&] { return a.engine->status().state == SyncState::idle && !a.engine->runInFlight(); }));
                a.settle();
            }
            ASSERT_EQ(a.time->liveCount(), 0u);
            server.clearRequests();
            server.addFault(c.fault);
            bool ran = false;
            track(a.engine->requestSync(), ran);
            ASSERT_TRUE(waitUntil([&] { return requestCount(server, "pull") == 1; }));
            if (signOut) {
                // The run ends at the sign-out, without waiting for its answer, which comes late.
                waitForTask(a.account->signOutLocally());
                ASSERT_TRUE(waitUntil([&] { return a.engine->status().state == SyncState::signedOut; }));
            }
            ASSERT_TRUE(waitUntil([&] { return ran; }));
            a.settle();
            // The dropped connection repeats without limit, so it must be removed before the retry
            // below can succeed. A fault that was not used up must not leak into the next pass
            // either.
            server.clearFaults();

            const SyncStatus after = a.engine->status();
            if (signOut) {
                EXPECT_EQ(after.state, SyncState::signedOut);
                EXPECT_FALSE(after.error);
                EXPECT_EQ(a.time->liveCount(), 0u) << "no retry for an account that is gone";
                continue;
            }
            EXPECT_EQ(after.state, c.state);
            ASSERT_TRUE(after.error);
            EXPECT_EQ(after.error->reason, c.reason);
            EXPECT_EQ(a.time->armedDelays(), std::vector<std::chrono::microseconds>{2s});
            // The retry runs against a server that answers again.
            a.time->advance(2s);
            a.settle();
            EXPECT_EQ(a.engine->status().state, SyncState::idle);
            EXPECT_EQ(a.time->liveCount(), 0u);
        }
    }
}

TEST_F(SyncEngineRunTest, ARunThatFailsAfterAnotherAccountSignedInShowsNothingOverThatAccount)
{
    Device& a = boundDevice();
    server.clearRequests();
    CloudFault busy = CloudFault::apiError(QStringLiteral("GET"), kPullPath, 503, "failed", "busy");
    busy.delay = 300ms;
    server.addFault(busy);
    bool ran = false;
    track(a.engine->requestSync(), ran);
    ASSERT_TRUE(waitUntil([&] { return requestCount(server, "pull") == 1; }));
    waitForTask(a.account->signOutLocally());
    // The wait is on the delivered statuses, not on the engine's own. Once signedOut has arrived,
    // the earlier ones are out of the queue, and clearing the list leaves only what follows.
    ASSERT_TRUE(waitUntil([&] { return !a.statuses.empty() && a.statuses.back().state == SyncState::signedOut; }));
    a.statuses.clear();
    // Binding Bea wipes Ana's data, which first waits for Ana's run to end.
    // Ana's run ended with her sign-out; its answer comes after Bea signed in.
    a.signIn(QStringLiteral("bea"));
    ASSERT_TRUE(waitUntil([&] { return ran; }));
    // Idle alone could be reached for the wrong account, so the stored owner is checked as well.
    ASSERT_TRUE(waitUntil([&] {
        return a.meta(QStringLiteral("owner_user_id")) == QStringLiteral("bea")
               && a.engine->status().state == SyncState::idle && !a.engine->runInFlight();
    }));
    a.settle();
    QCoreApplication::processEvents();

    EXPECT_FALSE(a.engine->status().error);
    EXPECT_EQ(a.time->liveCount(), 0u) << "no retry of Ana's run";
    // A short-lived error could be gone from the final status, so the delivered statuses since the
    // sign-out are checked too.
    for (const SyncStatus& shown : a.statuses)
        EXPECT_NE(shown.state, SyncState::error) << "Ana's failure never showed over Bea's binding";
}

TEST_F(SyncEngineRunTest, QuiesceCancelsTheTimersAndWaitsForTheRun)
{
    Device& a = boundDevice();
    // The change arms the local pause, so there is a timer at hand as well as a run when `quiesce`
    // is called.
    a.createEvent(QStringLiteral("Pendente"));
    ASSERT_TRUE(waitUntil([&] { return a.time->liveCount() == 1; }));
    server.addFault(slowAnswer(QStringLiteral("GET"), kPullPath, 200ms));
    bool run = false;
    track(a.engine->requestSync(), run);
    ASSERT_TRUE(a.engine->runInFlight());
    // The answer is still about 200 ms away, so returning with no run in flight means that
    // `quiesce` waited for it.
    waitForTask(a.engine->quiesce());
    EXPECT_FALSE(a.engine->runInFlight());
    EXPECT_EQ(a.time->liveCount(), 0u);
}

} // namespace
