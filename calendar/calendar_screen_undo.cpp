// The drag-move undo record: the last move stays undoable for a few seconds.
#include "engine/one_shot_timer.h"
#include "calendar/calendar_screen_state.h"

namespace orvanta {

void CalendarScreenState::setMoveUndo(MoveUndoRecord record)
{
    moveUndoTimer_.reset();
    moveUndo_ = std::move(record);
    // Expiry only forgets the record: the menus read it again on their next rebuild.
    moveUndoTimer_ = services_.timers->start(kMoveUndoLifetime, [this] {
        moveUndo_.reset();
        moveUndoTimer_.reset();
    });
}

std::optional<MoveUndoRecord> CalendarScreenState::takeMoveUndo()
{
    moveUndoTimer_.reset();
    return std::exchange(moveUndo_, std::nullopt);
}

} // namespace orvanta
