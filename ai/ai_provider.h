#pragma once
// The five AI providers the user can add with their own key, the two AI features, and the fixed
// catalogue of each provider's defaults: API base URL, chat model, speech model and extra headers.
#include <QList>
#include <QMap>
#include <QString>
#include <array>
#include <optional>

namespace orvanta {

// Stored by value name.
enum class AiProvider { openai, openrouter, groq, mistral, anthropic };
// The value name is the suffix of the per-feature preference keys.
enum class AiFeature { speechToText, parseEvent };

// The request form a provider speaks.
enum class AiClientForm { openAiCompatible, anthropic };

const std::array<AiProvider, 5>& allAiProviders();
const std::array<AiFeature, 2>& allAiFeatures();

QString enumName(AiProvider provider);
QString enumName(AiFeature feature);

// The provider whose name equals the text exactly; any other text (also a name with spaces
// around it) gives openai.
AiProvider aiProviderByName(const QString& name);

// https + the provider's host + the API path, without a trailing slash. The clients append the
// endpoint path by plain concatenation.
QString defaultBaseUrl(AiProvider provider);
QString defaultChatModel(AiProvider provider);
// none for the providers that cannot transcribe.
std::optional<QString> defaultTranscriptionModel(AiProvider provider);
bool aiProviderSupportsSpeech(AiProvider provider);
// OpenRouter's attribution headers; an empty map for the others.
QMap<QString, QString> aiProviderExtraHeaders(AiProvider provider);
AiClientForm aiClientFormOf(AiProvider provider);

// The address OpenRouter is told the requests come from.
inline constexpr char orvantaWebsite[] = "https://orvanta.app";

// Preference keys of a feature or a provider.
QString aiFeatureEnabledKey(AiFeature feature);
QString aiFeatureProviderKey(AiFeature feature);
QString aiFeaturePromptKey(AiFeature feature);
QString aiProviderEnabledKey(AiProvider provider);
QString aiApiKeyKey(AiProvider provider);
QString aiModelKey(AiProvider provider);
QString aiSttModelKey(AiProvider provider);
QString aiBaseUrlKey(AiProvider provider);

} // namespace orvanta
