#include "devtools/developer_time_zone_source.h"

#include "events/clock.h"

#include <QDateTime>
#include <QTimeZone>
#include <stdexcept>

namespace orvanta {

namespace {

using namespace std::chrono;

QTimeZone zoneNamed(const QString& name)
{
    ensureTimeZoneDatabase();
    return QTimeZone(name.toUtf8());
}

// The instant of a wall-clock time in `zone`, in milliseconds. A time the clock skips (the
// spring-forward gap) is read with the offset from before the jump, which puts it after the
// jump, as far past it as the time is past the gap's start.
qint64 instantMsIn(FloatingDateTime local, const QTimeZone& zone)
{
    const FloatingFields f = fieldsOf(local);
    const QDateTime at(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second, f.microsecond / 1000), zone);
    if (at.isValid())
        return at.toMSecsSinceEpoch();
    const qint64 fieldsAsUtcMs = duration_cast<milliseconds>(local.time_since_epoch()).count();
    const QDateTime dayBefore = QDateTime::fromMSecsSinceEpoch(fieldsAsUtcMs - 86'400'000, Qt::UTC);
    return fieldsAsUtcMs - qint64(zone.offsetFromUtc(dayBefore)) * 1000;
}

} // namespace

DeveloperTimeZoneSource::DeveloperTimeZoneSource(std::shared_ptr<TimeZoneSource> system,
                                                 std::optional<QString> zoneOverride)
    : system_(std::move(system))
{
    setZoneOverride(zoneOverride);
}

void DeveloperTimeZoneSource::setZoneOverride(const std::optional<QString>& zone)
{
    if (zone && !isKnownTimeZone(*zone))
        throw std::invalid_argument("fuso horário desconhecido: " + zone->toStdString());
    override_ = zone;
}

QCoro::Task<QString> DeveloperTimeZoneSource::zoneName()
{
    if (override_)
        co_return QString(*override_);
    QCoro::Task<QString> reading = system_->zoneName();
    co_return co_await reading;
}

std::chrono::seconds DeveloperTimeZoneSource::currentOffset()
{
    if (!override_)
        return system_->currentOffset();
    return std::chrono::seconds{zoneNamed(*override_).offsetFromUtc(QDateTime::currentDateTimeUtc())};
}

std::chrono::seconds DeveloperTimeZoneSource::offsetAt(FloatingDateTime local)
{
    if (!override_)
        return system_->offsetAt(local);
    const QTimeZone zone = zoneNamed(*override_);
    return seconds{zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(instantMsIn(local, zone), Qt::UTC))};
}

Instant DeveloperTimeZoneSource::instantAt(FloatingDateTime local)
{
    if (!override_)
        return system_->instantAt(local);
    return Instant{milliseconds{instantMsIn(local, zoneNamed(*override_))}} + microseconds{fieldsOf(local).microsecond % 1000};
}

} // namespace orvanta
