#pragma once
// "orvanta/microphone": Linux has no microphone permission, so the status is always "unknown";
// the recorder's own tool and device check applies.
#include <memory>

namespace orvanta {

class BinaryMessenger;
class MethodChannel;

class MicrophoneChannel {
public:
    explicit MicrophoneChannel(BinaryMessenger& messenger);
    ~MicrophoneChannel();

private:
    std::unique_ptr<MethodChannel> channel_;
};

} // namespace orvanta
