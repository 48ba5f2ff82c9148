#pragma once
// The state holder behind the header's search field: it waits until typing pauses, searches the
// titles, notes and locations of all events, drops answers to older queries, tells the view to
// show a spinner only when a search takes long, and searches again when events change (keeping
// the old results on screen until the new ones arrive).
#include "calendar/state/calendar_screen_ports.h"
#include "events/calendar_event.h"
#include "events/usecases/watch_event_tables.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <chrono>
#include <memory>

namespace orvanta {

class OneShotTimer;
class SearchEventsUseCase;
class TimerFactory;

enum class SearchStatus { idle, searching, ready, failed };

struct SearchState {
    QString query;                // as typed, not trimmed
    SearchStatus status = SearchStatus::idle;
    QList<CalendarEvent> results; // by start, then id
    bool slow = false;            // the running search has taken longer than the spinner threshold
    bool complete = true;         // false while only the first results of a search have come
    int revision = 0;             // raised by every completed search and every reset to idle
    bool operator==(const SearchState&) const = default;
};

// What the search reads: the events matching every term of the query (live events only).
class SearchEventSource {
public:
    virtual ~SearchEventSource() = default;
    virtual QCoro::Task<QList<CalendarEvent>> search(QString query) = 0;
    // The first `count` results of search(query), in the same order.
    virtual QCoro::Task<QList<CalendarEvent>> searchFirst(QString query, int count);
};

class StoreSearchEventSource final : public SearchEventSource {
public:
    explicit StoreSearchEventSource(std::shared_ptr<SearchEventsUseCase> useCase) : useCase_(std::move(useCase)) {}
    QCoro::Task<QList<CalendarEvent>> search(QString query) override;
    QCoro::Task<QList<CalendarEvent>> searchFirst(QString query, int count) override;

private:
    std::shared_ptr<SearchEventsUseCase> useCase_;
};

class SearchController : public QObject, public ScreenSearch {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDebounce{200};
    static constexpr std::chrono::milliseconds kSlowThreshold{300};
    // A typed query first reads this many results (more than a screen holds) and shows them, then
    // reads them all: a query that matches thousands of events shows its first rows at once.
    static constexpr int kFirstResults = 64;

    // Subscribes to the change source at once. Without `timers` the event loop's timers are used.
    SearchController(std::shared_ptr<SearchEventSource> source, std::shared_ptr<EventTableChanges> changes,
                     std::shared_ptr<TimerFactory> timers = {}, QObject* parent = nullptr);
    ~SearchController() override;

    const SearchState& state() const { return state_; }
    bool isClosed() const { return closed_; }

    // ScreenSearch: a blank query resets to idle at once; another one searches after the pause.
    void queryChanged(const QString& query) override;
    // The stored events changed: the current query runs again at once, without the spinner.
    void dataChanged();
    // Runs the search of request `id` when it is still the latest; completes when it has ended.
    // A staged run shows the first results before it reads the rest.
    QCoro::Task<> run(int id, bool staged = true);
    void close() override;

signals:
    void stateChanged(const orvanta::SearchState& state);

private:
    void setState(SearchState next);
    void slowReached(int id);

    std::shared_ptr<SearchEventSource> source_;
    std::shared_ptr<EventTableChanges> changes_;
    std::shared_ptr<TimerFactory> timers_;
    SearchState state_;
    ChangeSubscription subscription_;
    std::unique_ptr<OneShotTimer> debounce_;
    std::unique_ptr<OneShotTimer> slowTimer_;
    int requests_ = 0;
    int slowTimerId_ = 0;
    bool closed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Results grouped by the month of their start, in the order each month first occurs; events keep
// their order inside a group.
struct SearchResultGroup {
    FloatingDateTime month{}; // the first day of the month
    QList<CalendarEvent> events;
    bool operator==(const SearchResultGroup&) const = default;
};
QList<SearchResultGroup> groupSearchResults(const QList<CalendarEvent>& results);

} // namespace orvanta
