// The realtime link against the local cloud server over real sockets, with the account service
// supplying tokens. Reconnect, ping and connect time-out timers are fired by hand, so the back-off
// runs in virtual time while the sockets are real.
#include "sync/realtime/realtime_connection.h"
#include "sync/realtime/realtime_socket.h"
#include "sync/realtime/sync_socket_api.h"

#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"
#include "tests/sync/account/account_test_support.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using testing::AccountHarness;
using testing::CloudFault;
using testing::FakeTimers;
using testing::ScriptedProvider;
using testing::waitForTask;
using testing::waitUntil;

// The field "ana" is also the account name that the server helpers take, such as sendToSockets,
// closeSockets and openSocketCount.
const QString anaToken = QStringLiteral("test:ana:ana@example.org:Ana");
const QString wsPath = QStringLiteral("/v1/sync/orvanta/ws");

class RealtimeConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(h.start()) << h.server.errorString().toStdString();
        // Collects what clients send over their sockets, whichever account they belong to. With
        // context as the receiver, the connection ends when context is destroyed, before the list
        // it writes to.
        QObject::connect(&h.server, &testing::LocalCloudServer::socketMessage, &context,
                         [this](const QString&, const QString& text) { serverReceived << text; });
    }

    // Returns void because the ASSERT macros need a function without a result. The scripted
    // provider must get its token before signIn is called.
    void signIn()
    {
        h.google->next = ScriptedProvider::google(anaToken);
        ASSERT_EQ(waitForTask(h.service->signIn(*h.google)).status, SignInStatus::ok);
    }

    // Builds the function through which the link opens sockets. It captures the fixture, so a link
    // must not outlive it; the tests keep theirs in a local variable, which is destroyed first.
    RealtimeConnection::OpenSocket opener()
    {
        return [this](std::shared_ptr<RealtimeOpenAbort> abort) {
            ++opens;
            SyncSocketOptions options; // the app's connect limit
            // Puts the connect limit on the hand-fired timers too, so a test sees it as a live 15
            // s timer and can fire it or check that it is gone.
            options.timers = timers;
            return openSyncSocket(*h.service, *h.cloud, QStringLiteral("orvanta"), options, std::move(abort));
        };
    }

    // Writes all four callbacks into one list as short texts, so a test can compare the order
    // across kinds. A hello with number 0 and schema 1 becomes "hello 0 1".
    RealtimeCallbacks recording()
    {
        RealtimeCallbacks callbacks;
        callbacks.onHello = [this](qint64 seq, int schema) {
            events << QStringLiteral("hello %1 %2").arg(seq).arg(schema);
        };
        callbacks.onChanged = [this](qint64 seq) { events << QStringLiteral("changed %1").arg(seq); };
        callbacks.onMediaChanged = [this](qint64 seq) { events << QStringLiteral("media %1").arg(seq); };
        callbacks.onConnected = [this](bool up) { events << (up ? QStringLiteral("up") : QStringLiteral("down")); };
        return callbacks;
    }

    // The link and its opener share one set of timers. An empty timers->live() therefore rules out
    // a reconnect wait, a ping, an answer deadline and a connect limit at once.
    std::unique_ptr<RealtimeConnection> makeConnection()
    {
        return std::make_unique<RealtimeConnection>(opener(), recording(), timers);
    }

    // Timers are recognised by their delay alone. 30 s is the ping, but 15 s is both the connect
    // limit and the answer deadline, so a test that looks for 15 s must know from the link's state
    // which one it sees.
    bool hasLiveTimer(std::chrono::microseconds delay) const
    {
        const auto live = timers->live();
        return std::any_of(live.begin(), live.end(), [delay](const auto& t) { return t->delay == delay; });
    }
    // Counting shows what hasLiveTimer can't: that a timer was not armed twice.
    int liveTimersOf(std::chrono::microseconds delay) const
    {
        const auto live = timers->live();
        return int(std::count_if(live.begin(), live.end(), [delay](const auto& t) { return t->delay == delay; }));
    }
    // The list is never cleared, so waiting for a repeated event needs its total count. After a
    // reconnect the second "up" is awaited with count 2; with count 1 the first one would end the
    // wait at once.
    bool waitForEvent(const QString& event, int count = 1)
    {
        return waitUntil([&] { return events.count(event) >= count; }, 10000);
    }
    // Counts handshakes that reached the server, including those it refused, dropped or left
    // hanging, so it measures attempts and not opened links.
    qsizetype upgrades() const { return h.server.requestsTo(wsPath).size(); }
    qsizetype refreshes() const { return h.server.requestsTo(QStringLiteral("/v1/auth/refresh")).size(); }

    // Members are destroyed in reverse order: context goes first and cuts the signal connection,
    // then the lists, and the harness with its server goes last.
    AccountHarness h;
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    QStringList events;
    QStringList serverReceived;
    int opens = 0;
    QObject context;
};

