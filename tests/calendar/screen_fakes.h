#pragma once
// Fakes of the window's parts that later areas supply.
#include "calendar/state/calendar_screen_ports.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace orvanta::testing {

// Callbacks are kept by a growing id, so they run in the order they were added and an id freed by
// a removal is not handed out again.
template <typename F> class Listeners {
public:
    ChangeSubscription add(std::function<F> f)
    {
        const int id = next_++;
        map_[id] = std::move(f);
        // The removal captures this, so the Listeners must stay at its address for as long as the
        // subscription may still run it.
        return ChangeSubscription([this, id] { map_.erase(id); });
    }
    template <typename... A> void call(A... args)
    {
        // The round runs over a copy, because a callback may add or remove listeners. One added
        // meanwhile waits for the next round, and one removed meanwhile is still called in this
        // one.
        const auto copy = map_;
        for (const auto& [id, f] : copy)
            f(args...);
    }
    std::size_t size() const { return map_.size(); }

private:
    std::map<int, std::function<F>> map_;
    int next_ = 1;
};

class FakePanel final : public ScreenPanel {
public:
    Report report() const override { return state; }
    ChangeSubscription watch(std::function<void()> changed) override { return listeners.add(std::move(changed)); }
    void nowRefreshed() override { ++nowRefreshes; }
    void close() override { ++closes; }
    void newEvent(FloatingDateTime day, std::optional<FloatingDateTime> start, std::optional<FloatingDateTime> end,
                  bool allDay, std::optional<EventDraft> copyFrom) override
    {
        newEvents.push_back({day, start, end, allDay, std::move(copyFrom)});
        // Runs after the request is recorded, so the hook already finds it in newEvents.
        if (opened)
            opened();
    }
    void openEvent(int eventId, FloatingDateTime start) override
    {
        openedEvents.push_back({eventId, start});
        if (opened)
            opened();
    }
    // What the application's panel does when it opens (the window then shows the inspector).
    std::function<void()> opened;
    QCoro::Task<bool> deleteEvent(int eventId) override
    {
        deleted.push_back(eventId);
        co_return true;
    }
    void save(bool asNew) override { saves.push_back(asNew); }
    QCoro::Task<bool> saveAndWait(bool asNew) override
    {
        saves.push_back(asNew);
        co_return saveSucceeds;
    }
    bool saveSucceeds = true;
    void publish(Report next)
    {
        // Stored before the listeners run, because they read the new value back through report().
        state = std::move(next);
        listeners.call();
    }
    // The next outcome, as the panel reports one.
    void report(Outcome outcome, Report base)
    {
        base.outcome = outcome;
        // Counts on from the published state and overrides the serial in base: with 4 published
        // and 0 in base, the next is 5. Two equal outcomes in a row therefore still differ.
        base.outcomeSerial = state.outcomeSerial + 1;
        publish(std::move(base));
    }

    struct NewEvent {
        FloatingDateTime day{};
        std::optional<FloatingDateTime> start, end;
        bool allDay = false;
        std::optional<EventDraft> copyFrom;
    };
    Report state;
    Listeners<void()> listeners;
    std::vector<NewEvent> newEvents;
    std::vector<std::pair<int, FloatingDateTime>> openedEvents;
    std::vector<int> deleted;
    int nowRefreshes = 0;
    int closes = 0;
    std::vector<bool> saves;
};

class FakeNotifications final : public ScreenNotifications {
public:
    ChangeSubscription targets(std::function<void(NotificationTarget)> open) override { return listeners.add(std::move(open)); }
    // Taking empties the field, so a second call returns nothing until a test sets pending again.
    std::optional<NotificationTarget> takePendingTarget() override { return std::exchange(pending, std::nullopt); }
    QCoro::Task<> askAfterSave(std::optional<int> eventId) override
    {
        asked.push_back(eventId);
        co_return;
    }
    std::optional<NotificationTarget> pending;
    std::vector<std::optional<int>> asked;
    Listeners<void(NotificationTarget)> listeners;
};

class FakeToasts final : public ScreenToasts {
public:
    void show(const QString& message, ScreenToastKind kind) override
    {
        shown.push_back({message, kind});
        // An empty entry keeps actions in step with shown, so one index serves both.
        actions.emplace_back();
    }
    // The id of a toast is its index in `shown`.
    int show(const QString& message, ScreenToastKind kind, std::optional<QString> label,
             std::function<void()> action) override
    {
        shown.push_back({message, kind});
        actions.push_back(Action{std::move(label), std::move(action)});
        return int(shown.size()) - 1;
    }
    void dismiss(int id) override { dismissed.push_back(id); }
    std::vector<int> dismissed;
    struct Action {
        std::optional<QString> label;
        std::function<void()> run;
    };
    std::vector<std::optional<Action>> actions; // one per toast, none without an action
    void setInsets(int right, int bottom) override { insets = {right, bottom}; }
    std::vector<std::pair<QString, ScreenToastKind>> shown;
    std::pair<int, int> insets{0, 0};
};

class FakeSidebar final : public ScreenSidebar {
public:
    struct Call {
        FloatingDateTime month, today;
        OvWeekFirstDay weekStart;
        bool operator==(const Call&) const = default;
    };
    void monthChanged(FloatingDateTime month, FloatingDateTime today, OvWeekFirstDay weekStart) override
    {
        calls.push_back({month, today, weekStart});
    }
    void close() override { ++closes; }
    std::vector<Call> calls;
    int closes = 0;
};

class FakeSearch final : public ScreenSearch {
public:
    void queryChanged(const QString& query) override { queries << query; }
    void close() override { ++closes; }
    QStringList queries;
    int closes = 0;
};

class FakeAiGate final : public ScreenAiGate {
public:
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

class FakeSettings final : public ScreenSettings {
public:
    OvWeekFirstDay weekFirstDay() const override { return weekStart; }
    ChangeSubscription watch(std::function<void()> changed) override { return listeners.add(std::move(changed)); }
    void publish(OvWeekFirstDay next)
    {
        // Set before the call, so a listener asking weekFirstDay() gets the new day.
        weekStart = next;
        listeners.call();
    }
    OvWeekFirstDay weekStart = OvWeekFirstDay::monday;
    Listeners<void()> listeners;
};

class ManualFrames final : public FrameScheduler {
public:
    void afterNextFrame(std::function<void()> work) override { queued.push_back(std::move(work)); }
    void frame()
    {
        // The queue is emptied before the work runs, so work that queues more work leaves it for
        // the next frame() and does not disturb this loop.
        for (auto& work : std::exchange(queued, {}))
            work();
    }
    std::vector<std::function<void()>> queued;
};

// The task and the result holder are taken by value, so both live in the coroutine while it is
// suspended. If the task throws, out stays empty.
template <typename T> QCoro::Task<> collectInto(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out)
{
    T value = co_await task;
    *out = value;
}

// Runs the task on by itself; the value appears once it has finished.
template <typename T> std::shared_ptr<std::optional<T>> collectTask(QCoro::Task<T> task)
{
    auto out = std::make_shared<std::optional<T>>();
    // The returned task is dropped on purpose: a QCoro task starts at once and goes on without its
    // handle.
    collectInto(std::move(task), out);
    return out;
}

} // namespace orvanta::testing
