#include "calendar/views/grid_types.h"

#include "design/overlays/qv_context_menu.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>

namespace orvanta {

QString enumName(GridDragKind kind)
{
    switch (kind) {
    case GridDragKind::create: return QStringLiteral("create");
    case GridDragKind::move: return QStringLiteral("move");
    case GridDragKind::resize: return QStringLiteral("resize");
    case GridDragKind::bandCreate: return QStringLiteral("bandCreate");
    case GridDragKind::bandMove: return QStringLiteral("bandMove");
    }
    return {};
}

bool canDragOccurrence(const GridHooks& hooks, const EventOccurrence& occurrence)
{
    if (!hooks.move)
        return false;
    return !hooks.dragBlockReason || !hooks.dragBlockReason(occurrence).has_value();
}

namespace {

// Whether the wall-clock time exists in the system zone (it does not inside a spring-forward gap).
bool existsLocally(FloatingDateTime t)
{
    const FloatingFields f = fieldsOf(t);
    const QDateTime local(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute), Qt::LocalTime);
    return local.isValid() && local.time().hour() == f.hour && local.time().minute() == f.minute;
}

} // namespace

FloatingDateTime wallTimeAtMinute(FloatingDateTime day, int minute)
{
    const FloatingDateTime midnight = dateOnly(day);
    const FloatingDateTime nextMidnight = addDays(midnight, 1);
    if (minute >= 1440)
        return nextMidnight;
    // Across a spring-forward gap the time lands on the first minute after it, never on the
    // next day: a gap that reaches midnight gives the next midnight.
    for (int m = minute; m <= std::min(minute + 180, 1439); ++m) {
        const FloatingDateTime candidate = addFloating(midnight, std::chrono::minutes(m));
        if (existsLocally(candidate))
            return candidate;
    }
    return nextMidnight;
}

TimeRange hourRangeAt(FloatingDateTime day, int minute)
{
    const int hour = std::clamp(minute / 60, 0, 23);
    const FloatingDateTime start = wallTimeAtMinute(day, minute < 0 ? 0 : hour * 60);
    return {start, addFloating(start, std::chrono::hours(1))};
}

void showGridContextMenu(QWidget* context, const std::vector<MenuEntry>& entries, QPoint globalPos)
{
    QvContextMenu::open(context, entries, globalPos);
}

} // namespace orvanta
