#pragma once
// The inputs of the event panel's controller: one kind per user action or internal event. The
// controller handles them one at a time in arrival order; save, close and delete carry a reply
// that the sender may await.
#include "editor/ai_interpretation.h"
#include "editor/event_panel_state.h"
#include "events/event_color.h"
#include "events/event_draft.h"
#include "events/event_reminder.h"
#include "events/repeat_rule.h"
#include "events/usecases/event_change_watcher.h"

#include <QCoro/QCoroTask>
#include <coroutine>
#include <memory>
#include <optional>
#include <set>
#include <variant>

namespace orvanta {

// A one-shot answer to one input. Answering twice keeps the first answer. An awaiting
// coroutine resumes from the event loop, never inside the controller's handler.
template <typename T>
class PanelReply {
public:
    bool answered() const { return value_.has_value(); }
    void answer(T value);
    const std::optional<T>& value() const { return value_; }

    auto operator co_await();

private:
    std::optional<T> value_;
    std::coroutine_handle<> waiter_;
};

namespace detail {
// Resumes the coroutine from the event loop of the current thread.
void resumeLater(std::coroutine_handle<> handle);
} // namespace detail

template <typename T>
void PanelReply<T>::answer(T value) {
    if (value_) return;
    value_ = std::move(value);
    if (auto waiter = std::exchange(waiter_, {})) detail::resumeLater(waiter);
}

template <typename T>
auto PanelReply<T>::operator co_await() {
    struct Awaiter {
        PanelReply* reply;
        bool await_ready() const noexcept { return reply->answered(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept { reply->waiter_ = handle; }
        T await_resume() const { return *reply->value_; }
    };
    return Awaiter{this};
}

// The answer of a reply that carries no value.
struct PanelDone {
    bool operator==(const PanelDone&) const = default;
};

struct PanelOpenEventRequested {
    int eventId = 0;
    std::optional<FloatingDateTime> occurrence;
};

struct PanelNewEventRequested {
    FloatingDateTime day{};
    std::optional<FloatingDateTime> start;
    std::optional<FloatingDateTime> end;
    bool allDay = false;
    // A duplicate: the draft to start from.
    std::optional<EventDraft> copyFrom;
};

struct PanelTitleChanged {
    QString title;
};

struct PanelAllDayChanged {
    bool allDay = false;
};

struct PanelDayChanged {
    FloatingDateTime day{};
};

struct PanelStartTimeChanged {
    int minuteOfDay = 0;
};

struct PanelEndTimeChanged {
    int minuteOfDay = 0;
};

struct PanelLastDayChanged {
    FloatingDateTime lastDay{};
};

struct PanelRepeatChanged {
    RepeatKind kind = RepeatKind::none;
};

struct PanelWeekdaysChanged {
    std::set<int> weekdays; // 1 = Monday .. 7 = Sunday
};

struct PanelUntilChanged {
    // Absent clears the last date.
    std::optional<FloatingDateTime> until;
};

struct PanelReminderChanged {
    EventReminder reminder;
};

struct PanelColorChosen {
    EventColor color;
};

struct PanelLocationChanged {
    QString location;
};

struct PanelNotesChanged {
    QString notes;
};

struct PanelSaveRequested {
    std::shared_ptr<PanelReply<PanelSaveResult>> reply;
    bool asNew = false;
};

struct PanelCloseRequested {
    std::shared_ptr<PanelReply<PanelDone>> reply;
};

struct PanelDeleteRequested {
    int eventId = 0;
    std::shared_ptr<PanelReply<bool>> reply;
};

struct PanelWatchedEventChanged {
    EventVersion version;
};

struct PanelSeeTheirsRequested {};
struct PanelKeepMineRequested {};
struct PanelNowRefreshed {};
struct PanelInterpretRequested {};

struct PanelInterpretationReceived {
    int serial = 0;
    InterpretationResult result;
    EventDraft requestDraft;
};

struct PanelInterpretationFailed {
    int serial = 0;
    AiClientErrorKind kind = AiClientErrorKind::requestFailed;
};

struct PanelInterpretationUndone {};

using EventPanelEvent =
    std::variant<PanelOpenEventRequested, PanelNewEventRequested, PanelTitleChanged, PanelAllDayChanged, PanelDayChanged,
                 PanelStartTimeChanged, PanelEndTimeChanged, PanelLastDayChanged, PanelRepeatChanged,
                 PanelWeekdaysChanged, PanelUntilChanged, PanelReminderChanged, PanelColorChosen, PanelLocationChanged,
                 PanelNotesChanged, PanelSaveRequested, PanelCloseRequested, PanelDeleteRequested,
                 PanelWatchedEventChanged, PanelSeeTheirsRequested, PanelKeepMineRequested, PanelNowRefreshed,
                 PanelInterpretRequested, PanelInterpretationReceived, PanelInterpretationFailed,
                 PanelInterpretationUndone>;

} // namespace orvanta
