#include "engine/method_channel.h"
#include "tests/support/channel_call.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace orvanta;
using orvanta::testing::callAndWait;
using orvanta::testing::waitUntil;

namespace {

// A host-side handler that echoes, fails or does not know the method.
void installEchoHandler(MethodChannel& channel)
{
    channel.setMethodCallHandler([](const MethodCall& call, MethodResult result) {
        if (call.method == "echo")
            result.success(call.arguments);
        else if (call.method == "fail")
            result.error("bad", "it failed", std::string("details"));
        else if (call.method == "silent")
            return; // dropped without an answer
        else
            result.notImplemented();
    });
}

} // namespace

TEST(MethodChannel, CallsAndAnswersInBothDirections)
{
    EngineMessenger engine;
    MethodChannel hostSide(engine.host(), "orvanta/test");
    MethodChannel appSide(engine.app(), "orvanta/test");
    installEchoHandler(hostSide);
    installEchoHandler(appSide);

    const EncodableValue payload = EncodableMap{{std::string("n"), std::int64_t(42)}};
    EXPECT_EQ(callAndWait(appSide, "echo", payload), MethodResponse::success(payload));
    EXPECT_EQ(callAndWait(hostSide, "echo", std::string("back")), MethodResponse::success(std::string("back")));
}

TEST(MethodChannel, UnknownMethodErrorAndMissingHandler)
{
    EngineMessenger engine;
    MethodChannel hostSide(engine.host(), "orvanta/test");
    MethodChannel appSide(engine.app(), "orvanta/test");
    installEchoHandler(hostSide);

    EXPECT_EQ(callAndWait(appSide, "nope").kind, MethodResponse::Kind::notImplemented);

    const auto failure = callAndWait(appSide, "fail");
    EXPECT_EQ(failure.kind, MethodResponse::Kind::error);
    EXPECT_EQ(failure.error.code, "bad");
    EXPECT_EQ(failure.error.message, "it failed");
    EXPECT_EQ(failure.error.details, EncodableValue(std::string("details")));

    const auto dropped = callAndWait(appSide, "silent");
    EXPECT_EQ(dropped.kind, MethodResponse::Kind::error);
    EXPECT_EQ(dropped.error.code, "no-answer");

    // Nobody handles the app's calls on this channel, nor any call on another channel.
    EXPECT_EQ(callAndWait(hostSide, "echo").kind, MethodResponse::Kind::missingHandler);
    MethodChannel other(engine.app(), "orvanta/other");
    EXPECT_EQ(callAndWait(other, "echo").kind, MethodResponse::Kind::missingHandler);

    hostSide.setMethodCallHandler({});
    EXPECT_EQ(callAndWait(appSide, "echo").kind, MethodResponse::Kind::missingHandler);
}

TEST(MethodChannel, AnswersArriveLaterNeverInsideTheCall)
{
    EngineMessenger engine;
    MethodChannel hostSide(engine.host(), "c");
    MethodChannel appSide(engine.app(), "c");
    installEchoHandler(hostSide);
    bool answered = false;
    appSide.invokeMethod("echo", {}, [&](MethodResponse) { answered = true; });
    EXPECT_FALSE(answered);
    EXPECT_TRUE(waitUntil([&] { return answered; }));
}

TEST(MethodChannel, MalformedCallBytesGetAnErrorAnswer)
{
    EngineMessenger engine;
    MethodChannel hostSide(engine.host(), "c");
    installEchoHandler(hostSide);
    std::optional<QByteArray> answer;
    bool replied = false;
    // A text of five bytes with two of them present: "\x05" "ab" keeps the hex escape to one byte.
    engine.app().send("c", QByteArray("\x07\x05" "ab", 4), [&](std::optional<QByteArray> bytes) {
        answer = bytes;
        replied = true;
    });
    ASSERT_TRUE(waitUntil([&] { return replied; }));
    ASSERT_TRUE(answer.has_value());
    const auto response = StandardMethodCodec::decodeEnvelope(*answer);
    EXPECT_EQ(response.error.code, "malformed-call");
}

namespace {
QCoro::Task<MethodResponse> askTwice(MethodChannel& channel)
{
    const MethodResponse first = co_await channel.call("echo", std::int64_t(1));
    const MethodResponse second = co_await channel.call("echo", std::int64_t(2));
    const auto a = first.value.get<std::int64_t>();
    const auto b = second.value.get<std::int64_t>();
    co_return MethodResponse::success(std::int64_t((a ? *a : 0) + (b ? *b : 0)));
}
} // namespace

