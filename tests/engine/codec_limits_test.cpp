// What a malformed message may cost the decoder, and that every decoding failure (a lie in the
// bytes, or memory running out) reaches the caller as the channel's malformed answer. This
// program counts the memory asked of the allocator and can refuse large blocks, as a process under
// a memory limit would see: it replaces the global allocation functions for itself alone.
#include "engine/method_channel.h"
#include "engine/standard_codec.h"
#include "tests/support/channel_call.h"
#include "tests/support/test_support.h"

#include <QtEndian>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

namespace {

std::atomic<bool> watching{false};
std::atomic<std::size_t> requestedBytes{0};
std::atomic<std::size_t> largestRequest{0};
std::atomic<std::size_t> refuseAbove{SIZE_MAX};

} // namespace

void* operator new(std::size_t size)
{
    if (watching.load(std::memory_order_relaxed)) {
        requestedBytes += size;
        std::size_t largest = largestRequest.load();
        while (size > largest && !largestRequest.compare_exchange_weak(largest, size)) {
        }
        if (size > refuseAbove.load())
            throw std::bad_alloc();
    }
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace orvanta {
namespace {

using testing::callAndWait;

// Counts (and, with a limit, refuses) what is asked of the allocator while it lives.
class AllocationWatch {
public:
    explicit AllocationWatch(std::size_t limit = SIZE_MAX)
    {
        requestedBytes = 0;
        largestRequest = 0;
        refuseAbove = limit;
        watching = true;
    }
    ~AllocationWatch()
    {
        watching = false;
        refuseAbove = SIZE_MAX;
    }
    std::size_t requested() const { return requestedBytes; }
    std::size_t largest() const { return largestRequest; }
};

constexpr qsizetype mebibyte = 1024 * 1024;

// 513 list headers, each claiming as many elements as bytes follow it, in a 1 MiB message.
QByteArray nestedListHeadersClaimingTheRest()
{
    QByteArray bytes(mebibyte, '\0'); // the rest: nulls
    qsizetype position = 0;
    for (int level = 0; level < 513; ++level) {
        bytes[position] = char(12); // list
        bytes[position + 1] = char(255); // a 32-bit count follows
        const quint32 rest = quint32(bytes.size() - (position + 6));
        qToLittleEndian(rest, bytes.data() + position + 2);
        position += 6;
    }
    return bytes;
}

TEST(CodecLimits, NestedHeadersThatClaimTheRestAreRefusedWithoutReservingForThem)
{
    const QByteArray message = nestedListHeadersClaimingTheRest();
    std::size_t requested = 0;
    std::size_t largest = 0;
    {
        AllocationWatch watch;
        EXPECT_THROW(StandardMessageCodec::decode(message), DecodeError);
        requested = watch.requested();
        largest = watch.largest();
    }
    // Each header is believed only as far as the elements actually read: the whole refusal costs
    // about what the message itself holds, not room for a million values at every level.
    EXPECT_LT(largest, std::size_t(mebibyte)) << largest;
    EXPECT_LT(requested, std::size_t(16 * mebibyte)) << requested;
}

TEST(CodecLimits, AWellFormedLargeListStillDecodes)
{
    EncodableList many(100000, EncodableValue(std::int64_t(7)));
    many.back() = EncodableValue(std::string("last"));
    const EncodableValue value(many);
    EXPECT_EQ(StandardMessageCodec::decode(StandardMessageCodec::encode(value)), value);
}

// A method call whose arguments need more memory than this process may have.
TEST(CodecLimits, RunningOutOfMemoryWhileDecodingACallIsTheMalformedAnswer)
{
    EngineMessenger engine;
    MethodChannel host(engine.host(), "c");
    bool handled = false;
    host.setMethodCallHandler([&](const MethodCall&, MethodResult result) {
        handled = true;
        result.success();
    });
    MethodChannel app(engine.app(), "c");
    auto answer = std::make_shared<std::optional<MethodResponse>>();
    app.invokeMethod("store", EncodableBytes(std::size_t(mebibyte), 1), [answer](MethodResponse r) { *answer = r; });
    {
        AllocationWatch watch(256 * 1024); // the call is decoded after this point
        testing::waitUntil([&] { return answer->has_value(); });
    }
    ASSERT_TRUE(answer->has_value());
    EXPECT_FALSE(handled);
    EXPECT_EQ((*answer)->kind, MethodResponse::Kind::error);
    EXPECT_EQ((*answer)->error.code, "malformed-call");
}

TEST(CodecLimits, RunningOutOfMemoryWhileDecodingAnAnswerIsTheMalformedAnswer)
{
    EngineMessenger engine;
    const QByteArray bigAnswer = StandardMethodCodec::encodeSuccessEnvelope(EncodableBytes(std::size_t(mebibyte), 1));
    engine.host().setMessageHandler("c", [bigAnswer](const QByteArray&, BinaryReply reply) { reply(bigAnswer); });
    MethodChannel app(engine.app(), "c");
    auto answer = std::make_shared<std::optional<MethodResponse>>();
    app.invokeMethod("load", {}, [answer](MethodResponse r) { *answer = r; });
    {
        AllocationWatch watch(256 * 1024);
        testing::waitUntil([&] { return answer->has_value(); });
    }
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->kind, MethodResponse::Kind::error);
    EXPECT_EQ((*answer)->error.code, "malformed-answer");
}

TEST(CodecLimits, ACallbackThatThrowsIsNotAnsweredTwice)
{
    EngineMessenger engine;
    MethodChannel host(engine.host(), "c");
    host.setMethodCallHandler([](const MethodCall&, MethodResult result) { result.success(); });
    MethodChannel app(engine.app(), "c");
    int calls = 0;
    app.invokeMethod("ping", {}, [&](MethodResponse) {
        ++calls;
        throw std::runtime_error("the caller's own failure");
    });
    EXPECT_THROW(testing::waitUntil([&] { return calls > 0; }), std::runtime_error);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace orvanta
