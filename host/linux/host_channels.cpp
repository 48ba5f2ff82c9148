#include "host/linux/host_channels.h"

namespace orvanta {

std::unique_ptr<HostChannels> openHostChannels(BinaryMessenger&, HostWindow&, HostLifecycle&)
{
    return std::make_unique<HostChannels>();
}

} // namespace orvanta
