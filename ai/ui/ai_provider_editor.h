#pragma once
// The provider editor: the API key (masked), the chat model and, for a provider that
// transcribes, the speech model of one provider; it connects a new provider or saves an added
// one, deletes a stored key, and keeps the user in the dialog with the vault's text when the
// keyring cannot take the key.
#include "ai/ai_provider_settings_controller.h"
#include "design/overlays/qv_route.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

namespace orvanta {

class AiNotice;
class QvDialog;
class QvTextController;
class QvTextField;
struct QvDialogAction;

class AiProviderEditor : public QWidget {
    Q_OBJECT
public:
    // `config` is none for a provider that is not added yet.
    AiProviderEditor(AiProviderSettingsController* controller, AiProvider provider,
                     std::optional<AiProviderConfig> config, QvRoute<ProviderSaveResult> route,
                     QWidget* parent = nullptr);
    ~AiProviderEditor() override;

    AiProvider provider() const { return m_provider; }
    bool isNew() const { return !m_config.has_value(); }
    bool isSaving() const { return m_saving; }
    std::optional<VaultProblem> vaultError() const { return m_vaultError; }
    QvTextField* keyField() const { return m_key; }
    QvTextField* modelField() const { return m_model; }
    // Null for a provider that does not transcribe.
    QvTextField* speechModelField() const { return m_speechModel; }
    AiNotice* errorRow() const { return m_error; }

    // The dialog's actions in their order: "Delete the key" (only with a stored key), "Cancel",
    // then "Connect" for a new provider or "Save" (the default).
    std::vector<QvDialogAction> actions();
    // The dialog that shows the editor: its buttons follow the saving state from now on.
    void attachDialog(QvDialog* dialog);

    // Saves what the fields hold (an empty key with `removeKey`); nothing while a save runs.
    // The dialog closes with the result, except for a vault failure: then it stays open with
    // the vault's text and its buttons enabled again.
    QCoro::Task<> save(bool removeKey = false);

private:
    void refresh();

    QPointer<AiProviderSettingsController> m_controller;
    AiProvider m_provider;
    std::optional<AiProviderConfig> m_config;
    QvRoute<ProviderSaveResult> m_route;
    QPointer<QvDialog> m_dialog;
    bool m_saving = false;
    std::optional<VaultProblem> m_vaultError;
    QvTextController* m_keyText;
    QvTextController* m_modelText;
    QvTextController* m_speechModelText;
    QvTextField* m_key;
    QvTextField* m_model;
    QvTextField* m_speechModel = nullptr;
    AiNotice* m_error;
};

// The vault's notice for a problem: the keyring text for noKeyring, else the keychain text.
QString vaultProblemText(const QWidget* context, VaultProblem problem);

// Shows the editor in a modal dialog over `context`'s window; completes with its result, or
// none when it was cancelled or dismissed.
QCoro::Task<std::optional<ProviderSaveResult>> showAiProviderEditor(QWidget* context,
                                                                    AiProviderSettingsController* controller,
                                                                    AiProvider provider,
                                                                    std::optional<AiProviderConfig> config);

} // namespace orvanta
