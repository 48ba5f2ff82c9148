/*
 * Reads the system's zone name and works out offsets and instants for wall-clock times. A name is
 * passed on only if Qt knows it and it does not contradict the current offset. A reader that
 * throws, an empty name and an unknown one all end as unknownTimeZone.
 */
#include "app/clock/time_zone_source.h"

#include "app/host/host_channel_clients.h"
#include "events/clock.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QTimeZone>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(lcZone, "orvanta.app.timezone")

QCoro::Task<QString> readSystemZoneId()
{
    co_return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

} // namespace

SystemTimeZoneSource::SystemTimeZoneSource(ZoneIdReader reader) : reader_(std::move(reader))
{
    if (!reader_)
        reader_ = readSystemZoneId;
}

QCoro::Task<QString> SystemTimeZoneSource::zoneName()
{
    ensureTimeZoneDatabase();
    QString name;
    std::exception_ptr failure;
    try {
        name = co_await reader_();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        qCWarning(lcZone).noquote() << QStringLiteral("fuso: o sistema não respondeu: ") + errorTypeName(failure);
        co_return unknownTimeZone;
    }
    if (name.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(name.toUtf8()))
        co_return unknownTimeZone;
    // A system that says UTC while its local time is shifted does not really know its zone.
    if (name == QLatin1String("UTC") && currentOffset() != std::chrono::seconds{0})
        co_return unknownTimeZone;
    co_return name;
}

std::chrono::seconds SystemTimeZoneSource::currentOffset()
{
    return std::chrono::seconds{QDateTime::currentDateTime().offsetFromUtc()};
}

std::chrono::seconds SystemTimeZoneSource::offsetAt(FloatingDateTime local)
{
    // An offset belongs to an instant, so the wall time is resolved first: midnight in a UTC-3
    // zone is 03:00 UTC, which gives -10800 s.
    const Instant instant = localToInstant(local);
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
    return std::chrono::seconds{QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc()};
}

Instant SystemTimeZoneSource::instantAt(FloatingDateTime local)
{
    // Not derived from offsetAt() as in the base class: if a skipped 02:30 is moved to 03:30 at
    // UTC-4 (07:30 UTC), subtracting that offset from 02:30 would give 06:30 UTC, before the gap.
    return localToInstant(local);
}

} // namespace orvanta