TEST_F(RealtimeConnectionTest, OpensWithTheBearerTokenCountsAsUpAtTheHelloAndPassesMessagesOn)
{
    signIn();
    auto link = makeConnection();
    link->start();
    // A new account has no changes yet, so its first hello carries the number 0.
    ASSERT_TRUE(waitForEvent(QStringLiteral("hello 0 1"))) << events.join(QLatin1Char(',')).toStdString();
    // The link counts as up when the hello arrives, and says so before passing the hello on.
    EXPECT_EQ(events, QStringList({QStringLiteral("up"), QStringLiteral("hello 0 1")}));
    ASSERT_EQ(upgrades(), 1);
    const testing::HttpRequest upgrade = h.server.requestsTo(wsPath).first().request;
    // The token is compared with the session's current one, which shows that the opening took it
    // from the account service.
    EXPECT_EQ(upgrade.bearerToken(), h.service->currentSession()->accessToken);
    EXPECT_TRUE(link->hasSocket());
    EXPECT_FALSE(link->isConnecting());
    EXPECT_EQ(h.server.openSocketCount(QStringLiteral("ana")), 1);

    h.server.sendToSockets(QStringLiteral("ana"), QStringLiteral(R"({"type":"changed","seq":7,"server_time":1})"));
    h.server.sendToSockets(QStringLiteral("ana"),
                           QStringLiteral(R"({"type":"media_changed","seq":8,"server_time":1})"));
    // Messages on one socket keep their order, so once the second has arrived the first has too.
    // The check then skips "up" and "hello 0 1" with mid(2).
    ASSERT_TRUE(waitForEvent(QStringLiteral("media 8")));
    EXPECT_EQ(events.mid(2), QStringList({QStringLiteral("changed 7"), QStringLiteral("media 8")}));
}

TEST_F(RealtimeConnectionTest, APushOfAnotherDeviceArrivesAsChanged)
{
    signIn();
    auto link = makeConnection();
    link->start();
    ASSERT_TRUE(waitForEvent(QStringLiteral("up")));
    // Another device of the account pushes one change: the server announces its number.
    const QString other = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    // Signs the second device in directly at the server's service, so the test needs no second
    // client. The push then carries this token and not the one of the link's own session.
    const QString token = h.server.service().signIn(QStringLiteral("ana"), QStringLiteral("ana@example.org"),
                                                    QStringLiteral("Ana"), other).accessToken;
    // The stamp is the server's time in milliseconds padded to 13 digits, a four-digit counter and
    // the device id. At 1700000000000 it reads 1700000000000-0000-bbbb and so on. Taking the
    // server's clock keeps the stamp in step with the server's idea of now.
    const std::string hlc = QStringLiteral("%1-0000-%2").arg(h.server.clock().nowMs(), 13, 10, QLatin1Char('0')).arg(other).toStdString();
    nlohmann::ordered_json change = {{"entity", "event"}, {"uid", "e1"},           {"hlc", hlc},
                                     {"deleted", false},  {"schema_version", 1}, {"payload", {{"t", 1}}}};
    CloudSendOptions push;
    push.token = token;
    push.body = nlohmann::ordered_json{{"batch_id", std::string(32, 'c')}, {"cursor", 0},
                                       {"changes", nlohmann::ordered_json::array({change})}};
    waitForTask(h.cloud->send(QStringLiteral("POST"), QStringLiteral("/v1/sync/orvanta/push"), push));
    // This is the account's first change, so it gets number 1. The announcement also shows that
    // the server accepted the push.
    ASSERT_TRUE(waitForEvent(QStringLiteral("changed 1")));
    EXPECT_EQ(events, QStringList({QStringLiteral("up"), QStringLiteral("hello 0 1"), QStringLiteral("changed 1")}));
}

