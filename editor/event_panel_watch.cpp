// The panel's watch of its open event, the reaction to each new record and the two answers to a
// changedElsewhere notice.
#include "editor/event_panel_core.h"
#include "engine/type_names.h"

namespace orvanta {

// Callers stop the previous watch first. Records are not handled in the callback but queued with
// add(), so they take their turn with the panel's other requests.
void EventPanelCore::watchEvent(const QString& uid) {
    if (ended_) return;
    watchedUid_ = uid;
    // The watch is owned by the core, so a strong pointer in its callback could keep both alive
    // for ever.
    std::weak_ptr<EventPanelCore> weak = weak_from_this();
    watch_ = services_.watcher->watch(
        uid,
        [weak](const EventVersion& record) {
            const auto core = weak.lock();
            if (core && !core->ended_) core->add(PanelWatchedEventChanged{record});
        },
        [](std::exception_ptr failure) {
            // A failed watch is only logged; the open event and its draft stay as they are.
            qCWarning(lcPanel).noquote() << QStringLiteral("painel: o acompanhamento falhou: ") + errorTypeName(failure);
        });
}

void EventPanelCore::stopWatching() {
    // The uid is forgotten first, so a record of it that already waits in the queue is ignored.
    std::unique_ptr<EventWatch> watch = std::move(watch_);
    watchedUid_.reset();
    // By now both members are empty, so a callback during cancel() finds no watch in place.
    if (watch) watch->cancel();
}

// Decides what a new record means for the open event. The order of the tests matters: an unchanged
// version first, then unchanged content, then unsaved edits, and only then may the panel's content
// be replaced or closed.
void EventPanelCore::onWatchedEventChanged(const EventVersion& record) {
    const EventPanelState& s = state_;
    // Late records of an event no longer open or watched are dropped. After deletedElsewhere
    // further records are ignored too, as the draft can then only be saved as a new event.
    if (s.status == PanelStatus::closed || !s.event || record.uid != s.event->uid || watchedUid_ != record.uid ||
        s.notice == PanelNotice::deletedElsewhere)
        return;

    // The same version: the panel's own save coming back, or a change without a new version
    // (a snooze), which only replaces the stored event.
    if (record.event && record.version == s.version) {
        if (*record.event != *s.event) publish(s.copyWith({.event = record.event}));
        return;
    }
    // A new version with the same editable content: only the version moves on.
    if (record.event && !s.notice && EventDraft::fromEvent(*record.event) == EventDraft::fromEvent(*s.event)) {
        publish(s.copyWith({.event = record.event, .version = record.version}));
        return;
    }
    // The edits win for now: event, version and baseline stay, and the other side is only set
    // aside with a notice.
    if (s.hasUnsavedChanges()) {
        if (!record.event) {
            publish(s.copyWith({.notice = std::optional(PanelNotice::deletedElsewhere),
                                .theirs = absent<CalendarEvent>,
                                .theirsVersion = record.version}));
        } else {
            publish(s.copyWith({.notice = std::optional(PanelNotice::changedElsewhere),
                                .theirs = record.event,
                                .theirsVersion = record.version}));
        }
        return;
    }
    if (!record.event) {
        // Copied because `s` refers to state_, which publish() replaces.
        const CalendarEvent gone = *s.event;
        stopWatching();
        EventPanelState next = freshState();
        next.outcome = PanelOutcome::deletedElsewhere;
        next.outcomeTitle = gone.title;
        next.outcomeEventId = gone.id;
        next.outcomeSerial = s.outcomeSerial + 1;
        publish(next);
        return;
    }
    // Nothing was being edited, so the panel takes over the new content, and the raised
    // fieldsRevision marks the texts as replaced.
    const EventDraft theirs = EventDraft::fromEvent(*record.event);
    publish(s.copyWith({.event = record.event,
                        .version = record.version,
                        .draft = theirs,
                        .baseline = theirs,
                        .notice = absent<PanelNotice>,
                        .theirs = absent<CalendarEvent>,
                        .theirsVersion = absent<QString>,
                        .saveFailed = false,
                        .fieldsRevision = s.fieldsRevision + 1}));
}

// Keeps the draft but rebases it on their event. With "A" open and "B" held in theirsVersion, the
// version becomes "B", so the next save passes its check and writes over "B". The texts do not
// change, so fieldsRevision stays.
void EventPanelCore::onKeepMine() {
    const EventPanelState& s = state_;
    if (s.notice != PanelNotice::changedElsewhere || !s.theirs) return;
    publish(s.copyWith({.event = s.theirs,
                        .version = s.theirsVersion,
                        .baseline = EventDraft::fromEvent(*s.theirs),
                        .notice = absent<PanelNotice>,
                        .theirs = absent<CalendarEvent>,
                        .theirsVersion = absent<QString>}));
}

// Drops the user's edits: draft and baseline both become their event, leaving nothing unsaved.
void EventPanelCore::onSeeTheirs() {
    const EventPanelState& s = state_;
    if (s.notice != PanelNotice::changedElsewhere || !s.theirs) return;
    const EventDraft theirs = EventDraft::fromEvent(*s.theirs);
    publish(s.copyWith({.event = s.theirs,
                        .version = s.theirsVersion,
                        .draft = theirs,
                        .baseline = theirs,
                        .notice = absent<PanelNotice>,
                        .theirs = absent<CalendarEvent>,
                        .theirsVersion = absent<QString>,
                        .saveFailed = false,
                        .fieldsRevision = s.fieldsRevision + 1}));
}

} // namespace orvanta
