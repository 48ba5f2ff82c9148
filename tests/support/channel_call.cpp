/*
 * Turns a callback-style method call into a blocking one for tests and prints its answers
 * readably. The named-channel overload builds a channel and hands over to the other, which sends
 * the call, waits for the callback to fill a shared slot, and returns either that answer or a
 * recorded test failure.
 */
#include "tests/support/channel_call.h"

#include "engine/method_channel.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace orvanta {

void PrintTo(const MethodResponse& response, std::ostream* os)
{
    switch (response.kind) {
    case MethodResponse::Kind::success:
        *os << "success(" << describe(response.value) << ")";
        return;
    case MethodResponse::Kind::error:
        *os << "error(" << response.error.code << ", \"" << response.error.message << "\", "
            << describe(response.error.details) << ")";
        return;
    case MethodResponse::Kind::notImplemented:
        *os << "notImplemented";
        return;
    case MethodResponse::Kind::missingHandler:
        *os << "missingHandler(" << response.error.message << ")";
        return;
    }
}

namespace testing {

// The callback owns its own reference to the slot, while the wait only borrows it, because the
// wait ends before this function returns.
MethodResponse callAndWait(MethodChannel& channel, const std::string& method, const EncodableValue& arguments,
                           int timeoutMs)
{
    // Shared with the callback, so an answer after the time-out has somewhere to go.
    auto answer = std::make_shared<std::optional<MethodResponse>>();
    channel.invokeMethod(method, arguments, [answer](MethodResponse response) { *answer = std::move(response); });
    if (!waitUntil([&] { return answer->has_value(); }, timeoutMs)) {
        // A non-fatal failure lets execution go on to return an ordinary error response, so
        // callers need no special case for a time-out.
        ADD_FAILURE() << "no answer to \"" << method << "\" on \"" << channel.name() << "\" within " << timeoutMs
                      << " ms";
        return MethodResponse::failure(noAnswerCode, "no answer to " + method + " on " + channel.name());
    }
    return std::move(**answer);
}

MethodResponse callAndWait(BinaryMessenger& messenger, const std::string& channel, const std::string& method,
                           const EncodableValue& arguments, int timeoutMs)
{
    // The channel lives only for this call, until the answer or the time-out.
    MethodChannel caller(messenger, channel);
    return callAndWait(caller, method, arguments, timeoutMs);
}

} // namespace testing
} // namespace orvanta
