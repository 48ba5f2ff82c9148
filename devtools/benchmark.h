#pragma once
// The start-up and interaction benchmark of developer builds: "bench.json" once per launch and
// the "bench" extension that repeats one calendar interaction and reports its timings.
#include "devtools/dev_harness.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

namespace orvanta {

class CalendarController;
class CalendarWindow;
class DevFrameClock;
class DevStartupStopwatch;
class SearchEventsUseCase;

struct BenchmarkServices {
    DevHarnessConfig config;
    const DevStartupStopwatch* stopwatch = nullptr;
    DevFrameClock* frames = nullptr;
    // The calendar of the main window's calendar screen; null while there is none.
    std::function<CalendarController*()> calendar;
    // The calendar screen itself (its time grid and search field); null while there is none.
    std::function<CalendarWindow*()> window;
    std::function<std::shared_ptr<SearchEventsUseCase>()> search;
};

// Starts writing "bench.json" (without waiting) and registers "bench" behind the guard.
void startBenchmark(DevExtensionRegistry& registry, BenchmarkServices services);

struct CalendarState;
// The current state when it passes `test`, else the first later one that does; throws after
// 20 s, or when the calendar goes away.
QCoro::Task<> waitForCalendarState(CalendarController* calendar, std::function<bool(const CalendarState&)> test);

// The process's current and peak resident memory in bytes (0 when unreadable).
struct ResidentMemory {
    qint64 currentBytes = 0;
    qint64 peakBytes = 0;
};
ResidentMemory residentMemory();

} // namespace orvanta
