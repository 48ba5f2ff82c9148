#pragma once
// Time that moves only when the test moves it: the engine's clock and its timers in one. Timers
// fire in the order they fall due, each at its own moment, while advance() walks forward.
#include "engine/one_shot_timer.h"
#include "events/clock.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvanta::testing {

class VirtualTime final : public Clock, public TimerFactory {
public:
    // 2026-03-14T09:00:00Z.
    explicit VirtualTime(Instant start = Instant(std::chrono::milliseconds(1773478800000))) : now_(start) {}

    FloatingDateTime now() const override { return instantToLocal(now_); }
    Instant nowInstant() const override { return now_; }

    std::unique_ptr<OneShotTimer> start(std::chrono::microseconds delay, std::function<void()> fire) override
    {
        auto armed = std::make_shared<Armed>(Armed{now_ + delay, delay, nextOrder_++, std::move(fire)});
        armed_.push_back(armed);
        return std::make_unique<Handle>(armed);
    }

    // Walks forward by `by`, firing every timer that falls due on the way at its moment, and
    // delivers what each posted to the event loop before the next one.
    void advance(std::chrono::microseconds by)
    {
        const Instant target = now_ + by;
        for (;;) {
            std::shared_ptr<Armed> next;
            for (const auto& a : armed_) {
                if (a->live && a->due <= target && (!next || std::pair(a->due, a->order) < std::pair(next->due, next->order)))
                    next = a;
            }
            if (!next)
                break;
            now_ = next->due;
            next->live = false;
            auto fire = next->fire;
            fire();
            QCoreApplication::processEvents();
        }
        now_ = target;
        std::erase_if(armed_, [](const auto& a) { return !a->live; });
    }

    // The delays the live timers were armed with, in the order they fall due.
    std::vector<std::chrono::microseconds> armedDelays() const
    {
        std::vector<std::shared_ptr<Armed>> live;
        for (const auto& a : armed_)
            if (a->live)
                live.push_back(a);
        std::sort(live.begin(), live.end(), [](const auto& x, const auto& y) {
            return std::pair(x->due, x->order) < std::pair(y->due, y->order);
        });
        std::vector<std::chrono::microseconds> delays;
        for (const auto& a : live)
            delays.push_back(a->delay);
        return delays;
    }
    // How long until the first live timer falls due; none when no timer is armed.
    std::optional<std::chrono::microseconds> untilNext() const
    {
        std::optional<Instant> first;
        for (const auto& a : armed_)
            if (a->live && (!first || a->due < *first))
                first = a->due;
        if (!first)
            return std::nullopt;
        return *first - now_;
    }
    std::size_t liveCount() const
    {
        return std::size_t(std::count_if(armed_.begin(), armed_.end(), [](const auto& a) { return a->live; }));
    }

private:
    struct Armed {
        Instant due;
        std::chrono::microseconds delay;
        std::uint64_t order;
        std::function<void()> fire;
        bool live = true;
    };
    class Handle final : public OneShotTimer {
    public:
        explicit Handle(std::shared_ptr<Armed> armed) : armed_(std::move(armed)) {}
        ~Handle() override { armed_->live = false; }

    private:
        std::shared_ptr<Armed> armed_;
    };

    Instant now_;
    std::uint64_t nextOrder_ = 0;
    std::vector<std::shared_ptr<Armed>> armed_;
};

} // namespace orvanta::testing
