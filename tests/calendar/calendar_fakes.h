#pragma once
// Fakes at the edges of the calendar state holder: a loader whose answers the test releases in
// any order, an in-memory preference store, a change source fired by hand.
#include "calendar/state/calendar_sources.h"
#include "events/usecases/watch_event_tables.h"

#include <QCoro/QCoroTask>
#include <coroutine>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvanta::testing {

// A value the test hands over later; the awaiting coroutine resumes inside resolve()/fail().
template <typename T> class Deferred {
public:
    void resolve(T value)
    {
        value_ = std::move(value);
        wake();
    }
    void fail(std::exception_ptr error)
    {
        error_ = error;
        wake();
    }
    bool settled() const { return value_.has_value() || error_; }

    struct Awaiter {
        std::shared_ptr<Deferred> self;
        bool await_ready() const noexcept { return self->settled(); }
        void await_suspend(std::coroutine_handle<> handle) { self->waiter_ = handle; }
        T await_resume()
        {
            if (self->error_)
                std::rethrow_exception(self->error_);
            return *self->value_;
        }
    };

private:
    void wake()
    {
        if (auto waiter = std::exchange(waiter_, {}))
            waiter.resume();
    }
    std::optional<T> value_;
    std::exception_ptr error_;
    std::coroutine_handle<> waiter_;
};

class LoadFailure : public std::runtime_error {
public:
    LoadFailure() : std::runtime_error("disk gone") {}
};

class FakeEventSource final : public CalendarEventSource {
public:
    struct Request {
        DateRange range;
        std::shared_ptr<Deferred<LoadOccurrencesResult>> answer;
    };

    QCoro::Task<LoadOccurrencesResult> loadOccurrences(DateRange range) override
    {
        auto answer = std::make_shared<Deferred<LoadOccurrencesResult>>();
        requests.push_back({range, answer});
        if (autoAnswer)
            answer->resolve(LoadOccurrencesResult{*autoAnswer});
        typename Deferred<LoadOccurrencesResult>::Awaiter awaiter{answer};
        co_return co_await awaiter;
    }
    QCoro::Task<bool> hasAnyEvent() override
    {
        ++emptinessChecks;
        co_return storeHasEvents;
    }
    QCoro::Task<> prefetch(DateRange range) override
    {
        prefetched.push_back(range);
        co_return;
    }

    // Answers request i with the events.
    void answer(std::size_t i, QList<CalendarEvent> events = {}) { requests.at(i).answer->resolve({std::move(events)}); }
    void failRequest(std::size_t i) { requests.at(i).answer->fail(std::make_exception_ptr(LoadFailure())); }
    // Fails every request still unanswered: a test ends with no load suspended (its coroutine
    // would never finish nor be freed). A failure may start another load; that one fails too.
    void failPending()
    {
        for (std::size_t i = 0; i < requests.size(); ++i)
            if (!requests[i].answer->settled())
                failRequest(i);
    }

    std::vector<Request> requests;
    std::vector<DateRange> prefetched;              // the ranges asked to be read ahead, in order
    std::optional<QList<CalendarEvent>> autoAnswer; // when set, every load is answered at once
    bool storeHasEvents = true;
    int emptinessChecks = 0;
};

class FakePreferences final : public CalendarPreferences {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++reads;
        if (failRead)
            throw std::runtime_error("unreadable");
        const auto it = values.find(key);
        co_return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        ++writes;
        if (failWrite)
            throw std::runtime_error("read-only");
        values[key] = value;
        co_return;
    }

    std::map<QString, QString> values;
    bool failRead = false;
    bool failWrite = false;
    int reads = 0;
    int writes = 0;
};

class FakeTableChanges final : public EventTableChanges {
public:
    ChangeSubscription changes(std::function<void()> notice) override
    {
        const int id = next_++;
        listeners_[id] = std::move(notice);
        ++subscriptions;
        return ChangeSubscription([this, id] { listeners_.erase(id); });
    }
    void fire()
    {
        const auto copy = listeners_;
        for (const auto& [id, listener] : copy)
            listener();
    }
    std::size_t listening() const { return listeners_.size(); }
    int subscriptions = 0;

private:
    std::map<int, std::function<void()>> listeners_;
    int next_ = 1;
};

} // namespace orvanta::testing
