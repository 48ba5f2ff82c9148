/*
 * Issues timestamps from a stored pair of millis and counter that moves past its last value even
 * when the wall clock stalls or steps back. Local ticks, observed texts and server adjustments
 * change that pair and then report through one callback, while restore sets it silently. Physical
 * time is the wall clock in milliseconds plus the server offset.
 */
#include "sync/hlc/hlc_clock.h"

#include "sync/hlc/random_hex_id.h"

namespace orvanta {

namespace {

// Rounds towards minus infinity where C++ division rounds towards zero: -1 microsecond becomes
// millisecond -1, not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

} // namespace

HlcClock::HlcClock(WallClock wallClock, QString node)
    : wallClock_(std::move(wallClock)), node_(node.isEmpty() ? randomHexId() : std::move(node)) {
    if (!wallClock_) {
        wallClock_ = [] {
            return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        };
    }
}

std::int64_t HlcClock::wallMillis() const {
    return floorDiv(wallClock_().time_since_epoch().count(), 1000);
}

std::int64_t HlcClock::physicalNow() const { return wallMillis() + offsetMs_; }

void HlcClock::changed() {
    if (onChanged_) onChanged_();
}

HlcTimestamp HlcClock::tick() {
    const std::int64_t physical = physicalNow();
    if (physical > lastMillis_) {
        lastMillis_ = physical;
        counter_ = 0;
    } else if (counter_ >= maxCounter) {
        // Borrow the next millisecond rather than overflow the 4-digit counter.
        lastMillis_ += 1;
        counter_ = 0;
    } else {
        counter_ += 1;
    }
    changed();
    return HlcTimestamp{lastMillis_, counter_, node_};
}

void HlcClock::observe(const QString& text) {
    if (!isHlcText(text)) return;
    const std::int64_t m = text.left(13).toLongLong();
    const int c = text.mid(14, 4).toInt(nullptr, 16);
    if (lastMillis_ < m) {
        lastMillis_ = m;
        counter_ = c;
    } else if (lastMillis_ == m && counter_ < c) {
        counter_ = c;
    } else {
        // An older or equal value changes nothing, so the callback is not called.
        return;
    }
    changed();
}

void HlcClock::adjustToServer(std::int64_t serverMs) {
    offsetMs_ = serverMs - wallMillis();
    // A last value from serverMs up to exactly one hour ahead stays. One outside that range is
    // replaced, so after a pull back new ticks can sort below earlier ones.
    if (lastMillis_ < serverMs || lastMillis_ > serverMs + maxLeadOverServerMs) {
        lastMillis_ = serverMs;
        counter_ = 0;
    }
    changed();
}

void HlcClock::restore(std::int64_t lastMillis, int counter, std::int64_t offsetMs) {
    lastMillis_ = lastMillis;
    counter_ = counter;
    offsetMs_ = offsetMs;
}

} // namespace orvanta