TEST_F(RealtimeConnectionTest, PingsEveryThirtySecondsWhileOpenAndIgnoresThePong)
{
    signIn();
    auto link = makeConnection();
    link->start();
    ASSERT_TRUE(waitForEvent(QStringLiteral("up")));
    // The ping timer is armed once the link is up, and there must be exactly one, or pings would
    // double.
    EXPECT_EQ(liveTimersOf(30s), 1);
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(timers->fire(30s));
        // The list holds one entry per ping, so its size equals the round number: 1 after the
        // first firing, 2 after the second.
        ASSERT_TRUE(waitUntil([&] { return serverReceived.size() == i; }));
        EXPECT_EQ(serverReceived.last(), QStringLiteral("ping"));
        EXPECT_EQ(liveTimersOf(30s), 1); // armed again for the next one
        // The pong ends the wait for an answer.
        EXPECT_TRUE(waitUntil([&] { return !link->isAwaitingAnswer(); }));
        EXPECT_EQ(liveTimersOf(RealtimeConnection::pingAnswerLimit), 0);
    }
    // The pongs came back and changed nothing; a later message proves they were read.
    h.server.sendToSockets(QStringLiteral("ana"), QStringLiteral(R"({"type":"changed","seq":1,"server_time":1})"));
    // Pongs travel on the same socket ahead of this message, so one that was taken for an event
    // would already be in the list.
    ASSERT_TRUE(waitForEvent(QStringLiteral("changed 1")));
    EXPECT_EQ(events, QStringList({QStringLiteral("up"), QStringLiteral("hello 0 1"), QStringLiteral("changed 1")}));
    EXPECT_FALSE(link->isReconnectArmed());
}

TEST_F(RealtimeConnectionTest, APingLeftUnansweredCountsTheLinkLostAndItReconnects)
{
    signIn();
    auto link = makeConnection();
    link->start();
    ASSERT_TRUE(waitForEvent(QStringLiteral("up")));
    // The server stops: its connection stays open, but it answers nothing.
    h.server.setSilent(true);
    // Firing the ping sends it and starts the answer deadline. The wait that follows makes sure
    // the ping really reached the server, so what is missing is the answer and not the question.
    ASSERT_TRUE(timers->fire(30s));
    ASSERT_TRUE(waitUntil([&] { return serverReceived.size() == 1; }));
    EXPECT_TRUE(link->isAwaitingAnswer());
    // A second ping before the deadline keeps the first one's deadline.
    ASSERT_TRUE(timers->fire(30s));
    // If each ping restarted the deadline, a dead link that is pinged often enough would never be
    // found out.
    EXPECT_EQ(liveTimersOf(RealtimeConnection::pingAnswerLimit), 1);
    EXPECT_EQ(RealtimeConnection::pingAnswerLimit, 15s);

    ASSERT_TRUE(timers->fire(RealtimeConnection::pingAnswerLimit));
    // Checked without a wait: the link must report the loss and drop its socket inside the timer's
    // own callback, not when the peer closes.
    EXPECT_EQ(events, QStringList({QStringLiteral("up"), QStringLiteral("hello 0 1"), QStringLiteral("down")}));
    EXPECT_FALSE(link->hasSocket());
    EXPECT_FALSE(link->isAwaitingAnswer());
    EXPECT_FALSE(hasLiveTimer(30s)); // no ping without a socket
    ASSERT_TRUE(link->isReconnectArmed());
    // The earlier hello had set the wait back, so this loss counts as the first and gets the first
    // delay.
    EXPECT_EQ(link->backoff(), 2s);

    // Once it speaks again the link comes back.
    h.server.setSilent(false);
    ASSERT_TRUE(timers->fire(2s));
    ASSERT_TRUE(waitForEvent(QStringLiteral("up"), 2));
    EXPECT_EQ(upgrades(), 2);
}

