/*
 * Loads the mini month's colour dots and the agenda lists, and publishes them together as one new
 * state. A month step sets the month first, then either reuses kept dots or starts a load; a
 * change of the stored events discards everything kept and loads again. Loads wait for their
 * queries one after another and compare the request number and data generation at the end, so an
 * overtaken load changes nothing. The free functions work out the grid days and each day's colours
 * without touching the controller.
 */
#include "calendar/state/sidebar_controller.h"

#include "calendar/state/calendar_log.h"
#include "calendar/state/calendar_sources.h"
#include "design/pickers/ov_month_grid_days.h"
#include "engine/type_names.h"
#include "events/clock.h"
#include "events/day_items.h"
#include "events/occurrences.h"

#include <algorithm>

namespace orvanta {

namespace {

std::chrono::local_days toDays(FloatingDateTime t)
{
    return std::chrono::floor<std::chrono::days>(dateOnly(t));
}

FloatingDateTime fromDays(std::chrono::local_days d)
{
    return FloatingDateTime(d);
}

// The last day an occurrence puts a dot on.
FloatingDateTime dotLastDay(const EventOccurrence& occurrence)
{
    // The end of an all-day event counts as its last day: one that ends on the 12th still has a
    // dot on the 12th.
    if (occurrence.event().allDay)
        return dateOnly(occurrence.end);
    // One microsecond is taken off so that 22:00 on the 10th to 00:00 on the 11th marks only the
    // 10th. An occurrence without length falls through to its start day.
    if (occurrence.end > occurrence.start)
        return dateOnly(occurrence.end - std::chrono::microseconds(1));
    return dateOnly(occurrence.start);
}

} // namespace

QList<FloatingDateTime> sidebarGridDays(FloatingDateTime month, OvWeekFirstDay weekStart)
{
    const std::chrono::year_month_day ymd(toDays(month));
    QList<FloatingDateTime> days;
    for (const std::chrono::local_days d : monthGridDays(ymd.year() / ymd.month(), weekStart))
        days << fromDays(d);
    return days;
}

std::map<FloatingDateTime, QList<EventColor>> dayColorDots(FloatingDateTime month, const QList<CalendarEvent>& events,
                                                            OvWeekFirstDay weekStart)
{
    const QList<FloatingDateTime> grid = sidebarGridDays(month, weekStart);
    std::map<FloatingDateTime, QList<EventColor>> out;
    if (grid.isEmpty())
        return out;
    const FloatingDateTime first = grid.first();
    const FloatingDateTime last = grid.last();
    QList<EventOccurrence> occurrences;
    // The range end is the day after the last grid day, so occurrences during that last day are
    // included.
    for (const CalendarEvent& event : events)
        occurrences.append(occurrencesInRange(std::make_shared<const CalendarEvent>(event), first, addDays(last, 1)));
    // One day order for the month: a title folded for one comparison serves all the others.
    const detail::DayOrder order;
    // Holds pointers into the occurrence list, which must therefore not grow or be copied over
    // from here on.
    std::map<FloatingDateTime, std::vector<const EventOccurrence*>> byDay;
    for (const EventOccurrence& occurrence : std::as_const(occurrences)) {
        // Both ends are clamped to the grid: with a grid from 30 March, an occurrence from 28
        // March to 2 April marks 30 March to 2 April.
        FloatingDateTime day = std::max(dateOnly(occurrence.start), first);
        const FloatingDateTime end = std::min(dotLastDay(occurrence), last);
        for (; day <= end; day = addDays(day, 1))
            byDay[day].push_back(&occurrence);
    }
    for (auto& [day, list] : byDay) {
        // Only the first three in day order show.
        const auto shown = list.begin() + std::min<std::ptrdiff_t>(3, std::ptrdiff_t(list.size()));
        // Only the first three places need sorting; the rest of the list stays in no particular
        // order and is not read.
        std::partial_sort(list.begin(), shown, list.end(), [&order](const EventOccurrence* a, const EventOccurrence* b) {
            return order.compare(*a, *b) < 0;
        });
        QList<EventColor> colors;
        for (auto it = list.begin(); it != shown; ++it)
            colors.append((*it)->event().color);
        out.emplace(day, colors);
    }
    return out;
}

SidebarController::SidebarController(const Clock& clock, std::shared_ptr<CalendarEventSource> events,
                                     std::shared_ptr<EventTableChanges> changes, QObject* parent)
    : QObject(parent), events_(std::move(events)), changes_(std::move(changes))
{
    const FloatingDateTime now = clock.now();
    state_.today = dateOnly(now);
    state_.month = monthStart(now);
    if (changes_)
        subscription_ = changes_->changes([this, alive = alive_] {
            if (*alive && !closed_)
                load(); // runs on by itself
        });
}

QCoro::Task<> SidebarController::load()
{
    // What was read before the change may be out of date.
    ++dataGeneration_;
    // With the kept months and the agenda day gone, the next load reads all three ranges again.
    // The raised generation makes a load already under way drop its answer.
    keptMonths_.clear();
    keptOrder_.clear();
    agendaDay_.reset();
    QCoro::Task<> loading = loadMonth();
    co_await loading;
}

SidebarController::~SidebarController()
{
    *alive_ = false;
    subscription_.cancel();
}

void SidebarController::monthChanged(FloatingDateTime month, FloatingDateTime today, OvWeekFirstDay weekStart)
{
    changeMonth(month, today, weekStart); // runs on by itself
}

QCoro::Task<> SidebarController::changeMonth(FloatingDateTime month, FloatingDateTime today, OvWeekFirstDay weekStart)
{
    if (closed_)
        co_return;
    // The month is set before the load starts, so a late answer for the old month is dropped.
    state_.month = monthStart(month);
    state_.today = dateOnly(today);
    state_.weekStart = weekStart;
    // This state already names the new month, but its dots are still those of the month shown
    // before.
    emit stateChanged(state_);
    const auto kept = keptMonths_.find({state_.month, state_.weekStart});
    // Kept dots are not enough by themselves: if the day has changed, today's lists are out of
    // date and a full load follows.
    if (kept != keptMonths_.end() && agendaDay_ == state_.today) {
        // Seen since the last change: shown again from what was read, and any load still running
        // for another month is dropped.
        ++requests_;
        state_.dayColors = kept->second;
        ++state_.revision;
        emit stateChanged(state_);
        co_return;
    }
    QCoro::Task<> loading = loadMonth();
    co_await loading;
}

QCoro::Task<> SidebarController::loadMonth()
{
    if (closed_)
        co_return;
    const int id = ++requests_;
    const int generation = dataGeneration_;
    const std::shared_ptr<bool> alive = alive_;
    // The queries and the kept key use this copy, because the state may move to another month
    // during a wait.
    const SidebarState asked = state_;
    // Today's lists do not depend on the month: read only when they are not read for today.
    const bool agenda = agendaDay_ != asked.today;
    try {
        const QList<FloatingDateTime> grid = sidebarGridDays(asked.month, asked.weekStart);
        QCoro::Task<LoadOccurrencesResult> monthQuery =
            events_->loadOccurrences(DateRange{grid.first(), addDays(grid.last(), 1)});
        const LoadOccurrencesResult month = co_await monthQuery;
        // Checked after each wait, before the event source or another member is used again.
        if (!*alive)
            co_return;
        LoadOccurrencesResult today;
        LoadOccurrencesResult upcoming;
        if (agenda) {
            QCoro::Task<LoadOccurrencesResult> todayQuery =
                events_->loadOccurrences(DateRange{asked.today, addDays(asked.today, 1)});
            today = co_await todayQuery;
            if (!*alive)
                co_return;
            QCoro::Task<LoadOccurrencesResult> upcomingQuery =
                events_->loadOccurrences(DateRange{asked.today, addDays(asked.today, kSidebarUpcomingDays)});
            upcoming = co_await upcomingQuery;
        }
        // Stepping from April to May while April loads raises the request number, so April's
        // answer ends here and is not kept either.
        if (!*alive || closed_ || id != requests_ || generation != dataGeneration_)
            co_return;
        SidebarState next = state_;
        next.dayColors = dayColorDots(asked.month, month.events, asked.weekStart);
        if (agenda) {
            next.todayEvents = today.events;
            next.upcomingEvents = upcoming.events;
            // Set only once the lists are accepted; a dropped or failed load leaves them to be
            // read by the next one.
            agendaDay_ = asked.today;
        }
        next.revision = state_.revision + 1;
        const MonthKey key{asked.month, asked.weekStart};
        // The insertion reports true only for a new key, so each key stands in the order list
        // once, and reading a month again does not move it.
        if (keptMonths_.insert_or_assign(key, next.dayColors).second) {
            keptOrder_.push_back(key);
            if (keptOrder_.size() > kKeptMonths) {
                // The thirteenth month pushes out the one kept first. The map entry goes before
                // the list entry, since its key is read from the list.
                keptMonths_.erase(keptOrder_.front());
                keptOrder_.erase(keptOrder_.begin());
            }
        }
        state_ = std::move(next);
        emit stateChanged(state_);
    } catch (...) {
        // The sidebar keeps what it showed; the next change or month switch tries again.
        qCWarning(lcCalendar).noquote() << QStringLiteral("barra lateral: falha ao ler a agenda: ")
                + errorTypeName(std::current_exception());
    }
}

void SidebarController::close()
{
    if (closed_)
        return;
    // A load still waiting is left to finish; it finds the closed flag set and drops its answer.
    subscription_.cancel();
    closed_ = true;
}

} // namespace orvanta
