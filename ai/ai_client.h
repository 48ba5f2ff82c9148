#pragma once
// The interface of a provider client: one chat answer, or the transcript of a recording. Both
// fail only with AiClientException; a client is built for one request and keeps no state.
#include "editor/ai_interpretation.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace orvanta {

// How long one HTTP request may take before it is aborted as timed out.
struct AiTimeouts {
    std::chrono::milliseconds chat{90000};
    std::chrono::milliseconds transcription{120000};
};

class AiClient {
public:
    virtual ~AiClient() = default;
    // One chat answer to the user text under the system text.
    virtual QCoro::Task<QString> complete(std::shared_ptr<AiCancellation> cancellation, QString system, QString user) = 0;
    // The transcript of the audio file; `language` is a hint such as "de".
    virtual QCoro::Task<QString> transcribe(QString audioPath, std::shared_ptr<AiCancellation> cancellation,
                                            std::optional<QString> language) = 0;
};

} // namespace orvanta
