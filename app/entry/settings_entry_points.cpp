#include "app/entry/settings_entry_points.h"

#include "app/startup/service_registry.h"
#include "design/overlays/toast_center.h"
#include "reminders/notification_state.h"
#include "settings/backup/backup_controller.h"
#include "settings/dialog/settings_dialog.h"
#include "settings/preferences_store.h"
#include "settings/settings_controller.h"

#include <QPointer>

namespace orvanta {

void openSettingsFrom(QWidget* context, ServiceRegistry& registry, SettingsController* settings,
                      SettingsSectionId section)
{
    if (!context || SettingsDialogState::openDialogCount() >= 1)
        return;
    SettingsDialogServices services;
    services.preferences = registry.get<PreferencesStore>();
    if (registry.isRegistered<NotificationStateController>())
        services.notifications = registry.get<NotificationStateController>();
    services.registry = &registry;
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
    openSettings(context, settings, std::move(services), section); // runs until the dialog closes
}

} // namespace orvanta
