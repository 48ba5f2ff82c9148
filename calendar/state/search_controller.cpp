/*
 * Turns typed queries and changes of the stored events into numbered search runs, and publishes
 * their outcome as whole new states. Typing raises the request number and starts the pause timer,
 * whose end starts a run in two stages; a data change starts a one-stage run at once. After each
 * wait a run checks that the controller still exists, and it publishes only while its number is
 * the latest and the controller is open. A second timer marks a search as slow.
 */
#include "calendar/state/search_controller.h"

#include "calendar/state/calendar_log.h"
#include "engine/one_shot_timer.h"
#include "engine/type_names.h"
#include "events/usecases/event_use_cases.h"

#include <algorithm>

namespace orvanta {

QCoro::Task<QList<CalendarEvent>> SearchEventSource::searchFirst(QString query, int count)
{
    QCoro::Task<QList<CalendarEvent>> task = search(std::move(query));
    QList<CalendarEvent> results = co_await task;
    // This fallback reads everything and then trims it. A negative count gives an empty list,
    // because the new size is held at zero or more.
    if (results.size() > count)
        results.resize(std::max(0, count));
    co_return results;
}

QCoro::Task<QList<CalendarEvent>> StoreSearchEventSource::search(QString query)
{
    QCoro::Task<QList<CalendarEvent>> task = useCase_->call(std::move(query));
    co_return co_await task;
}

// Hands the count to the use case instead of trimming a full result here.
QCoro::Task<QList<CalendarEvent>> StoreSearchEventSource::searchFirst(QString query, int count)
{
    QCoro::Task<QList<CalendarEvent>> task = useCase_->call(std::move(query), count);
    co_return co_await task;
}

SearchController::SearchController(std::shared_ptr<SearchEventSource> source,
                                   std::shared_ptr<EventTableChanges> changes, std::shared_ptr<TimerFactory> timers,
                                   QObject* parent)
    : QObject(parent), source_(std::move(source)), changes_(std::move(changes)), timers_(std::move(timers))
{
    if (!timers_)
        timers_ = std::make_shared<QtTimerFactory>();
    if (changes_)
        subscription_ = changes_->changes([this, alive = alive_] {
            // The flag is shared with the callback and turned false by the destructor, so a late
            // notice does not touch a destroyed controller.
            if (*alive)
                dataChanged();
        });
}

SearchController::~SearchController()
{
    *alive_ = false;
    subscription_.cancel();
}

void SearchController::setState(SearchState next)
{
    state_ = std::move(next);
    emit stateChanged(state_);
}

void SearchController::queryChanged(const QString& query)
{
    if (closed_)
        return;
    debounce_.reset();
    // The number rises on the keystroke, not after the pause, so an answer to the previous query
    // that arrives during the pause is already out of date.
    const int id = ++requests_;
    if (!query.trimmed().isEmpty()) {
        // The copy keeps the old results, so they stay in the state while the new search runs.
        SearchState next = state_;
        next.query = query;
        next.status = SearchStatus::searching;
        next.slow = false;
        setState(std::move(next));
        debounce_ = timers_->start(kDebounce, [this, id, alive = alive_] {
            if (!*alive || closed_)
                return;
            debounce_.reset();
            run(id); // runs on by itself
        });
        return;
    }
    slowTimer_.reset();
    // A fresh state drops query and results together, but the revision goes on from the old one so
    // that the reset counts as a change.
    SearchState next;
    next.revision = state_.revision + 1;
    setState(std::move(next));
}

void SearchController::dataChanged()
{
    if (closed_ || state_.query.trimmed().isEmpty())
        return;
    // No pause and no status change: the old results stay until the new ones arrive.
    debounce_.reset();
    // An unstaged run, because a first stage would cut a longer list already on screen down to 64
    // rows until the rest arrived.
    run(++requests_, false); // runs on by itself; the old results stay whole until the new ones come
}

QCoro::Task<> SearchController::run(int id, bool staged)
{
    if (closed_ || id != requests_)
        co_return;
    // A local copy, since the member can't be read once the controller has been destroyed during a
    // wait.
    const std::shared_ptr<bool> alive = alive_;
    // Marks this run as the owner of the slow timer; arming it replaces the timer of an older run
    // that is still waiting.
    slowTimerId_ = id;
    slowTimer_ = timers_->start(kSlowThreshold, [this, id, alive] {
        if (*alive && !closed_)
            slowReached(id);
    });
    try {
        const QString query = state_.query;
        bool complete = true;
        QList<CalendarEvent> results;
        if (staged) {
            QCoro::Task<QList<CalendarEvent>> first = source_->searchFirst(query, kFirstResults);
            results = co_await first;
            if (!*alive)
                co_return;
            // Fewer than 64 rows means there are no more: 20 end the search here, while exactly 64
            // lead to a full read even if nothing follows.
            complete = results.size() < kFirstResults;
            if (!complete && id == requests_ && !closed_) {
                // The first rows show while the rest are read.
                SearchState next = state_;
                next.status = SearchStatus::ready;
                next.results = std::move(results);
                next.slow = false;
                next.complete = false;
                next.revision = state_.revision + 1;
                setState(std::move(next));
            }
        }
        if (!complete || !staged) {
            // The request may have been replaced during the first stage; leaving here saves the
            // full query.
            if (id != requests_ || closed_) {
                if (slowTimerId_ == id)
                    slowTimer_.reset();
                co_return;
            }
            QCoro::Task<QList<CalendarEvent>> searching = source_->search(query);
            results = co_await searching;
            if (!*alive)
                co_return;
        }
        if (id == requests_ && !closed_) {
            SearchState next = state_;
            next.status = SearchStatus::ready;
            next.results = std::move(results);
            next.slow = false;
            next.complete = true;
            next.revision = state_.revision + 1;
            setState(std::move(next));
        }
    } catch (...) {
        // Reaching the flag check is safe for logging, which uses no member. Only the type of the
        // error is logged, not its message.
        qCWarning(lcCalendar).noquote() << QStringLiteral("busca: falhou: ") + errorTypeName(std::current_exception());
        if (!*alive)
            co_return;
        if (id == requests_ && !closed_) {
            SearchState next = state_; // the previous results stay in the state
            // If the second stage failed, the first 64 rows stay and the state still says they are
            // incomplete.
            next.status = SearchStatus::failed;
            next.slow = false;
            next.revision = state_.revision + 1;
            setState(std::move(next));
        }
    }
    // Only the run that armed the slow timer ends it: a newer run keeps its own.
    if (slowTimerId_ == id)
        slowTimer_.reset();
}

void SearchController::slowReached(int id)
{
    slowTimer_.reset();
    // Once the first rows are shown the status is ready, so reading the rest does not count as
    // slow.
    if (id != requests_ || state_.status != SearchStatus::searching)
        return;
    SearchState next = state_;
    next.slow = true;
    setState(std::move(next));
}

void SearchController::close()
{
    if (closed_)
        return;
    // Runs already waiting are not cancelled; they see the closed flag when they resume and
    // publish nothing.
    debounce_.reset();
    slowTimer_.reset();
    subscription_.cancel();
    closed_ = true;
}

QList<SearchResultGroup> groupSearchResults(const QList<CalendarEvent>& results)
{
    QList<SearchResultGroup> groups;
    for (const CalendarEvent& event : results) {
        const FloatingDateTime month = monthStart(event.start);
        // Looks through all groups, not just the last, so events from March, April and March again
        // give two groups, with March first.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const SearchResultGroup& g) { return g.month == month; });
        if (it == groups.end()) {
            groups.append(SearchResultGroup{month, {event}});
        } else {
            it->events.append(event);
        }
    }
    return groups;
}

} // namespace orvanta
