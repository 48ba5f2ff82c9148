#pragma once
// A record received from the cloud that cannot be applied yet, as the sync store keeps it.
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace orvanta {

struct ParkedRecord {
    QString entity;
    QString uid;
    QString hlc;
    // The change's payload (a JSON object); none for a tombstone.
    std::optional<nlohmann::json> payload;
    // Milliseconds since 1970-01-01 UTC when the row was written.
    std::int64_t parkedAt = 0;

    bool operator==(const ParkedRecord&) const = default;
};

} // namespace orvanta
