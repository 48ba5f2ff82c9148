#pragma once
// The host's native channels on Linux, opened on the engine's messenger in their fixed order.
#include <memory>

namespace orvanta {

class BinaryMessenger;
class HostLifecycle;
class HostWindow;

class HostChannels {
public:
    virtual ~HostChannels() = default;
};

std::unique_ptr<HostChannels> openHostChannels(BinaryMessenger& messenger, HostWindow& window, HostLifecycle& lifecycle);

} // namespace orvanta