TEST_F(RealtimeConnectionTest, MalformedMessagesAndBinaryFramesAreIgnoredAndKeepTheLink)
{
    signIn();
    auto link = makeConnection();
    link->start();
    ASSERT_TRUE(waitForEvent(QStringLiteral("up")));
    // In order: no JSON at all, a number given as text, a missing server_time, an unknown type,
    // and valid JSON that is not an object.
    const char* malformed[] = {
        "not json",
        R"({"type":"changed","seq":"5","server_time":1})",
        R"({"type":"changed","seq":5})",
        R"({"type":"unknown","seq":5,"server_time":1})",
        R"([1,2,3])",
    };
    for (const char* text : malformed)
        h.server.sendToSockets(QStringLiteral("ana"), QString::fromUtf8(text));
    // The content would be a valid message as text, so the frame being binary is the sole reason
    // to ignore it.
    h.server.sendBinaryToSockets(QStringLiteral("ana"), QByteArray(R"({"type":"changed","seq":6,"server_time":1})"));
    h.server.sendToSockets(QStringLiteral("ana"), QStringLiteral(R"({"type":"changed","seq":9,"server_time":1})"));
    // The valid message goes last and serves as a fence: when 9 is seen, the earlier ones have
    // been handled, and the full list shows that none of them left a trace.
    ASSERT_TRUE(waitForEvent(QStringLiteral("changed 9")));
    EXPECT_EQ(events, QStringList({QStringLiteral("up"), QStringLiteral("hello 0 1"), QStringLiteral("changed 9")}));
    EXPECT_TRUE(link->hasSocket());
    EXPECT_FALSE(link->isReconnectArmed());
    EXPECT_EQ(upgrades(), 1);
}

TEST_F(RealtimeConnectionTest, AMessageAboveSixtyFourKibibytesIsNeverDeliveredAndDropsTheLink)
{
    signIn();
    auto link = makeConnection();
    link->start();
    ASSERT_TRUE(waitForEvent(QStringLiteral("up")));
    // Messages padded to a size; QtWebSockets sends either as one frame.
    const auto padded = [](int seq, qsizetype size) {
        // Trailing spaces are allowed around JSON, so the padded message stays valid and differs
        // in size alone. The text is plain ASCII, so its length in characters equals its length in
        // bytes.
        QString text = QStringLiteral(R"({"type":"changed","seq":%1,"server_time":1})").arg(seq);
        return text + QString(size - text.size(), QLatin1Char(' '));
    };
    ASSERT_EQ(maxRealtimeMessageBytes, 64 * 1024);
    // Exactly 65536 bytes is still within the limit and is delivered; the next message, at 65537
    // bytes, is one too many.
    h.server.sendToSockets(QStringLiteral("ana"), padded(7, maxRealtimeMessageBytes));
    ASSERT_TRUE(waitForEvent(QStringLiteral("changed 7")));
    EXPECT_TRUE(link->hasSocket());

    h.server.sendToSockets(QStringLiteral("ana"), padded(8, maxRealtimeMessageBytes + 1));
    ASSERT_TRUE(waitForEvent(QStringLiteral("down")));
    EXPECT_FALSE(events.contains(QStringLiteral("changed 8")));
    EXPECT_TRUE(link->isReconnectArmed());
    // The server must see the socket close as well. The reconnect timer is not fired, so no new
    // socket can blur the count.
    EXPECT_TRUE(waitUntil([&] { return h.server.openSocketCount() == 0; }));
}

TEST_F(RealtimeConnectionTest, ClosingBeforeHelloFiveTimesWaitsTwoFourEightSixteenThirtyTwoThenAHelloResets)
{
    signIn();
    CloudFault closeEarly;
    closeEarly.path = wsPath;
    closeEarly.closeBeforeHello = true;
    // Five attempts fail and the sixth gets through, which matches the six upgrades expected after
    // the loop.
    closeEarly.times = 5;
    h.server.addFault(closeEarly);
    auto link = makeConnection();
    link->start();
    // The wait doubles with each failure in a row. A socket that opened but closed before its
    // hello still counts as a failure, or the wait would stay at 2 s.
    const std::chrono::seconds expected[] = {2s, 4s, 8s, 16s, 32s};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(waitUntil([&] { return link->isReconnectArmed(); }, 10000));
        EXPECT_EQ(link->backoff(), expected[i]);
        EXPECT_EQ(liveTimersOf(expected[i]), 1);
        EXPECT_FALSE(link->hasSocket());
        EXPECT_EQ(upgrades(), i + 1);
        // Starts the next attempt by hand; in the last round, with i at 4, this is the sixth and
        // meets no fault.
        ASSERT_TRUE(timers->fire(expected[i]));
    }
    ASSERT_TRUE(waitForEvent(QStringLiteral("up")));
    // The hello sets the wait to zero. The first delay of 2 s appears again when the next loss is
    // scheduled.
    EXPECT_EQ(link->backoff(), 0s);
    EXPECT_EQ(upgrades(), 6);
    // Before any hello the link never counted as up.
    EXPECT_EQ(events.indexOf(QStringLiteral("up")), events.size() - 2);

    // After the hello, the next loss waits the first delay again.
    h.server.closeSockets(QStringLiteral("ana"));
    ASSERT_TRUE(waitUntil([&] { return link->isReconnectArmed(); }, 10000));
    EXPECT_EQ(link->backoff(), 2s);
    EXPECT_EQ(events.last(), QStringLiteral("down"));
}

