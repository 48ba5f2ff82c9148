#pragma once
// The state behind the AI settings section: whether AI is on, the added providers with their
// settings, which features are on, whether the vault works, and whether all of it was read.
// Listeners follow `changed`.
#include "ai/ai_provider.h"
#include "settings/secret_vault.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <memory>
#include <optional>

namespace orvanta {

class AiGate;
class PreferencesStore;

// One added provider as the section lists it: the stored overrides only (none when not set).
struct AiProviderConfig {
    AiProvider provider = AiProvider::openai;
    bool enabled = true;
    std::optional<QString> apiKey;
    std::optional<QString> model;
    std::optional<QString> sttModel;

    bool operator==(const AiProviderConfig&) const = default;
};

class AiProviderSettingsController : public QObject {
    Q_OBJECT
public:
    AiProviderSettingsController(std::shared_ptr<PreferencesStore> store, std::shared_ptr<SecretVault> vault,
                                 std::shared_ptr<AiGate> gate, QObject* parent = nullptr);
    ~AiProviderSettingsController() override;

    bool loaded() const { return loaded_; }
    bool featuresEnabled() const { return featuresEnabled_; }
    const QList<AiProviderConfig>& providers() const { return providers_; }
    const QMap<AiFeature, bool>& features() const { return features_; }
    const std::optional<VaultStatus>& vaultStatus() const { return vaultStatus_; }

    // One entry per added provider, in the stored order.
    QCoro::Task<QList<AiProviderConfig>> readProviders();
    // Reads the settings (a failure is logged; what was read stays and the state is not
    // loaded), then probes the vault, then refreshes the gate; listeners hear after each step.
    QCoro::Task<> load();

signals:
    void changed();

private:
    std::shared_ptr<PreferencesStore> store_;
    std::shared_ptr<SecretVault> vault_;
    std::shared_ptr<AiGate> gate_;
    bool loaded_ = false;
    bool featuresEnabled_ = true;
    QList<AiProviderConfig> providers_;
    QMap<AiFeature, bool> features_;
    std::optional<VaultStatus> vaultStatus_;
};

} // namespace orvanta
