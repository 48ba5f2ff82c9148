#pragma once
// The device's hybrid logical clock: physical time (plus the server offset), a counter for
// values within one millisecond, and the device's node. Every value it issues sorts above every
// value it issued or observed before (until adjustToServer moves it back).
#include "sync/hlc/hlc_timestamp.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>

namespace orvanta {

class HlcClock {
public:
    using WallClock = std::function<std::chrono::sys_time<std::chrono::microseconds>()>;

    // Without a wall clock the system clock is used; without a node a random one.
    explicit HlcClock(WallClock wallClock = {}, QString node = {});

    // Called after every change of the clock's state (tick, observe, adjust); not by restore.
    void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }
    void setNode(const QString& node) { node_ = node; }

    std::int64_t physicalNow() const;
    HlcTimestamp tick();
    QString nextText() { return tick().toString(); }
    void observe(const QString& text);
    void adjustToServer(std::int64_t serverMs);
    void restore(std::int64_t lastMillis, int counter, std::int64_t offsetMs);

    const QString& node() const { return node_; }
    std::int64_t lastMillis() const { return lastMillis_; }
    int counter() const { return counter_; }
    std::int64_t offsetMs() const { return offsetMs_; }

    static constexpr int maxCounter = 0xffff;
    static constexpr std::int64_t maxLeadOverServerMs = 3600000;

private:
    std::int64_t wallMillis() const;
    void changed();

    WallClock wallClock_;
    std::function<void()> onChanged_;
    QString node_;
    std::int64_t lastMillis_ = 0;
    int counter_ = 0;
    std::int64_t offsetMs_ = 0;
};

} // namespace orvanta
