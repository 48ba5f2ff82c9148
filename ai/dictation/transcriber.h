#pragma once
// Turns a recording into text through the provider chosen for speech to text, with the interface
// language as a hint. A new one is made for each dictation.
#include "editor/ai_interpretation.h"
#include "l10n/app_languages.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace orvanta {

class AiClientFactory;
class PreferencesStore;

// The language hint sent with a recording: "pt", "en", ...; none for Esperanto, which the
// transcription services do not know.
std::optional<QString> transcriptionLanguageHint(AppLanguages language);

class Transcriber {
public:
    Transcriber(std::shared_ptr<AiClientFactory> clients, std::shared_ptr<PreferencesStore> preferences);
    virtual ~Transcriber();
    // Fails with AiClientException (noApiKey when no speech-capable provider can be used).
    virtual QCoro::Task<QString> transcribe(QString recordingPath, std::shared_ptr<AiCancellation> cancellation);

private:
    std::shared_ptr<AiClientFactory> clients_;
    std::shared_ptr<PreferencesStore> preferences_;
};

} // namespace orvanta
