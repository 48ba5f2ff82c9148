#pragma once
// Byte messages on named channels between the host and the application library.
#include <QByteArray>
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace orvanta {

// The answer to a message: absent when no handler on the other side answers it (none is
// registered, or the messenger closed first).
using BinaryReply = std::function<void(std::optional<QByteArray> answer)>;
using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;
    // Sends to the other side's handler of `channel`; `reply` is called exactly once, later.
    virtual void send(const std::string& channel, const QByteArray& message, BinaryReply reply = {}) = 0;
    // Registers (or, with an empty handler, removes) this side's handler of `channel`.
    virtual void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) = 0;
};

// The engine's message loop: two connected endpoints, one for the host and one for the application.
// Every delivery and every answer is posted to the event loop, so a sender never re-enters itself.
// Every reply is given exactly once: a call still unanswered when the messenger closes (the event
// loop has ended, or the messenger is destroyed) gets no answer then, so no caller waits for ever.
class EngineMessenger : public QObject {
    Q_OBJECT
public:
    explicit EngineMessenger(QObject* parent = nullptr);
    ~EngineMessenger() override;

    BinaryMessenger& host();
    BinaryMessenger& app();

    // Delivers nothing more and ends every call still waiting with no answer; a call made from
    // then on ends the same way, later (at the latest when the messenger is destroyed).
    void close();

private:
    struct Owed;
    class Endpoint;
    std::unique_ptr<Owed> owed_;
    std::unique_ptr<Endpoint> host_;
    std::unique_ptr<Endpoint> app_;
};

} // namespace orvanta
