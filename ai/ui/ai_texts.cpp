#include "ai/ui/ai_texts.h"

#include "l10n/app_localizations.h"

namespace orvanta {

QString aiProviderName(AiProvider provider)
{
    switch (provider) {
    case AiProvider::openai: return QStringLiteral("OpenAI");
    case AiProvider::openrouter: return QStringLiteral("OpenRouter");
    case AiProvider::groq: return QStringLiteral("Groq");
    case AiProvider::mistral: return QStringLiteral("Mistral");
    case AiProvider::anthropic: return QStringLiteral("Anthropic");
    }
    return {};
}

QString aiProviderDescription(const AppLocalizations& texts, AiProvider provider)
{
    switch (provider) {
    case AiProvider::openai: return texts.providerDescriptionOpenAi();
    case AiProvider::openrouter: return texts.providerDescriptionOpenRouter();
    case AiProvider::groq: return texts.providerDescriptionGroq();
    case AiProvider::mistral: return texts.providerDescriptionMistral();
    case AiProvider::anthropic: return texts.providerDescriptionAnthropic();
    }
    return {};
}

OvIcons aiProviderIcon(AiProvider provider)
{
    switch (provider) {
    case AiProvider::openai: return OvIcons::openaiAiIconLogo;
    case AiProvider::openrouter: return OvIcons::openrouterAiIconLogo;
    case AiProvider::groq: return OvIcons::groqAiIconLogo;
    case AiProvider::mistral: return OvIcons::mistralAiIconLogo;
    case AiProvider::anthropic: return OvIcons::claudeAiIconLogo;
    }
    return OvIcons::openaiAiIconLogo;
}

QString aiProviderKeyPlaceholder(AiProvider provider)
{
    const QString ellipsis = QStringLiteral("\u2026");
    switch (provider) {
    case AiProvider::openai: return QStringLiteral("sk-") + ellipsis;
    case AiProvider::openrouter: return QStringLiteral("sk-or-") + ellipsis;
    case AiProvider::groq: return QStringLiteral("gsk_") + ellipsis;
    case AiProvider::mistral: return ellipsis; // Mistral's keys have no prefix
    case AiProvider::anthropic: return QStringLiteral("sk-ant-") + ellipsis;
    }
    return ellipsis;
}

QString featureTitle(const AppLocalizations& texts, AiFeature feature)
{
    return feature == AiFeature::speechToText ? texts.featureDictation() : texts.featureInterpretEvent();
}

QString featureDescription(const AppLocalizations& texts, AiFeature feature)
{
    return feature == AiFeature::speechToText ? texts.featureDictationDescription()
                                              : texts.featureInterpretEventDescription();
}

} // namespace orvanta
