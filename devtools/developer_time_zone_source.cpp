/*
 * Answers time-zone questions for the override zone when one is set and passes them to the wrapped
 * system source otherwise. The override is looked at in each call, so a change takes effect with
 * the next question.
 */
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

} // namespace

DeveloperTimeZoneSource::DeveloperTimeZoneSource(std::shared_ptr<TimeZoneSource> system,
                                                 std::optional<QString> zoneOverride)
    : system_(std::move(system))
{
    // Goes through the setter so that an unknown name makes the construction fail too.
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
    // A wall-clock time has no offset of its own, so it is first turned into an instant and the
    // zone is asked about that instant. Noon on 1 July in America/New_York is 16:00 UTC, which
    // gives -14400 seconds.
    const qint64 ms = duration_cast<milliseconds>(instantInZone(local, *override_).time_since_epoch()).count();
    return seconds{zoneNamed(*override_).offsetFromUtc(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC))};
}

Instant DeveloperTimeZoneSource::instantAt(FloatingDateTime local)
{
    if (!override_)
        return system_->instantAt(local);
    return instantInZone(local, *override_);
}

} // namespace orvanta
