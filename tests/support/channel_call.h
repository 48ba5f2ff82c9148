#pragma once
// Calling a method channel from a test and waiting for its answer.
#include "engine/standard_codec.h"

#include <ostream>
#include <string>

namespace orvanta {

class BinaryMessenger;
class MethodChannel;

// Readable answers in test failures.
void PrintTo(const MethodResponse& response, std::ostream* os);

namespace testing {

// The error code of the answer callAndWait gives when none came.
inline constexpr const char* noAnswerCode = "test-no-answer";

// Calls `method` on `channel` and runs the event loop until the answer arrives. When none arrives
// within `timeoutMs`, the running test fails (without stopping) and the answer is the error
// noAnswerCode; an answer that comes later is dropped. Never crashes the test program.
MethodResponse callAndWait(MethodChannel& channel, const std::string& method, const EncodableValue& arguments = {},
                           int timeoutMs = 5000);
// The same on the channel named `channel` of `messenger`.
MethodResponse callAndWait(BinaryMessenger& messenger, const std::string& channel, const std::string& method,
                           const EncodableValue& arguments = {}, int timeoutMs = 5000);

} // namespace testing
} // namespace orvanta
