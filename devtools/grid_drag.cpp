/*
 * Turns a "drag" request into two global screen points, plays a press, move and release between
 * them, and reports how long the calendar took to reach a new state revision. The points come
 * either straight from date-times on the time grid or from the tile of an occurrence found through
 * the request's parameters. The order matters: the layout settles first, all points are resolved
 * next, the state listener is connected, and only then is the gesture sent. The listener, the
 * gesture's release callback and the waiting coroutine share three small values through shared
 * pointers.
 */
#include "devtools/grid_drag.h"

#include "calendar/state/calendar_controller.h"
#include "calendar/state/visible_range.h"
#include "calendar/views/all_day_band.h"
#include "calendar/views/month_grid_view.h"
#include "calendar/views/time_grid_column.h"
#include "calendar/window/calendar_window.h"
#include "devtools/input_simulation.h"
#include "devtools/panel_extensions.h"
#include "events/occurrences.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPointer>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <tuple>
#include <variant>

namespace orvanta {

namespace {

using namespace std::chrono_literals;

// The time grid's scale.
constexpr double pixelsPerHour = 48.0;

// Seconds are dropped, so 09:30:45 gives 570.
int minutesOfDay(FloatingDateTime t)
{
    const FloatingFields fields = fieldsOf(t);
    return fields.hour * 60 + fields.minute;
}

TimeGridDayColumn* columnOfDay(FloatingDateTime day)
{
    // The time is cut off because a column's day is compared for equality; any time of the day
    // then finds its column.
    const FloatingDateTime date = dateOnly(day);
    const QList<QWidget*> columns = collectDevElements([date](QWidget* w) {
        auto* column = qobject_cast<TimeGridDayColumn*>(w);
        return column && column->isVisible() && column->day() == date;
    });
    // The static cast holds because the predicate admitted only widgets that passed the
    // qobject_cast.
    return columns.isEmpty() ? nullptr : static_cast<TimeGridDayColumn*>(columns.first());
}

// The tile of the occurrence, in global coordinates: the first laid-out block of a day column,
// bar of the all-day band or chip of a month cell that carries its key, in the widget tree's order.
std::optional<QRectF> tileOf(const OccurrenceKey& key)
{
    std::optional<QRectF> found;
    // The walk is used only for its visits: the predicate answers false throughout, so the
    // returned list is not needed, and `found` makes later widgets return early.
    collectDevElements([&key, &found](QWidget* w) {
        if (found || !w->isVisible())
            return false;
        if (auto* column = qobject_cast<TimeGridDayColumn*>(w)) {
            // A block can exist without being drawn, so a hidden or empty one is passed over and
            // the walk goes on to other widgets.
            const TimeGridBlock* block = column->blockFor(key);
            if (block && !block->hidden && !block->rect.isEmpty())
                found = QRectF(QPointF(column->mapToGlobal(block->rect.topLeft())), QSizeF(block->rect.size()));
        } else if (auto* band = qobject_cast<AllDayBandArea*>(w)) {
            const int index = band->indexOf(key);
            if (index >= 0 && !band->bars()[size_t(index)].rect.isEmpty())
                found = QRectF(band->itemGlobalRect(index));
        } else if (auto* cell = qobject_cast<MonthDayCell*>(w)) {
            const std::vector<MonthChip>& chips = cell->chips();
            for (size_t i = 0; i < chips.size(); ++i) {
                if (chips[i].key == key && !chips[i].rect.isEmpty()) {
                    found = QRectF(cell->itemGlobalRect(int(i)));
                    break;
                }
            }
        }
        return false;
    });
    return found;
}

// The global centre of a shown element keyed `key`; none when it is not shown.
std::optional<QPointF> centreOfKeyed(const QString& key)
{
    QWidget* element = findDevElementByKey(key);
    if (!element || !element->isVisible() || element->width() <= 0)
        return std::nullopt;
    return QPointF(element->mapToGlobal(QPointF(element->width() / 2.0, element->height() / 2.0)));
}

// The horizontal centre of the time grid's header of a day; none when the day is not shown.
std::optional<double> headerCentreX(FloatingDateTime day)
{
    // The first ten characters of the ISO text are its date, so 1 May 2024 looks for the element
    // "time-grid-day-2024-05-01".
    const std::optional<QPointF> centre =
        centreOfKeyed(QStringLiteral("time-grid-day-") + floatingIsoText(dateOnly(day)).left(10));
    return centre ? std::optional<double>(centre->x()) : std::nullopt;
}

// Decides whether a move is horizontal only. A timed event counts as a bar from 24 hours on: 22:00
// to 22:00 the next day is 1440 minutes and qualifies, while ending at 21:59 gives 1439 and stays
// in the day columns.
bool isBandItem(const EventOccurrence& occurrence)
{
    return occurrence.eventPtr->allDay || floatingMinutesBetween(occurrence.start, occurrence.end) >= 1440;
}

// Rounds for the answer only; the gesture itself uses the unrounded points.
QJsonArray pointJson(const QPointF& p)
{
    return QJsonArray{qint64(std::llround(p.x())), qint64(std::llround(p.y()))};
}

// The grab and drop points of moving the occurrence to `to`; an error text when one is not shown.
std::variant<std::pair<QPointF, QPointF>, QString> movePoints(const CalendarState& state,
                                                             const EventOccurrence& occurrence, const QRectF& tile,
                                                             FloatingDateTime to)
{
    if (state.view == CalendarView::month) {
        // Whole days: the chip is taken near its top and let go over the middle of the day's cell.
        const std::optional<QPointF> cell = centreOfKeyed(monthDayKey(dateOnly(to)));
        if (!cell)
            return QStringLiteral("the month grid does not show that day");
        return std::pair{QPointF(tile.center().x(), tile.top() + 4), *cell};
    }
    // The drop's x comes from the day's header, for bars and timed blocks alike.
    const std::optional<double> dropX = headerCentreX(to);
    if (!dropX)
        return QStringLiteral("the grid does not show that day");
    if (isBandItem(occurrence)) {
        // A bar that began before the shown days is taken at the first of them.
        const VisibleRange range = visibleRangeFor(state.view, state.anchor, state.weekStart);
        // A start day before the shown range has no header, so there would be no x to read for it.
        FloatingDateTime grabDay = occurrence.startDay();
        if (!range.days.isEmpty() && grabDay < range.days.first())
            grabDay = range.days.first();
        const std::optional<double> grabX = headerCentreX(grabDay);
        const QPointF grab(grabX ? *grabX : tile.center().x(), tile.center().y());
        // The drop keeps the grab's y, so the pointer travels sideways only and the time in `to`
        // plays no part.
        return std::pair{grab, QPointF(*dropX, grab.y())};
    }
    // The drop is offset from the grab by the difference in start times, not placed at an absolute
    // time, so the 4 px inside the tile cancel out. Moving a 09:00 start to 10:30 is 630 - 540 =
    // 90 minutes, or 72 px down; an earlier time gives a negative offset.
    const QPointF grab(tile.center().x(), tile.top() + 4);
    return std::pair{grab, QPointF(*dropX, grab.y() + double(minutesOfDay(to) - minutesOfDay(occurrence.start)) / 60.0
                                                         * pixelsPerHour)};
}

// Both arguments are taken by value because the coroutine goes on running after its caller has
// returned. An unreadable date-time throws out of it before the gesture starts.
QCoro::Task<DevAnswer> drag(std::function<CalendarWindow*()> windows, DevParams params)
{
    // A guarded pointer, since the window can be destroyed while the coroutine is suspended; it is
    // tested again after the wait.
    const QPointer<CalendarWindow> window = windows();
    if (!window)
        co_return devErrorAnswer(QStringLiteral("sem a janela"));
    // The points are read from a settled layout.
    QCoro::Task<> settling = pumpDevFrames(4);
    co_await settling;
    if (!window)
        co_return devErrorAnswer(QStringLiteral("sem a janela"));
    const QPointer<CalendarController> calendar = &window->calendar();
    // A copy, so the lookup and the geometry below work from one and the same state.
    const CalendarState state = calendar->state();
    // Every point is known before any event is sent: a drag that cannot be made sends nothing.
    QPointF grab;
    QPointF drop;
    // Drawing a new event, or giving "from", skips the occurrence lookup: both ends are plain
    // date-times on the time grid.
    if (params.value(QStringLiteral("id")) == QStringLiteral("new") || params.contains(QStringLiteral("from"))) {
        const std::optional<QPointF> from = devGridPoint(parseDevDateTime(params.value(QStringLiteral("from"))));
        const std::optional<QPointF> to = devGridPoint(parseDevDateTime(params.value(QStringLiteral("to"))));
        if (!from || !to)
            co_return devErrorAnswer(QStringLiteral("the grid does not show that time"));
        grab = *from;
        drop = *to;
    } else {
        const std::optional<EventOccurrence> occurrence = findDevOccurrence(state, params);
        if (!occurrence)
            co_return devErrorAnswer(QStringLiteral("no such occurrence is shown"));
        // The start is part of the key, so each repetition of a recurring event has its own tile.
        const std::optional<QRectF> tile = tileOf(OccurrenceKey{occurrence->eventPtr->id, occurrence->start});
        if (!tile)
            co_return devErrorAnswer(QStringLiteral("the occurrence has no tile on the grid"));
        // "end" takes precedence over "to" and makes this a resize: the tile is held 2 px above
        // its bottom edge and pulled straight down or up. From an end of 10:00 to 11:30 is 90
        // minutes, or 72 px.
        if (params.contains(QStringLiteral("end"))) {
            const FloatingDateTime end = parseDevDateTime(params.value(QStringLiteral("end")));
            grab = QPointF(tile->center().x(), tile->bottom() - 2);
            drop = grab + QPointF(0, double(floatingMinutesBetween(occurrence->end, end)) / 60.0 * pixelsPerHour);
        } else {
            const auto points =
                movePoints(state, *occurrence, *tile, parseDevDateTime(params.value(QStringLiteral("to"))));
            if (const QString* refusal = std::get_if<QString>(&points))
                co_return devErrorAnswer(*refusal);
            std::tie(grab, drop) = std::get<std::pair<QPointF, QPointF>>(points);
        }
    }

    // The time from the release to the calendar's next revision.
    auto saved = std::make_shared<std::optional<qint64>>();
    // Empty until the release, which is how the listener tells changes made during the drag from
    // those that follow it.
    auto released = std::make_shared<std::optional<int>>(); // the revision at the release
    auto stopwatch = std::make_shared<QElapsedTimer>();
    // Only the first revision change after the release is timed. With revision 7 at the release, a
    // signal still carrying 7 is ignored, and one carrying 8 after 42 ms stores 42. The calendar
    // is also the context object, so the connection ends with it.
    const QMetaObject::Connection listening = QObject::connect(
        calendar.data(), &CalendarController::stateChanged, calendar.data(),
        [saved, released, stopwatch](const CalendarState& s) {
            if (*released && !*saved && s.revision != **released)
                *saved = stopwatch->elapsed();
        });
    DevPointerGesture gesture;
    gesture.points = {grab, drop};
    gesture.escape = devFlag(params, QStringLiteral("escape"));
    // Runs directly before the release event, so the revision is noted before the drop can change
    // it. If the calendar is gone, `released` stays empty and no time is recorded.
    gesture.beforeRelease = [calendar, released, stopwatch] {
        if (calendar)
            *released = calendar->state().revision;
        stopwatch->start();
    };
    QCoro::Task<> dragging = simulateDevPointerGesture(std::move(gesture));
    co_await dragging;
    // The listener keeps working during these waits, so the time may already be stored when the
    // loop below is reached.
    co_await QCoro::sleepFor(300ms);
    QCoro::Task<> afterwards = pumpDevFrames(16);
    co_await afterwards;
    // A busy machine may take longer to save and reload than the settle time; a drop that was
    // not cancelled is given up to 5 s more before "savedMs" says nothing was saved.
    QElapsedTimer extra;
    extra.start();
    // The polling step does not affect the result, because the listener reads the stopwatch at the
    // moment of the signal.
    while (!*saved && !devFlag(params, QStringLiteral("escape")) && extra.elapsed() < 5000)
        co_await QCoro::sleepFor(10ms);
    // Disconnected before the answer is built, so a later state change cannot alter it.
    QObject::disconnect(listening);
    QJsonObject answer{{QStringLiteral("path"), QJsonArray{pointJson(grab), pointJson(drop)}},
                       {QStringLiteral("savedMs"), *saved ? QJsonValue(**saved) : QJsonValue()}};
    // The window may have closed during the gesture; the answer then holds only "path" and
    // "savedMs". A panel key with the same name as one already present would replace it.
    if (window) {
        const QJsonObject panel = panelDevState(*window);
        for (auto it = panel.begin(); it != panel.end(); ++it)
            answer.insert(it.key(), it.value());
    }
    co_return devJsonAnswer(answer);
}

} // namespace

FloatingDateTime parseDevDateTime(const QString& text)
{
    // The form with milliseconds is tried first, then the plain one; only a text that fails both
    // is refused.
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        throw std::invalid_argument("not a date-time: " + text.toStdString());
    // The fields are taken as written and no zone is applied, so a text with an offset keeps its
    // own clock time. Milliseconds become microseconds: 250 gives 250000.
    const QDate date = parsed.date();
    const QTime time = parsed.time();
    return floatingDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(),
                            time.msec() * 1000LL);
}

