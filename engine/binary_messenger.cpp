#include "engine/binary_messenger.h"

#include <QMetaObject>
#include <QPointer>

namespace orvanta {

class EngineMessenger::Endpoint : public BinaryMessenger {
public:
    explicit Endpoint(EngineMessenger* owner) : owner_(owner) {}

    void connectTo(Endpoint* peer) { peer_ = peer; }

    void send(const std::string& channel, const QByteArray& message, BinaryReply reply) override
    {
        QPointer<EngineMessenger> guard(owner_);
        Endpoint* peer = peer_;
        QMetaObject::invokeMethod(
            owner_,
            [guard, peer, channel, message, reply = std::move(reply)]() mutable {
                if (!guard)
                    return;
                peer->deliver(channel, message, std::move(reply));
            },
            Qt::QueuedConnection);
    }

    void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) override
    {
        if (handler)
            handlers_[channel] = std::move(handler);
        else
            handlers_.erase(channel);
    }

private:
    void deliver(const std::string& channel, const QByteArray& message, BinaryReply reply)
    {
        // The answer goes back through the loop too, whether the handler answers at once or later.
        QPointer<EngineMessenger> guard(owner_);
        auto answer = [guard, reply = std::move(reply)](std::optional<QByteArray> bytes) mutable {
            if (!reply || !guard)
                return;
            QMetaObject::invokeMethod(
                guard.data(), [reply = std::move(reply), bytes = std::move(bytes)]() { reply(bytes); },
                Qt::QueuedConnection);
        };
        const auto it = handlers_.find(channel);
        if (it == handlers_.end()) {
            answer(std::nullopt);
            return;
        }
        // Copy the handler: it may replace itself while it runs.
        BinaryMessageHandler handler = it->second;
        handler(message, std::move(answer));
    }

    EngineMessenger* owner_;
    Endpoint* peer_ = nullptr;
    std::map<std::string, BinaryMessageHandler> handlers_;
};

EngineMessenger::EngineMessenger(QObject* parent)
    : QObject(parent), host_(std::make_unique<Endpoint>(this)), app_(std::make_unique<Endpoint>(this))
{
    host_->connectTo(app_.get());
    app_->connectTo(host_.get());
}

EngineMessenger::~EngineMessenger() = default;

BinaryMessenger& EngineMessenger::host()
{
    return *host_;
}

BinaryMessenger& EngineMessenger::app()
{
    return *app_;
}

} // namespace orvanta
