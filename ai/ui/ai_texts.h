#pragma once
// The AI screens' fixed and catalogue texts of providers and features: names, descriptions, the
// beginning of each provider's key form.
#include "ai/ai_provider.h"
#include "design/icons/ov_icons.h"

#include <QString>

namespace orvanta {

class AppLocalizations;

// "OpenAI", "OpenRouter", "Groq", "Mistral", "Anthropic".
QString aiProviderName(AiProvider provider);
QString aiProviderDescription(const AppLocalizations& texts, AiProvider provider);
// The provider's logo.
OvIcons aiProviderIcon(AiProvider provider);
// The beginning of a key in the provider's own format followed by "…" ("…" alone for Mistral).
QString aiProviderKeyPlaceholder(AiProvider provider);
// "Dictation", "Interpret the event".
QString featureTitle(const AppLocalizations& texts, AiFeature feature);
QString featureDescription(const AppLocalizations& texts, AiFeature feature);

} // namespace orvanta
