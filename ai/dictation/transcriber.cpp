#include "ai/dictation/transcriber.h"

#include "ai/ai_client_factory.h"
#include "settings/preferences_store.h"

namespace orvanta {

std::optional<QString> transcriptionLanguageHint(AppLanguages language)
{
    switch (language) {
    case AppLanguages::portuguese:
    case AppLanguages::brazillianPortuguese: return QStringLiteral("pt");
    case AppLanguages::english: return QStringLiteral("en");
    case AppLanguages::french: return QStringLiteral("fr");
    case AppLanguages::spanish: return QStringLiteral("es");
    case AppLanguages::deutsch: return QStringLiteral("de");
    case AppLanguages::esperanto: return std::nullopt;
    case AppLanguages::italian: return QStringLiteral("it");
    case AppLanguages::dutch: return QStringLiteral("nl");
    case AppLanguages::turkish: return QStringLiteral("tr");
    case AppLanguages::finnish: return QStringLiteral("fi");
    case AppLanguages::polish: return QStringLiteral("pl");
    case AppLanguages::russian: return QStringLiteral("ru");
    case AppLanguages::ukrainian: return QStringLiteral("uk");
    case AppLanguages::japanese: return QStringLiteral("ja");
    }
    return std::nullopt;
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
    QCoro::Task<QString> transcribing =
        client->transcribe(recordingPath, std::move(cancellation), transcriptionLanguageHint(language));
    co_return co_await transcribing;
}

} // namespace orvanta
