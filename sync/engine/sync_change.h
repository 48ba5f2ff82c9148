#pragma once
// One record version as it travels between this device and the cloud: what the push sends and
// what a pull or a snapshot brings back. The payload is the record's content as a JSON object,
// absent for a tombstone.
#include <QString>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace orvanta {

struct ParkedRecord;  // sync/store/parked_record.h

struct SyncChange {
    // The entity name of the record's sync source: "event" or "settings".
    QString entity;
    QString uid;
    // The HLC text of this version.
    QString hlc;
    bool deleted = false;
    // The payload's schema version; kept, not used when applying.
    int schemaVersion = 1;
    std::optional<nlohmann::json> payload;

    bool operator==(const SyncChange&) const = default;

    // "SyncChange(event:<uid> hlc=<hlc> deleted=false v1)"
    QString toString() const;
    // The wire object {"entity", "uid", "hlc", "deleted", "schema_version", "payload"}, keys in
    // this order; "payload" is always present, null when absent.
    nlohmann::ordered_json toJson() const;
};

// A change received by a pull: the change plus the id of the device that pushed it.
struct PulledChange : SyncChange {
    QString deviceId;

    bool operator==(const PulledChange&) const = default;
};

// "ParkedRecord(event:<uid> lápide)" for a parked tombstone, "... vivo)" otherwise.
QString parkedRecordText(const ParkedRecord& record);

// The server holds records of a newer schema than this build understands (above 1). A sync run
// that meets it stops before applying or settling anything more and shows that an update is needed.
class SyncSchemaException : public std::exception {
public:
    explicit SyncSchemaException(int maxSchemaVersion);

    int maxSchemaVersion() const { return maxSchemaVersion_; }
    // "SyncSchemaException(<version>)"
    QString toString() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    int maxSchemaVersion_;
    std::string what_;
};

// An answer of the cloud service that lacks a required key, has one of another JSON type, or
// holds an element that is not an object: nothing of it is used.
class SyncFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The newest record schema this build reads and writes.
inline constexpr int kSupportedSchemaVersion = 1;

} // namespace orvanta
