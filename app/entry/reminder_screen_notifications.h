#pragma once
// The main window's end of the reminders: notification taps as targets to open, held while no
// window listens, and the permission question after a save.
#include "calendar/state/calendar_screen_ports.h"

#include <memory>

namespace orvanta {

class NotificationResponseHandler;
class NotificationStateController;

class ReminderScreenNotifications final : public ScreenNotifications {
public:
    ReminderScreenNotifications(std::shared_ptr<NotificationResponseHandler> responses,
                                std::shared_ptr<NotificationStateController> state);

    ChangeSubscription targets(std::function<void(NotificationTarget)> open) override;
    std::optional<NotificationTarget> takePendingTarget() override;
    QCoro::Task<> askAfterSave(std::optional<int> eventId) override;

private:
    std::shared_ptr<NotificationResponseHandler> responses_;
    std::shared_ptr<NotificationStateController> state_;
};

} // namespace orvanta
