#pragma once
// What every client of a host channel shares: how an answer is classified. The host may not
// serve a channel at all (no handler, or an unknown method) or may refuse a call with an error
// code; clients turn those two into a neutral answer. Anything else is a fault and is thrown.
#include "engine/type_names.h"

#include <QString>
#include <exception>
#include <stdexcept>
#include <string>

namespace orvanta {

struct MethodResponse;

// An answer a client cannot use (undecodable, or of the wrong type).
class HostChannelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The other side registered no handler for the channel or does not know the method.
bool isMissingHandler(const MethodResponse& response);
// The other side answered with an explicit error carrying a code.
bool isPlatformError(const MethodResponse& response);
// Throws HostChannelError describing an answer that is neither success, missing handler nor
// platform error, or a success whose value the caller cannot use.
[[noreturn]] void throwUnexpectedAnswer(const std::string& channel, const std::string& method,
                                        const MethodResponse& response);

} // namespace orvanta
