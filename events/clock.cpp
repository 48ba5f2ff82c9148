#include "events/clock.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTimeZone>
#include <atomic>
#include <limits>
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

// The system zone's offset over one stretch of time between two transitions. Conversions
// are frequent (every reminder of every occurrence) and the platform's local-time calls
// are slow, so times well inside a known stretch are converted with its offset. The
// stretch is looked up again at least every second, so a change of the system zone is
// picked up promptly.
struct ZoneStretch {
    qint64 fromMs = 0; // fast path only from here ...
    qint64 toMs = 0;   // ... to here (a day away from either transition)
    qint64 offsetMs = 0;
    steady_clock::time_point checkedAt;
    quint64 generation = 0;
};

constexpr qint64 kDayMs = 86'400'000;

thread_local std::optional<ZoneStretch> tlStretch;
// Raised when the system zone changed: every thread's stretch of an older generation is stale.
std::atomic<quint64> zoneGeneration{0};

const ZoneStretch* freshStretch()
{
    if (tlStretch && (steady_clock::now() - tlStretch->checkedAt > seconds{1} ||
                      tlStretch->generation != zoneGeneration.load(std::memory_order_acquire)))
        tlStretch.reset();
    return tlStretch ? &*tlStretch : nullptr;
}

void learnStretch(qint64 utcMs)
{
    const quint64 generation = zoneGeneration.load(std::memory_order_acquire);
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid())
        return;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC);
    const int offset = zone.offsetFromUtc(at);
    // Trust the zone data only where it agrees with the platform's local time.
    if (offset != QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).offsetFromUtc())
        return;
    // The stretch holding `utcMs` starts at the last transition at or before it (a moment that
    // is itself a transition already has the new offset) and ends at the first one after it.
    const QTimeZone::OffsetData previous = zone.previousTransition(at.addMSecs(1));
    const QTimeZone::OffsetData next = zone.nextTransition(at);
    ZoneStretch stretch;
    stretch.fromMs = previous.atUtc.isValid() ? previous.atUtc.toMSecsSinceEpoch() + kDayMs
                                              : std::numeric_limits<qint64>::min() / 2;
    stretch.toMs = next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() - kDayMs
                                        : std::numeric_limits<qint64>::max() / 2;
    stretch.offsetMs = qint64(offset) * 1000;
    stretch.checkedAt = steady_clock::now();
    stretch.generation = generation;
    if (stretch.fromMs <= utcMs && utcMs < stretch.toMs)
        tlStretch = stretch;
}

qint64 floorMs(long long micros)
{
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

Instant fromMSecs(qint64 ms, long long extraMicros)
{
    return Instant{microseconds{ms * 1000 + extraMicros}};
}

FloatingDateTime instantIn(Instant i, const QTimeZone* zone)
{
    const long long micros = i.time_since_epoch().count();
    const long long ms = floorMs(micros);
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
    const long long localMicros = t.time_since_epoch().count();
    if (const ZoneStretch* stretch = freshStretch()) {
        // Well inside a stretch the wall-clock time has exactly one instant.
        const qint64 guessMs = floorMs(localMicros) - stretch->offsetMs;
        if (stretch->fromMs <= guessMs && guessMs < stretch->toMs)
            return Instant{microseconds{localMicros - stretch->offsetMs * 1000}};
    }
    const QDateTime dt = toQDateTime(t, nullptr);
    const Instant result = fromMSecs(dt.toMSecsSinceEpoch(), fieldsOf(t).microsecond % 1000);
    learnStretch(dt.toMSecsSinceEpoch());
    return result;
}

FloatingDateTime instantToLocal(Instant i)
{
    const long long micros = i.time_since_epoch().count();
    const qint64 ms = floorMs(micros);
    if (const ZoneStretch* stretch = freshStretch()) {
        if (stretch->fromMs <= ms && ms < stretch->toMs)
            return FloatingDateTime{microseconds{micros + stretch->offsetMs * 1000}};
    }
    const FloatingDateTime result = instantIn(i, nullptr);
    learnStretch(ms);
    return result;
}

void forgetSystemZoneOffsets()
{
    zoneGeneration.fetch_add(1, std::memory_order_acq_rel);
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

Instant instantInZone(FloatingDateTime local, const QString& zoneName)
{
    ensureTimeZoneDatabase();
    const QTimeZone zone(zoneName.toUtf8());
    const QDateTime at = toQDateTime(local, &zone);
    const long long belowMs = fieldsOf(local).microsecond % 1000;
    if (at.isValid())
        return fromMSecs(at.toMSecsSinceEpoch(), belowMs);
    // Qt leaves a time in the gap invalid: read it with the offset from before the jump.
    const qint64 fieldsAsUtcMs = floorMs(local.time_since_epoch().count());
    const QDateTime dayBefore = QDateTime::fromMSecsSinceEpoch(fieldsAsUtcMs - kDayMs, Qt::UTC);
    return fromMSecs(fieldsAsUtcMs - qint64(zone.offsetFromUtc(dayBefore)) * 1000, belowMs);
}

bool isKnownTimeZone(const QString& name)
{
    ensureTimeZoneDatabase();
    if (QTimeZone::isTimeZoneIdAvailable(name.toUtf8()))
        return true;
    // Qt's list leaves out zones without a place (Etc/GMT+3, EST5EDT) and its zone lookup takes
    // any rule text; a zone outside the list is known when the database holds a file of it.
    static const QRegularExpression ianaForm(QStringLiteral("^[A-Za-z0-9_+-]+(/[A-Za-z0-9_+-]+)*$"));
    if (!ianaForm.match(name).hasMatch())
        return false;
    const QString folder = qEnvironmentVariableIsEmpty("TZDIR") ? QStringLiteral("/usr/share/zoneinfo")
                                                                : qEnvironmentVariable("TZDIR");
    return QFileInfo(folder + QLatin1Char('/') + name).isFile() && QTimeZone(name.toUtf8()).isValid();
}

FloatingDateTime ShiftedClock::now() const
{
    const Instant shifted = systemNowInstant() + offset_;
    if (!timeZone_)
        return instantToLocal(shifted);
    ensureTimeZoneDatabase();
    const QTimeZone zone(timeZone_->toUtf8());
    // Another zone's wall clock is shown down to the millisecond.
    return instantIn(Instant{floor<milliseconds>(shifted.time_since_epoch())}, &zone);
}

Instant ShiftedClock::nowInstant() const
{
    return systemNowInstant() + offset_;
}

bool ShiftedClock::setTimeZone(const std::optional<QString>& zone)
{
    if (zone) {
        if (!isKnownTimeZone(*zone)) {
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
        targetInstant = instantInZone(target, *timeZone_);
    } else {
        targetInstant = localToInstant(target);
    }
    offset_ = targetInstant - systemNowInstant();
}

} // namespace orvanta
