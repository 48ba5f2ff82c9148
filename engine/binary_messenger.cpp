#include "engine/binary_messenger.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <cstdint>

namespace orvanta {

// The replies still owed, by call. A reply leaves this table when it is given, so each is given
// once; what is still here when the messenger closes is answered "no answer" then.
struct EngineMessenger::Owed {
    std::map<std::uint64_t, BinaryReply> replies;
    std::uint64_t lastId = 0;
    bool closed = false;

    // 0: nothing to answer.
    std::uint64_t remember(BinaryReply reply)
    {
        if (!reply)
            return 0;
        replies.emplace(++lastId, std::move(reply));
        return lastId;
    }
    void answer(std::uint64_t id, std::optional<QByteArray> bytes)
    {
        const auto it = replies.find(id);
        if (it == replies.end())
            return;
        BinaryReply reply = std::move(it->second);
        replies.erase(it);
        reply(std::move(bytes));
    }
    void answerAll()
    {
        // A caller that goes on may call again; that call is answered here too.
        while (!replies.empty()) {
            auto owed = replies.extract(replies.begin());
            owed.mapped()(std::nullopt);
        }
    }
};

class EngineMessenger::Endpoint : public BinaryMessenger {
public:
    explicit Endpoint(EngineMessenger* owner) : owner_(owner) {}

    void connectTo(Endpoint* peer) { peer_ = peer; }

    void send(const std::string& channel, const QByteArray& message, BinaryReply reply) override
    {
        const std::uint64_t id = owner_->owed_->remember(std::move(reply));
        QPointer<EngineMessenger> guard(owner_);
        Endpoint* peer = peer_;
        QMetaObject::invokeMethod(
            owner_,
            [guard, peer, channel, message, id]() {
                if (!guard)
                    return;
                // Once closed, nothing is delivered: the call ends with no answer.
                if (guard->owed_->closed)
                    guard->owed_->answer(id, std::nullopt);
                else
                    peer->deliver(channel, message, id);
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
    void deliver(const std::string& channel, const QByteArray& message, std::uint64_t id)
    {
        // The answer goes back through the loop too, whether the handler answers at once or later.
        QPointer<EngineMessenger> guard(owner_);
        auto answer = [guard, id](std::optional<QByteArray> bytes) {
            if (!id || !guard)
                return;
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, id, bytes = std::move(bytes)]() mutable {
                    if (guard)
                        guard->owed_->answer(id, std::move(bytes));
                },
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
    : QObject(parent), owed_(std::make_unique<Owed>()), host_(std::make_unique<Endpoint>(this)),
      app_(std::make_unique<Endpoint>(this))
{
    host_->connectTo(app_.get());
    app_->connectTo(host_.get());
    // Once the event loop has ended no answer can arrive: the calls still waiting end then, while
    // their callers' objects still exist (the application tears down after this).
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &EngineMessenger::close);
}

EngineMessenger::~EngineMessenger()
{
    close(); // calls made after an earlier close end here
}

void EngineMessenger::close()
{
    owed_->closed = true;
    owed_->answerAll();
}

BinaryMessenger& EngineMessenger::host()
{
    return *host_;
}

BinaryMessenger& EngineMessenger::app()
{
    return *app_;
}

} // namespace orvanta
