/*
 * Brackets long work with two calls on the activity channel: begin yields a token, and end sends
 * that token back. Both treat an unserved channel as a quiet no-op and a platform error as a
 * logged warning, and throw HostChannelError for other failures.
 */
#include "app/host/keep_awake.h"

#include "app/host/host_channel_clients.h"
#include "engine/method_channel.h"

#include <QLoggingCategory>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(lcSystem, "orvanta.app.system")

constexpr const char* activityChannelName = "orvanta/activity";

} // namespace

KeepAwakeService::KeepAwakeService(BinaryMessenger& messenger)
    : channel_(std::make_unique<MethodChannel>(messenger, activityChannelName))
{
}

KeepAwakeService::~KeepAwakeService() = default;

QCoro::Task<std::optional<std::int64_t>> KeepAwakeService::begin(QString reason)
{
    const EncodableValue arguments = EncodableMap{{std::string("reason"), reason.toStdString()}};
    const MethodResponse response = co_await channel_->call("begin", arguments);
    if (response.isSuccess()) {
        // A null success means the host gave no token, so the caller has nothing to pass to end.
        if (response.value.isNull())
            co_return std::nullopt;
        // A success holding another type matches no return here and leaves the if chain for the
        // throw at the bottom.
        if (const std::int64_t* token = response.value.get<std::int64_t>())
            co_return *token;
    } else if (isMissingHandler(response)) {
        co_return std::nullopt;
    } else if (isPlatformError(response)) {
        qCWarning(lcSystem).noquote() << QStringLiteral("sistema: o pedido para não dormir falhou: ")
                + QString::fromStdString(response.error.code);
        co_return std::nullopt;
    }
    throwUnexpectedAnswer(activityChannelName, "begin", response);
}

QCoro::Task<> KeepAwakeService::end(std::int64_t token)
{
    const EncodableValue arguments = EncodableMap{{std::string("token"), token}};
    const MethodResponse response = co_await channel_->call("end", arguments);
    // The value of a success is ignored, unlike in begin, because the caller needs nothing back.
    if (response.isSuccess() || isMissingHandler(response))
        co_return;
    if (isPlatformError(response)) {
        qCWarning(lcSystem).noquote() << QStringLiteral("sistema: o fim do pedido para não dormir falhou: ")
                + QString::fromStdString(response.error.code);
        co_return;
    }
    throwUnexpectedAnswer(activityChannelName, "end", response);
}

} // namespace orvanta
