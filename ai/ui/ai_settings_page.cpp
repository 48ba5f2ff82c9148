/*
 * Builds the AI section for the settings dialog and keeps one settings controller per dialog. The
 * controller is a direct child of the dialog, which is how a later visit finds it again instead of
 * making another.
 */
#include "ai/ui/ai_settings_page.h"

#include "ai/ai_provider_settings_controller.h"
#include "ai/ui/ai_settings_section.h"

namespace orvanta {

AiProviderSettingsController* aiSettingsControllerOf(const SettingsDialog& dialog)
{
    // An empty name matches children of whatever name, so the type alone decides.
    return dialog.findChild<AiProviderSettingsController*>(QString(), Qt::FindDirectChildrenOnly);
}

SettingsPageFactory aiSettingsPageFactory(std::shared_ptr<SecretVault> vault, std::shared_ptr<AiGate> gate)
{
    return [vault, gate](const SettingsPageContext& context) -> QWidget* {
        AiProviderSettingsController* controller = aiSettingsControllerOf(context.dialog);
        if (!controller) {
            // Made on first use, ended with the dialog; operations still running then finish
            // without telling anyone.
            controller = new AiProviderSettingsController(context.services.preferences, vault, gate, &context.dialog);
            // Qt emits destroyed before it deletes the children, so the controller is still alive
            // when it is disposed of.
            QObject::connect(&context.dialog, &QObject::destroyed, controller,
                             [controller] { controller->dispose(); });
        }
        AiSettingsSectionServices services;
        services.preferences = context.services.preferences;
        services.gate = gate;
        const std::function<void(SettingsToastKind, const QString&)> showToast = context.services.hooks.showToast;
        QPointer<SettingsDialog> dialog = &context.dialog;
        // A toast that arrives after the dialog is gone is dropped here.
        services.showToast = [showToast, dialog](const QString& message, bool error) {
            if (showToast && dialog)
                showToast(error ? SettingsToastKind::error : SettingsToastKind::success, message);
        };
        return new AiSettingsSection(controller, std::move(services), &context.dialog);
    };
}

} // namespace orvanta
