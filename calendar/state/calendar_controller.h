#pragma once
// The state holder behind the main window's calendar: takes inputs, loads the events of the
// visible days with one range query, and tells its listeners of every new state. Widget-free.
#include "calendar/state/calendar_inputs.h"
#include "calendar/state/calendar_state.h"
#include "calendar/state/visible_range.h"
#include "events/usecases/watch_event_tables.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <chrono>
#include <memory>

namespace orvanta {

class CalendarEventSource;
class CalendarPreferences;
class Clock;
class OneShotTimer;
class TimerFactory;

class CalendarController : public QObject {
    Q_OBJECT
public:
    // Change notices that arrive this soon after a first one are answered by the same reload.
    static constexpr std::chrono::milliseconds kChangeCoalescing{50};

    // `clock` gives only the initial today. Without `timers` the event loop's timers are used.
    CalendarController(const Clock& clock, std::shared_ptr<CalendarEventSource> events,
                       std::shared_ptr<CalendarPreferences> preferences, std::shared_ptr<EventTableChanges> changes,
                       std::shared_ptr<TimerFactory> timers = {}, QObject* parent = nullptr);
    ~CalendarController() override;

    const CalendarState& state() const { return state_; }
    VisibleRange visibleRange() const { return visibleRangeFor(state_.view, state_.anchor, state_.weekStart); }
    bool isClosed() const { return closed_; }

    // Sends an input; its work runs on (loads are not awaited).
    void add(CalendarInput input);
    // The same, completing when the input's work (its load included) has finished. Inputs may
    // overlap: only the load started last changes the state.
    QCoro::Task<> handle(CalendarInput input);

    // Cancels the change subscription; later inputs and late results have no effect.
    void close();

signals:
    void stateChanged(const orvanta::CalendarState& state);

private:
    // Every member has its default here, so a call names only what it changes.
    struct LoadArgs {
        std::optional<CalendarView> view = std::nullopt;
        std::optional<FloatingDateTime> anchor = std::nullopt;
        std::optional<OvWeekFirstDay> weekStart = std::nullopt;
        std::optional<OccurrenceKey> select = std::nullopt;
        bool silent = false;
    };

    QCoro::Task<> dispatch(CalendarInput input);
    QCoro::Task<> load(LoadArgs args);
    QCoro::Task<> onStarted(CalendarStarted input);
    QCoro::Task<> onDayChanged(CalendarDayChanged input);
    QCoro::Task<> saveView(CalendarView view);
    void onChangeNotice();
    void setState(CalendarState next);

    std::shared_ptr<CalendarEventSource> events_;
    std::shared_ptr<CalendarPreferences> preferences_;
    std::shared_ptr<EventTableChanges> changes_;
    std::shared_ptr<TimerFactory> timers_;
    CalendarState state_;
    ChangeSubscription subscription_;
    std::unique_ptr<OneShotTimer> pendingReload_;
    int requests_ = 0;
    // Raised by every selection input and every inspector input: a load that shows an occurrence
    // leaves alone what the user changed while it was reading.
    int selectionInputs_ = 0;
    int inspectorInputs_ = 0;
    bool closed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The number of events with an occurrence today (a count of events, not of occurrences): the
// first read of the agenda at start-up. Errors reach the caller.
QCoro::Task<int> countTodayOccurrences(const Clock& clock, CalendarEventSource& events);

} // namespace orvanta
