/*
 * Turns a tap or a snooze press on a notification into an action on the data and then into a
 * signal for the window. Responses from the service's stream wait their turn in a queue; process()
 * then has the use case decide the outcome from the payload, the stored event and the clock, and
 * maps that outcome to a signal. Signals go to the listeners of the moment, or the latest is held
 * until takePending() collects it. The handler must be owned by a shared_ptr, because start() and
 * handle() both derive pointers from that ownership.
 */
#include "reminders/notification_responses.h"

#include "database/event_store.h"
#include "events/clock.h"
#include "events/usecases/event_use_cases.h"
#include "reminders/notification_payload.h"
#include "reminders/notification_service.h"
#include "reminders/reminder_planner.h"
#include "reminders/reminder_settings.h"
#include "reminders/reminders_log.h"

#include <limits>

namespace orvanta {

namespace {

const QString kSnooze = QStringLiteral("snooze");

bool isTap(const NotificationResponse& response)
{
    return !response.actionId || response.actionId->isEmpty();
}

} // namespace

RespondToNotificationUseCase::RespondToNotificationUseCase(std::shared_ptr<EventStore> store,
                                                           std::shared_ptr<ReminderSettings> settings,
                                                           std::shared_ptr<SnoozeOccurrenceUseCase> snooze,
                                                           std::shared_ptr<ReminderPlanner> planner,
                                                           std::shared_ptr<const Clock> clock)
    : store_(std::move(store)),
      settings_(std::move(settings)),
      snooze_(std::move(snooze)),
      planner_(std::move(planner)),
      clock_(std::move(clock))
{
}

QCoro::Task<NotificationOutcome> RespondToNotificationUseCase::call(NotificationResponse response)
{
    // Absent and empty action ids become the same empty string, which means a tap from here on. An
    // unknown action ends before the payload is parsed or the store is read.
    const QString action = response.actionId.value_or(QString());
    if (!action.isEmpty() && action != kSnooze)
        co_return Ignored{};
    const std::optional<NotificationPayload> payload = parseNotificationPayload(response.payload);
    // Points into payload, which must live as long as this pointer is used. A payload that does
    // not parse and one of another kind both give null.
    const EventReminderPayload* reminder = payload ? std::get_if<EventReminderPayload>(&*payload) : nullptr;
    if (!reminder)
        co_return Ignored{};

    std::optional<CalendarEvent> event;
    std::optional<FloatingDateTime> occurrence;
    // An id beyond the store's range names no event (it must not wrap onto another one).
    if (reminder->eventId >= std::numeric_limits<int>::min() && reminder->eventId <= std::numeric_limits<int>::max()) {
        // Without the range test, id 4294967297 would narrow to 1 in a 32-bit int and find event
        // 1.
        QCoro::Task<std::optional<CalendarEvent>> lookup = store_->findById(int(reminder->eventId));
        event = co_await std::move(lookup);
    }
    if (event) {
        const FloatingDateTime now = clock_->now();
        const int allDayMinute = co_await settings_->readAllDayReminderTime();
        occurrence = resolvePayloadOccurrence(*event, *reminder, allDayMinute, now);
    }
    if (!event || !occurrence) {
        // The re-plan takes the stale notifications off the screen.
        co_await planner_->requestReplan();
        // Takes the id from the payload, since event may be empty here and the id may not fit an
        // int.
        co_return EventGone{reminder->eventId};
    }
    if (action.isEmpty())
        co_return OpenOccurrence{event->id, *occurrence};

    QCoro::Task<std::optional<FloatingDateTime>> snoozing = snooze_->call(SnoozeRequest{event->id, *occurrence});
    const std::optional<FloatingDateTime> until = co_await std::move(snoozing);
    // Asked for before the result is looked at, so an occurrence that could not be snoozed gets
    // its re-plan too.
    co_await planner_->requestReplan();
    if (!until)
        co_return EventGone{event->id};
    co_return Snoozed{event->id, *occurrence, *until};
}

NotificationResponseHandler::NotificationResponseHandler(std::shared_ptr<NotificationService> service,
                                                         std::shared_ptr<RespondToNotificationUseCase> respond)
    : service_(std::move(service)), respond_(std::move(respond))
{
}

NotificationResponseHandler::~NotificationResponseHandler()
{
    stop();
}

void NotificationResponseHandler::start()
{
    // A second subscription would handle each response twice and overwrite the id needed to end
    // the first.
    if (subscription_)
        return;
    // A strong pointer inside the stored callback would keep the handler alive until stop(), so
    // its destructor could not be the one to unsubscribe.
    std::weak_ptr<NotificationResponseHandler> weak = weak_from_this();
    subscription_ = service_->responses().listen([weak](const NotificationResponse& response) {
        if (const auto self = weak.lock())
            self->handle(response); // runs on by itself
    });
}

void NotificationResponseHandler::stop()
{
    if (!subscription_)
        return;
    // Only new responses are cut off; those already queued still run to their end.
    service_->responses().unlisten(*subscription_);
    subscription_.reset();
}

QCoro::Task<NotificationOutcome> NotificationResponseHandler::handle(NotificationResponse response)
{
    // Runs before the queue, so the window comes forward even while an earlier response is still
    // being processed.
    if (isTap(response) && tapReaction_)
        tapReaction_();
    // The handler outlives the responses it queued.
    const std::shared_ptr<NotificationResponseHandler> self = shared_from_this();
    // The place in the queue is taken before the first wait, so responses are processed in the
    // order handle() was called.
    const StepQueue::Turn turn = queue_.enqueue();
    co_await turn.previous->wait();
    NotificationOutcome outcome = Ignored{};
    // Nothing may escape before the turn is completed below, or every later response would wait
    // for ever. After a failure the outcome stays Ignored.
    try {
        QCoro::Task<NotificationOutcome> processing = process(response);
        outcome = co_await std::move(processing);
    } catch (...) {
    }
    turn.mine->complete();
    co_return outcome;
}

QCoro::Task<NotificationOutcome> NotificationResponseHandler::process(NotificationResponse response)
{
    // Stays Ignored when the use case throws: a failed tap then still sends a PlainTapSignal, a
    // failed snooze sends no signal.
    NotificationOutcome outcome = Ignored{};
    bool failed = false;
    try {
        QCoro::Task<NotificationOutcome> responding = respond_->call(response);
        outcome = co_await std::move(responding);
    } catch (...) {
        // C++ allows no co_await inside a catch block, so the flag carries the failure to the
        // restore below.
        failed = true;
        qCWarning(lcReminders).noquote() << QStringLiteral("avisos: o toque falhou: ")
                + backendErrorType(std::current_exception());
    }
    if (failed && response.actionId == kSnooze) {
        // The server took the notification away when the button was pressed; nothing was
        // snoozed, so the reminder goes back where the user saw it.
        QCoro::Task<> restoring = service_->restore(response);
        co_await std::move(restoring);
    }
    // A successful snooze matches none of these branches, so the window hears nothing of it.
    if (const auto* open = std::get_if<OpenOccurrence>(&outcome))
        deliver(OpenEventSignal{open->eventId, open->occurrenceStart});
    else if (std::holds_alternative<EventGone>(outcome)) {
        // A Snooze pressed on a reminder whose event is gone: the window comes forward too, so
        // the notice of what happened is seen (a tap brought it forward already).
        if (!isTap(response) && tapReaction_)
            tapReaction_();
        deliver(EventUnavailableSignal{});
    }
    else if (std::holds_alternative<Ignored>(outcome) && isTap(response))
        deliver(PlainTapSignal{});
    co_return outcome;
}

int NotificationResponseHandler::listen(SignalListener listener)
{
    // A held signal is not replayed to a new listener; it has to be fetched with takePending().
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void NotificationResponseHandler::unlisten(int id)
{
    listeners_.erase(id);
}

std::optional<NotificationSignal> NotificationResponseHandler::takePending()
{
    // Empties the slot as it reads it, so a held signal is given out once.
    return std::exchange(pending_, std::nullopt);
}

void NotificationResponseHandler::deliver(const NotificationSignal& signal)
{
    if (listeners_.empty()) {
        pending_ = signal; // the latest one wins
        return;
    }
    // The copy lets a listener add or remove listeners while it is told; one removed midway still
    // gets this signal.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        listener(signal);
}

} // namespace orvanta
