#pragma once
// The stored events as the window's own operations read and change them: a look-up, a save of a
// draft over an existing event, the version record the undo of a drag compares, and a snooze.
// The application gives the event use cases; everything goes through them, so every change is
// recorded for sync and re-plans the reminders.
#include "events/calendar_event.h"
#include "events/event_draft.h"
#include "events/usecases/event_change_watcher.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace orvanta {

class GetEventUseCase;
class SaveEventUseCase;
class SnoozeOccurrenceUseCase;

class ScreenEvents {
public:
    virtual ~ScreenEvents() = default;
    // The live event with this id, none when it is gone.
    virtual QCoro::Task<std::optional<CalendarEvent>> find(int eventId) = 0;
    // The saved event's id, none when the draft broke a rule or the event was deleted meanwhile.
    virtual QCoro::Task<std::optional<int>> save(EventDraft draft, int eventId) = 0;
    virtual QCoro::Task<EventVersion> version(QString uid) = 0;
    // The end of the snooze, none when the event or that occurrence is gone.
    virtual QCoro::Task<std::optional<FloatingDateTime>> snooze(int eventId, FloatingDateTime occurrenceStart) = 0;
};

class UseCaseScreenEvents final : public ScreenEvents {
public:
    UseCaseScreenEvents(std::shared_ptr<GetEventUseCase> get, std::shared_ptr<SaveEventUseCase> save,
                        std::shared_ptr<EventChangeWatcher> watcher, std::shared_ptr<SnoozeOccurrenceUseCase> snooze);
    QCoro::Task<std::optional<CalendarEvent>> find(int eventId) override;
    QCoro::Task<std::optional<int>> save(EventDraft draft, int eventId) override;
    QCoro::Task<EventVersion> version(QString uid) override;
    QCoro::Task<std::optional<FloatingDateTime>> snooze(int eventId, FloatingDateTime occurrenceStart) override;

private:
    std::shared_ptr<GetEventUseCase> get_;
    std::shared_ptr<SaveEventUseCase> save_;
    std::shared_ptr<EventChangeWatcher> watcher_;
    std::shared_ptr<SnoozeOccurrenceUseCase> snooze_;
};

} // namespace orvanta
