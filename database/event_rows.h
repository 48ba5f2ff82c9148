#pragma once
// The row records of the five tables and the change set of "event_model".
#include "events/floating_time.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orvanta {

// One column of a change set: absent (not written), or present with a value or NULL.
template <typename T>
class Value {
public:
    Value() = default;
    Value(T value) : present_(true), value_(std::move(value)) {}
    static Value absent() { return Value(); }
    static Value null() {
        Value v;
        v.present_ = true;
        return v;
    }
    // Present with the optional's value, NULL when it is empty.
    static Value of(std::optional<T> value) {
        Value v;
        v.present_ = true;
        v.value_ = std::move(value);
        return v;
    }
    bool present() const { return present_; }
    bool isNull() const { return present_ && !value_; }
    const std::optional<T>& value() const { return value_; }
    bool operator==(const Value&) const = default;

private:
    bool present_ = false;
    std::optional<T> value_;
};

struct EventModelData {
    int id = 0;
    QString uid;
    QString title;
    std::optional<QString> notes;
    std::optional<QString> location;
    QString searchText;
    QString color = QStringLiteral("none");
    bool allDay = false;
    FloatingDateTime startAt{};
    FloatingDateTime endAt{};
    QString repeat = QStringLiteral("none");
    std::optional<QString> weekdays;
    std::optional<FloatingDateTime> repeatUntil;
    std::optional<int> reminderMinutes;
    std::optional<int> reminderDaysBefore;
    std::optional<FloatingDateTime> snoozedUntil;
    std::optional<FloatingDateTime> snoozedOccurrenceStartAt;
    Instant createdAt{};
    Instant updatedAt{};
    QString hlc;
    std::optional<Instant> deletedAt;

    bool operator==(const EventModelData&) const = default;
    // "EventModelData(id: 1, uid: ..., ...)"
    QString toString() const;
    // The generic JSON form: camelCase keys in field order, date-times as milliseconds since 1970
    // of the moment they name (floating ones read in the system zone).
    std::string toJson() const;
};

struct EventModelCompanion {
    Value<int> id;  // never present: the database assigns it, updates select by it
    Value<QString> uid;
    Value<QString> title;
    Value<QString> notes;
    Value<QString> location;
    Value<QString> searchText;
    Value<QString> color;
    Value<bool> allDay;
    Value<FloatingDateTime> startAt;
    Value<FloatingDateTime> endAt;
    Value<QString> repeat;
    Value<QString> weekdays;
    Value<FloatingDateTime> repeatUntil;
    Value<int> reminderMinutes;
    Value<int> reminderDaysBefore;
    Value<FloatingDateTime> snoozedUntil;
    Value<FloatingDateTime> snoozedOccurrenceStartAt;
    Value<Instant> createdAt;
    Value<Instant> updatedAt;
    Value<QString> hlc;
    Value<Instant> deletedAt;

    bool operator==(const EventModelCompanion&) const = default;
    // "EventModelCompanion(id: Value.absent(), uid: Value(...), ...)"
    QString toString() const;
};

struct EventCompletionModelData {
    int id = 0;
    int eventId = 0;
    FloatingDateTime occurrenceStartAt{};
    Instant doneAt{};
    QString source = QStringLiteral("app");
    bool operator==(const EventCompletionModelData&) const = default;
    QString toString() const;
    std::string toJson() const;
};

struct VeradyneExecutedRequestModelData {
    QString requestId;
    QString callerAppId;
    QString action;
    QString fingerprint;
    QString response;
    std::int64_t executedAt = 0;
    bool operator==(const VeradyneExecutedRequestModelData&) const = default;
    QString toString() const;
    std::string toJson() const;
};

struct SyncOutboxModelData {
    QString entity;
    QString uid;
    std::int64_t enqueuedAt = 0;
    std::optional<QString> batchId;
    bool changedAfterSend = false;
    bool operator==(const SyncOutboxModelData&) const = default;
    QString toString() const;
    std::string toJson() const;
};

struct SyncMetaModelData {
    QString key;
    QString value;
    bool operator==(const SyncMetaModelData&) const = default;
    QString toString() const;
    std::string toJson() const;
};

// A change set that breaks a column's rules; the message lists every failure.
class InvalidDataError : public std::runtime_error {
public:
    explicit InvalidDataError(const QString& message);
};

} // namespace orvanta
