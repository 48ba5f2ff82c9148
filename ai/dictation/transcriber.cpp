/*
 * Each call looks up the speech-to-text client and the interface language anew, then gives the
 * recording to that client. A failure in any of the three awaited steps reaches the caller
 * unchanged.
 */
#include "ai/dictation/transcriber.h"

#include "ai/ai_client_factory.h"
#include "settings/preferences_store.h"

namespace orvanta {

std::optional<QString> transcriptionLanguageHint(AppLanguages language)
{
    if (language == AppLanguages::esperanto)
        return std::nullopt;
    return appLanguageLocale(language).languageCode();
}

Transcriber::Transcriber(std::shared_ptr<AiClientFactory> clients, std::shared_ptr<PreferencesStore> preferences)
    : clients_(std::move(clients)), preferences_(std::move(preferences))
{
}

Transcriber::~Transcriber() = default;

QCoro::Task<QString> Transcriber::transcribe(QString recordingPath, std::shared_ptr<AiCancellation> cancellation)
{
    QCoro::Task<std::shared_ptr<AiClient>> resolving = clients_->clientFor(AiFeature::speechToText);
    const std::shared_ptr<AiClient> client = co_await resolving;
    QCoro::Task<AppLanguages> reading = preferences_->readAppLanguage();
    const AppLanguages language = co_await reading;
    // Only this step gets the cancellation; the client lookup and the language read before it run
    // without it. The hint is an empty optional for Esperanto.
    QCoro::Task<QString> transcribing =
        client->transcribe(recordingPath, std::move(cancellation), transcriptionLanguageHint(language));
    co_return co_await transcribing;
}

} // namespace orvanta
