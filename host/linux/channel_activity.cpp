#include "host/linux/channel_activity.h"

#include "engine/method_channel.h"

namespace orvanta {

ActivityChannel::ActivityChannel(BinaryMessenger& messenger)
    : channel_(std::make_unique<MethodChannel>(messenger, "orvanta/activity"))
{
    channel_->setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
        handle(call, std::move(result));
    });
}

ActivityChannel::~ActivityChannel()
{
    channel_->setMethodCallHandler({});
}

void ActivityChannel::handle(const MethodCall& call, MethodResult result)
{
    if (call.method == "begin") {
        // Anything but a map counts as an empty one; a reason that is not a text is none.
        const EncodableValue* reasonValue = call.arguments.find("reason");
        const std::string* reason = reasonValue ? reasonValue->get<std::string>() : nullptr;
        const std::int64_t token = next_++;
        activities_[token] = reason ? QString::fromStdString(*reason) : QStringLiteral("Orvanta");
        result.success(token);
    } else if (call.method == "end") {
        const EncodableValue* tokenValue = call.arguments.find("token");
        if (const std::int64_t* token = tokenValue ? tokenValue->get<std::int64_t>() : nullptr)
            activities_.erase(*token);
        result.success();
    } else {
        result.notImplemented();
    }
}

} // namespace orvanta
