/*
 * Carries the window's event operations over to the event use cases and the change watcher, one
 * call each, and hands back what they answer. Each method is a coroutine that first copies the
 * shared pointer it needs into its own frame, so after the wait it no longer reads a member of
 * this object.
 */
#include "calendar/state/screen_events.h"

#include "events/usecases/event_use_cases.h"

namespace orvanta {

UseCaseScreenEvents::UseCaseScreenEvents(std::shared_ptr<GetEventUseCase> get, std::shared_ptr<SaveEventUseCase> save,
                                         std::shared_ptr<EventChangeWatcher> watcher,
                                         std::shared_ptr<SnoozeOccurrenceUseCase> snooze)
    : get_(std::move(get)), save_(std::move(save)), watcher_(std::move(watcher)), snooze_(std::move(snooze))
{
}

QCoro::Task<std::optional<CalendarEvent>> UseCaseScreenEvents::find(int eventId)
{
    // The local copy keeps the use case alive until the call ends, even if this object is
    // destroyed while the coroutine is suspended.
    const std::shared_ptr<GetEventUseCase> get = get_;
    QCoro::Task<std::optional<CalendarEvent>> finding = get->call(eventId);
    std::optional<CalendarEvent> event = co_await finding;
    co_return event;
}

QCoro::Task<std::optional<int>> UseCaseScreenEvents::save(EventDraft draft, int eventId)
{
    const std::shared_ptr<SaveEventUseCase> save = save_;
    QCoro::Task<SaveEventResult> saving = save->call(SaveEventRequest{std::move(draft), eventId});
    const SaveEventResult result = co_await saving;
    // The caller gets the id alone; an empty one is the sole sign that nothing was saved.
    co_return result.eventId;
}

QCoro::Task<EventVersion> UseCaseScreenEvents::version(QString uid)
{
    const std::shared_ptr<EventChangeWatcher> watcher = watcher_;
    QCoro::Task<EventVersion> loading = watcher->load(std::move(uid));
    EventVersion version = co_await loading;
    co_return version;
}

QCoro::Task<std::optional<FloatingDateTime>> UseCaseScreenEvents::snooze(int eventId, FloatingDateTime occurrenceStart)
{
    const std::shared_ptr<SnoozeOccurrenceUseCase> snooze = snooze_;
    QCoro::Task<std::optional<FloatingDateTime>> snoozing = snooze->call(SnoozeRequest{eventId, occurrenceStart});
    const std::optional<FloatingDateTime> until = co_await snoozing;
    co_return until;
}

} // namespace orvanta
