#pragma once
// The time zone of a developer build: the system's, or a zone the harness puts the application
// in. Together with the shifted clock showing that zone's wall clock, the whole application
// then lives in the chosen zone: the clock service's zone name and day, and the instants that
// reminders fire at.
#include "app/clock/time_zone_source.h"

#include <memory>
#include <optional>

namespace orvanta {

class DeveloperTimeZoneSource final : public TimeZoneSource {
public:
    explicit DeveloperTimeZoneSource(std::shared_ptr<TimeZoneSource> system,
                                     std::optional<QString> zoneOverride = std::nullopt);

    const std::optional<QString>& zoneOverride() const { return override_; }
    // Sets or clears the zone; throws std::invalid_argument (changing nothing) for a name the
    // time-zone database does not know.
    void setZoneOverride(const std::optional<QString>& zone);

    QCoro::Task<QString> zoneName() override;
    std::chrono::seconds currentOffset() override;
    std::chrono::seconds offsetAt(FloatingDateTime local) override;
    Instant instantAt(FloatingDateTime local) override;

private:
    std::shared_ptr<TimeZoneSource> system_;
    std::optional<QString> override_;
};

} // namespace orvanta
