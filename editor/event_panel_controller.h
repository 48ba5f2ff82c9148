#pragma once
// The state holder behind the event panel: it takes the panel's inputs strictly one at a time in
// arrival order (a handler that waits for the settings, the database or the watch keeps the queue)
// and publishes a new EventPanelState after every change.
#include "editor/event_panel_events.h"
#include "editor/event_panel_state.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>

namespace orvanta {

class Clock;
class DeleteEventUseCase;
class EventChangeWatcher;
class EventPanelCore;
class GetEventUseCase;
class InterpretEventTextUseCase;
class PanelReminderSettings;
class SaveEventUseCase;

struct EventPanelServices {
    std::shared_ptr<GetEventUseCase> reader;
    std::shared_ptr<SaveEventUseCase> saver;
    std::shared_ptr<DeleteEventUseCase> deleter;
    std::shared_ptr<EventChangeWatcher> watcher;
    std::shared_ptr<PanelReminderSettings> settings;
    std::shared_ptr<const Clock> clock;
    // Absent while the application has no AI assistance: a request then fails as noApiKey.
    std::shared_ptr<InterpretEventTextUseCase> interpreter;
};

class EventPanelController : public QObject {
    Q_OBJECT
public:
    explicit EventPanelController(EventPanelServices services, QObject* parent = nullptr);
    // Ends the controller (close()).
    ~EventPanelController() override;

    const EventPanelState& state() const;

    // Queues one input; handled at once when nothing else is being handled.
    void add(EventPanelEvent input);

    // Queue an input and wait for the controller's answer.
    QCoro::Task<PanelSaveResult> save(bool asNew = false);
    QCoro::Task<void> closePanel();
    // True when the event was deleted.
    QCoro::Task<bool> deleteEvent(int eventId);

    // Ends the controller: the interpretation is cancelled, the watch stopped, no further input is
    // taken and results of requests still running are dropped. Waiting senders get failed, false
    // or done.
    void close();
    bool isClosed() const;

signals:
    void stateChanged(const orvanta::EventPanelState& state);

private:
    std::shared_ptr<EventPanelCore> core_;
};

} // namespace orvanta
