/*
 * Sends the theme's brightness to the host in one call and sorts the answer: success, a missing
 * handler and a platform error end quietly, the rest is thrown.
 */
#include "app/host/appearance.h"

#include "app/host/host_channel_clients.h"
#include "engine/method_channel.h"

namespace orvanta {

QCoro::Task<> sendAppearance(BinaryMessenger& messenger, bool dark)
{
    MethodChannel channel(messenger, "orvanta/appearance");
    const MethodResponse response = co_await channel.call("set", std::string(dark ? "dark" : "light"));
    if (response.isSuccess() || isMissingHandler(response) || isPlatformError(response))
        co_return;
    throwUnexpectedAnswer("orvanta/appearance", "set", response);
}

} // namespace orvanta
