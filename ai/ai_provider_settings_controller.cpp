#include "ai/ai_provider_settings_controller.h"

#include "ai/ai_gate.h"
#include "ai/ai_log.h"
#include "ai/ai_preferences.h"
#include "engine/type_names.h"

#include <QPointer>

namespace orvanta {

AiProviderSettingsController::AiProviderSettingsController(std::shared_ptr<PreferencesStore> store,
                                                           std::shared_ptr<SecretVault> vault,
                                                           std::shared_ptr<AiGate> gate, QObject* parent)
    : QObject(parent), store_(std::move(store)), vault_(std::move(vault)), gate_(std::move(gate))
{
}

AiProviderSettingsController::~AiProviderSettingsController() = default;

QCoro::Task<QList<AiProviderConfig>> AiProviderSettingsController::readProviders()
{
    const std::shared_ptr<PreferencesStore> store = store_;
    QCoro::Task<QList<AiProvider>> addedTask = aiAddedProviders(store);
    const QList<AiProvider> added = co_await addedTask;
    QList<AiProviderConfig> configs;
    for (const AiProvider provider : added) {
        AiProviderConfig config;
        config.provider = provider;
        QCoro::Task<bool> enabled = aiProviderEnabled(store, provider);
        config.enabled = co_await enabled;
        QCoro::Task<std::optional<QString>> key = aiApiKey(store, provider);
        config.apiKey = co_await key;
        QCoro::Task<std::optional<QString>> model = aiModel(store, provider);
        config.model = co_await model;
        QCoro::Task<std::optional<QString>> sttModel = aiSttModel(store, provider);
        config.sttModel = co_await sttModel;
        configs << config;
    }
    co_return configs;
}

QCoro::Task<> AiProviderSettingsController::load()
{
    // The dialog may close while a step is awaited: nothing is touched after that.
    const QPointer<AiProviderSettingsController> self(this);
    const std::shared_ptr<PreferencesStore> store = store_;
    const std::shared_ptr<SecretVault> vault = vault_;
    const std::shared_ptr<AiGate> gate = gate_;
    try {
        QCoro::Task<bool> enabled = aiFeaturesEnabled(store);
        const bool featuresEnabled = co_await enabled;
        if (!self)
            co_return;
        featuresEnabled_ = featuresEnabled;
        QCoro::Task<QList<AiProviderConfig>> providers = readProviders();
        QList<AiProviderConfig> read = co_await providers;
        if (!self)
            co_return;
        providers_ = std::move(read);
        for (const AiFeature feature : allAiFeatures()) {
            QCoro::Task<bool> featureOn = aiFeatureEnabled(store, feature);
            const bool on = co_await featureOn;
            if (!self)
                co_return;
            features_.insert(feature, on);
        }
        loaded_ = true;
        emit changed();
    } catch (...) {
        qCWarning(lcAi).noquote() << QStringLiteral("ia: as configurações não foram lidas: ") +
                                         errorTypeName(std::current_exception());
    }
    if (!self)
        co_return;
    QCoro::Task<VaultStatus> probe = vault->probe();
    const VaultStatus status = co_await probe;
    if (!self)
        co_return;
    vaultStatus_ = status;
    emit changed();
    QCoro::Task<AiGateState> refresh = gate->refresh();
    co_await refresh;
    if (self)
        emit changed();
}

} // namespace orvanta
