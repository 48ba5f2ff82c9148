#pragma once
// What the event panel's view reads from a panel state besides its fields: the errors and notes
// of the form, the draft read as an event, the occurrence the panel refers to, the reminder
// choices, and the colour rules of the colour row. Pure functions of their inputs.
#include "editor/event_panel_state.h"
#include "events/occurrences.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace orvanta {

// The whole days between the start's and the end's date of a timed draft (0 for all-day drafts).
int extraDays(const EventPanelState& state);
// An all-day draft whose last day is before its first day.
bool lastDayBeforeFirst(const EventPanelState& state);
// A weekly rule without any weekday chosen.
bool noWeekdaysChosen(const EventPanelState& state);
// A repeat rule whose last date is before the start's date.
bool untilBeforeStart(const EventPanelState& state);
// A monthly rule starting on day 29, 30 or 31: some months skip the event.
bool showsMonthDayNote(const EventPanelState& state);

// The draft as an event: a new one with id 0, no uid and the state's now as its times; a stored
// one keeps its identity, snooze fields and times and takes the normalised draft's fields.
CalendarEvent draftAsEvent(const EventPanelState& state);
// Whether the reminder of the draft can no longer ring: a one-off event whose reminder time is
// not after now, a repeating one without an occurrence after now. Not shown for a draft that
// breaks a rule other than the empty title.
bool reminderInPast(const EventPanelState& state);
// The event's reminder time for `start` (its date for an all-day event) is not after `now`.
bool reminderAlreadyPassed(const CalendarEvent& event, FloatingDateTime now, int allDayReminderTime);

// The occurrence the panel refers to: none without a stored event or after it was deleted
// elsewhere; the opened occurrence when the event has one starting then; the start of a one-off
// event; else the occurrence in progress or the next one; else the event's own start.
std::optional<EventOccurrence> currentOccurrence(const EventPanelState& state);
// The current occurrence's reminder has fired and the occurrence has not ended.
bool canPostponeReminder(const EventPanelState& state);
// The AI suggestion read as an event and its occurrence at (or after) its start.
std::optional<EventOccurrence> interpretedOccurrence(const EventPanelState& state);

// The reminders the reminder choice offers: none and 0, 1, 2 days before an all-day event; none
// and 0, 5, 10, 15, 30, 60, 120, 1440 minutes before a timed one.
QList<EventReminder> reminderOptions(bool allDay);

// The colour row's colour of the draft: the swatch for the theme's brightness, none for "none".
std::optional<ColorArgb> currentSwatch(const EventColor& color, bool dark);
// "#RRGGBB" texts parsed as opaque colours; texts that do not parse are dropped.
QList<ColorArgb> colorsFromHex(const QStringList& texts);
// "#RRGGBB" with upper-case digits, alpha dropped.
QString colorHexText(ColorArgb color);
// The recent colours after `chosen` was used: it first, then the others without it, at most 8.
QStringList recentColorsWith(ColorArgb chosen, const QStringList& recent);
inline constexpr int kMaxRecentColors = 8;
inline constexpr int kMaxSavedColors = 16;
inline constexpr ColorArgb kDefaultCustomColor = ColorArgb::fromRgb(0xCDE3FF);

// What choosing a swatch does: the colour to send to the panel (none: nothing) and the new
// recent colours (none: they stay). Choosing the swatch of the event's own palette colour keeps
// the palette key and the recent colours; choosing its own custom colour only moves it to the
// front of the recent colours.
struct ColorChoiceOutcome {
    std::optional<EventColor> send;
    std::optional<QStringList> recentColors;
    bool operator==(const ColorChoiceOutcome&) const = default;
};
ColorChoiceOutcome chooseColorOutcome(const EventColor& draftColor, bool dark, ColorArgb chosen,
                                      const QStringList& recentColors);
// The recent colours the colour row offers: the parsed recent colours with the draft's own
// swatch in front when it is in neither list.
QList<ColorArgb> offeredRecentColors(const EventColor& draftColor, bool dark, const QStringList& recentColors,
                                     const QStringList& savedColors);
// Where the custom colour dialog starts: the draft's swatch, else the first saved colour, else
// #CDE3FF.
ColorArgb customDialogStartColor(const EventColor& draftColor, bool dark, const QStringList& savedColors);

} // namespace orvanta
