/*
 * Translates between the texts in the preferences store and the flags, providers and texts the AI
 * code works with. A reader builds its key, fetches the raw text through the store's routed read
 * and decodes it; a writer encodes its value and hands it to the store's AI write or remove
 * helper. The disclaimer mark bypasses both and talks to the backend directly. Readers and writers
 * share no state, only the text format, so a change to how a value is written needs the matching
 * change where it is read.
 */
#include "ai/ai_preferences.h"

#include "settings/preference_keys.h"
#include "settings/preferences_backend.h"
#include "settings/preferences_store.h"

#include <QStringList>

namespace orvanta {

namespace {

// The store learns nothing but the key, so the key text alone decides where the value is read
// from. The store pointer is held by value in this coroutine's frame, which keeps the store alive
// while the read is pending.
QCoro::Task<std::optional<QString>> readText(std::shared_ptr<PreferencesStore> store, QString key)
{
    QCoro::Task<std::optional<QString>> task = store->readRouted(std::move(key));
    co_return co_await task;
}

QCoro::Task<bool> readFlag(std::shared_ptr<PreferencesStore> store, QString key)
{
    QCoro::Task<std::optional<QString>> task = readText(std::move(store), std::move(key));
    co_return aiFlagIsOn(co_await task);
}

// The off text has to stay exactly "false", since that is the one text aiFlagIsOn takes as off.
QString flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Stores the text, or removes the key when there is none or it is empty.
QCoro::Task<> writeOrRemove(std::shared_ptr<PreferencesStore> store, QString key, std::optional<QString> value)
{
    if (value && !value->isEmpty()) {
        QCoro::Task<> task = store->writeAiSetting(std::move(key), *value);
        co_await task;
    } else {
        QCoro::Task<> task = store->removeAiSetting(std::move(key));
        co_await task;
    }
}

} // namespace

// The comparison is exact, so "False", "0" and an empty text all read as on.
bool aiFlagIsOn(const std::optional<QString>& stored)
{
    return !stored || *stored != QLatin1String("false");
}

QList<AiProvider> decodeAiAddedProviders(const std::optional<QString>& stored)
{
    QList<AiProvider> providers;
    if (!stored)
        return providers;
    // "groq,,mistral" gives groq and mistral, but "groq, mistral" gives groq and openai, because "
    // mistral" with its space matches no name. Repeated names stay repeated.
    for (const QString& part : stored->split(QLatin1Char(','), Qt::SkipEmptyParts))
        providers << aiProviderByName(part);
    return providers;
}

QCoro::Task<bool> aiFeaturesEnabled(std::shared_ptr<PreferencesStore> store)
{
    QCoro::Task<bool> task = readFlag(std::move(store), QString::fromLatin1(preference_keys::aiFeaturesEnabled));
    co_return co_await task;
}

// Looks at the feature's own switch only. The global switch is a separate question, which
// AiFeatureAvailability asks first.
QCoro::Task<bool> aiFeatureEnabled(std::shared_ptr<PreferencesStore> store, AiFeature feature)
{
    QCoro::Task<bool> task = readFlag(std::move(store), aiFeatureEnabledKey(feature));
    co_return co_await task;
}

// A provider that was never added reads as enabled, because a missing flag counts as on. This
// answer therefore means something only together with the added list, as in
// AiClientFactory::isUsable.
QCoro::Task<bool> aiProviderEnabled(std::shared_ptr<PreferencesStore> store, AiProvider provider)
{
    QCoro::Task<bool> task = readFlag(std::move(store), aiProviderEnabledKey(provider));
    co_return co_await task;
}

QCoro::Task<std::optional<AiProvider>> aiFeatureProvider(std::shared_ptr<PreferencesStore> store, AiFeature feature)
{
    QCoro::Task<std::optional<QString>> task = readText(std::move(store), aiFeatureProviderKey(feature));
    const std::optional<QString> stored = co_await task;
    // Must come before the name lookup: none means an automatic choice, while aiProviderByName
    // would turn an unknown or empty text into openai.
    if (!stored)
        co_return std::nullopt;
    co_return aiProviderByName(*stored);
}

QCoro::Task<QList<AiProvider>> aiAddedProviders(std::shared_ptr<PreferencesStore> store)
{
    QCoro::Task<std::optional<QString>> task =
        readText(std::move(store), QString::fromLatin1(preference_keys::aiAddedProviders));
    co_return decodeAiAddedProviders(co_await task);
}

// No stored key and a failed vault read look the same to the caller: both give none, and the
// factory then treats the provider as not usable.
QCoro::Task<std::optional<QString>> aiApiKey(std::shared_ptr<PreferencesStore> store, AiProvider provider)
{
    QCoro::Task<std::optional<QString>> task = readText(std::move(store), aiApiKeyKey(provider));
    co_return co_await task;
}

// No default is filled in here. A stored empty text comes back as empty and not as none; the
// factory treats both as unset and takes the catalogue's model.
QCoro::Task<std::optional<QString>> aiModel(std::shared_ptr<PreferencesStore> store, AiProvider provider)
{
    QCoro::Task<std::optional<QString>> task = readText(std::move(store), aiModelKey(provider));
    co_return co_await task;
}

QCoro::Task<std::optional<QString>> aiSttModel(std::shared_ptr<PreferencesStore> store, AiProvider provider)
{
    QCoro::Task<std::optional<QString>> task = readText(std::move(store), aiSttModelKey(provider));
    co_return co_await task;
}

// The factory asks for this only when base-URL overrides are honoured. The setters below have no
// counterpart for this key.
QCoro::Task<std::optional<QString>> aiBaseUrl(std::shared_ptr<PreferencesStore> store, AiProvider provider)
{
    QCoro::Task<std::optional<QString>> task = readText(std::move(store), aiBaseUrlKey(provider));
    co_return co_await task;
}

QCoro::Task<std::optional<QString>> aiFeaturePrompt(std::shared_ptr<PreferencesStore> store, AiFeature feature)
{
    QCoro::Task<std::optional<QString>> task = readText(std::move(store), aiFeaturePromptKey(feature));
    co_return co_await task;
}

// The default is the reverse of the switches: a missing text counts as not seen. It reads the
// backend directly, as markAiDisclaimerSeen writes it, and the two must keep using the same place.
QCoro::Task<bool> aiDisclaimerSeen(std::shared_ptr<PreferencesStore> store)
{
    // Holding the backend here keeps it alive while the read is pending.
    const std::shared_ptr<PreferencesBackend> backend = store->backend();
    QCoro::Task<std::optional<QString>> task = backend->read(QString::fromLatin1(preference_keys::aiDisclaimerSeen));
    const std::optional<QString> stored = co_await task;
    co_return stored && *stored == QLatin1String("true");
}

// On is stored as "true" and not by removing the key, although both read back as on.
QCoro::Task<> setAiFeaturesEnabled(std::shared_ptr<PreferencesStore> store, bool value)
{
    QCoro::Task<> task = store->writeAiSetting(QString::fromLatin1(preference_keys::aiFeaturesEnabled), flagText(value));
    co_await task;
}

QCoro::Task<> setAiFeatureEnabled(std::shared_ptr<PreferencesStore> store, AiFeature feature, bool value)
{
    QCoro::Task<> task = store->writeAiSetting(aiFeatureEnabledKey(feature), flagText(value));
    co_await task;
}

QCoro::Task<> setAiProviderEnabled(std::shared_ptr<PreferencesStore> store, AiProvider provider, bool value)
{
    QCoro::Task<> task = store->writeAiSetting(aiProviderEnabledKey(provider), flagText(value));
    co_await task;
}

// Passing none or an empty text deletes the key, after which isUsable rejects the provider even if
// it is still added and enabled.
QCoro::Task<> setAiApiKey(std::shared_ptr<PreferencesStore> store, AiProvider provider, std::optional<QString> key)
{
    QCoro::Task<> task = writeOrRemove(std::move(store), aiApiKeyKey(provider), std::move(key));
    co_await task;
}

// Clearing the model removes the stored text, so the next client gets the default chat model.
QCoro::Task<> setAiModel(std::shared_ptr<PreferencesStore> store, AiProvider provider, std::optional<QString> model)
{
    QCoro::Task<> task = writeOrRemove(std::move(store), aiModelKey(provider), std::move(model));
    co_await task;
}

QCoro::Task<> setAiSttModel(std::shared_ptr<PreferencesStore> store, AiProvider provider, std::optional<QString> model)
{
    QCoro::Task<> task = writeOrRemove(std::move(store), aiSttModelKey(provider), std::move(model));
    co_await task;
}

// An empty list is stored as an empty text, not removed, and decodes to the empty list again. The
// order given here is the order in which the factory later tries the providers.
QCoro::Task<> setAiAddedProviders(std::shared_ptr<PreferencesStore> store, QList<AiProvider> providers)
{
    QStringList names;
    for (const AiProvider provider : providers)
        names << enumName(provider);
    QCoro::Task<> task =
        store->writeAiSetting(QString::fromLatin1(preference_keys::aiAddedProviders), names.join(QLatin1Char(',')));
    co_await task;
}

QCoro::Task<> setAiFeaturePrompt(std::shared_ptr<PreferencesStore> store, AiFeature feature, std::optional<QString> prompt)
{
    QCoro::Task<> task = writeOrRemove(std::move(store), aiFeaturePromptKey(feature), std::move(prompt));
    co_await task;
}

QCoro::Task<> setAiFeatureProvider(std::shared_ptr<PreferencesStore> store, AiFeature feature,
                                   std::optional<AiProvider> provider)
{
    // None reaches writeOrRemove as a missing text and so deletes the key. aiFeatureProvider then
    // gives none, and the factory takes the first usable added provider.
    const std::optional<QString> name = provider ? std::optional<QString>(enumName(*provider)) : std::nullopt;
    QCoro::Task<> task = writeOrRemove(std::move(store), aiFeatureProviderKey(feature), name);
    co_await task;
}

// Can only set the mark; there is no way back to unseen here.
QCoro::Task<> markAiDisclaimerSeen(std::shared_ptr<PreferencesStore> store)
{
    const std::shared_ptr<PreferencesBackend> backend = store->backend();
    QCoro::Task<> task = backend->write(QString::fromLatin1(preference_keys::aiDisclaimerSeen), QStringLiteral("true"));
    co_await task;
}

} // namespace orvanta
