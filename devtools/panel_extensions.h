#pragma once
// The panel group: reads the event panel's state, opens an occurrence or a new event in it, looks
// at an open dialog, reads the test build's clipboard, and changes an event as another device
// would (through the sync source), so the panel's conflict notices can be exercised.
#include "devtools/dev_harness.h"
#include "events/floating_time.h"
#include "sync/hlc/hlc_timestamp.h"

#include <QJsonObject>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>

namespace orvanta {

class CalendarWindow;
class EventStore;
class EventSyncSource;
class QvDialog;
struct CalendarEvent;
struct CalendarState;
struct EventPanelState;

// A request that does not fit the program's state (an event that does not exist).
class DevStateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PanelDevServices {
    std::function<CalendarWindow*()> window; // the calendar screen; null while there is none
    std::function<std::shared_ptr<EventStore>()> events;
    std::function<std::shared_ptr<EventSyncSource>()> syncSource;
    QString outputDir; // where the test build's clipboard double keeps "clipboard.txt"
};

// The node of the simulated other device: never this device's.
inline constexpr char devRemoteNode[] = "beefbeefbeefbeefbeefbeefbeefbeef";

// The panel state answer from the panel's and the calendar's states, the length of the first open
// dialog's title (none without a dialog) and whether an editable text has the keyboard focus.
QJsonObject panelDevState(const EventPanelState& panel, const CalendarState& calendar,
                          std::optional<int> dialogTitleLength, bool textFieldFocused);
// The same read live from the window's panel, calendar, dialogs and focus.
QJsonObject panelDevState(CalendarWindow& window);

// The first open dialog of the application, depth first; none when no dialog is open.
QvDialog* firstOpenDevDialog();

// The clock value of a simulated change: now when it is later than the record's last
// milliseconds, else one millisecond after them; counter 0, the foreign node.
HlcTimestamp simulatedRemoteClock(std::int64_t lastMillis, std::int64_t nowMillis);
// The payload another device would send for `stored`: the local record's payload (when there is
// one) with the title replaced, start and end moved by `shiftMinutes` of wall-clock time, and the
// stored event's update time.
nlohmann::json simulatedRemotePayload(const CalendarEvent& stored, const std::optional<nlohmann::json>& recordPayload,
                                      std::optional<int> shiftMinutes, const std::optional<QString>& title);
// Writes another device's change of the event (a deletion when `deleted`, the title then ignored)
// through the sync source; throws DevStateError("o compromisso não existe") for an unknown id.
// Answers {"deleted": true, "id"} or {"applied": true, "id", "titleLength"}.
QCoro::Task<QJsonObject> applySimulatedRemoteChange(std::shared_ptr<EventStore> store,
                                                    std::shared_ptr<EventSyncSource> source, int id, bool deleted,
                                                    std::optional<int> shiftMinutes, std::optional<QString> title);

// {"length", "lines"} of the clipboard file's text; both null when the file does not exist.
QJsonObject devClipboardState(const QString& path);

// Registers "panel", "key", "type", "click", "dialog", "open", "new", "drag", "remote" and
// "clipboard", each behind the guard.
void registerPanelDevExtensions(DevExtensionRegistry& registry, PanelDevServices services);

} // namespace orvanta
