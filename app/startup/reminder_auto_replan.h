#pragma once
// Re-plans the reminders after event data changed outside the event store (received changes,
// a wipe): once, 500 ms after the last notification, as a long task.
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class DataChangeHub;
class LongTaskRunner;
class OneShotTimer;
class TimerFactory;

class ReminderAutoReplan {
public:
    // Asks the reminder planner for a re-plan; completes when the planning run has ended.
    using RequestReplan = std::function<QCoro::Task<>()>;

    static constexpr std::chrono::milliseconds debounce{500};

    ReminderAutoReplan(DataChangeHub& hub, RequestReplan requestReplan, LongTaskRunner& longTasks,
                       TimerFactory* timers = nullptr);
    ~ReminderAutoReplan();

    void attach();
    void stop();
    bool isAttached() const { return attached_; }

private:
    void onDataChanged();
    QCoro::Task<> replan();

    DataChangeHub& hub_;
    RequestReplan requestReplan_;
    LongTaskRunner& longTasks_;
    std::unique_ptr<TimerFactory> ownTimers_;
    TimerFactory* timers_;
    std::unique_ptr<OneShotTimer> timer_;
    std::optional<int> listener_;
    bool attached_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvanta
