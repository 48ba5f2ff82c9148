#pragma once
// One open realtime web socket to the cloud service, and how it is opened: the server's text
// frames arrive one by one on `message` (frames that are not text, and empty texts, never do);
// `lost` says once that the connection broke or the server closed it. The client only ever sends
// the keep-alive "ping".
#include "sync/cloud/sync_exceptions.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>

class QWebSocket;

namespace orvanta {

class TimerFactory;

class RealtimeSocket : public QObject {
    Q_OBJECT
public:
    ~RealtimeSocket() override = default;

    // Until this is called, what arrives is kept; then it is delivered in order (a loss last) and
    // everything later as it comes. Call it once the signals below are connected.
    virtual void startDelivery() = 0;
    virtual void send(const QString& text) = 0;
    // Closes the socket; no `message` or `lost` follows. Errors while closing are ignored.
    virtual void close() = 0;

signals:
    void message(const QString& text);
    void lost();

protected:
    RealtimeSocket() = default;
};

// Lets whoever started an opening give up on it: the opening then fails at once.
class RealtimeOpenAbort : public QObject {
    Q_OBJECT
public:
    void abort()
    {
        if (aborted_)
            return;
        aborted_ = true;
        emit aborted();
    }
    bool isAborted() const { return aborted_; }

signals:
    void aborted();

private:
    bool aborted_ = false;
};

// The server answered the upgrade with an HTTP status instead of switching protocols.
class RealtimeHandshakeRefusedException : public SyncNetworkException {
public:
    RealtimeHandshakeRefusedException(int status, QString cause);
    int status() const { return status_; }

private:
    int status_;
};

// The largest frame and message the realtime socket takes. The service's messages are JSON objects
// of a few short members, under 200 bytes; this leaves room for any it may add.
inline constexpr qint64 maxRealtimeMessageBytes = 64 * 1024;

struct SyncSocketOptions {
    std::chrono::milliseconds connectTimeout{15000};
    // Bounds the connect; none: the event loop's timers.
    std::shared_ptr<TimerFactory> timers;
};

using RealtimeHeaders = QList<QPair<QByteArray, QByteArray>>;

// Connects with the headers (no subprotocol, no socket-level ping) and waits until the socket is
// open, at most options.connectTimeout. A refused handshake or a failed connection throws
// SyncNetworkException "websocket" (a refusal with an HTTP status as
// RealtimeHandshakeRefusedException), the time-out SyncNetworkException "timeout", an abort
// SyncNetworkException "websocket" with the cause "aborted"; the underlying error is the cause.
QCoro::Task<std::unique_ptr<RealtimeSocket>> openRealtimeSocket(SyncSocketOptions options, QUrl address,
                                                                RealtimeHeaders headers,
                                                                std::shared_ptr<RealtimeOpenAbort> abort = nullptr);

} // namespace orvanta
