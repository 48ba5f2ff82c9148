#include "devtools/grid_drag.h"

#include "calendar/state/calendar_controller.h"
#include "calendar/state/visible_range.h"
#include "calendar/views/time_grid_column.h"
#include "devtools/input_simulation.h"
#include "events/occurrences.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPointer>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace orvanta {

namespace {

using namespace std::chrono_literals;

// The time grid's scale.
constexpr double pixelsPerHour = 48.0;

int minutesOfDay(FloatingDateTime t)
{
    const FloatingFields fields = fieldsOf(t);
    return fields.hour * 60 + fields.minute;
}

TimeGridDayColumn* columnOfDay(FloatingDateTime day)
{
    const FloatingDateTime date = dateOnly(day);
    const QList<QWidget*> columns = collectDevElements([date](QWidget* w) {
        auto* column = qobject_cast<TimeGridDayColumn*>(w);
        return column && column->isVisible() && column->day() == date;
    });
    return columns.isEmpty() ? nullptr : static_cast<TimeGridDayColumn*>(columns.first());
}

// The tile of the occurrence on the grid, in global coordinates; none when not laid out.
std::optional<QRectF> tileOf(const OccurrenceKey& key)
{
    const QList<QWidget*> columns = collectDevElements([](QWidget* w) {
        return w->isVisible() && qobject_cast<TimeGridDayColumn*>(w) != nullptr;
    });
    for (QWidget* widget : columns) {
        auto* column = static_cast<TimeGridDayColumn*>(widget);
        const TimeGridBlock* block = column->blockFor(key);
        if (block && !block->hidden && !block->rect.isEmpty())
            return QRectF(QPointF(column->mapToGlobal(block->rect.topLeft())), QSizeF(block->rect.size()));
    }
    return std::nullopt;
}

QJsonArray pointJson(const QPointF& p)
{
    return QJsonArray{qint64(std::llround(p.x())), qint64(std::llround(p.y()))};
}

QCoro::Task<DevAnswer> drag(std::function<CalendarController*()> calendars, DevParams params)
{
    const QPointer<CalendarController> calendar = calendars();
    if (!calendar)
        co_return devErrorAnswer(QStringLiteral("sem a janela"));
    // The points are read from a settled layout.
    QCoro::Task<> settling = pumpDevFrames(4);
    co_await settling;
    if (!calendar)
        co_return devErrorAnswer(QStringLiteral("sem a janela"));
    const CalendarState state = calendar->state();
    // Every point is known before any event is sent: a drag that cannot be made sends nothing.
    QPointF grab;
    QPointF drop;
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
        if (state.view == CalendarView::month || occurrence->eventPtr->allDay
            || floatingMinutesBetween(occurrence->start, occurrence->end) >= 1440)
            co_return devErrorAnswer(QStringLiteral("only timed events on the time grid can be dragged"));
        const std::optional<QRectF> tile = tileOf(OccurrenceKey{occurrence->eventPtr->id, occurrence->start});
        if (!tile)
            co_return devErrorAnswer(QStringLiteral("the occurrence has no tile on the grid"));
        if (params.contains(QStringLiteral("end"))) {
            const FloatingDateTime end = parseDevDateTime(params.value(QStringLiteral("end")));
            grab = QPointF(tile->center().x(), tile->bottom() - 2);
            drop = grab + QPointF(0, double(floatingMinutesBetween(occurrence->end, end)) / 60.0 * pixelsPerHour);
        } else {
            const FloatingDateTime to = parseDevDateTime(params.value(QStringLiteral("to")));
            grab = QPointF(tile->center().x(), tile->top() + 4);
            const std::optional<QPointF> day = devGridPoint(dateOnly(to));
            if (!day)
                co_return devErrorAnswer(QStringLiteral("the grid does not show that day"));
            drop = QPointF(day->x(),
                           grab.y() + double(minutesOfDay(to) - minutesOfDay(occurrence->start)) / 60.0 * pixelsPerHour);
        }
    }

    // The time from the release to the calendar's next revision.
    auto saved = std::make_shared<std::optional<qint64>>();
    auto released = std::make_shared<std::optional<int>>(); // the revision at the release
    auto stopwatch = std::make_shared<QElapsedTimer>();
    const QMetaObject::Connection listening = QObject::connect(
        calendar.data(), &CalendarController::stateChanged, calendar.data(),
        [saved, released, stopwatch](const CalendarState& s) {
            if (*released && !*saved && s.revision != **released)
                *saved = stopwatch->elapsed();
        });
    DevPointerGesture gesture;
    gesture.points = {grab, drop};
    gesture.escape = devFlag(params, QStringLiteral("escape"));
    gesture.beforeRelease = [calendar, released, stopwatch] {
        if (calendar)
            *released = calendar->state().revision;
        stopwatch->start();
    };
    QCoro::Task<> dragging = simulateDevPointerGesture(std::move(gesture));
    co_await dragging;
    co_await QCoro::sleepFor(300ms);
    QCoro::Task<> afterwards = pumpDevFrames(16);
    co_await afterwards;
    // A busy machine may take longer to save and reload than the settle time; a drop that was
    // not cancelled is given up to 5 s more before "savedMs" says nothing was saved.
    QElapsedTimer extra;
    extra.start();
    while (!*saved && !devFlag(params, QStringLiteral("escape")) && extra.elapsed() < 5000)
        co_await QCoro::sleepFor(10ms);
    QObject::disconnect(listening);
    co_return devJsonAnswer({{QStringLiteral("path"), QJsonArray{pointJson(grab), pointJson(drop)}},
                             {QStringLiteral("savedMs"), *saved ? QJsonValue(**saved) : QJsonValue()}});
}

} // namespace

FloatingDateTime parseDevDateTime(const QString& text)
{
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        throw std::invalid_argument("not a date-time: " + text.toStdString());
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
    if (byId && !numeric)
        return std::nullopt;
    const QString title = params.value(QStringLiteral("title"));
    const VisibleRange range = visibleRangeFor(state.view, state.anchor, state.weekStart);
    if (range.days.isEmpty())
        return std::nullopt;
    const FloatingDateTime from = range.days.first();
    const FloatingDateTime to = addDays(range.days.last(), 1);
    std::optional<FloatingDateTime> start;
    if (params.contains(QStringLiteral("start")))
        start = parseDevDateTime(params.value(QStringLiteral("start")));
    std::optional<EventOccurrence> first;
    for (const CalendarEventPtr& event : state.events) {
        if (byId ? event->id != id : event->title != title)
            continue;
        for (const EventOccurrence& occurrence : occurrencesInRange(event, from, to)) {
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
    return QPointF(top.x(), top.y() + double(minutesOfDay(at)) / 60.0 * pixelsPerHour + 1);
}

void registerGridDragDevExtension(DevExtensionRegistry& registry, std::function<CalendarController*()> calendar)
{
    registry.registerNamed(QStringLiteral("drag"),
                           [calendar](DevParams params) { return drag(calendar, std::move(params)); });
}

} // namespace orvanta
