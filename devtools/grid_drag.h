#pragma once
// "drag": moves or resizes an event on the time grid, its all-day band or the month grid, or draws
// one on the time grid, with a pointer gesture as a person would, and measures how long the
// calendar takes to show the saved result.
#include "devtools/dev_harness.h"
#include "events/floating_time.h"

#include <QPointF>
#include <functional>
#include <optional>

namespace orvanta {

class CalendarWindow;
struct CalendarState;
struct EventOccurrence;

// A date-time parameter ("2024-05-01T09:30", seconds and milliseconds optional, no zone; a date
// alone is its midnight);
// throws std::invalid_argument for a text that is not one.
FloatingDateTime parseDevDateTime(const QString& text);

// The occurrence the parameters "id" (or else "title", "+" for a space) and "start" name among the loaded events'
// occurrences in the shown days; none without "id" and "title" or when nothing matches.
std::optional<EventOccurrence> findDevOccurrence(const CalendarState& state, const DevParams& params);

// The global point of a date-time on the time grid: the horizontal centre of its day's column,
// 48 px per hour from the column's midnight (+1); none when its day is not shown.
std::optional<QPointF> devGridPoint(FloatingDateTime at);

// Registers "drag" behind the guard; `window` gives the calendar screen. The answer carries the
// panel state's keys after "path" and "savedMs".
void registerGridDragDevExtension(DevExtensionRegistry& registry, std::function<CalendarWindow*()> window);

} // namespace orvanta