TEST_F(RealtimeConnectionTest, TheDelayStopsGrowingAtSixtySeconds)
{
    signIn();
    // A count of -1 keeps the fault in force for the seven attempts and for those after the
    // restart.
    h.server.addFault(CloudFault::dropConnection(QString(), wsPath).withTimes(-1));
    auto link = makeConnection();
    link->start();
    std::vector<std::chrono::seconds> delays;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(waitUntil([&] { return link->isReconnectArmed(); }, 10000));
        delays.push_back(link->backoff());
        ASSERT_TRUE(timers->fire(link->backoff()));
    }
    // Doubling 32 s would give 64 s for the sixth wait; the cap makes it 60 s, and it stays there.
    EXPECT_EQ(delays, (std::vector<std::chrono::seconds>{2s, 4s, 8s, 16s, 32s, 60s, 60s}));
    EXPECT_TRUE(link->isEnabled());

    // Stopped while an attempt is under way and started again at once (a sign-out, then a
    // sign-in): a new attempt runs, and its wait starts over.
    link->stop();
    // The seventh firing left an attempt running, so stop and start meet it half-way. Without the
    // fresh start the next wait would be 60 s again.
    link->start();
    ASSERT_TRUE(waitUntil([&] { return link->isReconnectArmed(); }, 10000));
    EXPECT_EQ(link->backoff(), 2s);
}

TEST_F(RealtimeConnectionTest, StoppingWhileTheSocketOpensLeavesNoSocketAndNoTimer)
{
    signIn();
    // The server takes the handshake and leaves it unanswered, which holds the link in its
    // connecting state for as long as the test needs. The fault covers one request, so the later
    // start succeeds.
    h.server.addFault(CloudFault::hangUp(QString(), wsPath));
    const int httpConnections = h.server.openConnectionCount(); // the sign-in's, kept alive
    auto link = makeConnection();
    link->start();
    ASSERT_TRUE(waitUntil([&] { return upgrades() == 1; }));
    EXPECT_TRUE(link->isConnecting());
    link->stop();
    // The mark goes at once, although the abandoned opening still has to unwind; the waits that
    // follow cover that part.
    EXPECT_FALSE(link->isConnecting());
    // The abandoned attempt ends on its own: its connect limit goes and no reconnect is armed.
    ASSERT_TRUE(waitUntil([&] { return timers->live().empty(); }));
    EXPECT_FALSE(link->hasSocket());
    EXPECT_FALSE(link->isEnabled());
    // Back to the count before the start: the half-open handshake connection was closed and not
    // left hanging at the server.
    EXPECT_TRUE(waitUntil([&] { return h.server.openConnectionCount() == httpConnections; }));
    EXPECT_EQ(h.server.openSocketCount(), 0);
    EXPECT_TRUE(events.isEmpty());
    // A later start opens again.
    link->start();
    ASSERT_TRUE(waitForEvent(QStringLiteral("up")));
    EXPECT_EQ(upgrades(), 2);
}

TEST_F(RealtimeConnectionTest, AStartRightAfterAStopLeavesTheNewAttemptAlone)
{
    signIn();
    // Both attempts hang, so the second is still connecting when the first one ends and could be
    // disturbed by it.
    h.server.addFault(CloudFault::hangUp(QString(), wsPath).withTimes(2));
    auto link = makeConnection();
    link->start();
    ASSERT_TRUE(waitUntil([&] { return upgrades() == 1; }));
    link->stop();
    link->start();
    // Once the stopped attempt has ended (its connect limit gone), the new one goes on alone.
    ASSERT_TRUE(waitUntil([&] { return upgrades() == 2 && liveTimersOf(15s) == 1; }));
    // Gives leftovers of the first attempt time to run. If its late end cleared the connecting
    // mark or armed a reconnect, the checks below would show it.
    testing::waitPastTimers(std::chrono::milliseconds(20));
    EXPECT_TRUE(link->isConnecting());
    EXPECT_FALSE(link->isReconnectArmed());
    // The one timer left is the connect limit of the second attempt.
    EXPECT_EQ(timers->live().size(), 1u);
}

