#pragma once
// Whether a feature can be offered: AI on, the feature on, and a provider that resolves for it.
// Stateless: every call reads the settings again.
#include "ai/ai_provider.h"

#include <QCoro/QCoroTask>
#include <memory>

namespace orvanta {

class AiClientFactory;
class PreferencesStore;

class AiFeatureAvailability {
public:
    AiFeatureAvailability(std::shared_ptr<PreferencesStore> store, std::shared_ptr<AiClientFactory> factory);

    QCoro::Task<bool> isAvailable(AiFeature feature);

private:
    std::shared_ptr<PreferencesStore> store_;
    std::shared_ptr<AiClientFactory> factory_;
};

} // namespace orvanta
