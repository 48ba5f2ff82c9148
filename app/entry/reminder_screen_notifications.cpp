/*
 * Translates notification signals into the targets the screens understand, both for signals that
 * arrive while a listener is registered and for one held as pending. Both paths go through
 * targetOf, so a signal gives the same target either way.
 */
#include "app/entry/reminder_screen_notifications.h"

#include "reminders/notification_responses.h"
#include "reminders/notification_state.h"

namespace orvanta {

namespace {

// An open signal for event 7 becomes openEvent with id 7 and its occurrence start; the other kinds
// carry no event.
NotificationTarget targetOf(const NotificationSignal& signal)
{
    if (const auto* open = std::get_if<OpenEventSignal>(&signal))
        return NotificationTarget{NotificationTarget::Kind::openEvent, open->eventId, open->occurrenceStart};
    if (std::holds_alternative<EventUnavailableSignal>(signal))
        return NotificationTarget{NotificationTarget::Kind::missingEvent};
    // Any further signal type added to the variant also ends here unless it gets its own case.
    return NotificationTarget{NotificationTarget::Kind::plain};
}

} // namespace

ReminderScreenNotifications::ReminderScreenNotifications(std::shared_ptr<NotificationResponseHandler> responses,
                                                         std::shared_ptr<NotificationStateController> state)
    : responses_(std::move(responses)), state_(std::move(state))
{
}

ChangeSubscription ReminderScreenNotifications::targets(std::function<void(NotificationTarget)> open)
{
    const int id = responses_->listen([open = std::move(open)](const NotificationSignal& signal) { open(targetOf(signal)); });
    // Held weakly so that a subscription does not prolong the handler's life; once the handler is
    // gone, unsubscribing does nothing.
    std::weak_ptr<NotificationResponseHandler> weak = responses_;
    return ChangeSubscription([weak, id] {
        if (const auto responses = weak.lock())
            responses->unlisten(id);
    });
}

std::optional<NotificationTarget> ReminderScreenNotifications::takePendingTarget()
{
    if (const std::optional<NotificationSignal> pending = responses_->takePending())
        return targetOf(*pending);
    return std::nullopt;
}

QCoro::Task<> ReminderScreenNotifications::askAfterSave(std::optional<int> eventId)
{
    const std::shared_ptr<NotificationStateController> state = state_;
    co_await state->askAfterSave(eventId);
}

} // namespace orvanta
