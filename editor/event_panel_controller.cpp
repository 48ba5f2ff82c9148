/*
 * Queues the panel's inputs and handles them one at a time, so that each handler works on the
 * state left by the one before it, even when it had to wait for a read. The controller is a thin
 * QObject shell: it forwards inputs to a shared core and re-emits each state the core publishes.
 * Handlers build a changed copy of the state and hand it to publish, which alone replaces the
 * current one here and tells the view. Save, close and delete carry a reply that their caller
 * awaits; it is answered by the handler or, failing that, with a default. After the core has
 * ended, nothing more is published and new inputs are answered at once.
 */
#include "editor/event_panel_controller.h"

#include "database/app_database.h"
#include "editor/event_panel_core.h"
#include "engine/type_names.h"
#include "events/clock.h"
#include "events/usecases/event_use_cases.h"
#include "editor/panel_reminder_settings.h"

#include <chrono>

namespace orvanta {

Q_LOGGING_CATEGORY(lcPanel, "orvanta.editor")

namespace detail {

// The handle is resumed from a task posted to the calling thread's context, not from inside this
// call.
void resumeLater(std::coroutine_handle<> handle) {
    postResume(resumeContextForThisThread(), [handle] { handle.resume(); });
}

} // namespace detail

// Gives a waiting caller the negative or empty result when no handler did: a save failed, a delete
// returned false, a close is done. It also runs after inputs that were handled properly, so it
// relies on a reply keeping its first answer. Inputs without a reply need nothing.
void answerUnanswered(const EventPanelEvent& input) {
    if (const auto* save = std::get_if<PanelSaveRequested>(&input)) {
        if (save->reply) save->reply->answer(PanelSaveResult::failed);
    } else if (const auto* close = std::get_if<PanelCloseRequested>(&input)) {
        if (close->reply) close->reply->answer(PanelDone{});
    } else if (const auto* remove = std::get_if<PanelDeleteRequested>(&input)) {
        if (remove->reply) remove->reply->answer(false);
    }
}

// The controller the view sees.

EventPanelController::EventPanelController(EventPanelServices services, QObject* parent)
    : QObject(parent), core_(std::make_shared<EventPanelCore>(std::move(services))) {
    // The raw pointer is captured although a running drain can keep the core alive longer than the
    // controller. The destructor ends the core, and publish returns before this callback once that
    // has happened.
    core_->onPublished = [this](const EventPanelState& state) { emit stateChanged(state); };
}

EventPanelController::~EventPanelController() {
    close();
}

const EventPanelState& EventPanelController::state() const {
    return core_->state();
}

void EventPanelController::add(EventPanelEvent input) {
    core_->add(std::move(input));
}

// The reply is shared between this coroutine and the queued input, so it outlives whichever
// finishes first. If the core has ended, add answers it with failed straight away and the await
// does not hang.
QCoro::Task<PanelSaveResult> EventPanelController::save(bool asNew) {
    auto reply = std::make_shared<PanelReply<PanelSaveResult>>();
    core_->add(PanelSaveRequested{reply, asNew});
    co_return co_await *reply;
}

QCoro::Task<void> EventPanelController::closePanel() {
    auto reply = std::make_shared<PanelReply<PanelDone>>();
    core_->add(PanelCloseRequested{reply});
    co_await *reply;
}

QCoro::Task<bool> EventPanelController::deleteEvent(int eventId) {
    auto reply = std::make_shared<PanelReply<bool>>();
    core_->add(PanelDeleteRequested{eventId, reply});
    co_return co_await *reply;
}

void EventPanelController::close() {
    core_->end();
}

bool EventPanelController::isClosed() const {
    return core_->ended();
}

// The queue.

EventPanelCore::EventPanelCore(EventPanelServices services)
    : services_(std::move(services)), state_(services_.clock->now()) {}

EventPanelCore::~EventPanelCore() = default;

// When a drain is already running, even one suspended in a read, the input just joins the queue
// and is reached in its turn. An input sent from within onPublished therefore never runs inside
// the handler that published.
void EventPanelCore::add(EventPanelEvent input) {
    if (ended_) {
        answerUnanswered(input);
        return;
    }
    queue_.push_back(std::move(input));
    // The drain gets its own shared pointer because it can suspend and outlive the caller's hold
    // on the core. The returned task is dropped on purpose: a QCoro task starts at once and runs
    // on without it.
    if (!draining_) drain(shared_from_this());
}

void EventPanelCore::end() {
    if (ended_) return;
    cancelInterpretation();
    stopWatching();
    // onPublished stays: end() may run inside it; publish() does nothing once ended.
    ended_ = true;
    // The queue is emptied into a local before any reply is answered, since an answer can wake
    // code that calls add or end again. The input being handled at this moment is not in here;
    // drain answers that one when its handler returns.
    std::deque<EventPanelEvent> waiting = std::move(queue_);
    queue_.clear();
    for (const EventPanelEvent& input : waiting) answerUnanswered(input);
}

QCoro::Task<void> EventPanelCore::drain(std::shared_ptr<EventPanelCore> self) {
    self->draining_ = true;
    while (!self->ended_ && !self->queue_.empty()) {
        // Taken out of the queue before handling, because the handler may add inputs while this
        // one is still in use.
        EventPanelEvent input = std::move(self->queue_.front());
        self->queue_.pop_front();
        try {
            QCoro::Task<void> handling = self->handle(input);
            co_await handling;
        } catch (...) {
            // A handler lets nothing out on purpose; this keeps the queue going if one ever does.
            qCWarning(lcPanel).noquote() << QStringLiteral("painel: uma entrada falhou: ") +
                                                errorTypeName(std::current_exception());
        }
        // Reached after a normal return and after an exception alike, so a caller awaiting a reply
        // is released even if the handler gave up early.
        answerUnanswered(input);
    }
    self->draining_ = false;
}

// The input is taken by value so that it lives in this coroutine's frame: the pointers from get_if
// stay valid across the awaits, and drain keeps its own copy for answerUnanswered.
QCoro::Task<void> EventPanelCore::handle(EventPanelEvent input) {
    if (const auto* open = std::get_if<PanelOpenEventRequested>(&input)) {
        QCoro::Task<void> task = onOpen(*open);
        co_await task;
    } else if (const auto* created = std::get_if<PanelNewEventRequested>(&input)) {
        QCoro::Task<void> task = onNewEvent(*created);
        co_await task;
    } else if (const auto* save = std::get_if<PanelSaveRequested>(&input)) {
        QCoro::Task<void> task = onSave(*save);
        co_await task;
    } else if (const auto* remove = std::get_if<PanelDeleteRequested>(&input)) {
        QCoro::Task<void> task = onDelete(*remove);
        co_await task;
    } else if (const auto* close = std::get_if<PanelCloseRequested>(&input)) {
        onClose(*close);
    } else if (const auto* watched = std::get_if<PanelWatchedEventChanged>(&input)) {
        onWatchedEventChanged(watched->version);
    } else if (std::holds_alternative<PanelSeeTheirsRequested>(input)) {
        onSeeTheirs();
    } else if (std::holds_alternative<PanelKeepMineRequested>(input)) {
        onKeepMine();
    } else if (std::holds_alternative<PanelNowRefreshed>(input)) {
        onNowRefreshed();
    } else if (std::holds_alternative<PanelInterpretRequested>(input)) {
        onInterpretRequested();
    } else if (const auto* received = std::get_if<PanelInterpretationReceived>(&input)) {
        onInterpretationReceived(*received);
    } else if (const auto* failed = std::get_if<PanelInterpretationFailed>(&input)) {
        onInterpretationFailed(*failed);
    } else if (std::holds_alternative<PanelInterpretationUndone>(input)) {
        onUndoInterpretation();
    } else {
        onEdit(input);
    }
}

// A state equal to the current one is dropped without a signal. The new state is stored before
// onPublished runs, so a listener that calls state() already sees it.
void EventPanelCore::publish(EventPanelState next, bool stampNow) {
    if (ended_) return;
    if (stampNow) next.now = services_.clock->now();
    if (next == state_) return;
    state_ = std::move(next);
    if (onPublished) onPublished(state_);
}

// Resets everything except the counters the view compares with what it has already handled. Going
// from fieldsRevision 4 to 5 makes the text editors reload, while the unchanged serials keep an
// old focus request or failure from being acted on twice.
EventPanelState EventPanelCore::freshState() const {
    EventPanelState fresh(services_.clock->now());
    fresh.fieldsRevision = state_.fieldsRevision + 1;
    fresh.openSerial = state_.openSerial;
    fresh.outcomeSerial = state_.outcomeSerial;
    fresh.aiFailureSerial = state_.aiFailureSerial;
    return fresh;
}

// Settings.

QCoro::Task<void> EventPanelCore::readReminderDefaults() {
    // Each default is stored as soon as it is read. If the second read throws, the new timed
    // default stays and the all-day one keeps its former value; the opening goes on either way.
    try {
        QCoro::Task<std::optional<int>> minutesRead = services_.settings->readDefaultReminderMinutes();
        const std::optional<int> minutes = co_await minutesRead;
        defaults_.timed = minutesReminderOrNone(minutes);
        QCoro::Task<std::optional<int>> daysRead = services_.settings->readDefaultAllDayReminderDays();
        const std::optional<int> days = co_await daysRead;
        defaults_.allDay = daysReminderOrNone(days);
    } catch (...) {
        qCWarning(lcPanel).noquote() << QStringLiteral("painel: os padrões do aviso não foram lidos: ") +
                                            errorTypeName(std::current_exception());
    }
}

QCoro::Task<int> EventPanelCore::readAllDayReminderTime() {
    try {
        QCoro::Task<int> read = services_.settings->readAllDayReminderTime();
        const int minute = co_await read;
        co_return minute;
    } catch (...) {
        qCWarning(lcPanel).noquote() << QStringLiteral("painel: a hora dos avisos de dia inteiro não foi lida: ") +
                                            errorTypeName(std::current_exception());
    }
    co_return kDefaultAllDayReminderTime;
}

// Opening a stored event.

QCoro::Task<void> EventPanelCore::onOpen(PanelOpenEventRequested input) {
    // The event is already in the panel, so only the occurrence changes and unsaved edits survive.
    // One deleted elsewhere is excluded and goes through the full read below.
    if (state_.status != PanelStatus::closed && state_.notice != PanelNotice::deletedElsewhere && state_.event &&
        state_.event->id == input.eventId) {
        publish(state_.copyWith({.occurrence = input.occurrence}));
        co_return;
    }
    stopWatching();
    cancelInterpretation();
    memories_ = {};
    publish(state_.copyWith({.status = PanelStatus::loading, .aiStatus = PanelAiStatus::idle,
                             .aiSuggestion = absent<EventDraft>}));

    QCoro::Task<void> defaults = readReminderDefaults();
    co_await defaults;
    QCoro::Task<int> reminderTime = readAllDayReminderTime();
    const int allDayReminderTime = co_await reminderTime;

    std::optional<CalendarEvent> event;
    EventVersion record;
    try {
        QCoro::Task<std::optional<CalendarEvent>> read = services_.reader->call(input.eventId);
        event = co_await read;
        if (event) {
            QCoro::Task<EventVersion> load = services_.watcher->load(event->uid);
            record = co_await load;
        }
    } catch (...) {
        // Left in loading the panel could never be used again; it closes as for a missing event.
        qCWarning(lcPanel).noquote() << QStringLiteral("painel: falha ao abrir o compromisso: ") +
                                            errorTypeName(std::current_exception());
        // Also drops an event that was read but whose version could not be loaded, so both
        // failures take the missing-event path.
        event.reset();
    }
    if (!event) {
        publish(freshState());
        co_return;
    }
    EventPanelState next = freshState();
    next.status = PanelStatus::ready;
    next.event = record.event ? record.event : event;
    next.version = record.version;
    next.draft = EventDraft::fromEvent(*event);
    next.baseline = next.draft;
    next.occurrence = input.occurrence;
    next.allDayReminderTime = allDayReminderTime;
    publish(next);
    watchEvent(event->uid);
}

// Starting a new event.

QCoro::Task<void> EventPanelCore::onNewEvent(PanelNewEventRequested input) {
    stopWatching();
    cancelInterpretation();
    memories_ = {};
    QCoro::Task<void> defaults = readReminderDefaults();
    co_await defaults;
    QCoro::Task<int> reminderTime = readAllDayReminderTime();
    const int allDayReminderTime = co_await reminderTime;

    EventDraft draft;
    EventDraft baseline;
    // The baseline of a copy lacks the title, so a copy with a title differs from its baseline
    // before the user edits anything.
    if (input.copyFrom) {
        draft = *input.copyFrom;
        baseline = draft;
        baseline.title.clear();
    } else {
        // Without an end the event covers one day: a start on Friday at 14:30 gives Friday as both
        // first and last day. The all-day wish counts only together with a start; otherwise the
        // next branch builds the draft from the day.
        if (input.start && input.allDay) {
            draft.allDay = true;
            draft.start = dateOnly(*input.start);
            draft.end = dateOnly(input.end ? *input.end : *input.start);
            draft.reminder = defaults_.allDay;
        } else if (!input.start) {
            draft = newEventDraft(input.day, services_.clock->now(), defaults_.timed);
        } else {
            draft.start = *input.start;
            // A start at 14:00 without an end gives 15:00.
            draft.end = input.end ? *input.end : addFloating(*input.start, std::chrono::hours(1));
            draft.reminder = defaults_.timed;
        }
        baseline = draft;
    }
    EventPanelState next = freshState();
    next.status = PanelStatus::ready;
    next.draft = draft;
    next.baseline = baseline;
    next.allDayReminderTime = allDayReminderTime;
    // The higher serial tells the view to move the focus to the title; opening a stored event
    // leaves it unchanged.
    next.openSerial = state_.openSerial + 1;
    publish(next);
}

// Field edits.

void EventPanelCore::applyDraft(const EventDraft& draft, bool showProblems) {
    // Any edit takes back the save failure. Problems are switched on here but not off: an edit
    // that does not ask for them leaves the current setting alone.
    EventPanelState::Changes changes{.draft = draft, .saveFailed = false};
    if (showProblems) changes.showProblems = true;
    publish(state_.copyWith(changes));
}

void EventPanelCore::onEdit(const EventPanelEvent& input) {
    if (state_.status == PanelStatus::closed) return;
    const EventDraft& draft = state_.draft;
    if (const auto* title = std::get_if<PanelTitleChanged>(&input)) {
        applyDraft(draft.copyWith({.title = title->title}), true);
    } else if (const auto* notes = std::get_if<PanelNotesChanged>(&input)) {
        applyDraft(draft.copyWith({.notes = std::optional<QString>(notes->notes)}));
    } else if (const auto* location = std::get_if<PanelLocationChanged>(&input)) {
        applyDraft(draft.copyWith({.location = std::optional<QString>(location->location)}));
    } else if (const auto* color = std::get_if<PanelColorChosen>(&input)) {
        applyDraft(draft.copyWith({.color = color->color}));
    } else if (const auto* reminder = std::get_if<PanelReminderChanged>(&input)) {
        applyDraft(draft.copyWith({.reminder = reminder->reminder}));
    } else if (const auto* until = std::get_if<PanelUntilChanged>(&input)) {
        // The time of day is cut off, and no date removes the end of the repetition.
        const OptionalDate date = until->until ? OptionalDate(dateOnly(*until->until)) : std::nullopt;
        applyDraft(draft.copyWith({.repeat = draft.repeat.withUntil(date)}));
    } else if (const auto* weekdays = std::get_if<PanelWeekdaysChanged>(&input)) {
        // Choosing weekdays makes the rule weekly whatever it was before, and carries its end date
        // over.
        applyDraft(draft.copyWith({.repeat = RepeatRule(WeeklyRepeat(weekdays->weekdays, draft.repeat.until()))}));
    } else if (const auto* repeat = std::get_if<PanelRepeatChanged>(&input)) {
        applyDraft(draft.copyWith({.repeat = repeatRuleFor(repeat->kind, draft.repeat, draft.start)}));
    } else if (const auto* lastDay = std::get_if<PanelLastDayChanged>(&input)) {
        applyDraft(draft.copyWith({.end = dateOnly(lastDay->lastDay)}));
    } else if (const auto* start = std::get_if<PanelStartTimeChanged>(&input)) {
        applyDraft(draftWithStartTime(draft, start->minuteOfDay));
    } else if (const auto* end = std::get_if<PanelEndTimeChanged>(&input)) {
        applyDraft(draftWithEndTime(draft, end->minuteOfDay));
    } else if (const auto* day = std::get_if<PanelDayChanged>(&input)) {
        applyDraft(draftWithDay(draft, day->day));
    } else if (const auto* allDay = std::get_if<PanelAllDayChanged>(&input)) {
        // Repeating the current value must not run the conversion, which works with the values
        // remembered from earlier switches.
        if (draft.allDay == allDay->allDay) return;
        applyDraft(draftWithAllDay(draft, allDay->allDay, memories_, defaults_));
    }
}

void EventPanelCore::onNowRefreshed() {
    if (state_.status == PanelStatus::closed) return;
    publish(state_);
}

void EventPanelCore::onClose(const PanelCloseRequested& input) {
    stopWatching();
    cancelInterpretation();
    // Published before the reply, so whoever awaits closePanel finds the panel already reset.
    publish(freshState());
    if (input.reply) input.reply->answer(PanelDone{});
}

} // namespace orvanta
