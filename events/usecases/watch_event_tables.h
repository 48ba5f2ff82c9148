#pragma once
// The database's change notices for the event tables, for the state holders that reload on them
// (calendar, sidebar, search) instead of being told by every writer.
#include <functional>

namespace orvanta {

class EventStore;

// One listener's hold on a change source; destroying it (or cancel()) stops the notices.
class ChangeSubscription {
public:
    ChangeSubscription() = default;
    explicit ChangeSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~ChangeSubscription() { cancel(); }
    ChangeSubscription(ChangeSubscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    ChangeSubscription& operator=(ChangeSubscription&& other) noexcept
    {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    ChangeSubscription(const ChangeSubscription&) = delete;
    ChangeSubscription& operator=(const ChangeSubscription&) = delete;

    bool active() const { return bool(cancel_); }
    void cancel()
    {
        if (auto cancel = std::exchange(cancel_, {}))
            cancel();
    }

private:
    std::function<void()> cancel_;
};

class EventTableChanges {
public:
    virtual ~EventTableChanges() = default;
    // Calls `notice` on the caller's thread after each committed change of "event_model" or
    // "event_completion_model", until the subscription ends.
    virtual ChangeSubscription changes(std::function<void()> notice) = 0;
};

class WatchEventTablesUseCase final : public EventTableChanges {
public:
    explicit WatchEventTablesUseCase(EventStore& store) : store_(store) {}
    ChangeSubscription changes(std::function<void()> notice) override;

private:
    EventStore& store_;
};

} // namespace orvanta
