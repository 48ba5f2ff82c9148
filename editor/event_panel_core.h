#pragma once
// Inside the event panel's controller: the state, the input queue and the handlers. Kept apart
// from the QObject that the view sees so that a handler waiting on the database keeps what it
// works on alive after the window has gone; it then stops without publishing.
#include "editor/event_panel_controller.h"
#include "editor/event_panel_drafts.h"

#include <QLoggingCategory>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

Q_DECLARE_LOGGING_CATEGORY(lcPanel)

class EventWatch;

// A given, empty value for an optional field of EventPanelState::Changes (clears the field).
template <typename T> inline const std::optional<T> absent{};

class EventPanelCore : public std::enable_shared_from_this<EventPanelCore> {
public:
    explicit EventPanelCore(EventPanelServices services);
    ~EventPanelCore();

    // Called with every published state until the controller ends.
    std::function<void(const EventPanelState&)> onPublished;

    const EventPanelState& state() const { return state_; }
    bool ended() const { return ended_; }
    void add(EventPanelEvent input);
    void end();

private:
    static QCoro::Task<void> drain(std::shared_ptr<EventPanelCore> self);
    QCoro::Task<void> handle(EventPanelEvent input);

    // Stamps the clock's time (unless told not to) and publishes when the state changed.
    void publish(EventPanelState next, bool stampNow = true);
    // A closed state with the default fields; the field revision raised, the serials carried.
    EventPanelState freshState() const;

    // Opening, new events, edits, clock refresh, closing.
    QCoro::Task<void> readReminderDefaults();
    QCoro::Task<int> readAllDayReminderTime();
    QCoro::Task<void> onOpen(PanelOpenEventRequested input);
    QCoro::Task<void> onNewEvent(PanelNewEventRequested input);
    void onEdit(const EventPanelEvent& input);
    void applyDraft(const EventDraft& draft, bool showProblems = false);
    void onNowRefreshed();
    void onClose(const PanelCloseRequested& input);

    // The watch of the open event and the conflict notices.
    void watchEvent(const QString& uid);
    void stopWatching();
    void onWatchedEventChanged(const EventVersion& record);
    void onKeepMine();
    void onSeeTheirs();

    // Saving and deleting.
    QCoro::Task<void> onSave(PanelSaveRequested input);
    QCoro::Task<PanelSaveResult> save(bool asNew);
    QCoro::Task<void> onDelete(PanelDeleteRequested input);

    // Interpretation.
    void onInterpretRequested();
    static QCoro::Task<void> interpret(std::weak_ptr<EventPanelCore> core,
                                       std::shared_ptr<InterpretEventTextUseCase> interpreter,
                                       InterpretationRequest request, int serial);
    void onInterpretationReceived(const PanelInterpretationReceived& input);
    void onInterpretationFailed(const PanelInterpretationFailed& input);
    void onUndoInterpretation();
    void cancelInterpretation();

    EventPanelServices services_;
    EventPanelState state_;
    std::deque<EventPanelEvent> queue_;
    bool draining_ = false;
    bool ended_ = false;

    ReminderDefaults defaults_;
    AllDayMemories memories_;

    std::unique_ptr<EventWatch> watch_;
    std::optional<QString> watchedUid_;

    int interpretationSerial_ = 0;
    std::shared_ptr<AiCancellation> cancellation_;
    std::optional<EventDraft> undoDraft_;
};

// Answers a reply the handler left unanswered: the controller ended while the input waited.
void answerUnanswered(const EventPanelEvent& input);

} // namespace orvanta
