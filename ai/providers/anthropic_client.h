#pragma once
// The Anthropic messages form: POST base URL + "/messages" with the key in "x-api-key". It asks
// for 4096 tokens without a temperature, and cannot transcribe.
#include "ai/ai_client.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QNetworkAccessManager;
class QNetworkRequest;

namespace orvanta {

struct AiHttpResponse;

// One chat message: role and content.
using AiMessage = QPair<QString, QString>;

// The request without its body: URL and headers.
QNetworkRequest buildAnthropicRequest(const QString& baseUrl, const QString& apiKey);
// {"model", "max_tokens": 4096, "system", "messages": [{"role", "content"}...]} as UTF-8 JSON.
QByteArray anthropicBody(const QString& model, const QString& system, const QList<AiMessage>& messages);
// The failure of a status other than 200: a 400 whose body mentions a "credit balance" is the
// provider's limit; 401/403 the key; 402/429 the limit; anything else a failed request.
AiClientErrorKind anthropicErrorKind(const AiHttpResponse& response);
// The joined text items of a 200 answer; throws AiReplyUnreadable for a refusal, a missing
// content list, an item that is not an object or an empty result.
QString readAnthropicReply(const AiHttpResponse& response);

class AnthropicClient final : public AiClient {
public:
    AnthropicClient(QNetworkAccessManager* http, QString baseUrl, std::optional<QString> apiKey, QString model,
                    AiTimeouts timeouts = {});

    const QString& baseUrl() const { return baseUrl_; }
    const QString& model() const { return model_; }

    QCoro::Task<QString> complete(std::shared_ptr<AiCancellation> cancellation, QString system, QString user) override;
    // Always sttNotSupported.
    QCoro::Task<QString> transcribe(QString audioPath, std::shared_ptr<AiCancellation> cancellation,
                                    std::optional<QString> language) override;

    QCoro::Task<QString> sendMessages(std::shared_ptr<AiCancellation> cancellation, QList<AiMessage> messages,
                                      QString system);
    QCoro::Task<AiHttpResponse> post(QByteArray body, std::shared_ptr<AiCancellation> cancellation);

private:
    QNetworkAccessManager* http_;
    QString baseUrl_;
    std::optional<QString> apiKey_;
    QString model_;
    AiTimeouts timeouts_;
};

} // namespace orvanta
