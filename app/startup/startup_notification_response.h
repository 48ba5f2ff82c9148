#pragma once
// The notification response through which the system launched the application, as far as the
// start-up needs it.
#include <QString>
#include <optional>

namespace orvanta {

struct NotificationResponse {
    // Absent or empty for a plain tap, "snooze" for the snooze action.
    std::optional<QString> actionId;
    std::optional<QString> payload;
    bool operator==(const NotificationResponse&) const = default;
};

// True exactly when the app was launched by a notification's "snooze" action.
inline bool launchedBySnoozeAction(const std::optional<NotificationResponse>& response)
{
    return response && response->actionId == QStringLiteral("snooze");
}

} // namespace orvanta
