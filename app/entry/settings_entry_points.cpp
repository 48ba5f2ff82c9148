#include "app/entry/settings_entry_points.h"

#include "ai/ai_gate.h"
#include "ai/ui/ai_settings_page.h"
#include "app/startup/service_registry.h"
#include "app/window/qv_close_guard.h"
#include "calendar/window/key_bindings.h"
#include "design/overlays/toast_center.h"
#include "reminders/notification_state.h"
#include "settings/backup/backup_controller.h"
#include "settings/dialog/settings_dialog.h"
#include "settings/preferences_store.h"
#include "settings/secret_vault.h"
#include "settings/settings_controller.h"
#include "sync/ui/account_actions.h"
#include "sync/ui/account_section.h"
#include "sync/ui/account_ui_services.h"

#include <QPointer>

namespace orvanta {

namespace {

// Waits for the dialog to close, then reads the AI availability again, so the window's AI
// commands follow what was changed in the AI section.
QCoro::Task<> openThenRefreshAi(QWidget* context, SettingsController* settings, SettingsDialogServices services,
                                SettingsSectionId section, std::shared_ptr<AiGate> gate)
{
    QCoro::Task<> showing = openSettings(context, settings, std::move(services), section);
    co_await showing;
    if (gate)
        gate->refresh(); // runs on by itself
}

} // namespace

void openSettingsFrom(QWidget* context, ServiceRegistry& registry, SettingsController* settings,
                      SettingsSectionId section)
{
    const std::shared_ptr<AiGate> gate = registry.isRegistered<AiGate>() ? registry.get<AiGate>() : nullptr;
    if (!context || SettingsDialogState::openDialogCount() >= 1) {
        if (gate)
            gate->refresh(); // runs on by itself
        return;
    }
    SettingsDialogServices services;
    services.preferences = registry.get<PreferencesStore>();
    if (registry.isRegistered<NotificationStateController>())
        services.notifications = registry.get<NotificationStateController>();
    services.registry = &registry;
    if (registry.isRegistered<SecretVault>() && gate)
        services.pages[SettingsSectionId::ai] = aiSettingsPageFactory(registry.get<SecretVault>(), gate);
    if (registry.isRegistered<AccountActions>()) {
        ServiceRegistry* where = &registry;
        services.pages[SettingsSectionId::account] = [where](const SettingsPageContext& c) -> QWidget* {
            return new AccountSection(accountSectionServices(*where), &c.dialog);
        };
    }
    if (registry.isRegistered<BackupController>()) {
        services.backups = registry.get<BackupController>();
        // The data page shows when the last export was made; it follows the controller from here.
        services.backups->loadLastExport();
    }
    if (registry.isRegistered<ToastCenter>()) {
        const auto toasts = registry.get<ToastCenter>();
        QPointer<QWidget> window = context->window();
        services.hooks.showToast = [toasts, window](SettingsToastKind kind, const QString& message) {
            if (window)
                toasts->show(window, message, kind == SettingsToastKind::success ? QvToastKind::success
                                                                                 : QvToastKind::error);
        };
    }
    if (registry.isRegistered<QvCloseGuard>()) {
        const std::shared_ptr<QvCloseGuard> guard = registry.get<QvCloseGuard>();
        // Quit keeps working over the dialog; the dialog's unsaved edits are asked about first
        // and the quit goes on once the user lets them go.
        services.windowKeys.push_back({{intentName(MainIntent::quit), mainShortcut(MainIntent::quit)},
                                       [guard] { guard->quit(); /* runs on by itself */ }});
        const std::weak_ptr<QvCloseGuard> weakGuard = guard;
        services.opened = [weakGuard](SettingsDialog& dialog) {
            const auto g = weakGuard.lock();
            if (!g)
                return;
            const QPointer<SettingsDialog> shown = &dialog;
            const QvCloseGuard::Registration registration = g->addConfirmer(
                [shown]() -> QCoro::Task<QvCloseAnswer> {
                    if (!shown)
                        co_return QvCloseAnswer::proceed;
                    QCoro::Task<bool> leaving = shown->state().leave();
                    const bool gone = co_await leaving;
                    co_return gone ? QvCloseAnswer::proceed : QvCloseAnswer::cancel;
                },
                // Nobody to ask (a quit signal, the session ending): unsaved settings edits are
                // not worth keeping the application running for.
                []() -> QCoro::Task<QvCloseAnswer> { co_return QvCloseAnswer::proceed; });
            QObject::connect(&dialog, &QObject::destroyed, [weakGuard, registration] {
                if (const auto held = weakGuard.lock())
                    held->removeConfirmer(registration);
            });
        };
    }
    openThenRefreshAi(context, settings, std::move(services), section, gate); // runs until the dialog closes
}

} // namespace orvanta
