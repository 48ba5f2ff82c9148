#pragma once
// One HTTP exchange with an AI provider under a time-out and a cancellation token, and what the
// two request forms share: the process-wide HTTP clients, reading a JSON reply, and mapping an
// HTTP status to a failure kind.
#include "ai/ai_client.h"
#include "ai/ai_provider.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace orvanta {

struct AiHttpResponse {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The header's value, or empty; names compare without case.
    QByteArray header(const QByteArray& name) const;
    // The body as text by the charset of its content type (UTF-8 when none is given).
    QString bodyText() const;
};

// The body that could not be read as a JSON object: a failed request to the calling client.
class AiReplyUnreadable : public std::runtime_error {
public:
    AiReplyUnreadable() : std::runtime_error("unreadable reply") {}
};

// The largest reply read. A chat answer is asked for at most 4096 tokens (some tens of kilobytes
// even with every character escaped) and a transcript is the text of one recording; a longer reply
// is cut off and fails the request.
inline constexpr qint64 kMaxAiReplyBytes = qint64(1) << 20;

// The HTTP client of one request form: created at its first use and kept for the process.
QNetworkAccessManager* aiHttpClient(AiClientForm form);

// Sends the request that `send` starts on the HTTP client and reads the whole response. A token
// already cancelled fails with cancelled before anything is sent. Cancelling the token or the
// time-out running out aborts the request in flight: cancelled or timedOut. A connection that
// cannot be made or fails (socket, TLS) gives noConnection. Any other failure of `send` itself
// passes on unchanged. A reply announcing or bringing more than kMaxAiReplyBytes is aborted:
// requestFailed. Every HTTP status is an answer, not a failure.
QCoro::Task<AiHttpResponse> sendAiRequest(std::function<QNetworkReply*(QNetworkAccessManager&)> send,
                                          std::shared_ptr<AiCancellation> cancellation, QNetworkAccessManager* http,
                                          std::chrono::milliseconds timeout);

// The status's failure: 401 or 403 providerKeyRejected; 402 or 429 providerLimitReached; any
// other requestFailed.
AiClientErrorKind aiHttpErrorKind(int status);
[[noreturn]] void throwAiHttpError(int status);

} // namespace orvanta
