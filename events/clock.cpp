#include "events/clock.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QTimeZone>
#include <mutex>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(lcClock, "orvanta.events.clock")

using namespace std::chrono;

FloatingDateTime fromQDateTimeFields(const QDateTime& dt, long long extraMicros)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    return floatingDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(),
                            (long long)t.msec() * 1000 + extraMicros);
}

QDateTime toQDateTime(FloatingDateTime t, const QTimeZone* zone)
{
    const FloatingFields f = fieldsOf(t);
    const QDate date(f.year, f.month, f.day);
    const QTime time(f.hour, f.minute, f.second, f.microsecond / 1000);
    return zone ? QDateTime(date, time, *zone) : QDateTime(date, time, Qt::LocalTime);
}

Instant fromMSecs(qint64 ms, long long extraMicros)
{
    return Instant{microseconds{ms * 1000 + extraMicros}};
}

FloatingDateTime instantIn(Instant i, const QTimeZone* zone)
{
    const long long micros = i.time_since_epoch().count();
    const long long ms = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    const long long rest = micros - ms * 1000;
    const QDateTime dt = zone ? QDateTime::fromMSecsSinceEpoch(ms, *zone)
                              : QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    return fromQDateTimeFields(dt, rest);
}

} // namespace

Instant systemNowInstant()
{
    return time_point_cast<microseconds>(system_clock::now());
}

Instant localToInstant(FloatingDateTime t)
{
    const QDateTime dt = toQDateTime(t, nullptr);
    return fromMSecs(dt.toMSecsSinceEpoch(), fieldsOf(t).microsecond % 1000);
}

FloatingDateTime instantToLocal(Instant i)
{
    return instantIn(i, nullptr);
}

FloatingDateTime SystemClock::now() const
{
    return instantToLocal(systemNowInstant());
}

Instant SystemClock::nowInstant() const
{
    return systemNowInstant();
}

void ensureTimeZoneDatabase()
{
    // The system's IANA database is read by QTimeZone itself; touching it once here keeps
    // the first real conversion from paying the loading cost at an awkward moment.
    static std::once_flag once;
    std::call_once(once, [] { (void)QTimeZone::systemTimeZoneId(); });
}

FloatingDateTime ShiftedClock::now() const
{
    const Instant shifted = systemNowInstant() + offset_;
    if (!timeZone_)
        return instantToLocal(shifted);
    ensureTimeZoneDatabase();
    const QTimeZone zone(timeZone_->toUtf8());
    return instantIn(shifted, &zone);
}

Instant ShiftedClock::nowInstant() const
{
    return systemNowInstant() + offset_;
}

bool ShiftedClock::setTimeZone(const std::optional<QString>& zone)
{
    if (zone) {
        ensureTimeZoneDatabase();
        if (!QTimeZone(zone->toUtf8()).isValid()) {
            qCWarning(lcClock).noquote() << "relógio: fuso horário desconhecido: " + *zone;
            return false;
        }
    }
    timeZone_ = zone;
    return true;
}

void ShiftedClock::setNow(FloatingDateTime t)
{
    const FloatingDateTime target = FloatingDateTime{floor<seconds>(t)};
    Instant targetInstant;
    if (timeZone_) {
        const QTimeZone zone(timeZone_->toUtf8());
        targetInstant = fromMSecs(toQDateTime(target, &zone).toMSecsSinceEpoch(), 0);
    } else {
        targetInstant = localToInstant(target);
    }
    offset_ = targetInstant - systemNowInstant();
}

} // namespace orvanta
