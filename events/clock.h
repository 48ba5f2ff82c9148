#pragma once
// Where the current time is read. Use cases hold a Clock; the developer configuration may
// install a ShiftedClock in place of the SystemClock.
#include "events/floating_time.h"

#include <QString>
#include <optional>

namespace orvanta {

class Clock {
public:
    virtual ~Clock() = default;
    // The current wall-clock date-time (floating).
    virtual FloatingDateTime now() const = 0;
    // The same moment as a real instant (for audit times).
    virtual Instant nowInstant() const = 0;
};

class SystemClock : public Clock {
public:
    FloatingDateTime now() const override;
    Instant nowInstant() const override;
};

// A clock moved by an offset and optionally showing another zone's wall clock as local.
class ShiftedClock : public Clock {
public:
    FloatingDateTime now() const override;
    Instant nowInstant() const override;

    std::chrono::microseconds offset() const { return offset_; }
    const std::optional<QString>& timeZone() const { return timeZone_; }

    // Sets or clears the zone; returns false (and changes nothing) for an unknown zone name.
    bool setTimeZone(const std::optional<QString>& zone);
    // Moves the offset so that now() shows t (down to the second).
    void setNow(FloatingDateTime t);
    // Moves the clock by `d` (back when negative), to the microsecond.
    void advance(std::chrono::microseconds d) { offset_ += d; }

private:
    std::chrono::microseconds offset_{0};
    std::optional<QString> timeZone_;
};

// Makes the time-zone database available; later calls do nothing.
void ensureTimeZoneDatabase();
// Whether the time-zone database has a zone of that name ("Europe/Lisbon", "Etc/GMT+3"); a
// rule text such as "Nowhere" or "EST5" that the platform would read as a zone of its own is not.
bool isKnownTimeZone(const QString& name);

// The instant of a wall-clock time in a zone of the database. A time the zone's clock skips (the
// spring-forward gap) is read with the offset from before the jump, so it lands after the jump,
// as far past it as the time is past the gap's start.
Instant instantInZone(FloatingDateTime local, const QString& zone);

// The platform's current instant.
Instant systemNowInstant();
// Edges between floating time and real instants, through the system zone. A wall-clock
// time that does not exist in the zone (a spring-forward gap) maps to the instant the
// platform's local-time construction gives for those fields.
Instant localToInstant(FloatingDateTime t);
FloatingDateTime instantToLocal(Instant i);
// Forgets the system zone's offsets that conversions keep for speed, on every thread, so the
// next conversion asks the zone again. Called as soon as the system zone is known to have
// changed; without it a change is picked up within a second.
void forgetSystemZoneOffsets();

} // namespace orvanta