TEST_F(RealtimeConnectionTest, StoppingAnOpenLinkClosesItReportsDownAndArmsNothing)
{
    signIn();
    auto link = makeConnection();
    link->start();
    ASSERT_TRUE(waitForEvent(QStringLiteral("up")));
    link->stop();
    // Checked right after stop, so the report must come from within that call; the close on the
    // server side may take longer and is waited for.
    EXPECT_EQ(events.last(), QStringLiteral("down"));
    EXPECT_FALSE(link->hasSocket());
    EXPECT_TRUE(timers->live().empty());
    EXPECT_TRUE(waitUntil([&] { return h.server.openSocketCount() == 0; }));
    // Messages sent to it meanwhile go nowhere, and reconnectNow does nothing while disabled.
    link->reconnectNow();
    EXPECT_FALSE(link->isConnecting());
    EXPECT_EQ(upgrades(), 1);
}

TEST_F(RealtimeConnectionTest, ALostSocketReportsDownAndReconnectsAfterTheDelay)
{
    signIn();
    auto link = makeConnection();
    link->start();
    ASSERT_TRUE(waitForEvent(QStringLiteral("up")));
    h.server.closeSockets(QStringLiteral("ana"));
    ASSERT_TRUE(waitForEvent(QStringLiteral("down")));
    ASSERT_TRUE(waitUntil([&] { return link->isReconnectArmed(); }));
    EXPECT_FALSE(hasLiveTimer(30s)); // no ping without a socket
    // The link has noticed the loss but sends no handshake until the delay is over.
    EXPECT_EQ(upgrades(), 1);
    ASSERT_TRUE(timers->fire(2s));
    ASSERT_TRUE(waitForEvent(QStringLiteral("up"), 2));
    EXPECT_EQ(upgrades(), 2);
}

TEST_F(RealtimeConnectionTest, ReconnectNowWhileADelayWaitsConnectsAtOnceAndCancelsTheTimer)
{
    signIn();
    // Three failures bring the wait to 8 s, the fourth is the attempt made by reconnectNow, and
    // the fifth handshake opens the link.
    h.server.addFault(CloudFault::dropConnection(QString(), wsPath).withTimes(4));
    auto link = makeConnection();
    link->start();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitUntil([&] { return link->isReconnectArmed(); }, 10000));
        // The third wait is left running, because reconnectNow is meant to cut it short.
        if (i < 2) {
            ASSERT_TRUE(timers->fire(link->backoff()));
        }
    }
    EXPECT_EQ(link->backoff(), 8s);
    link->reconnectNow();
    EXPECT_FALSE(link->isReconnectArmed());
    EXPECT_FALSE(hasLiveTimer(8s));
    // That attempt fails as well: the wait starts over from the first delay.
    ASSERT_TRUE(waitUntil([&] { return link->isReconnectArmed(); }, 10000));
    // Without the reset by reconnectNow, the failure after an 8 s wait would lead to 16 s.
    EXPECT_EQ(link->backoff(), 2s);
    ASSERT_TRUE(timers->fire(2s));
    ASSERT_TRUE(waitForEvent(QStringLiteral("up")));
    EXPECT_EQ(upgrades(), 5);
    // Connected and not waiting: a second call does nothing.
    link->reconnectNow();
    EXPECT_FALSE(link->isConnecting());
    EXPECT_EQ(upgrades(), 5);
}

TEST_F(RealtimeConnectionTest, AnExpiredTokenAtTheHandshakeIsRenewedOnceAndTheLinkOpens)
{
    signIn();
    const QString before = h.service->currentSession()->accessToken;
    // The token expires at the server alone. The client still takes it for good and sends it, as
    // the first recorded handshake shows.
    h.server.service().expireAccessTokens(QStringLiteral("ana"));
    auto link = makeConnection();
    link->start();
    ASSERT_TRUE(waitForEvent(QStringLiteral("up"))) << events.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(refreshes(), 1);
    const auto attempts = h.server.requestsTo(wsPath);
    // Both handshakes belong to one opening: no timer is fired between them, and the wait stays at
    // zero because a renewal is not a failed attempt.
    ASSERT_EQ(attempts.size(), 2);
    EXPECT_EQ(attempts[0].request.bearerToken(), before);
    EXPECT_EQ(attempts[1].request.bearerToken(), h.service->currentSession()->accessToken);
    EXPECT_NE(before, h.service->currentSession()->accessToken);
    EXPECT_EQ(link->backoff(), 0s);
}