TEST(MethodChannel, CoroutineCallsAndAsyncHandlers)
{
    EngineMessenger engine;
    MethodChannel hostSide(engine.host(), "c");
    MethodChannel appSide(engine.app(), "c");
    hostSide.setAsyncMethodCallHandler([](MethodCall call) -> QCoro::Task<MethodResponse> {
        co_return MethodResponse::success(call.arguments);
    });
    std::optional<MethodResponse> result;
    askTwice(appSide).then([&](MethodResponse r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, MethodResponse::success(std::int64_t(3)));
}

TEST(MethodChannel, AsyncHandlerCapturesOutliveTheDelivery)
{
    EngineMessenger engine;
    MethodChannel hostSide(engine.host(), "c");
    MethodChannel appSide(engine.app(), "c");
    // A capture that marks itself when destroyed: reading it after its closure died shows the mark.
    struct Capture {
        std::string prefix = std::string(64, 'p');
        int state = 1;
        ~Capture() { state = -1; }
    };
    hostSide.setAsyncMethodCallHandler([capture = Capture()](MethodCall call) -> QCoro::Task<MethodResponse> {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(10);
        co_await timer; // the delivery that started this call has returned by now
        const auto* text = call.arguments.get<std::string>();
        if (capture.state != 1)
            co_return MethodResponse::failure("dangling", "the handler's captures were destroyed");
        co_return MethodResponse::success(capture.prefix + (text ? *text : std::string()));
    });
    for (int i = 0; i < 3; ++i) {
        const auto response = callAndWait(appSide, "any", std::string("x"));
        EXPECT_EQ(response, MethodResponse::success(std::string(64, 'p') + "x"));
    }
}

namespace {

// Counts how many of its kind were destroyed: one in a coroutine's frame shows that the frame
// was freed.
struct FrameMark {
    int* destroyed;
    ~FrameMark() { ++*destroyed; }
};

QCoro::Task<MethodResponse> callMarked(MethodChannel& channel, std::string method, int* framesFreed)
{
    const FrameMark mark{framesFreed};
    co_return co_await channel.call(std::move(method));
}

// A call whose answer never comes while the test looks: the host does not know it yet (the
// message is still on its way), or its handler keeps the call and never answers.
struct PendingCalls {
    explicit PendingCalls(EngineMessenger& engine) : host(engine.host(), "c"), app(engine.app(), "c")
    {
        host.setMethodCallHandler([this](const MethodCall&, MethodResult result) { kept.push_back(std::move(result)); });
        for (const char* method : {"delivered", "on its way"}) {
            callMarked(app, method, &framesFreed).then([this](MethodResponse response) { responses.push_back(response); });
            if (std::string(method) == "delivered") {
                EXPECT_TRUE(waitUntil([&] { return kept.size() == 1; }));
            }
        }
        app.invokeMethod("with a callback", {}, [this](MethodResponse response) { responses.push_back(response); });
    }
    MethodChannel host;
    MethodChannel app;
    std::vector<MethodResult> kept; // answers after the messenger has gone: nobody hears them
    int framesFreed = 0;
    std::vector<MethodResponse> responses;
};

} // namespace

TEST(MethodChannel, CallsStillWaitingEndWithNoAnswerWhenTheMessengerGoes)
{
    auto engine = std::make_unique<EngineMessenger>();
    PendingCalls calls(*engine);
    EXPECT_TRUE(calls.responses.empty());
    engine.reset();
    EXPECT_EQ(calls.framesFreed, 2) << "the waiting coroutines went on to their end";
    ASSERT_EQ(calls.responses.size(), 3u) << "each call answered once";
    for (const MethodResponse& response : calls.responses)
        EXPECT_EQ(response.kind, MethodResponse::Kind::missingHandler);
}

TEST(MethodChannel, CallsStillWaitingEndWhenTheEventLoopEnds)
{
    bool lateAnswered = false;
    auto engine = std::make_unique<EngineMessenger>();
    PendingCalls calls(*engine);
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_EQ(calls.framesFreed, 2);
    ASSERT_EQ(calls.responses.size(), 3u);
    for (const MethodResponse& response : calls.responses)
        EXPECT_EQ(response.kind, MethodResponse::Kind::missingHandler);
    // Nothing is delivered from then on: a call made now ends with no answer too, on the next
    // turn of the loop if there is one, else when the messenger goes.
    int delivered = 0;
    calls.host.setMethodCallHandler([&](const MethodCall&, MethodResult result) {
        ++delivered;
        result.success();
    });
    auto late = [&] {
        calls.app.invokeMethod("late", {}, [&](MethodResponse response) {
            lateAnswered = response.kind == MethodResponse::Kind::missingHandler;
        });
    };
    late();
    EXPECT_FALSE(lateAnswered) << "never inside the call";
    EXPECT_TRUE(waitUntil([&] { return lateAnswered; }));
    lateAnswered = false;
    late();
    calls.kept.clear(); // the host's answers to calls that ended are heard by nobody
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(calls.responses.size(), 3u);
    EXPECT_FALSE(lateAnswered);
    engine.reset();
    EXPECT_TRUE(lateAnswered);
}
