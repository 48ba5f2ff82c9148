/*
 * Sorts a host's answer for the channel clients, which test for a missing handler or a platform
 * error first and pass what is left to throwUnexpectedAnswer.
 */
#include "app/host/host_channel_clients.h"

#include "engine/encodable_value.h"
#include "engine/standard_codec.h"

namespace orvanta {

namespace {

// Codes the engine itself gives; they are transport faults, not the host's own answers.
constexpr const char* malformedAnswerCode = "malformed-answer";

} // namespace

bool isMissingHandler(const MethodResponse& response)
{
    return response.kind == MethodResponse::Kind::missingHandler
        || response.kind == MethodResponse::Kind::notImplemented;
}

// An error with the malformed-answer code is excluded, so a client that tests this falls through
// to the throw instead of treating it as a refusal.
bool isPlatformError(const MethodResponse& response)
{
    return response.kind == MethodResponse::Kind::error && response.error.code != malformedAnswerCode;
}

void throwUnexpectedAnswer(const std::string& channel, const std::string& method, const MethodResponse& response)
{
    std::string what = channel + " " + method + ": ";
    if (response.kind == MethodResponse::Kind::success)
        what += "unexpected answer " + describe(response.value);
    else
        what += response.error.code + " " + response.error.message;
    throw HostChannelError(what);
}

} // namespace orvanta