TEST_F(RealtimeConnectionTest, ASecondRefusalAtTheHandshakeRetriesLaterAndKeepsTheSession)
{
    signIn();
    // The first refusal leads to a renewal, the second meets the renewed token. The opening then
    // gives up, so a server that keeps refusing can't cause an endless round of renewals.
    h.server.addFault(CloudFault::apiError(QString(), wsPath, 401, "unauthorized", "invalid_token").withTimes(2));
    auto link = makeConnection();
    link->start();
    ASSERT_TRUE(waitUntil([&] { return link->isReconnectArmed(); }, 10000));
    EXPECT_EQ(upgrades(), 2);
    EXPECT_EQ(refreshes(), 1);
    // The renewal itself succeeded, so the refused handshake is no reason to end the session.
    EXPECT_TRUE(h.service->currentSession());
    EXPECT_TRUE(link->isEnabled());
    EXPECT_FALSE(link->isConnecting());
    EXPECT_EQ(link->backoff(), 2s);
    ASSERT_TRUE(timers->fire(2s));
    ASSERT_TRUE(waitForEvent(QStringLiteral("up")));
}

TEST_F(RealtimeConnectionTest, OtherRefusalsOfTheHandshakeRetryWithoutRenewingTheToken)
{
    signIn();
    h.server.addFault(CloudFault::apiError(QString(), wsPath, 503, "unavailable", "maintenance"));
    auto link = makeConnection();
    link->start();
    ASSERT_TRUE(waitUntil([&] { return link->isReconnectArmed(); }, 10000));
    EXPECT_EQ(upgrades(), 1);
    // A 503 says nothing about the token, so the link just waits and tries again with the same
    // one.
    EXPECT_EQ(refreshes(), 0);
    ASSERT_TRUE(timers->fire(2s));
    ASSERT_TRUE(waitForEvent(QStringLiteral("up")));
}

