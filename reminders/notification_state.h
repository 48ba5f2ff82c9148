#pragma once
// Whether this device can show reminders, for the screens that tell the user (the permission
// banner, the settings' notifications and events pages), and the user's actions around them:
// reminders on or off here, the permission question, the test notification, a retry.
#include "reminders/notification_service.h"
#include "reminders/reminder_environment.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace orvanta {

class Clock;
class EventStore;
class ReminderPlanner;
class ReminderSettings;
struct CalendarEvent;

struct NotificationState {
    DesktopReminderSystem system = DesktopReminderSystem::macos;
    bool remindHere = true;
    NotificationPermissionStatus permission = NotificationPermissionStatus::notAsked;
    std::optional<ReplanOutcome> lastOutcome;
    bool showsButtons = true;
    // "" before it was read; "Etc/Unknown" when the system's zone is unknown.
    QString timeZoneName;
    bool ready = false;

    // The permission banner shows exactly then: macOS, reminders on here, the last run planned
    // something, and no permission.
    bool needsPermission() const;
    bool operator==(const NotificationState&) const = default;
};

class NotificationStateController {
public:
    NotificationStateController(std::shared_ptr<ReminderEnvironment> environment,
                                std::shared_ptr<NotificationService> service,
                                std::shared_ptr<ReminderSettings> settings, std::shared_ptr<ReminderPlanner> planner,
                                std::shared_ptr<EventStore> store, std::shared_ptr<const Clock> clock);
    ~NotificationStateController();

    const NotificationState& state() const { return state_; }
    bool isStarted() const { return outcomeListener_.has_value(); }

    // Refreshes after every planning run from now on; completes after one refresh.
    QCoro::Task<> start();
    void stop();
    // Reads everything again; a failure keeps the state as it was.
    QCoro::Task<> refresh();
    QCoro::Task<> setRemindOnThisDevice(bool on);
    // The system's answer; remembers that the app has asked.
    QCoro::Task<bool> requestPermission();
    // After the editor saved an event: asks for the permission once per device, on macOS, when
    // that event would get a notification.
    QCoro::Task<> askAfterSave(std::optional<int> eventId);
    QCoro::Task<bool> hasPlannedReminder(CalendarEvent event);
    // Shows the test notification at once; true only when the system took it.
    QCoro::Task<bool> sendTest();
    QCoro::Task<> replanAndRefresh();
    QCoro::Task<> openSystemSettings();

    // Listeners are told only of a state that differs from the one before.
    int listen(std::function<void()> listener);
    void unlisten(int id);

private:
    void publish(NotificationState state);

    std::shared_ptr<ReminderEnvironment> environment_;
    std::shared_ptr<NotificationService> service_;
    std::shared_ptr<ReminderSettings> settings_;
    std::shared_ptr<ReminderPlanner> planner_;
    std::shared_ptr<EventStore> store_;
    std::shared_ptr<const Clock> clock_;
    NotificationState state_;
    std::optional<int> outcomeListener_;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvanta
