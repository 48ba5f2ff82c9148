#pragma once
// The sync engine's realtime link to the cloud service: one web socket while an account is bound,
// over which the server announces new changes. It opens the socket, parses what arrives, tells the
// engine through four callbacks, keeps the socket alive with "ping", and reconnects after every
// loss with a delay of 2 s doubling to 60 s that only a hello, a start or an immediate reconnect
// resets. A peer that answers a ping with nothing at all within pingAnswerLimit counts as lost
// too: a server that stopped (its connection still open) never closes the socket itself.
// Everything runs on the event loop. The engine's callbacks hear of a hello (the link is
// up first), a change, a media change, and the link going up or down.
#include "sync/engine/realtime_link.h"
#include "sync/realtime/realtime_message.h"

#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>

namespace orvanta {

class OneShotTimer;
class RealtimeOpenAbort;
class RealtimeSocket;
class TimerFactory;

class RealtimeConnection final : public RealtimeLink {
public:
    // Opens the account's socket with a fresh token (openSyncSocket); an abort makes the opening
    // fail at once.
    using OpenSocket = std::function<QCoro::Task<std::unique_ptr<RealtimeSocket>>(std::shared_ptr<RealtimeOpenAbort>)>;

    static constexpr std::chrono::seconds pingInterval{30};
    // How long a ping waits for any message back (the "pong" comes at once from a live server);
    // as long as the socket is given to open.
    static constexpr std::chrono::seconds pingAnswerLimit{15};
    static constexpr std::chrono::seconds firstReconnectDelay{2};
    static constexpr std::chrono::seconds longestReconnectDelay{60};

    // `timers` arms the ping and reconnect timers; none: the event loop's.
    RealtimeConnection(OpenSocket openSocket, RealtimeCallbacks callbacks, std::shared_ptr<TimerFactory> timers = nullptr);
    ~RealtimeConnection() override;
    RealtimeConnection(const RealtimeConnection&) = delete;
    RealtimeConnection& operator=(const RealtimeConnection&) = delete;

    // Enables the link and connects, with the backoff back at zero; nothing when enabled already.
    void start() override;
    // Disables the link: gives up an opening in progress, cancels the reconnect and closes the
    // socket (which reports disconnected when one was open).
    void stop() override;
    // When enabled, without a socket and not connecting: connects at once, backoff back at zero.
    void reconnectNow() override;

    bool isEnabled() const { return enabled_; }
    bool isConnecting() const { return connecting_; }
    bool hasSocket() const { return socket_ != nullptr; }
    bool isReconnectArmed() const { return reconnectTimer_ != nullptr; }
    // A ping is waiting for its answer.
    bool isAwaitingAnswer() const { return answerTimer_ != nullptr; }
    // The delay of the last armed reconnect (zero after a hello, start or reconnectNow).
    std::chrono::seconds backoff() const { return backoff_; }

private:
    QCoro::Task<> connect();
    void onMessage(const QString& text);
    void onLost();
    void close();
    void scheduleReconnect();
    void armPing();

    OpenSocket openSocket_;
    RealtimeCallbacks callbacks_;
    std::shared_ptr<TimerFactory> timers_;
    std::unique_ptr<RealtimeSocket> socket_;
    std::unique_ptr<OneShotTimer> pingTimer_;
    std::unique_ptr<OneShotTimer> reconnectTimer_;
    std::unique_ptr<OneShotTimer> answerTimer_;
    std::shared_ptr<RealtimeOpenAbort> opening_;
    std::chrono::seconds backoff_{0};
    bool enabled_ = false;
    bool connecting_ = false;
    quint64 generation_ = 0;
    // Lets an attempt that outlives the connection find out and touch nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvanta
