// Drops from the grids and the undo of the last move: the move is saved through the use cases,
// and stays undoable for a few seconds while nothing else has changed the event.
#include "engine/one_shot_timer.h"
#include "engine/type_names.h"
#include "calendar/state/calendar_log.h"
#include "calendar/state/calendar_screen_state.h"
#include "calendar/state/screen_events.h"
#include "l10n/app_localizations.h"

namespace orvanta {

int CalendarScreenState::setMoveUndo(MoveUndoRecord record)
{
    moveUndoTimer_.reset();
    // The older move can no longer be undone: its toast must not offer it.
    if (moveUndo_)
        dismissMoveUndoToast();
    moveUndo_ = std::move(record);
    ++moveNumber_;
    // Expiry only forgets the record: the menus read it again on their next rebuild.
    moveUndoTimer_ = services_.timers->start(kMoveUndoLifetime, [this] {
        moveUndo_.reset();
        moveUndoTimer_.reset();
    });
    return moveNumber_;
}

void CalendarScreenState::dismissMoveUndoToast()
{
    if (moveUndoToast_ >= 0 && services_.toasts)
        services_.toasts->dismiss(moveUndoToast_);
    moveUndoToast_ = -1;
}

std::optional<MoveUndoRecord> CalendarScreenState::takeMoveUndo()
{
    moveUndoTimer_.reset();
    return std::exchange(moveUndo_, std::nullopt);
}

std::optional<QString> CalendarScreenState::dragBlockReason(const EventOccurrence& occurrence) const
{
    const auto catalogue = texts();
    if (occurrence.event().repeat.repeats())
        return catalogue->dragRefusedRepeating();
    if (services_.panel) {
        const ScreenPanel::Report panel = services_.panel->report();
        // needsConfirmationToLeave without the deleted-elsewhere notice is exactly "unsaved edits".
        if (panel.open && !panel.deletedElsewhereNotice && panel.eventId == occurrence.event().id
            && panel.needsConfirmationToLeave)
            return catalogue->dragRefusedUnsaved();
    }
    return std::nullopt;
}

QCoro::Task<> CalendarScreenState::applyDrop(EventOccurrence occurrence, TimeRange range)
{
    // The grid showed the reason when it refused the drag.
    if (dragBlockReason(occurrence) || !services_.events)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ScreenEvents> events = services_.events;
    try {
        QCoro::Task<std::optional<CalendarEvent>> finding = events->find(occurrence.event().id);
        const std::optional<CalendarEvent> stored = co_await finding;
        if (!*alive || !mounted_)
            co_return;
        if (!stored) {
            toast(texts()->eventNoLongerExists(), ScreenToastKind::info);
            co_return;
        }
        if (!stored->sameTiming(EventDraft::fromEvent(occurrence.event()))) {
            // Another device or the panel moved it after the view was loaded: theirs stands.
            toast(texts()->eventChangedAfterwards(), ScreenToastKind::info);
            co_return;
        }
        const EventDraft previous = EventDraft::fromEvent(*stored);
        EventDraft moved = previous;
        moved.start = range.start;
        moved.end = range.end;
        QCoro::Task<std::optional<int>> saving = events->save(moved, stored->id);
        const std::optional<int> saved = co_await saving;
        if (!saved) {
            qCWarning(lcCalendar).noquote() << QStringLiteral("arrastar: o caso de uso recusou o quando novo");
            co_return;
        }
        QCoro::Task<EventVersion> reading = events->version(stored->uid);
        const EventVersion version = co_await reading;
        if (!*alive || !mounted_)
            co_return;
        const int move = setMoveUndo(MoveUndoRecord{stored->id, stored->uid, previous, version.version});
        // The moved occurrence stays selected at its new start.
        const std::optional<OccurrenceKey>& selection = calendar().state().selection;
        if (selection && selection->eventId == stored->id)
            calendar().add(CalendarSelectionChanged{OccurrenceKey{stored->id, range.start}, false});
        const EventTextFormats textFormats = formats();
        const QString when =
            stored->allDay ? shortDayText(textFormats, range.start) : dayAndTimeText(textFormats, range.start);
        if (services_.toasts) {
            const std::weak_ptr<bool> weak = alive;
            moveUndoToast_ = services_.toasts->show(texts()->movedTo(when), ScreenToastKind::info, std::nullopt,
                                                    [this, weak, move] {
                                                        if (const auto still = weak.lock(); still && *still)
                                                            undoMove(move); // runs on by itself
                                                    });
        }
    } catch (...) {
        qCWarning(lcCalendar).noquote() << QStringLiteral("arrastar: falhou: ") + errorTypeName(std::current_exception());
    }
}

QCoro::Task<> CalendarScreenState::undoMove(std::optional<int> move)
{
    if (!moveUndo_ || !services_.events || (move && *move != moveNumber_))
        co_return;
    // Forgotten at once: a second undo finds nothing. The toast that offered it goes too.
    const MoveUndoRecord record = *takeMoveUndo();
    dismissMoveUndoToast();
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ScreenEvents> events = services_.events;
    try {
        QCoro::Task<EventVersion> reading = events->version(record.uid);
        const EventVersion current = co_await reading;
        // Written back only while the event is exactly as the move left it.
        if (current.event && current.version == record.version) {
            QCoro::Task<std::optional<int>> saving = events->save(record.previousDraft, record.eventId);
            co_await saving;
            co_return;
        }
        if (*alive && mounted_)
            toast(texts()->eventChangedAfterwards(), ScreenToastKind::info);
    } catch (...) {
        qCWarning(lcCalendar).noquote() << QStringLiteral("desfazer: falhou: ") + errorTypeName(std::current_exception());
    }
}

} // namespace orvanta
