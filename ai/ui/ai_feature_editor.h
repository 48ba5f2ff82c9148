#pragma once
// The feature editor: which provider serves one feature ("Automatic" or one of the enabled
// providers that can serve it) and, for event interpretation, the prompt sent to the provider,
// refused while it lacks one of the template's placeholders; the prompt can go back to the
// default.
#include "ai/ai_provider_settings_controller.h"
#include "design/overlays/qv_route.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace orvanta {

class OvText;
class QvDialog;
class QvSelect;
class QvTextController;
class QvTextField;
struct QvDialogAction;

class AiFeatureEditor : public QWidget {
    Q_OBJECT
public:
    // `showToast` (message, error) reports what the editor cannot show itself.
    AiFeatureEditor(AiProviderSettingsController* controller, AiFeatureSettings settings, QvRoute<bool> route,
                    std::function<void(const QString&, bool)> showToast, QWidget* parent = nullptr);
    ~AiFeatureEditor() override;

    AiFeature feature() const { return m_settings.feature; }
    std::optional<AiProvider> selectedProvider() const { return m_selected; }
    const QStringList& missing() const { return m_missing; }
    bool isSaving() const { return m_saving; }
    QvSelect* providerSelect() const { return m_select; }
    // Null for dictation, which has no prompt.
    QvTextField* promptField() const { return m_prompt; }
    QWidget* errorBlock() const { return m_error; }

    // "Reset to default configuration" (interpretation only), "Cancel", "Save" (the default
    // action for dictation only, so Enter in the prompt never saves).
    std::vector<QvDialogAction> actions();
    void attachDialog(QvDialog* dialog);

    // Saves the provider and the prompt; closes with true, or stays open with the missing
    // placeholders. A failing write keeps the editor open and usable and says it was not saved.
    QCoro::Task<> save();
    // After the user confirms: the stored prompt is removed and the field shows the default.
    QCoro::Task<> resetPrompt();
    // What picking an option of the provider select does: a provider's name, or empty for
    // automatic.
    void choose(const QVariant& value);

private:
    void refresh();

    QPointer<AiProviderSettingsController> m_controller;
    AiFeatureSettings m_settings;
    QvRoute<bool> m_route;
    std::function<void(const QString&, bool)> m_showToast;
    QPointer<QvDialog> m_dialog;
    std::optional<AiProvider> m_selected;
    QStringList m_missing;
    bool m_saving = false;
    QvSelect* m_select;
    OvText* m_providerHint;
    QvTextController* m_promptText = nullptr;
    QvTextField* m_prompt = nullptr;
    QWidget* m_error;
    OvText* m_errorText;
};

QCoro::Task<std::optional<bool>> showAiFeatureEditor(QWidget* context, AiProviderSettingsController* controller,
                                                     AiFeatureSettings settings,
                                                     std::function<void(const QString&, bool)> showToast);

} // namespace orvanta
