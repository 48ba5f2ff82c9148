/*
 * Answers "status" with a constant, without asking the system, and refuses other methods as not
 * implemented; the destructor puts an empty handler in this one's place.
 */
#include "host/linux/channel_microphone.h"

#include "engine/method_channel.h"

namespace orvanta {

MicrophoneChannel::MicrophoneChannel(BinaryMessenger& messenger)
    : channel_(std::make_unique<MethodChannel>(messenger, "orvanta/microphone"))
{
    channel_->setMethodCallHandler([](const MethodCall& call, MethodResult result) {
        if (call.method == "status")
            result.success("unknown");
        else
            result.notImplemented();
    });
}

MicrophoneChannel::~MicrophoneChannel()
{
    channel_->setMethodCallHandler({});
}

} // namespace orvanta
