/*
 * Holds what is fixed about each provider and builds the preference keys of providers and
 * features. The enum values index name tables kept with the preference keys, and those names serve
 * both as stored values and as key suffixes. Renaming or reordering them therefore cuts users off
 * from settings already stored. A new provider needs an entry in the name table, in the list of
 * all providers and in each switch below.
 */
#include "ai/ai_provider.h"

#include "settings/preference_keys.h"

namespace orvanta {

namespace keys = preference_keys;

const std::array<AiProvider, 5>& allAiProviders()
{
    // aiProviderByName searches this list, so a provider left out of it could be stored by name
    // but would read back as openai.
    static const std::array<AiProvider, 5> providers{AiProvider::openai, AiProvider::openrouter, AiProvider::groq,
                                                     AiProvider::mistral, AiProvider::anthropic};
    return providers;
}

const std::array<AiFeature, 2>& allAiFeatures()
{
    static const std::array<AiFeature, 2> features{AiFeature::speechToText, AiFeature::parseEvent};
    return features;
}

// The enum's number is the index, so the table must list the names in the enum's order: mistral,
// for example, is entry 3. There is no range check.
QString enumName(AiProvider provider)
{
    return QString::fromLatin1(keys::aiProviderNames[int(provider)]);
}

QString enumName(AiFeature feature)
{
    return QString::fromLatin1(keys::aiFeatureNames[int(feature)]);
}

// Case counts as well: "Groq" gives openai. A caller that must tell a missing choice from openai
// has to test for that before calling.
AiProvider aiProviderByName(const QString& name)
{
    for (const AiProvider provider : allAiProviders())
        if (enumName(provider) == name)
            return provider;
    return AiProvider::openai;
}

QString defaultBaseUrl(AiProvider provider)
{
    switch (provider) {
    case AiProvider::openai: return QStringLiteral("https://api.openai.com/v1");
    case AiProvider::openrouter: return QStringLiteral("https://openrouter.ai/api/v1");
    case AiProvider::groq: return QStringLiteral("https://api.groq.com/openai/v1");
    case AiProvider::mistral: return QStringLiteral("https://api.mistral.ai/v1");
    case AiProvider::anthropic: return QStringLiteral("https://api.anthropic.com/v1");
    }
    // Reached only by a value outside the enum, since each named provider returns above.
    return {};
}

QString defaultChatModel(AiProvider provider)
{
    switch (provider) {
    case AiProvider::openai: return QStringLiteral("gpt-4o");
    // OpenRouter puts the vendor before the model name, so the plain name used for openai would
    // not fit here.
    case AiProvider::openrouter: return QStringLiteral("openai/gpt-4o");
    case AiProvider::groq: return QStringLiteral("meta-llama/llama-4-scout-17b-16e-instruct");
    case AiProvider::mistral: return QStringLiteral("pixtral-12b-2409");
    case AiProvider::anthropic: return QStringLiteral("claude-opus-5");
    }
    return {};
}

std::optional<QString> defaultTranscriptionModel(AiProvider provider)
{
    switch (provider) {
    case AiProvider::openai: return QStringLiteral("gpt-4o-mini-transcribe");
    case AiProvider::groq: return QStringLiteral("whisper-large-v3-turbo");
    case AiProvider::mistral: return QStringLiteral("voxtral-mini-latest");
    case AiProvider::openrouter:
    case AiProvider::anthropic: return std::nullopt;
    }
    return std::nullopt;
}

// Keep this in step with defaultTranscriptionModel. A provider accepted here without a default
// there would resolve for speech, yet its client would have no speech model unless the user had
// stored one.
bool aiProviderSupportsSpeech(AiProvider provider)
{
    return provider == AiProvider::openai || provider == AiProvider::groq || provider == AiProvider::mistral;
}

QMap<QString, QString> aiProviderExtraHeaders(AiProvider provider)
{
    if (provider != AiProvider::openrouter)
        return {};
    return {{QStringLiteral("HTTP-Referer"), QString::fromLatin1(orvantaWebsite)},
            {QStringLiteral("X-Title"), QStringLiteral("Orvanta")}};
}

// Decides which client class the factory constructs. Any provider other than anthropic, including
// one added later, is taken as OpenAI-compatible.
AiClientForm aiClientFormOf(AiProvider provider)
{
    return provider == AiProvider::anthropic ? AiClientForm::anthropic : AiClientForm::openAiCompatible;
}

QString aiFeatureEnabledKey(AiFeature feature)
{
    return QLatin1String(keys::aiFeatureEnabledPrefix) + enumName(feature);
}
QString aiFeatureProviderKey(AiFeature feature)
{
    return QLatin1String(keys::aiFeatureProviderPrefix) + enumName(feature);
}
QString aiFeaturePromptKey(AiFeature feature)
{
    return QLatin1String(keys::aiFeaturePromptPrefix) + enumName(feature);
}
QString aiProviderEnabledKey(AiProvider provider)
{
    return QLatin1String(keys::aiProviderEnabledPrefix) + enumName(provider);
}
// The store gets no hint other than this text that the value belongs in the vault.
QString aiApiKeyKey(AiProvider provider)
{
    return QLatin1String(keys::aiApiKeyPrefix) + enumName(provider);
}
QString aiModelKey(AiProvider provider)
{
    return QLatin1String(keys::aiModelPrefix) + enumName(provider);
}
QString aiSttModelKey(AiProvider provider)
{
    return QLatin1String(keys::aiSttModelPrefix) + enumName(provider);
}
// For groq this gives "ai_api_base_url_groq".
QString aiBaseUrlKey(AiProvider provider)
{
    return QLatin1String(keys::aiApiBaseUrlPrefix) + enumName(provider);
}

} // namespace orvanta
