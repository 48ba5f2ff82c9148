#include "ai/ai_preferences.h"

#include "settings/preference_keys.h"
#include "settings/preferences_backend.h"
#include "settings/preferences_store.h"

#include <QStringList>

namespace orvanta {

namespace {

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

} // namespace

bool aiFlagIsOn(const std::optional<QString>& stored)
{
    return !stored || *stored != QLatin1String("false");
}

QList<AiProvider> decodeAiAddedProviders(const std::optional<QString>& stored)
{
    QList<AiProvider> providers;
    if (!stored)
        return providers;
    for (const QString& part : stored->split(QLatin1Char(','), Qt::SkipEmptyParts))
        providers << aiProviderByName(part);
    return providers;
}

QCoro::Task<bool> aiFeaturesEnabled(std::shared_ptr<PreferencesStore> store)
{
    QCoro::Task<bool> task = readFlag(std::move(store), QString::fromLatin1(preference_keys::aiFeaturesEnabled));
    co_return co_await task;
}

QCoro::Task<bool> aiFeatureEnabled(std::shared_ptr<PreferencesStore> store, AiFeature feature)
{
    QCoro::Task<bool> task = readFlag(std::move(store), aiFeatureEnabledKey(feature));
    co_return co_await task;
}

QCoro::Task<bool> aiProviderEnabled(std::shared_ptr<PreferencesStore> store, AiProvider provider)
{
    QCoro::Task<bool> task = readFlag(std::move(store), aiProviderEnabledKey(provider));
    co_return co_await task;
}

QCoro::Task<std::optional<AiProvider>> aiFeatureProvider(std::shared_ptr<PreferencesStore> store, AiFeature feature)
{
    QCoro::Task<std::optional<QString>> task = readText(std::move(store), aiFeatureProviderKey(feature));
    const std::optional<QString> stored = co_await task;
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

QCoro::Task<std::optional<QString>> aiApiKey(std::shared_ptr<PreferencesStore> store, AiProvider provider)
{
    QCoro::Task<std::optional<QString>> task = readText(std::move(store), aiApiKeyKey(provider));
    co_return co_await task;
}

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

QCoro::Task<bool> aiDisclaimerSeen(std::shared_ptr<PreferencesStore> store)
{
    const std::shared_ptr<PreferencesBackend> backend = store->backend();
    QCoro::Task<std::optional<QString>> task = backend->read(QString::fromLatin1(preference_keys::aiDisclaimerSeen));
    const std::optional<QString> stored = co_await task;
    co_return stored && *stored == QLatin1String("true");
}

} // namespace orvanta
