/*
 * Turns inputs into calendar states: dispatch answers each input with a direct state change or a
 * load, and setState stores and announces the result. Loads may overlap, so each takes a number
 * from requests_ and only the latest may write what it read. Change notices from the event tables
 * are gathered by a timer into one silent reload. The controller can be closed or destroyed during
 * a wait, so a coroutine that uses its members afterwards checks alive_ and closed_ first.
 */
#include "calendar/state/calendar_controller.h"

#include "engine/one_shot_timer.h"
#include "settings/preferences_backend.h"
#include "calendar/state/calendar_log.h"
#include "calendar/state/calendar_sources.h"
#include "database/event_store.h"
#include "engine/type_names.h"
#include "events/clock.h"
#include "events/day_items.h"

Q_LOGGING_CATEGORY(orvanta::lcCalendar, "orvanta.calendar")

namespace orvanta {

namespace {

QString failureType(std::exception_ptr error)
{
    return errorTypeName(error);
}

// A finished task for inputs that dispatch has already carried out, so handle can await every
// input the same way.
QCoro::Task<> done()
{
    co_return;
}

// Reads a range ahead, keeping its source alive until the read has ended.
QCoro::Task<> readAhead(std::shared_ptr<CalendarEventSource> source, DateRange range)
{
    QCoro::Task<> reading = source->prefetch(range);
    co_await reading;
}

} // namespace

QCoro::Task<std::optional<QString>> WindowCalendarPreferences::read(QString key)
{
    // The local copy keeps the backend alive through the wait, even if this object goes first;
    // write does the same.
    const std::shared_ptr<PreferencesBackend> preferences = preferences_;
    QCoro::Task<std::optional<QString>> task = preferences->read(std::move(key));
    co_return co_await task;
}

QCoro::Task<> WindowCalendarPreferences::write(QString key, QString value)
{
    const std::shared_ptr<PreferencesBackend> preferences = preferences_;
    QCoro::Task<> task = preferences->write(std::move(key), std::move(value));
    co_await task;
}

// The clock is read once and not kept; later days must come in through CalendarStarted or
// CalendarDayChanged.
CalendarController::CalendarController(const Clock& clock, std::shared_ptr<CalendarEventSource> events,
                                       std::shared_ptr<CalendarPreferences> preferences,
                                       std::shared_ptr<EventTableChanges> changes, std::shared_ptr<TimerFactory> timers,
                                       QObject* parent)
    : QObject(parent),
      events_(std::move(events)),
      preferences_(std::move(preferences)),
      changes_(std::move(changes)),
      timers_(timers ? std::move(timers) : std::make_shared<QtTimerFactory>()),
      state_(CalendarState::initial(clock.now()))
{
}

// Suspended coroutines hold their own share of the alive_ flag, so they can still read it, now
// false, after the members are gone.
CalendarController::~CalendarController()
{
    close();
    *alive_ = false;
}

// Can be called again without effect. The last state stays readable, and a load still waiting
// finds closed_ set and drops its result.
void CalendarController::close()
{
    if (closed_)
        return;
    closed_ = true;
    subscription_.cancel();
    pendingReload_.reset();
}

void CalendarController::setState(CalendarState next)
{
    // Stored before the signal, so a listener that calls state() or visibleRange() gets the new
    // values.
    state_ = std::move(next);
    emit stateChanged(state_);
}

void CalendarController::add(CalendarInput input)
{
    // The task starts at the call, so an input that needs no load has taken effect when add
    // returns.
    handle(std::move(input)); // runs on by itself
}

QCoro::Task<> CalendarController::handle(CalendarInput input)
{
    if (closed_)
        co_return;
    // The work of one input; a named task, never a temporary inside co_await (GCC 12 destroys
    // such temporaries twice).
    QCoro::Task<> work = dispatch(std::move(input));
    co_await work;
}

// Not a coroutine itself: it picks the work and returns its task. input dies on return, so the
// handlers take their arguments by value.
QCoro::Task<> CalendarController::dispatch(CalendarInput input)
{
    if (auto* started = std::get_if<CalendarStarted>(&input))
        return onStarted(*started);
    if (auto* changed = std::get_if<CalendarViewChanged>(&input))
        return load({.view = changed->view, .anchor = changed->date});
    if (auto* stepped = std::get_if<CalendarStepped>(&input))
        return load({.anchor = stepDate(state_.view, state_.anchor, stepped->delta)});
    if (auto* shown = std::get_if<CalendarDateShown>(&input))
        return load({.anchor = shown->date, .select = shown->select});
    if (std::holds_alternative<CalendarTodayRequested>(input))
        return load({.anchor = state_.today});
    if (auto* day = std::get_if<CalendarDayChanged>(&input))
        return onDayChanged(*day);
    if (auto* weekStart = std::get_if<CalendarWeekStartChanged>(&input))
        return load({.weekStart = weekStart->weekStart});
    // Silent, so a failed calendar does not switch to loading for a background reload; a retry,
    // below, does.
    if (std::holds_alternative<CalendarDataChanged>(input))
        return load({.silent = true});
    if (std::holds_alternative<CalendarRetryRequested>(input))
        return load({});
    CalendarState next = state_;
    if (auto* selection = std::get_if<CalendarSelectionChanged>(&input)) {
        ++selectionInputs_;
        next.selection = selection->selection;
        // Without openInspector the panel stays as it is, open or closed.
        if (selection->openInspector) {
            ++inspectorInputs_;
            next.inspectorOpen = true;
        }
    } else if (std::holds_alternative<CalendarInspectorClosed>(input)) {
        ++inspectorInputs_;
        next.inspectorOpen = false;
    } else if (std::holds_alternative<CalendarInspectorToggled>(input)) {
        ++inspectorInputs_;
        next.inspectorOpen = !next.inspectorOpen;
    }
    setState(std::move(next));
    return done();
}

QCoro::Task<> CalendarController::onStarted(CalendarStarted input)
{
    const std::shared_ptr<bool> alive = alive_;
    subscription_.cancel();
    // Subscribed before the first wait, so a change made while the preference is read still brings
    // a reload.
    subscription_ = changes_->changes([this] { onChangeNotice(); });
    std::optional<QString> saved;
    try {
        const std::shared_ptr<CalendarPreferences> preferences = preferences_;
        QCoro::Task<std::optional<QString>> read = preferences->read(QString::fromUtf16(kDesktopViewKey));
        saved = co_await read;
    } catch (...) {
        // An unreadable preference does not stop the start: saved stays empty and
        // calendarViewByName settles the view.
        qCWarning(lcCalendar).noquote() << QStringLiteral("calendário: a visão guardada não foi lida: ")
                + failureType(std::current_exception());
    }
    if (!*alive || closed_)
        co_return;
    const FloatingDateTime today = dateOnly(input.today);
    CalendarState next = state_;
    next.today = today;
    next.anchor = today;
    next.weekStart = input.weekStart;
    setState(std::move(next));
    QCoro::Task<> loading = load({.view = calendarViewByName(saved), .anchor = today});
    co_await loading;
}

QCoro::Task<> CalendarController::onDayChanged(CalendarDayChanged input)
{
    const FloatingDateTime today = dateOnly(input.today);
    // The same date again (a time-zone change that kept the day, a repeated signal): floating
    // events do not move, so there is nothing to do.
    if (today == state_.today)
        co_return;
    // Must be worked out before setState replaces the old today. If both today and the anchor are
    // the 4th, the anchor moves on to the 5th; if the user has gone to the 11th, it stays there.
    const bool follows = rangeContains(visibleRange(), state_.today) && state_.anchor == state_.today;
    const FloatingDateTime anchor = follows ? today : state_.anchor;
    CalendarState next = state_;
    next.today = today;
    setState(std::move(next));
    QCoro::Task<> loading = load({.anchor = anchor, .silent = true});
    co_await loading;
}

void CalendarController::onChangeNotice()
{
    // The first notice starts the timer and later ones join it: notices at 0, 10 and 40 ms give
    // one reload at about 50 ms.
    if (closed_ || pendingReload_)
        return;
    pendingReload_ = timers_->start(kChangeCoalescing, [this] {
        // Cleared before the reload starts, so a notice that arrives while it reads schedules
        // another.
        pendingReload_.reset();
        add(CalendarDataChanged{});
    });
}

QCoro::Task<> CalendarController::load(LoadArgs args)
{
    if (closed_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    // If load 5 ends after load 6 has begun, requests_ is 6 and the result of 5 is dropped, though
    // a failure is still logged.
    const int id = ++requests_;
    const int selectionInputs = selectionInputs_;
    const int inspectorInputs = inspectorInputs_;
    const CalendarView view = args.view.value_or(state_.view);
    const FloatingDateTime anchor = dateOnly(args.anchor.value_or(state_.anchor));
    const OvWeekFirstDay weekStart = args.weekStart.value_or(state_.weekStart);
    const VisibleRange range = visibleRangeFor(view, anchor, weekStart);
    // Only a failed calendar goes back to loading; otherwise the old events stay on show until the
    // new ones are read.
    if (state_.status == CalendarStatus::failed && !args.silent) {
        CalendarState next = state_;
        next.status = CalendarStatus::loading;
        setState(std::move(next));
    }
    const std::shared_ptr<CalendarEventSource> source = events_;
    std::vector<CalendarEventPtr> events;
    bool empty = false;
    std::exception_ptr failure;
    try {
        QCoro::Task<LoadOccurrencesResult> query = source->loadOccurrences(loadRangeOf(range));
        LoadOccurrencesResult result = co_await query;
        // Only an empty range asks whether the store holds anything at all.
        if (result.events.isEmpty()) {
            // Inside the try, so an error here fails the load as well.
            QCoro::Task<bool> any = source->hasAnyEvent();
            empty = !co_await any;
        }
        events = shareEvents(result.events);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        qCWarning(lcCalendar).noquote() << QStringLiteral("calendário: falha ao ler a agenda: ") + failureType(failure);
    // A newer load, or the holder's end, makes this result stale.
    if (!*alive || closed_ || id != requests_)
        co_return;
    // Copied after the waits, not before, so a selection or a new today set in the meantime is
    // kept.
    CalendarState next = state_;
    if (failure) {
        // Only the status changes; the earlier events, view and anchor stay.
        next.status = CalendarStatus::failed;
        setState(std::move(next));
        co_return;
    }
    next.status = CalendarStatus::ready;
    next.view = view;
    next.anchor = anchor;
    next.weekStart = weekStart;
    next.events = std::move(events);
    next.revision = state_.revision + 1;
    next.calendarEmpty = empty;
    // Selection and inspector inputs take effect at once: one made while this load was reading
    // (the panel closed with Escape, another block picked) is newer than the load's own and stays.
    if (args.select && selectionInputs == selectionInputs_)
        next.selection = args.select;
    // Counted apart from the selection: closing the panel during the load keeps it closed, while
    // the requested occurrence is still selected.
    if (args.select && inspectorInputs == inspectorInputs_)
        next.inspectorOpen = true;
    setState(std::move(next));
    // A listener may have destroyed the controller during setState.
    if (!*alive)
        co_return;
    if (args.view)
        saveView(*args.view); // not awaited
    if (closed_)
        co_return;
    // The periods on either side are read ahead (the next one first): a step to one of them
    // shows it without waiting for the database.
    for (const int delta : {1, -1})
        readAhead(source, loadRangeOf(visibleRangeFor(view, stepDate(view, anchor, delta), weekStart))); // runs on
}

QCoro::Task<> CalendarController::saveView(CalendarView view)
{
    const std::shared_ptr<CalendarPreferences> preferences = preferences_;
    try {
        // Nothing after the wait touches the controller, so the write can outlast it; a failure is
        // only logged.
        QCoro::Task<> write = preferences->write(QString::fromUtf16(kDesktopViewKey), enumName(view));
        co_await write;
    } catch (...) {
        qCWarning(lcCalendar).noquote() << QStringLiteral("calendário: a visão não foi gravada: ")
                + failureType(std::current_exception());
    }
}

// The source comes by reference, not as a shared pointer as in load, so the caller must keep it
// alive until the task ends.
QCoro::Task<int> countTodayOccurrences(const Clock& clock, CalendarEventSource& events)
{
    const FloatingDateTime today = dateOnly(clock.now());
    const FloatingDateTime tomorrow = addDays(today, 1);
    QCoro::Task<LoadOccurrencesResult> query = events.loadOccurrences(DateRange{today, tomorrow});
    const LoadOccurrencesResult result = co_await query;
    co_return int(result.events.size());
}

} // namespace orvanta
