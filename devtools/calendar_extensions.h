#pragma once
// The calendar group: reads the main window's calendar and drives it (view, date, steps,
// selection, search), each driving call answering the state once the calendar shows the result
// and the next frame is drawn.
#include "devtools/dev_harness.h"
#include "events/floating_time.h"

#include <QJsonObject>
#include <functional>
#include <memory>

class QWidget;

namespace orvanta {

class CalendarWindow;
class Clock;
class ClockService;
class DevFrameClock;
class DockIconSink;
class ImportEventsUseCase;
class ReadBackupFileUseCase;
class TimeZoneSource;

struct CalendarDevServices {
    std::function<CalendarWindow*()> window; // the calendar screen; null while there is none
    std::function<std::shared_ptr<Clock>()> clock;
    std::function<std::shared_ptr<ClockService>()> clockService;
    std::function<std::shared_ptr<TimeZoneSource>()> zones;
    // The main window, the first root of the accessibility dump; null while there is none.
    std::function<QWidget*()> mainWindow;
    DevFrameClock* frames = nullptr;
    std::function<std::shared_ptr<DockIconSink>()> dockSink;
    QString outputDir;
    std::function<std::shared_ptr<ReadBackupFileUseCase>()> readBackup;
    std::function<std::shared_ptr<ImportEventsUseCase>()> importEvents;
};

// The calendar state as the group answers it (calendar keys null without the calendar screen).
QJsonObject calendarDevState(const CalendarDevServices& services);

// "ISO-8601 with milliseconds, no zone": 2024-05-01T09:30:00.000.
QString devIsoText(FloatingDateTime t);

// Registers "state", "seed", "view", "goto", "move", "select", "search", "clock", "zone", "wake",
// "dock" and "semantics", each behind the guard.
void registerCalendarDevExtensions(DevExtensionRegistry& registry, CalendarDevServices services);

} // namespace orvanta
