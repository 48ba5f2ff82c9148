#pragma once
// The OpenAI-compatible form (OpenAI, OpenRouter, Groq, Mistral): chat completions with 400
// tokens at temperature 0, and audio transcriptions as a multipart form. The key travels as a
// bearer token; the provider's extra headers follow.
#include "ai/ai_client.h"
#include "ai/providers/anthropic_client.h"

#include <QByteArray>
#include <QMap>
#include <QString>

class QNetworkAccessManager;
class QNetworkRequest;

namespace orvanta {

struct AiHttpResponse;

QNetworkRequest buildChatRequest(const QString& baseUrl, const QString& apiKey,
                                 const QMap<QString, QString>& extraHeaders);
// {"model", "max_tokens": 400, "temperature": 0.0, "messages": [...]}; without the temperature
// for the retry after a 400.
QByteArray chatBody(const QString& model, const QList<AiMessage>& messages, bool withTemperature = true);
// The request without its multipart body (the HTTP client sets the content type).
QNetworkRequest buildTranscriptionRequest(const QString& baseUrl, const QString& apiKey,
                                          const QMap<QString, QString>& extraHeaders);
// choices[0].message.content of a 200 answer (an empty text as it is); throws AiReplyUnreadable.
QString readChatReply(const AiHttpResponse& response);
// "text" of a 200 transcription answer; throws AiReplyUnreadable.
QString readTranscriptionReply(const AiHttpResponse& response);

class OpenAiCompatibleClient final : public AiClient {
public:
    OpenAiCompatibleClient(QNetworkAccessManager* http, QString baseUrl, std::optional<QString> apiKey, QString model,
                           std::optional<QString> sttModel, QMap<QString, QString> extraHeaders,
                           AiTimeouts timeouts = {});

    const QString& baseUrl() const { return baseUrl_; }
    const QString& model() const { return model_; }
    const std::optional<QString>& sttModel() const { return sttModel_; }
    const QMap<QString, QString>& extraHeaders() const { return extraHeaders_; }

    QCoro::Task<QString> complete(std::shared_ptr<AiCancellation> cancellation, QString system, QString user) override;
    QCoro::Task<QString> transcribe(QString audioPath, std::shared_ptr<AiCancellation> cancellation,
                                    std::optional<QString> language) override;

    // One chat; a 400 is tried once more without the temperature.
    QCoro::Task<QString> sendChat(std::shared_ptr<AiCancellation> cancellation, QList<AiMessage> messages);
    QCoro::Task<AiHttpResponse> post(QByteArray body, std::shared_ptr<AiCancellation> cancellation);

private:
    QNetworkAccessManager* http_;
    QString baseUrl_;
    std::optional<QString> apiKey_;
    QString model_;
    std::optional<QString> sttModel_;
    QMap<QString, QString> extraHeaders_;
    AiTimeouts timeouts_;
};

} // namespace orvanta
