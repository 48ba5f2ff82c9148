/*
 * Decides whether a feature can be offered by asking about the global switch, the feature's own
 * switch and a resolvable provider, in that order. The first no ends it, so no key is read while
 * AI is off.
 */
#include "ai/ai_feature_availability.h"

#include "ai/ai_client_factory.h"
#include "ai/ai_preferences.h"

namespace orvanta {

AiFeatureAvailability::AiFeatureAvailability(std::shared_ptr<PreferencesStore> store,
                                             std::shared_ptr<AiClientFactory> factory)
    : store_(std::move(store)), factory_(std::move(factory))
{
}

QCoro::Task<bool> AiFeatureAvailability::isAvailable(AiFeature feature)
{
    QCoro::Task<bool> all = aiFeaturesEnabled(store_);
    if (!co_await all)
        co_return false;
    QCoro::Task<bool> one = aiFeatureEnabled(store_, feature);
    if (!co_await one)
        co_return false;
    // This copy keeps the factory alive until the awaited search has ended.
    const std::shared_ptr<AiClientFactory> factory = factory_;
    QCoro::Task<bool> provider = factory->hasProvider(feature);
    co_return co_await provider;
}

} // namespace orvanta
