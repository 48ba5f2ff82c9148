#pragma once
// The event panel's state: one immutable record per published change, its enumerations, and the
// two tests the main window runs before it lets the user leave the panel.
#include "editor/ai_interpretation.h"
#include "events/calendar_event.h"
#include "events/event_draft.h"

#include <QString>
#include <optional>

namespace orvanta {

// closed: no event in the panel; loading: the stored event is being read; ready: the draft can be
// edited and saved; saving: a save runs.
enum class PanelStatus { closed, loading, ready, saving };
// The conflict notice shown when the open event changed or went away elsewhere under unsaved edits.
enum class PanelNotice { changedElsewhere, deletedElsewhere };
enum class PanelAiStatus { idle, parsing, understood, noDate };
// The finished action reported with outcomeSerial.
enum class PanelOutcome { saved, deleted, deletedElsewhere };
// The answer to one save request.
enum class PanelSaveResult { saved, invalid, conflict, failed };

QString enumName(PanelStatus value);
QString enumName(PanelNotice value);
QString enumName(PanelAiStatus value);
QString enumName(PanelOutcome value);
QString enumName(PanelSaveResult value);

// All-day reminders fire at this minute of the day unless the settings say otherwise (08:00).
inline constexpr int kDefaultAllDayReminderTime = 480;

struct EventPanelState {
    // A closed state at `now`. Without a draft the draft is the default draft (empty title, start
    // and end at now, nothing else); without a baseline the baseline equals the draft.
    explicit EventPanelState(FloatingDateTime now, std::optional<EventDraft> draft = std::nullopt,
                             std::optional<EventDraft> baseline = std::nullopt);

    // The draft of a state made without one.
    static EventDraft defaultDraft(FloatingDateTime now);

    PanelStatus status = PanelStatus::closed;
    // The clock's time when the state was made.
    FloatingDateTime now{};
    // The stored event being edited; absent for an event not yet saved.
    std::optional<CalendarEvent> event;
    // The clock text of the stored event as last seen: the version the edits are based on.
    std::optional<QString> version;
    EventDraft draft;
    // What the draft is compared with to tell unsaved changes.
    EventDraft baseline;
    // The start of the occurrence the panel was opened on; absent for a new event.
    std::optional<FloatingDateTime> occurrence;
    bool showProblems = false;
    // Minutes after midnight; changes only when the controller builds a fresh state.
    int allDayReminderTime = kDefaultAllDayReminderTime;
    std::optional<PanelNotice> notice;
    // The other device's event, held while the changedElsewhere notice is shown.
    std::optional<CalendarEvent> theirs;
    std::optional<QString> theirsVersion;
    bool saveFailed = false;
    // Raised whenever the controller itself replaced the texts of title, location and notes.
    int fieldsRevision = 0;
    // Raised each time a new, unsaved event is started; changes only in a fresh state.
    int openSerial = 0;
    std::optional<PanelOutcome> outcome;
    QString outcomeTitle;
    std::optional<int> outcomeEventId;
    // Raised once per outcome: listeners act on a new value, never on `outcome` alone.
    int outcomeSerial = 0;
    PanelAiStatus aiStatus = PanelAiStatus::idle;
    // The merged draft of the last interpretation that found a date.
    std::optional<EventDraft> aiSuggestion;
    std::optional<AiClientErrorKind> aiFailure;
    // Raised once per interpretation failure other than a cancellation.
    int aiFailureSerial = 0;

    bool operator==(const EventPanelState&) const = default;

    // Fields a copy replaces. For the optional fields the outer optional tells whether the field
    // is given; a given std::nullopt inside clears it. allDayReminderTime and openSerial are not
    // here: a copy always keeps them.
    struct Changes {
        std::optional<PanelStatus> status{};
        std::optional<FloatingDateTime> now{};
        std::optional<std::optional<CalendarEvent>> event{};
        std::optional<std::optional<QString>> version{};
        std::optional<EventDraft> draft{};
        std::optional<EventDraft> baseline{};
        std::optional<std::optional<FloatingDateTime>> occurrence{};
        std::optional<bool> showProblems{};
        std::optional<std::optional<PanelNotice>> notice{};
        std::optional<std::optional<CalendarEvent>> theirs{};
        std::optional<std::optional<QString>> theirsVersion{};
        std::optional<bool> saveFailed{};
        std::optional<int> fieldsRevision{};
        std::optional<std::optional<PanelOutcome>> outcome{};
        std::optional<QString> outcomeTitle{};
        std::optional<std::optional<int>> outcomeEventId{};
        std::optional<int> outcomeSerial{};
        std::optional<PanelAiStatus> aiStatus{};
        std::optional<std::optional<EventDraft>> aiSuggestion{};
        std::optional<std::optional<AiClientErrorKind>> aiFailure{};
        std::optional<int> aiFailureSerial{};
    };
    EventPanelState copyWith(const Changes& changes) const;

    // Not closed, and the normalised draft differs from the normalised baseline.
    bool hasUnsavedChanges() const;
    // Unsaved changes, or an event deleted elsewhere that only a save as new would keep.
    bool needsConfirmationToLeave() const;
};

} // namespace orvanta