TEST_F(RealtimeConnectionTest, ARenewalTheServerRefusesSignsOutAndTurnsTheLinkOff)
{
    signIn();
    // Revoking the sessions makes the server refuse the renewal as well as the handshake, unlike
    // the test with two refused handshakes, where the renewal works.
    h.server.service().revokeSessions(QStringLiteral("ana"));
    auto link = makeConnection();
    link->start();
    ASSERT_TRUE(waitUntil([&] { return !link->isConnecting() && !link->isEnabled(); }, 10000));
    EXPECT_FALSE(h.service->currentSession());
    // Retrying is pointless without a session, so the link is off rather than waiting.
    EXPECT_FALSE(link->isReconnectArmed());
    EXPECT_TRUE(timers->live().empty());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(RealtimeConnectionTest, SignedOutTheLinkTurnsOffWithoutSendingAnything)
{
    auto link = makeConnection();
    link->start();
    // start succeeds even without a session; the link finds out during the opening and then turns
    // itself off, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return !link->isEnabled(); }));
    EXPECT_FALSE(link->isConnecting());
    EXPECT_FALSE(link->isReconnectArmed());
    EXPECT_EQ(upgrades(), 0);
    // The next start tries again.
    signIn();
    link->start();
    ASSERT_TRUE(waitForEvent(QStringLiteral("up")));
}

TEST_F(RealtimeConnectionTest, AnOpeningThatHangsGivesUpAfterFifteenSecondsAndRetries)
{
    signIn();
    h.server.addFault(CloudFault::hangUp(QString(), wsPath));
    const int httpConnections = h.server.openConnectionCount(); // the sign-in's, kept alive
    auto link = makeConnection();
    link->start();
    // The timer is part of the condition because fire needs a live one.
    ASSERT_TRUE(waitUntil([&] { return upgrades() == 1 && hasLiveTimer(15s); }));
    ASSERT_TRUE(timers->fire(15s));
    ASSERT_TRUE(waitUntil([&] { return link->isReconnectArmed(); }));
    EXPECT_FALSE(link->isConnecting());
    EXPECT_TRUE(waitUntil([&] { return h.server.openConnectionCount() == httpConnections; }));
    ASSERT_TRUE(timers->fire(2s));
    ASSERT_TRUE(waitForEvent(QStringLiteral("up")));
}

TEST_F(RealtimeConnectionTest, AnOpeningCutOffByTheConnectLimitFailsAsATimeOut)
{
    signIn();
    h.server.addFault(CloudFault::hangUp(QString(), wsPath));
    // Empty while the opening runs, then "opened" or the reason of the failure.
    std::optional<QString> reason;
    // The closure has a name because a coroutine lambda's captures live in the closure and not in
    // the coroutine's frame. Called as a temporary, it would leave the frame with dangling
    // captures once it suspends.
    auto open = [&]() -> QCoro::Task<> {
        SyncSocketOptions options;
        options.timers = timers;
        try {
            co_await openSyncSocket(*h.service, *h.cloud, QStringLiteral("orvanta"), options);
            reason = QStringLiteral("opened");
        } catch (const SyncNetworkException& error) {
            reason = error.reason();
        }
    };
    // The task starts at once and runs to its first suspension. It is kept and not waited for,
    // since it can't end before the test has fired the limit below.
    QCoro::Task<> opening = open();
    ASSERT_TRUE(waitUntil([&] { return upgrades() == 1 && hasLiveTimer(15s); }));
    ASSERT_TRUE(timers->fire(15s));
    ASSERT_TRUE(waitUntil([&] { return reason.has_value(); }));
    EXPECT_EQ(*reason, QStringLiteral("timeout"));
}

TEST_F(RealtimeConnectionTest, AnUnexpectedFailureWhileConnectingClearsTheMarkAndSchedulesAReconnect)
{
    int calls = 0;
    auto link = std::make_unique<RealtimeConnection>(
        [&calls](std::shared_ptr<RealtimeOpenAbort>) -> QCoro::Task<std::unique_ptr<RealtimeSocket>> {
            ++calls;
            throw std::runtime_error("broken");
            // Never reached, but it makes the lambda a coroutine. The exception is therefore
            // stored in the task and surfaces when the link awaits it, not at the call itself.
            co_return std::unique_ptr<RealtimeSocket>();
        },
        recording(), timers);
    link->start();
    ASSERT_TRUE(waitUntil([&] { return link->isReconnectArmed(); }));
    EXPECT_FALSE(link->isConnecting());
    EXPECT_TRUE(link->isEnabled());
    ASSERT_TRUE(timers->fire(2s));
    ASSERT_TRUE(waitUntil([&] { return calls == 2 && link->isReconnectArmed(); }));
    // Two failures in a row: an unexpected exception lengthens the wait just as a refused or
    // dropped connection does.
    EXPECT_EQ(link->backoff(), 4s);
}

TEST_F(RealtimeConnectionTest, TheTokenIsNeverSentOverPlainTextToAnotherHost)
{
    signIn();
    // The address belongs to a block reserved for documentation. The expected reason is "tls", not
    // a time-out or a connection error, so the refusal is about the plain-text scheme.
    CloudApiClient remote(QStringLiteral("http://192.0.2.10:8080"));
    try {
        waitForTask(openSyncSocket(*h.service, remote, QStringLiteral("orvanta"), SyncSocketOptions{15s, timers}));
        FAIL() << "opened";
    } catch (const SyncNetworkException& error) {
        EXPECT_EQ(error.reason(), QStringLiteral("tls"));
    }
    EXPECT_TRUE(timers->live().empty());
    EXPECT_EQ(CloudApiClient(QStringLiteral("https://cloud.example.org")).socketUriFor(wsPath).scheme(),
              QStringLiteral("wss"));
}

TEST_F(RealtimeConnectionTest, DestroyingTheLinkWhileItOpensTouchesNothingAfterwards)
{
    signIn();
    h.server.addFault(CloudFault::hangUp(QString(), wsPath));
    const int httpConnections = h.server.openConnectionCount(); // the sign-in's, kept alive
    auto link = makeConnection();
    link->start();
    ASSERT_TRUE(waitUntil([&] { return upgrades() == 1; }));
    // The opening is still suspended here. The fixture lives on, so a callback from the abandoned
    // attempt would show up in events.
    link.reset();
    EXPECT_TRUE(waitUntil([&] { return h.server.openConnectionCount() == httpConnections; }));
    EXPECT_TRUE(events.isEmpty());
}

} // namespace
} // namespace orvanta
