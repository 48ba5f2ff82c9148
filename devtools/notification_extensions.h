#pragma once
// The notifications group: looks into the reminder system's file-backed back-end of the test
// build and drives it as the system and the user would (fire, tap or snooze, permission, the
// in-app due timer), each answer carrying the back-end's state.
#include "devtools/dev_harness.h"

#include <QJsonObject>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class FileNotificationService;
class NotificationService;
struct NotificationState;
enum class SettingsSectionId;

struct NotificationDevServices {
    // The registered notification service.
    std::function<std::shared_ptr<NotificationService>()> service;
    // Re-plans all reminders (joins a run that is already waiting).
    std::function<QCoro::Task<>()> replan;
    // Reads the notification state again.
    std::function<QCoro::Task<>()> refresh;
    std::function<NotificationState()> state;
    // Whether the main window shows its calendar screen.
    std::function<bool()> hasCalendarScreen;
    // Opens the settings dialog at the section, unless one is already open.
    std::function<void(SettingsSectionId)> openSettings;
    // How many settings dialogs are open.
    std::function<int()> openSettingsDialogs;
    // The event panel's state as the panel group answers it; none without the calendar screen.
    std::function<std::optional<QJsonObject>()> panelState;
};

// The file-backed back-end behind `service`: itself, or the one the timed service shows through.
std::shared_ptr<FileNotificationService> findFileNotificationService(const std::shared_ptr<NotificationService>& service);

// Writes the back-end's report now and answers it with "status" (the notification state) added.
QJsonObject notificationDevState(FileNotificationService& backend, const NotificationState& state);

// Fires the pending notification with the id; false when it is not pending.
QCoro::Task<bool> deliverPendingNotification(std::shared_ptr<FileNotificationService> backend, qint64 id);
// Takes the shown notification out of the drawer and answers it as the user would (a tap, or
// the snooze action); false when it is not shown.
bool simulateNotificationResponse(FileNotificationService& backend, qint64 id, bool snooze);

// Registers "notifications", "replan", "notify", "respond", "permission", "tick" and
// "settings", each behind the guard.
void registerNotificationDevExtensions(DevExtensionRegistry& registry, NotificationDevServices services);

} // namespace orvanta
