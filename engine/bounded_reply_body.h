#pragma once
// Reading an HTTP answer from outside with a bound on its size: the body is taken from the reply as
// it arrives and counted, and the reply is aborted as soon as it announces or brings more than the
// bound, so a server sending gigabytes costs no more memory than the bound. Include from sources
// that link Qt Network.
#include <QNetworkReply>
#include <QPointer>

#include <functional>
#include <memory>

namespace orvanta {

class BoundedReplyBody {
public:
    // Watches `reply` from now on: create it right after the request is sent.
    BoundedReplyBody(QNetworkReply* reply, qint64 maxBytes) : state_(std::make_shared<State>())
    {
        // Qt's own buffer stays small too: it reads from the socket only as fast as it is drained.
        reply->setReadBufferSize(drainChunk);
        const std::shared_ptr<State> state = state_;
        const QPointer<QNetworkReply> target(reply);
        drain_ = [state, target, maxBytes] {
            if (!target || state->exceeded)
                return;
            const QVariant announced = target->header(QNetworkRequest::ContentLengthHeader);
            const qint64 available = target->bytesAvailable();
            if ((announced.isValid() && announced.toLongLong() > maxBytes) || state->body.size() + available > maxBytes) {
                state->exceeded = true;
                state->body.clear();
                target->abort();
                return;
            }
            if (available > 0)
                state->body += target->read(available);
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, drain_);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, drain_);
    }

    // The answer was cut off for its size (the reply then shows as aborted).
    bool exceeded() const { return state_->exceeded; }

    // The whole body, once the reply has finished.
    QByteArray take()
    {
        drain_();
        return std::exchange(state_->body, {});
    }

private:
    static constexpr qint64 drainChunk = 1 << 20;

    struct State {
        QByteArray body;
        bool exceeded = false;
    };
    std::shared_ptr<State> state_;
    std::function<void()> drain_;
};

} // namespace orvanta
