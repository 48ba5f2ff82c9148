/*
 * Turns the stored AI settings into a client that is ready for one request. A request for a
 * feature first settles on a provider, then gathers that provider's key, models and base URL and
 * constructs the client class that speaks its request form. Both steps read the store for
 * themselves, so a changed setting takes effect on the next call without any reset.
 */
#include "ai/ai_client_factory.h"

#include "ai/ai_preferences.h"
#include "ai/providers/ai_http.h"
#include "ai/providers/anthropic_client.h"
#include "ai/providers/openai_compatible_client.h"

namespace orvanta {

namespace {

// Empty counts as unset, so a stored "" gives the fallback, while a text of spaces is kept as it
// is.
QString orDefault(const std::optional<QString>& stored, const QString& fallback)
{
    return stored && !stored->isEmpty() ? *stored : fallback;
}

} // namespace

AiBaseUrlOverrides buildBaseUrlOverrides()
{
#ifdef ORVANTA_DEV_HARNESS
    return AiBaseUrlOverrides::honoured;
#else
    return AiBaseUrlOverrides::ignored;
#endif
}

AiClientFactory::AiClientFactory(std::shared_ptr<PreferencesStore> store, AiBaseUrlOverrides overrides,
                                 AiTimeouts timeouts)
    : store_(std::move(store)), overrides_(overrides), timeouts_(timeouts)
{
}

// The tests run from cheap to costly: speech support needs no storage, and the key is read last,
// so the vault is not touched for a provider that is not added or is switched off.
QCoro::Task<bool> AiClientFactory::isUsable(AiProvider provider, bool needsSpeech)
{
    if (needsSpeech && !aiProviderSupportsSpeech(provider))
        co_return false;
    QCoro::Task<QList<AiProvider>> added = aiAddedProviders(store_);
    if (!(co_await added).contains(provider))
        co_return false;
    QCoro::Task<bool> enabled = aiProviderEnabled(store_, provider);
    if (!co_await enabled)
        co_return false;
    QCoro::Task<std::optional<QString>> key = aiApiKey(store_, provider);
    const std::optional<QString> stored = co_await key;
    co_return stored && !stored->isEmpty();
}

// The choice goes through the same test as the rest, so it must also be in the added list. With
// groq chosen but switched off and mistral, groq added, the result is mistral if that is usable.
QCoro::Task<std::optional<AiProvider>> AiClientFactory::resolveProvider(AiFeature feature)
{
    const bool needsSpeech = feature == AiFeature::speechToText;
    QCoro::Task<std::optional<AiProvider>> chosenTask = aiFeatureProvider(store_, feature);
    const std::optional<AiProvider> chosen = co_await chosenTask;
    if (chosen) {
        QCoro::Task<bool> usable = isUsable(*chosen, needsSpeech);
        if (co_await usable)
            co_return chosen;
    }
    QCoro::Task<QList<AiProvider>> addedTask = aiAddedProviders(store_);
    const QList<AiProvider> added = co_await addedTask;
    // The list is in the user's order of adding, which makes that order the priority. For speech,
    // openrouter and anthropic drop out in isUsable.
    for (const AiProvider provider : added) {
        QCoro::Task<bool> usable = isUsable(provider, needsSpeech);
        if (co_await usable)
            co_return provider;
    }
    co_return std::nullopt;
}

QCoro::Task<bool> AiClientFactory::hasProvider(AiFeature feature)
{
    QCoro::Task<std::optional<AiProvider>> task = resolveProvider(feature);
    co_return (co_await task).has_value();
}

QCoro::Task<std::shared_ptr<AiClient>> AiClientFactory::clientFor(AiFeature feature)
{
    QCoro::Task<std::optional<AiProvider>> resolve = resolveProvider(feature);
    const std::optional<AiProvider> provider = co_await resolve;
    if (!provider)
        throw AiClientException(AiClientErrorKind::noApiKey);
    QCoro::Task<std::shared_ptr<AiClient>> build = buildClient(*provider);
    co_return co_await build;
}

// Does not test whether the provider is usable: a missing key is passed on to the client as none.
// Callers that need that test go through clientFor.
QCoro::Task<std::shared_ptr<AiClient>> AiClientFactory::buildClient(AiProvider provider)
{
    QCoro::Task<std::optional<QString>> keyTask = aiApiKey(store_, provider);
    const std::optional<QString> key = co_await keyTask;
    QCoro::Task<std::optional<QString>> modelTask = aiModel(store_, provider);
    const QString model = orDefault(co_await modelTask, defaultChatModel(provider));
    QCoro::Task<std::optional<QString>> sttTask = aiSttModel(store_, provider);
    const std::optional<QString> storedStt = co_await sttTask;
    // Stays optional, because openrouter and anthropic have no default speech model; with nothing
    // stored they end up with none.
    const std::optional<QString> sttModel =
        storedStt && !storedStt->isEmpty() ? storedStt : defaultTranscriptionModel(provider);
    QString baseUrl = defaultBaseUrl(provider);
    // When overrides are ignored the stored address is not even read, so it cannot influence the
    // client.
    if (overrides_ == AiBaseUrlOverrides::honoured) {
        QCoro::Task<std::optional<QString>> urlTask = aiBaseUrl(store_, provider);
        baseUrl = orDefault(co_await urlTask, baseUrl);
    }
    const AiClientForm form = aiClientFormOf(provider);
    if (form == AiClientForm::anthropic)
        co_return std::make_shared<AnthropicClient>(aiHttpClient(form), baseUrl, key, model, timeouts_);
    co_return std::make_shared<OpenAiCompatibleClient>(aiHttpClient(form), baseUrl, key, model, sttModel,
                                                       aiProviderExtraHeaders(provider), timeouts_);
}

} // namespace orvanta
