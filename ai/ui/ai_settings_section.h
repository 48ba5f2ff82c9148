#pragma once
// The AI section of the settings dialog: the switch of the AI features (the disclaimer every time
// it is turned on), the vault's notice, the added providers with their switch and editor, adding
// a provider (only while the keyring works), the two features with their switch and editor, and
// the state of dictation on this computer. It draws the settings controller and the AI gate and
// updates its controls in place; a switch whose value could not be stored goes back to the stored
// value and a toast says so.
#include "ai/ai_provider_settings_controller.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QGraphicsOpacityEffect;
class QStackedWidget;

namespace orvanta {

class AiGate;
class AiNotice;
class OvText;
class PreferencesStore;
class QvButton;
class QvSettingsRow;
class QvSkeletonList;
class QvSwitch;

struct AiSettingsSectionServices {
    std::shared_ptr<PreferencesStore> preferences; // where the disclaimer's flag is kept
    std::shared_ptr<AiGate> gate;                  // whose state tells whether dictation is available
    // A toast in the dialog's window: the message and whether it reports an error.
    std::function<void(const QString& message, bool error)> showToast;
};

// The five providers in their order, without those already added.
QList<AiProvider> addableProviders(const QList<AiProviderConfig>& added);
// A provider row's subtitle: the description and the model in use, or "No key.".
QString aiProviderSubtitle(const QWidget* context, const AiProviderConfig& config);

class AiSettingsSection : public QWidget {
    Q_OBJECT
public:
    // Starts the controller's load; the controller outlives the section (the dialog keeps it).
    AiSettingsSection(AiProviderSettingsController* controller, AiSettingsSectionServices services,
                      QWidget* parent = nullptr);
    ~AiSettingsSection() override;

    AiProviderSettingsController* controller() const { return m_controller.data(); }

    // The AI switch: turning on shows the disclaimer first, every time.
    QCoro::Task<> toggleAi(bool value);
    // The pick dialog of the providers not added yet, then the editor of the chosen one.
    QCoro::Task<> addProvider();
    // The provider editor (`config` none for a new provider), then the toast of its result.
    QCoro::Task<> editProvider(AiProvider provider, std::optional<AiProviderConfig> config);
    // The feature editor, then its toast.
    QCoro::Task<> configureFeature(AiFeature feature);

protected:
    void changeEvent(QEvent* event) override;

private:
    struct ProviderRow {
        QvSettingsRow* row;
        QvSwitch* toggle;
        QvButton* edit;
    };
    struct FeatureRow {
        QvSettingsRow* row;
        QvSwitch* toggle;
        QvButton* configure;
    };

    void build();
    void render();
    void retext();
    ProviderRow& providerRow(AiProvider provider);
    void orderTabs();
    // Stores a switch's value through `write`; on failure the switch shows the stored value again.
    QCoro::Task<> runSwitch(QString key, bool value, std::function<QCoro::Task<>()> write);
    void toast(const QString& message, bool error);

    QPointer<AiProviderSettingsController> m_controller;
    AiSettingsSectionServices m_services;
    // Switches whose new value is being stored, by element key: they show that value meanwhile.
    QHash<QString, bool> m_pending;

    QStackedWidget* m_stack;
    QvSkeletonList* m_skeleton;
    QWidget* m_content;
    OvText* m_intro;
    QvSettingsRow* m_aiRow;
    QvSwitch* m_aiSwitch;
    AiNotice* m_vaultNotice;
    OvText* m_providersTitle;
    OvText* m_providersIntro;
    QWidget* m_providersBlock;
    QGraphicsOpacityEffect* m_providersFade;
    QWidget* m_providerRows;
    QMap<AiProvider, ProviderRow> m_rows;
    OvText* m_emptyHint;
    QvButton* m_add;
    OvText* m_featuresTitle;
    OvText* m_featuresIntro;
    QWidget* m_featuresBlock;
    QGraphicsOpacityEffect* m_featuresFade;
    QMap<AiFeature, FeatureRow> m_features;
    AiNotice* m_dictationNotice;
};

} // namespace orvanta
