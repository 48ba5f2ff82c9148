#include "calendar/state/calendar_sources.h"

#include "database/event_store.h"

#include <coroutine>
#include <vector>

namespace orvanta {

QCoro::Task<> CalendarEventSource::prefetch(DateRange)
{
    co_return;
}

// One range's read, awaited by every load of that range while it runs and after.
struct StoreCalendarEventSource::Read {
    DateRange range;
    bool done = false;
    LoadOccurrencesResult result;
    std::exception_ptr failure;
    std::vector<std::coroutine_handle<>> waiters;

    auto operator co_await() noexcept
    {
        struct Awaiter {
            Read& read;
            bool await_ready() const noexcept { return read.done; }
            void await_suspend(std::coroutine_handle<> waiter) { read.waiters.push_back(waiter); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }
};

StoreCalendarEventSource::StoreCalendarEventSource(LoadOccurrencesUseCase& loader, EventStore& store)
    : loader_(loader), store_(store)
{
    // What was read before a change may be out of date: later loads read again. Reads under way
    // still answer the loads that wait for them (those are followed by a reload after the change).
    subscription_ = WatchEventTablesUseCase(store_).changes([this] { reads_.clear(); });
}

StoreCalendarEventSource::~StoreCalendarEventSource()
{
    *alive_ = false;
}

std::shared_ptr<StoreCalendarEventSource::Read> StoreCalendarEventSource::readOf(DateRange range)
{
    for (auto it = reads_.begin(); it != reads_.end(); ++it) {
        if ((*it)->range == range) {
            std::shared_ptr<Read> read = *it;
            reads_.splice(reads_.begin(), reads_, it);
            return read;
        }
    }
    auto read = std::make_shared<Read>();
    read->range = range;
    reads_.push_front(read);
    // The newest reads are kept; one under way is never dropped (someone waits for it).
    int position = 0;
    for (auto it = reads_.begin(); it != reads_.end();) {
        if (++position > kKeptRanges && (*it)->done)
            it = reads_.erase(it);
        else
            ++it;
    }
    run(read); // runs on by itself
    return read;
}

QCoro::Task<> StoreCalendarEventSource::run(std::shared_ptr<Read> read)
{
    // A source that went away while its read ran is not touched (its owner waited for none).
    const std::shared_ptr<bool> alive = alive_;
    try {
        QCoro::Task<LoadOccurrencesResult> reading = loader_.call(read->range);
        read->result = co_await std::move(reading);
    } catch (...) {
        read->failure = std::current_exception();
        if (*alive)
            reads_.remove(read); // a failed read is not kept: the next load tries again
    }
    read->done = true;
    // The waiters may end this source: nothing of it is touched after they resume.
    const std::vector<std::coroutine_handle<>> waiters = std::exchange(read->waiters, {});
    for (const std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

QCoro::Task<LoadOccurrencesResult> StoreCalendarEventSource::loadOccurrences(DateRange range)
{
    const std::shared_ptr<Read> read = readOf(range);
    co_await *read;
    if (read->failure)
        std::rethrow_exception(read->failure);
    // A copy: QCoro moves from an lvalue given to co_return, and the read is kept for others.
    LoadOccurrencesResult result = read->result;
    co_return result;
}

QCoro::Task<> StoreCalendarEventSource::prefetch(DateRange range)
{
    const std::shared_ptr<Read> read = readOf(range);
    co_await *read;
}

QCoro::Task<bool> StoreCalendarEventSource::hasAnyEvent()
{
    QCoro::Task<bool> task = store_.hasLiveEvents();
    co_return co_await task;
}

} // namespace orvanta
