#pragma once
// The state behind the AI settings section: whether AI is on, the added providers with their
// settings, which features are on, whether the vault works, and whether all of it was read.
// Listeners follow `changed`.
#include "ai/ai_provider.h"
#include "settings/secret_vault.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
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

// How a provider save ended: stored with a key, stored without one, the vault could not take
// the key (nothing else was written), or another write failed.
enum class ProviderSaveResult { saved, keyRemoved, vaultFailed, failed };
QString enumName(ProviderSaveResult result);

// What the feature editor starts from.
struct AiFeatureSettings {
    AiFeature feature = AiFeature::parseEvent;
    // The stored custom prompt when it is not blank, else the feature's default.
    QString prompt;
    // The stored choice; none for automatic.
    std::optional<AiProvider> provider;
    // The enabled added providers in the added order (for dictation only those that transcribe).
    QList<AiProvider> candidates;

    bool operator==(const AiFeatureSettings&) const = default;
};

// The feature's default prompt: the built-in interpretation template, "" for dictation.
QString defaultAiFeaturePrompt(AiFeature feature);
// Those of "{now}", "{weekday}", "{language}", "{time_format}" (in this order) that the
// feature's built-in template uses; none for dictation.
QStringList placeholdersInTemplate(AiFeature feature);
// The template's placeholders that the prompt does not contain (a case-sensitive substring test).
QStringList missingPlaceholders(AiFeature feature, const QString& prompt);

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
    // Rereads the providers, then refreshes the gate; listeners hear after each step. A failing
    // read reaches the caller.
    QCoro::Task<> reload();

    // The switches: each stores its value, then reloads. A failing write reaches the caller and
    // changes nothing here.
    QCoro::Task<> setFeaturesEnabled(bool value);
    QCoro::Task<> setFeatureEnabled(AiFeature feature, bool value);
    QCoro::Task<> setProviderEnabled(AiProvider provider, bool value);

    // Stores the key (trimmed; empty removes it), the models (trimmed; empty removes them) and,
    // for a provider not added yet, its enabled flag and its place at the end of the added list.
    // The writes go on to the end even when the controller goes away meanwhile.
    QCoro::Task<ProviderSaveResult> saveProvider(AiProvider provider, QString key, QString model, QString sttModel);
    QCoro::Task<AiFeatureSettings> featureSettings(AiFeature feature);
    // The placeholders the prompt lacks; nothing is written then. Otherwise stores the provider
    // choice and (except for dictation) the prompt, removed when it is the default. Failures of
    // the writes reach the caller.
    QCoro::Task<QStringList> saveFeature(AiFeature feature, QString prompt, std::optional<AiProvider> provider);
    // Removes the stored prompt, then reloads.
    QCoro::Task<> resetFeaturePrompt(AiFeature feature);

    // The section is gone: operations still finishing notify nobody.
    void dispose();
    bool isDisposed() const { return disposed_; }

signals:
    void changed();

private:
    void notifyIfMounted();

    std::shared_ptr<PreferencesStore> store_;
    std::shared_ptr<SecretVault> vault_;
    std::shared_ptr<AiGate> gate_;
    bool loaded_ = false;
    bool featuresEnabled_ = true;
    QList<AiProviderConfig> providers_;
    QMap<AiFeature, bool> features_;
    std::optional<VaultStatus> vaultStatus_;
    bool disposed_ = false;
};

} // namespace orvanta
