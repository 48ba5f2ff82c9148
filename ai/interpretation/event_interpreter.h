#pragma once
// Turns a typed title into a draft: asks the provider chosen for interpretation for one JSON
// object under the filled prompt and reads it with parseInterpretationReply. The editor reaches it
// through its interpretation use case.
#include "editor/ai_interpretation.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace orvanta {

class AiClientFactory;
class Clock;
class InterpretPromptSource;
class PreferencesStore;

class EventInterpreter {
public:
    EventInterpreter(std::shared_ptr<AiClientFactory> factory, std::shared_ptr<InterpretPromptSource> prompts,
                     std::shared_ptr<PreferencesStore> store, std::shared_ptr<Clock> clock);

    // Fails with AiClientException (noApiKey before anything else when no provider is usable) or
    // EventParseException.
    QCoro::Task<InterpretationResult> interpret(QString text, EventDraft draftAtRequest,
                                                std::shared_ptr<AiCancellation> cancellation);

private:
    std::shared_ptr<AiClientFactory> factory_;
    std::shared_ptr<InterpretPromptSource> prompts_;
    std::shared_ptr<PreferencesStore> store_;
    std::shared_ptr<Clock> clock_;
};

// The editor's interpretation use case over a new interpreter.
class AiInterpretEventTextUseCase final : public InterpretEventTextUseCase {
public:
    explicit AiInterpretEventTextUseCase(std::shared_ptr<EventInterpreter> interpreter);
    QCoro::Task<InterpretationResult> call(InterpretationRequest request) override;

private:
    std::shared_ptr<EventInterpreter> interpreter_;
};

} // namespace orvanta
