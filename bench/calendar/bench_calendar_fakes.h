#pragma once
// What the calendar benchmarks put around the calendar controller: a clock stopped at a given
// time and a preference store that always answers one view.
#include "calendar/state/calendar_sources.h"
#include "events/clock.h"

#include <QString>
#include <utility>

namespace orvanta::bench {

class StoppedClock final : public Clock {
public:
    explicit StoppedClock(FloatingDateTime at) : at_(at) {}
    FloatingDateTime now() const override { return at_; }
    Instant nowInstant() const override { return Instant{at_.time_since_epoch()}; }

private:
    FloatingDateTime at_;
};

class MemoryPreferences final : public CalendarPreferences {
public:
    explicit MemoryPreferences(QString view) : view_(std::move(view)) {}
    QCoro::Task<std::optional<QString>> read(QString) override { co_return view_; }
    QCoro::Task<> write(QString, QString) override { co_return; }

private:
    QString view_;
};

} // namespace orvanta::bench
