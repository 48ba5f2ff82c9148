/*
 * Builds and copies the panel's state and answers whether it holds edits that would be lost. A
 * change starts from an existing state: copyWith() duplicates it and overwrites just the fields
 * given, leaving the source as it was. Unsaved edits are not flagged anywhere but found by
 * comparing draft with baseline, so code that loads or stores an event has to set both. The
 * enumName() overloads turn the enumerations into text.
 */
#include "editor/event_panel_state.h"

namespace orvanta {

namespace {

// For a clearable field such as notice, T is itself an optional: a given value that holds
// std::nullopt empties the field, while one not given leaves it alone.
template <typename T> void take(T& field, const std::optional<T>& given) {
    if (given) field = *given;
}

} // namespace

// As in the overloads below, a value outside the enumeration gives an empty string.
QString enumName(PanelStatus value) {
    switch (value) {
    case PanelStatus::closed: return QStringLiteral("closed");
    case PanelStatus::loading: return QStringLiteral("loading");
    case PanelStatus::ready: return QStringLiteral("ready");
    case PanelStatus::saving: return QStringLiteral("saving");
    }
    return {};
}

QString enumName(PanelNotice value) {
    switch (value) {
    case PanelNotice::changedElsewhere: return QStringLiteral("changedElsewhere");
    case PanelNotice::deletedElsewhere: return QStringLiteral("deletedElsewhere");
    }
    return {};
}

QString enumName(PanelAiStatus value) {
    switch (value) {
    case PanelAiStatus::idle: return QStringLiteral("idle");
    case PanelAiStatus::parsing: return QStringLiteral("parsing");
    case PanelAiStatus::understood: return QStringLiteral("understood");
    case PanelAiStatus::noDate: return QStringLiteral("noDate");
    }
    return {};
}

QString enumName(PanelOutcome value) {
    switch (value) {
    case PanelOutcome::saved: return QStringLiteral("saved");
    case PanelOutcome::deleted: return QStringLiteral("deleted");
    case PanelOutcome::deletedElsewhere: return QStringLiteral("deletedElsewhere");
    }
    return {};
}

QString enumName(PanelSaveResult value) {
    switch (value) {
    case PanelSaveResult::saved: return QStringLiteral("saved");
    case PanelSaveResult::invalid: return QStringLiteral("invalid");
    case PanelSaveResult::conflict: return QStringLiteral("conflict");
    case PanelSaveResult::failed: return QStringLiteral("failed");
    }
    return {};
}

// `this->draft` is the member, already set because it is declared before baseline; the parameter
// of the same name may be empty.
EventPanelState::EventPanelState(FloatingDateTime now, std::optional<EventDraft> draft, std::optional<EventDraft> baseline)
    : now(now), draft(draft ? *draft : defaultDraft(now)), baseline(baseline ? *baseline : this->draft) {}

EventDraft EventPanelState::defaultDraft(FloatingDateTime now) {
    EventDraft draft;
    draft.start = now;
    draft.end = now;
    return draft;
}

// A field added to Changes also needs its line here, or the value given for it is silently
// dropped.
EventPanelState EventPanelState::copyWith(const Changes& c) const {
    EventPanelState copy = *this;
    take(copy.status, c.status);
    take(copy.now, c.now);
    take(copy.event, c.event);
    take(copy.version, c.version);
    take(copy.draft, c.draft);
    take(copy.baseline, c.baseline);
    take(copy.occurrence, c.occurrence);
    take(copy.showProblems, c.showProblems);
    take(copy.notice, c.notice);
    take(copy.theirs, c.theirs);
    take(copy.theirsVersion, c.theirsVersion);
    take(copy.saveFailed, c.saveFailed);
    take(copy.fieldsRevision, c.fieldsRevision);
    take(copy.outcome, c.outcome);
    take(copy.outcomeTitle, c.outcomeTitle);
    take(copy.outcomeEventId, c.outcomeEventId);
    take(copy.outcomeSerial, c.outcomeSerial);
    take(copy.aiStatus, c.aiStatus);
    take(copy.aiSuggestion, c.aiSuggestion);
    take(copy.aiFailure, c.aiFailure);
    take(copy.aiFailureSerial, c.aiFailureSerial);
    return copy;
}

bool EventPanelState::hasUnsavedChanges() const {
    if (status == PanelStatus::closed) return false;
    // Both sides are normalised, so differences that normalising removes do not count as edits.
    return draft.normalized() != baseline.normalized();
}

bool EventPanelState::needsConfirmationToLeave() const {
    // The notice counts by itself: even if the edits were undone, the draft is no longer backed by
    // a stored event.
    return hasUnsavedChanges() || notice == PanelNotice::deletedElsewhere;
}

} // namespace orvanta