std::optional<EventOccurrence> findDevOccurrence(const CalendarState& state, const DevParams& params)
{
    const bool byId = params.contains(QStringLiteral("id"));
    if (!byId && !params.contains(QStringLiteral("title")))
        return std::nullopt;
    bool numeric = false;
    const int id = params.value(QStringLiteral("id")).toInt(&numeric);
    // A given "id" decides alone: if it is not a number the answer is none, even when a "title" is
    // there too.
    if (byId && !numeric)
        return std::nullopt;
    QString title = params.value(QStringLiteral("title"));
    title.replace(QLatin1Char('+'), QLatin1Char(' ')); // a "+" stands for a space
    const VisibleRange range = visibleRangeFor(state.view, state.anchor, state.weekStart);
    if (range.days.isEmpty())
        return std::nullopt;
    const FloatingDateTime from = range.days.first();
    // One day past the last shown day, so that day's own occurrences are still covered.
    const FloatingDateTime to = addDays(range.days.last(), 1);
    std::optional<FloatingDateTime> start;
    if (params.contains(QStringLiteral("start")))
        start = parseDevDateTime(params.value(QStringLiteral("start")));
    std::optional<EventOccurrence> first;
    for (const CalendarEventPtr& event : state.events) {
        if (byId ? event->id != id : event->title != title)
            continue;
        for (const EventOccurrence& occurrence : occurrencesInRange(event, from, to)) {
            // Kept as the fallback: a "start" that no occurrence has still yields the first match
            // in event order. Without "start" the first match is returned at once by the next
            // test.
            if (!first)
                first = occurrence;
            if (!start || occurrence.start == *start)
                return occurrence;
        }
    }
    return first;
}

std::optional<QPointF> devGridPoint(FloatingDateTime at)
{
    TimeGridDayColumn* column = columnOfDay(at);
    if (!column)
        return std::nullopt;
    const QPointF top = column->mapToGlobal(QPointF(column->width() / 2.0, 0));
    // The extra pixel puts the point just inside the slot instead of on its line. 09:30 is 570
    // minutes, so 456 + 1 = 457 px below the column's top.
    return QPointF(top.x(), top.y() + double(minutesOfDay(at)) / 60.0 * pixelsPerHour + 1);
}

// The handler keeps the function, not a window, so each request asks for the window that exists at
// that moment.
void registerGridDragDevExtension(DevExtensionRegistry& registry, std::function<CalendarWindow*()> window)
{
    registry.registerNamed(QStringLiteral("drag"),
                           [window](DevParams params) { return drag(window, std::move(params)); });
}

} // namespace orvanta
