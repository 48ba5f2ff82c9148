// Saving the panel's draft (create or update, with the version check and the read-back) and
// deleting an event from the panel.
#include "editor/event_panel_core.h"
#include "engine/type_names.h"
#include "events/usecases/event_use_cases.h"

#include <stdexcept>

namespace orvanta {

namespace {

// How many times one save checks the version before it gives up: another device that keeps
// writing the same content under new versions must not hold the save forever.
constexpr int kMaxVersionChecks = 3;

// The save wrote an event that could not be read again.
class SavedEventNotReadBack : public std::runtime_error {
public:
    SavedEventNotReadBack() : std::runtime_error("o compromisso gravado não foi lido de volta") {}
};

// An absent text and an empty one compare equal here, so a location left out of the draft and
// stored as "" is not taken for a change.
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a.value_or(QString()) == b.value_or(QString());
}

} // namespace

// The reply waits for the whole save and then carries its result; a request without a reply is
// saved just the same.
QCoro::Task<void> EventPanelCore::onSave(PanelSaveRequested input) {
    QCoro::Task<PanelSaveResult> saving = save(input.asNew);
    const PanelSaveResult result = co_await saving;
    if (input.reply) input.reply->answer(result);
}

// Each pass works from `pre`, a copy of the state taken before anything is awaited, because
// publish() replaces state_ along the way. Only a version that moved on without a conflict leads
// to another pass; every other path returns.
QCoro::Task<PanelSaveResult> EventPanelCore::save(bool asNew) {
    for (int check = 1;; ++check) {
        const EventPanelState pre = state_;
        // A save needs a ready panel, so one that starts while the panel is loading, saving or
        // closed fails and leaves the state untouched.
        if (pre.status != PanelStatus::ready) co_return PanelSaveResult::failed;
        // The conflict has to be settled first, through onKeepMine() or onSeeTheirs(); writing now
        // would overwrite the other version unasked.
        if (pre.notice == PanelNotice::changedElsewhere) co_return PanelSaveResult::conflict;
        // Saving as new is what keeps the edits of an event deleted elsewhere. The mode follows the
        // state this request finds, not the one it was sent from: a second press queued behind a
        // save that already created the event updates that event instead of creating another.
        const bool deletedElsewhere = pre.notice == PanelNotice::deletedElsewhere;
        const bool create = !pre.event || deletedElsewhere;
        Q_UNUSED(asNew);
        // A draft with a problem stops here, before anything is written, and the state stays ready
        // for corrections.
        if (validateDraft(pre.draft.normalized())) {
            publish(pre.copyWith({.showProblems = true}));
            co_return PanelSaveResult::invalid;
        }
        // An unchanged stored event needs no write and counts as saved. A create goes on even
        // without changes, since no stored event holds the draft yet.
        if (!create && !pre.hasUnsavedChanges()) co_return PanelSaveResult::saved;
        publish(pre.copyWith({.status = PanelStatus::saving, .saveFailed = false}));

        try {
            if (!create) {
                QCoro::Task<EventVersion> load = services_.watcher->load(pre.event->uid);
                const EventVersion record = co_await load;
                // The panel may have ended during the wait; nothing is published after that.
                if (ended_) co_return PanelSaveResult::failed;
                if (record.version != pre.version) {
                    // The ready state goes back first: onWatchedEventChanged() then judges the
                    // record against the old version and the user's edits, and a further pass does
                    // not fail on the saving status.
                    publish(pre);
                    onWatchedEventChanged(record);
                    if (state_.notice) co_return PanelSaveResult::conflict;
                    // With no edits left there is nothing to write, which counts as saved.
                    if (state_.status == PanelStatus::closed || !state_.hasUnsavedChanges())
                        co_return PanelSaveResult::saved;
                    // The content was the same and only the version moved, so the next pass starts
                    // from the new one. With a limit of 3, checks 1 and 2 go round again and a
                    // mismatch on check 3 ends in saveFailed.
                    if (check < kMaxVersionChecks) continue;
                    qCWarning(lcPanel).noquote()
                        << QStringLiteral("painel: falha ao salvar: a versão mudou a cada uma das %1 verificações")
                               .arg(kMaxVersionChecks);
                    publish(state_.copyWith({.saveFailed = true}));
                    co_return PanelSaveResult::failed;
                }
            }

            // Without an id the use case creates an event; with one it updates that event.
            QCoro::Task<SaveEventResult> write = services_.saver->call(
                SaveEventRequest{pre.draft, create ? std::nullopt : std::optional<int>(pre.event->id)});
            const SaveEventResult written = co_await write;
            // No id means that the draft was refused: the panel returns to ready with its problems
            // shown, as after the validation above.
            if (!written.eventId) {
                publish(pre.copyWith({.showProblems = true}));
                co_return PanelSaveResult::invalid;
            }
            QCoro::Task<std::optional<CalendarEvent>> read = services_.reader->call(*written.eventId);
            const std::optional<CalendarEvent> stored = co_await read;
            // Caught below, so it ends as a failed save like any other exception.
            if (!stored) throw SavedEventNotReadBack();
            // The version is read after the write. When the watch later reports this same save,
            // the versions match and it is not mistaken for a change made elsewhere.
            QCoro::Task<EventVersion> load = services_.watcher->load(stored->uid);
            const EventVersion record = co_await load;

            const EventDraft storedDraft = EventDraft::fromEvent(*stored);
            // The input fields need refilling only if the stored texts differ from the typed ones.
            // If "Dentist " came back as "Dentist", fieldsRevision would go from 4 to 5; with
            // equal texts it stays at 4.
            const bool textsChanged = stored->title != pre.draft.title || !sameText(stored->location, pre.draft.location) ||
                                      !sameText(stored->notes, pre.draft.notes);
            EventPanelState next = pre;
            next.status = PanelStatus::ready;
            // The record was read last, so its event is preferred; `stored` stands in if the event
            // has vanished in between.
            next.event = record.event ? record.event : stored;
            next.version = record.version;
            // Draft and baseline become equal, so hasUnsavedChanges() is false after the save.
            next.draft = storedDraft;
            next.baseline = storedDraft;
            next.notice.reset();
            next.theirs.reset();
            next.theirsVersion.reset();
            next.saveFailed = false;
            if (create) next.occurrence.reset();
            if (textsChanged) next.fieldsRevision = pre.fieldsRevision + 1;
            next.outcome = PanelOutcome::saved;
            next.outcomeTitle = stored->title;
            next.outcomeEventId = stored->id;
            next.outcomeSerial = pre.outcomeSerial + 1;
            publish(next);
            // A create brings a new uid and moves the watch to it; an update normally keeps the
            // watch it has. The state is published first, because onWatchedEventChanged() ignores
            // records whose uid is not that of the open event.
            if (watchedUid_ != stored->uid) {
                stopWatching();
                watchEvent(stored->uid);
            }
            co_return PanelSaveResult::saved;
        } catch (...) {
            qCWarning(lcPanel).noquote() << QStringLiteral("painel: falha ao salvar: ") +
                                                errorTypeName(std::current_exception());
        }
        // Built on `pre`, this returns the panel to ready with the draft intact, so the user can
        // try again.
        publish(pre.copyWith({.saveFailed = true}));
        co_return PanelSaveResult::failed;
    }
}

