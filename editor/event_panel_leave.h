#pragma once
// The question asked before unsaved edits of the event panel would be lost: a new event whose
// title is still blank asks whether to discard it; any other draft asks whether to save the
// changes to the named event, with save (the default), don't save and cancel.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace orvanta {

class EventPanelController;
struct EventPanelState;

enum class PanelLeaveQuestion { none, discardNewEvent, saveChanges };

// Which question leaving the panel in this state needs (none: nothing would be lost).
PanelLeaveQuestion panelLeaveQuestion(const EventPanelState& state);
// The name the save question gives the event: the draft's title for a new event or one deleted
// elsewhere, else the stored event's title.
QString panelLeaveName(const EventPanelState& state);

// Asks in `context`'s window and answers true when the caller may go on: nothing to lose, the
// user discarded the edits, or saved them and the save succeeded. Cancel, dismissing the dialog,
// a save that was refused or failed (the panel keeps its draft and shows why), or the window
// going away answer false.
QCoro::Task<bool> askLeavePanel(QWidget* context, std::shared_ptr<EventPanelController> controller);

} // namespace orvanta
