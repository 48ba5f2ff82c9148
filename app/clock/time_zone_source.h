#pragma once
// The system's time zone as the clock service and the notification back-ends see it.
#include "events/floating_time.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <functional>

namespace orvanta {

class TimeZoneSource {
public:
    virtual ~TimeZoneSource() = default;
    // The IANA name of the system zone; "Etc/Unknown" when the system cannot tell.
    virtual QCoro::Task<QString> zoneName() = 0;
    // The UTC offset of the system's local time at this moment.
    virtual std::chrono::seconds currentOffset() = 0;
    // The UTC offset the system zone gives the wall-clock time `local`. Two readings of the same
    // date in zones with different offsets are different days (the midnight is another instant).
    virtual std::chrono::seconds offsetAt(FloatingDateTime local) = 0;
    // The instant the system zone gives the wall-clock time `local`. A time that the clock skips
    // (the spring-forward gap) is the instant it is moved forward to, never one before the gap.
    virtual Instant instantAt(FloatingDateTime local)
    {
        return Instant{local.time_since_epoch() - std::chrono::duration_cast<std::chrono::microseconds>(offsetAt(local))};
    }
};

inline const QString unknownTimeZone = QStringLiteral("Etc/Unknown");

class SystemTimeZoneSource final : public TimeZoneSource {
public:
    // Asks the system for its zone identifier; may throw. The default reads it through QTimeZone.
    using ZoneIdReader = std::function<QCoro::Task<QString>()>;

    explicit SystemTimeZoneSource(ZoneIdReader reader = {});

    QCoro::Task<QString> zoneName() override;
    std::chrono::seconds currentOffset() override;
    std::chrono::seconds offsetAt(FloatingDateTime local) override;
    Instant instantAt(FloatingDateTime local) override;

private:
    ZoneIdReader reader_;
};

} // namespace orvanta
