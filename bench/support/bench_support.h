#pragma once
// What the benchmarks over the app's own parts share: running a task to its end on the event
// loop, the process's CPU time, a fixed clock and the events a synthetic calendar is made of.
#include "events/calendar_event.h"
#include "events/clock.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QString>
#include <benchmark/benchmark.h>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace orvanta::bench {

namespace detail {

template <typename T>
using TaskValue = std::conditional_t<std::is_void_v<T>, bool, T>;

template <typename T>
QCoro::Task<void> driveTask(QCoro::Task<T> task, std::optional<TaskValue<T>>* out, std::exception_ptr* error, bool* done,
                            QEventLoop* loop) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out->emplace(true);
        } else {
            out->emplace(co_await task);
        }
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

} // namespace detail

// Runs the event loop until the task ends; its failure is rethrown.
template <typename T>
auto run(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::optional<detail::TaskValue<T>> out;
    std::exception_ptr error;
    auto driver = detail::driveTask<T>(std::move(task), &out, &error, &done, &loop);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*out);
}

// CPU time of every thread of the process (the UI thread, the database worker, a local server):
// next to the real time it shows how much of a run was work and how much was waiting for a
// processor on a busy machine.
double processCpuMs();

// CPU time of the calling thread alone, in seconds.
double threadCpuSeconds();

// Runs `step` with the benchmark's timer running (it is paused before and after) and returns the
// process CPU time the step took.
template <typename Step>
double measuredStep(benchmark::State& state, Step&& step) {
    const double before = processCpuMs();
    state.ResumeTiming();
    step();
    state.PauseTiming();
    return processCpuMs() - before;
}

// Always 2026-03-14 09:00 (the instant 1773478800 s).
class FixedClock : public Clock {
public:
    FloatingDateTime now() const override;
    Instant nowInstant() const override;
};

// The uid of the synthetic event number n: n in 32 hexadecimal digits.
QString uidOf(int n);

// Event number i of a synthetic calendar: a 45-minute meeting in one of 20 rooms, spread over the
// hours from 2026-01-01, with a reminder 10 minutes before.
CalendarEvent benchEvent(int i);

} // namespace orvanta::bench
