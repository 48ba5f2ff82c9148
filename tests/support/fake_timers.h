#pragma once
// Timers that fire only when the test says so, in place of the event loop's (a TimerFactory).
#include "engine/one_shot_timer.h"

#include <memory>
#include <vector>

namespace orvanta::testing {

// Timers that fire only when the test says so.
class FakeTimers final : public TimerFactory {
public:
    struct Armed {
        std::chrono::microseconds delay;
        std::function<void()> fire;
        bool live = true;
    };

    std::unique_ptr<OneShotTimer> start(std::chrono::microseconds delay, std::function<void()> fire) override
    {
        auto armed = std::make_shared<Armed>(Armed{delay, std::move(fire)});
        all_.push_back(armed);
        return std::make_unique<Handle>(armed);
    }

    std::vector<std::shared_ptr<Armed>> live() const
    {
        std::vector<std::shared_ptr<Armed>> out;
        for (const auto& a : all_)
            if (a->live)
                out.push_back(a);
        return out;
    }
    // Fires the live timer armed with `delay`; false when there is none.
    bool fire(std::chrono::microseconds delay)
    {
        for (const auto& a : all_) {
            if (a->live && a->delay == delay) {
                a->live = false;
                auto fire = a->fire; // the callback may cancel and re-arm timers
                fire();
                return true;
            }
        }
        return false;
    }
    std::size_t armedCount() const { return all_.size(); }

private:
    class Handle final : public OneShotTimer {
    public:
        explicit Handle(std::shared_ptr<Armed> armed) : armed_(std::move(armed)) {}
        ~Handle() override { armed_->live = false; }

    private:
        std::shared_ptr<Armed> armed_;
    };
    std::vector<std::shared_ptr<Armed>> all_;
};

} // namespace orvanta::testing
