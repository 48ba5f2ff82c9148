/*
 * Supplies the benchmarks with CPU time readings, a clock that stands still and events computed
 * from nothing but their index, so every run works on the same data.
 */
#include "bench/support/bench_support.h"

#include "events/event_reminder.h"

#include <chrono>
#include <ctime>
#include <sys/resource.h>

namespace orvanta::bench {

using namespace std::chrono;

double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds are scaled to microseconds and the sum is divided by 1000: 1 s and 500000 µs give
    // 1500 ms.
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec)) /
           1e3;
}

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

FloatingDateTime FixedClock::now() const { return floatingDateTime(2026, 3, 14, 9); }

Instant FixedClock::nowInstant() const { return Instant{seconds{1773478800}}; }

QString uidOf(int n) { return QStringLiteral("%1").arg(n, 32, 16, QLatin1Char('0')); }

CalendarEvent benchEvent(int i) {
    CalendarEvent event;
    event.uid = uidOf(i);
    event.title = QStringLiteral("Reunião de planejamento %1").arg(i);
    event.location = QStringLiteral("Sala %1").arg(i % 20);
    // Starts repeat after 5000 hours: events 3 and 5003 both start on 1 January at 03:00, so
    // 10,000 events put two on each hour.
    event.start = floatingDateTime(2026, 1, 1) + hours(i % 5000);
    event.end = event.start + minutes(45);
    event.reminder = MinutesBeforeReminder{10};
    event.createdAt = Instant{seconds{1773000000 + i}};
    event.updatedAt = event.createdAt;
    return event;
}

} // namespace orvanta::bench
