#pragma once
// Picks the provider of a feature and builds its client from the stored settings. Stateless:
// every call reads the preferences and the vault again, and a new client is built for every
// request.
//
// The stored base-URL override of a provider ("ai_api_base_url_" + provider) exists for the
// developer harness, which points the clients at a local server. Only developer builds honour
// it: the shipped build always talks to the catalogue's https hosts, so a changed preferences
// file can never send a stored key anywhere else.
#include "ai/ai_client.h"
#include "ai/ai_provider.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace orvanta {

class PreferencesStore;

enum class AiBaseUrlOverrides { ignored, honoured };
// honoured in developer builds, ignored in the shipped build.
AiBaseUrlOverrides buildBaseUrlOverrides();

class AiClientFactory {
public:
    explicit AiClientFactory(std::shared_ptr<PreferencesStore> store,
                             AiBaseUrlOverrides overrides = buildBaseUrlOverrides(), AiTimeouts timeouts = {});

    // Speech-capable when asked, added, enabled and with a non-empty key (spaces count as set).
    QCoro::Task<bool> isUsable(AiProvider provider, bool needsSpeech);
    // The feature's chosen provider when usable, else the first usable added provider, else none.
    // A chosen provider that is not usable is passed over; the stored choice stays.
    QCoro::Task<std::optional<AiProvider>> resolveProvider(AiFeature feature);
    QCoro::Task<bool> hasProvider(AiFeature feature);
    // The client of the resolved provider; fails with AiClientException noApiKey when none resolves.
    QCoro::Task<std::shared_ptr<AiClient>> clientFor(AiFeature feature);
    // The provider's client with its key, models and base URL as stored (empty texts give the
    // catalogue's defaults).
    QCoro::Task<std::shared_ptr<AiClient>> buildClient(AiProvider provider);

private:
    std::shared_ptr<PreferencesStore> store_;
    AiBaseUrlOverrides overrides_;
    AiTimeouts timeouts_;
};

} // namespace orvanta
