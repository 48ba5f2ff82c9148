#pragma once
// What a tap on a reminder or its "snooze" button does: the use case decides and acts on the
// data, the handler takes the responses one at a time and hands the main window its signals.
#include "app/clock/clock_service.h"
#include "app/startup/startup_notification_response.h"
#include "events/floating_time.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace orvanta {

class Clock;
class EventStore;
class NotificationService;
class ReminderPlanner;
class ReminderSettings;
class SnoozeOccurrenceUseCase;

struct OpenOccurrence {
    int eventId = 0;
    FloatingDateTime occurrenceStart{};
    bool operator==(const OpenOccurrence&) const = default;
};
struct Snoozed {
    int eventId = 0;
    FloatingDateTime occurrenceStart{};
    FloatingDateTime until{};
    bool operator==(const Snoozed&) const = default;
};
// The event, or the occurrence the notification named, no longer exists.
struct EventGone {
    qint64 eventId = 0;
    bool operator==(const EventGone&) const = default;
};
struct Ignored {
    bool operator==(const Ignored&) const = default;
};
using NotificationOutcome = std::variant<OpenOccurrence, Snoozed, EventGone, Ignored>;

struct OpenEventSignal {
    int eventId = 0;
    FloatingDateTime occurrenceStart{};
    bool operator==(const OpenEventSignal&) const = default;
};
struct EventUnavailableSignal {
    bool operator==(const EventUnavailableSignal&) const = default;
};
// A tap that opens nothing (the test notification, say): the window only comes forward.
struct PlainTapSignal {
    bool operator==(const PlainTapSignal&) const = default;
};
using NotificationSignal = std::variant<OpenEventSignal, EventUnavailableSignal, PlainTapSignal>;

class RespondToNotificationUseCase {
public:
    RespondToNotificationUseCase(std::shared_ptr<EventStore> store, std::shared_ptr<ReminderSettings> settings,
                                 std::shared_ptr<SnoozeOccurrenceUseCase> snooze,
                                 std::shared_ptr<ReminderPlanner> planner, std::shared_ptr<const Clock> clock);

    // A tap opens the occurrence; "snooze" snoozes it; a vanished event or occurrence re-plans
    // and reports it gone; anything else is ignored. Failures reach the caller.
    QCoro::Task<NotificationOutcome> call(NotificationResponse response);

private:
    std::shared_ptr<EventStore> store_;
    std::shared_ptr<ReminderSettings> settings_;
    std::shared_ptr<SnoozeOccurrenceUseCase> snooze_;
    std::shared_ptr<ReminderPlanner> planner_;
    std::shared_ptr<const Clock> clock_;
};

class NotificationResponseHandler : public std::enable_shared_from_this<NotificationResponseHandler> {
public:
    using SignalListener = std::function<void(const NotificationSignal&)>;

    NotificationResponseHandler(std::shared_ptr<NotificationService> service,
                                std::shared_ptr<RespondToNotificationUseCase> respond);
    ~NotificationResponseHandler();

    // Hands every response of the service to handle() from now on; a second call does nothing.
    void start();
    void stop();
    bool isStarted() const { return subscription_.has_value(); }

    // Queues the response behind those before it; completes with its outcome. Never fails.
    QCoro::Task<NotificationOutcome> handle(NotificationResponse response);

    // The main window's end: signals go to the listeners; with none, the latest one is held.
    int listen(SignalListener listener);
    void unlisten(int id);
    std::optional<NotificationSignal> takePending();

    // Called for every tap before it is handled, and for a snooze whose event is gone before the
    // window is told (the window comes forward).
    void setTapReaction(std::function<void()> reaction) { tapReaction_ = std::move(reaction); }

private:
    QCoro::Task<NotificationOutcome> process(NotificationResponse response);
    void deliver(const NotificationSignal& signal);

    std::shared_ptr<NotificationService> service_;
    std::shared_ptr<RespondToNotificationUseCase> respond_;
    std::optional<int> subscription_;
    std::map<int, SignalListener> listeners_;
    int nextListener_ = 1;
    std::optional<NotificationSignal> pending_;
    StepQueue queue_;
    std::function<void()> tapReaction_;
};

} // namespace orvanta
