#pragma once
// What day and minute it is, and noticing when the wall clock changes under the application:
// a new day, a new time zone, a clock set by hand, or a wake from sleep.
#include "engine/one_shot_timer.h"
#include "events/floating_time.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace orvanta {

class BinaryMessenger;
class Clock;
class MethodChannel;
struct MethodCall;
class TimeZoneSource;

// What asks the clock service to look at the clock.
enum class ClockSignal { tick, resumed, dayChanged, timeZoneChanged, clockChanged, wake };
// Why a look found a change.
enum class ClockChangeReason { day, zone, jump };

std::optional<ClockSignal> clockSignalByName(std::string_view name);

// Calls one listener of a clock notifier; a listener that fails is logged with its failure's
// type name, and the other listeners and the clock's timers go on.
void callClockListener(const std::function<void()>& listener);

// A readable value that tells its listeners when a new value differs from the old one.
template <typename T> class ClockNotifier {
public:
    explicit ClockNotifier(T initial) : value_(std::move(initial)) {}

    const T& value() const { return value_; }

    int addListener(std::function<void()> listener)
    {
        const int id = nextId_++;
        listeners_.emplace(id, std::move(listener));
        return id;
    }
    void removeListener(int id) { listeners_.erase(id); }

    void setValue(T value)
    {
        if (value == value_)
            return;
        value_ = std::move(value);
        // A copy: listeners may add or remove listeners while they are told.
        const auto listeners = listeners_;
        for (const auto& [id, listener] : listeners)
            callClockListener(listener);
    }

private:
    T value_;
    std::map<int, std::function<void()>> listeners_;
    int nextId_ = 1;
};

// Today as the clock service holds it: the local midnight, and the UTC offset the zone gave it
// when it was read. The same date read in a zone with another offset is another day value
// (its midnight is another instant), so day listeners hear a zone change.
struct ClockDay {
    FloatingDateTime date;
    std::chrono::seconds utcOffset{0};
    bool operator==(const ClockDay&) const = default;
};

// A chain of asynchronous steps that run one after another, each after the previous completed.
class StepQueue {
public:
    class Completion : public std::enable_shared_from_this<Completion> {
    public:
        Completion() = default;
        Completion(const Completion&) = delete;
        Completion& operator=(const Completion&) = delete;

        bool done() const { return done_; }
        void complete();

        // Awaiting copies the awaiter, so it refers to the step instead of holding its state.
        struct Awaiter {
            std::shared_ptr<Completion> step;
            bool await_ready() const noexcept { return step->done_; }
            void await_suspend(std::coroutine_handle<> handle) { step->waiters_.push_back(handle); }
            void await_resume() const noexcept {}
        };
        Awaiter wait() { return Awaiter{shared_from_this()}; }

    private:
        bool done_ = false;
        std::vector<std::coroutine_handle<>> waiters_;
    };

    struct Turn {
        std::shared_ptr<Completion> previous;
        std::shared_ptr<Completion> mine;
    };

    // Takes the next place in the chain: await `previous`, then complete `mine`.
    Turn enqueue();

private:
    std::shared_ptr<Completion> tail_ = completedStep();
    static std::shared_ptr<Completion> completedStep();
};

// Turns the host's messages on "orvanta/clock" into clock signals.
class ClockSignalSource : public QObject {
    Q_OBJECT
public:
    // Installs the handler of "orvanta/clock" on the application's messenger.
    explicit ClockSignalSource(BinaryMessenger& messenger, QObject* parent = nullptr);
    // A source without a channel (signals come only through publish()).
    ClockSignalSource();
    ~ClockSignalSource() override;

    // Maps a host call to its signal and publishes it; other names are logged and dropped.
    void handleHostCall(const MethodCall& call);
    void publish(ClockSignal signal) { emit signalled(signal); }

signals:
    void signalled(orvanta::ClockSignal signal);

private:
    std::unique_ptr<MethodChannel> channel_;
};

class ClockService : public QObject {
    Q_OBJECT
public:
    using ReplanReminders = std::function<void()>;

    // `replanReminders` asks for a reminder re-plan and does not wait for it.
    ClockService(const Clock& clock, TimeZoneSource& zones, ClockSignalSource& signalSource,
                 ReplanReminders replanReminders, TimerFactory* timers = nullptr, QObject* parent = nullptr);
    ~ClockService() override;

    // Starts once (again after dispose()); completes after the first zone name was read.
    QCoro::Task<> start();
    // Queues a look at the clock; completes when that signal has been processed.
    QCoro::Task<> signal(ClockSignal signal);
    // Stops the timers and the subscription; queued steps still run but do nothing.
    void dispose();

    bool isStarted() const { return started_; }
    ClockNotifier<ClockDay>& dayNotifier() { return dayNotifier_; }
    ClockNotifier<FloatingDateTime>& minuteNotifier() { return minuteNotifier_; }
    // The time-zone name read last ("" before the first read or when the system gave none).
    QString zoneName() const { return lastZone_.value_or(QString()); }
    // Today's date (the local midnight) of the day notifier.
    FloatingDateTime today() const { return dayNotifier_.value().date; }

    // A look more than this far behind, or past the expected time, is a jump of the clock.
    static constexpr std::chrono::seconds jumpThreshold{120};

private:
    QCoro::Task<> process(ClockSignal signal);
    QCoro::Task<QString> readZone();
    void armTimers();
    ClockDay dayOf(FloatingDateTime now) const;

    const Clock& clock_;
    TimeZoneSource& zones_;
    ClockSignalSource& signalSource_;
    ReplanReminders replanReminders_;
    ClockNotifier<ClockDay> dayNotifier_;
    ClockNotifier<FloatingDateTime> minuteNotifier_;
    std::optional<QString> lastZone_;
    std::optional<std::chrono::seconds> lastOffset_;
    std::optional<FloatingDateTime> lastNow_;
    std::unique_ptr<OneShotTimer> tickTimer_;
    std::unique_ptr<OneShotTimer> dayTimer_;
    QMetaObject::Connection subscription_;
    bool started_ = false;
    StepQueue queue_;
    std::unique_ptr<TimerFactory> ownTimers_;
    TimerFactory* timers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvanta
