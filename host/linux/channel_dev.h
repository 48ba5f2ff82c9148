#pragma once
// "orvanta/dev": the developer harness's commands (quit, reopen) and the state of the
// application and its main window. Served in every build; only the harness sends here.
#include <memory>

namespace orvanta {

class BinaryMessenger;
class EncodableValue;
class HostLifecycle;
class HostWindow;
class MethodChannel;

class DevChannel {
public:
    DevChannel(BinaryMessenger& messenger, HostWindow& window, HostLifecycle& lifecycle);
    ~DevChannel();

    // The eight entries of the state map, in their fixed order.
    EncodableValue state() const;

private:
    std::unique_ptr<MethodChannel> channel_;
    HostWindow& window_;
    HostLifecycle& lifecycle_;
};

} // namespace orvanta