QCoro::Task<void> EventPanelCore::onDelete(PanelDeleteRequested input) {
    const EventPanelState& s = state_;
    // Tells whether the event to delete is the one open in the panel. It is settled before the
    // wait, as are the title and uid copied below, because `s` refers to the live state, which can
    // change meanwhile.
    const bool shown = s.status != PanelStatus::closed && s.event && s.event->id == input.eventId &&
                       s.notice != PanelNotice::deletedElsewhere;
    const QString title = shown ? s.event->title : QString();
    const QString uid = shown ? s.event->uid : QString();
    // Stopped before the delete, or the watch could report the panel's own deletion as one made
    // elsewhere.
    if (shown) stopWatching();

    bool deleted = true;
    try {
        QCoro::Task<void> remove = services_.deleter->call(input.eventId);
        co_await remove;
    } catch (...) {
        qCWarning(lcPanel).noquote() << QStringLiteral("painel: falha ao excluir: ") +
                                            errorTypeName(std::current_exception());
        deleted = false;
    }
    if (!deleted) {
        // The event is still open after a failed delete, so its watch starts again.
        if (shown) watchEvent(uid);
        if (input.reply) input.reply->answer(false);
        co_return;
    }
    if (shown) {
        cancelInterpretation();
        EventPanelState next = freshState();
        next.outcome = PanelOutcome::deleted;
        next.outcomeTitle = title;
        next.outcomeEventId = input.eventId;
        // Counted on from the live state rather than the fresh one, so listeners see a new value.
        next.outcomeSerial = state_.outcomeSerial + 1;
        publish(next);
    } else {
        // Another event, or none, is open: only the outcome fields change and any draft in
        // progress is kept.
        publish(state_.copyWith({.outcome = std::optional(PanelOutcome::deleted),
                                 .outcomeTitle = QString(),
                                 .outcomeEventId = std::optional(input.eventId),
                                 .outcomeSerial = state_.outcomeSerial + 1}),
                false);
    }
    if (input.reply) input.reply->answer(true);
}

} // namespace orvanta
