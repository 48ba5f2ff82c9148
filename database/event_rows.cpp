/*
 * Turns row records and change sets into text: a readable dump for toString and compact JSON for
 * toJson. A toString call chains its fields through Printer, which picks a show overload by each
 * field's type, while toJson fills an ordered JSON object with the help of jsonMillis and
 * jsonValue. Both list the fields by hand, so a new struct member stays out of the output until it
 * is added there.
 */
#include "database/event_rows.h"

#include "events/clock.h"

#include <QDateTime>
#include <nlohmann/json.hpp>
#include <QStringList>

namespace orvanta {

namespace {

// These plain overloads must stand before the two templates below: a template finds the overloads
// for int, bool or QString only if they are declared ahead of it, because argument-dependent
// lookup does not search this namespace for them.
QString show(const QString& v) { return v; }
QString show(int v) { return QString::number(v); }
QString show(std::int64_t v) { return QString::number(v); }
// Without this overload a bool would be promoted to int and print as 1 or 0.
QString show(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString show(FloatingDateTime v) { return floatingIsoText(v); }
QString show(Instant v) {
    // floor rounds towards the past on both sides of 1970, where a plain cast would round towards
    // zero: -1.5 ms becomes -2, not -1.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(v.time_since_epoch()).count();
    // 1500 ms prints as 1970-01-01T00:00:01.500Z, whatever the system zone.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}
// Texts are printed without quotes, so an empty optional and a text that reads null look the same.
template <typename T>
QString show(const std::optional<T>& v) {
    return v ? show(*v) : QStringLiteral("null");
}
// The inner call takes the optional overload, which keeps three states apart: Value.absent() for a
// column left alone, Value(null) for one set to NULL and Value(5) for a present 5.
template <typename T>
QString show(const Value<T>& v) {
    return v.present() ? QStringLiteral("Value(") + show(v.value()) + u')' : QStringLiteral("Value.absent()");
}

// Collects one record as Type(name: value, ...). field returns the printer itself so that calls
// chain on a temporary, which lives to the end of the full expression; done returns a separate
// string, so the result does not depend on the printer.
class Printer {
public:
    explicit Printer(const char* type) : out_(QString::fromLatin1(type) + u'(') {}
    template <typename T>
    Printer& field(const char* name, const T& value) {
        if (!first_) out_ += QStringLiteral(", ");
        first_ = false;
        out_ += QString::fromLatin1(name) + QStringLiteral(": ") + show(value);
        return *this;
    }
    QString done() { return out_ + u')'; }

private:
    QString out_;
    bool first_ = true;
};

} // namespace

QString EventModelData::toString() const {
    return Printer("EventModelData")
        .field("id", id)
        .field("uid", uid)
        .field("title", title)
        .field("notes", notes)
        .field("location", location)
        .field("searchText", searchText)
        .field("color", color)
        .field("allDay", allDay)
        .field("startAt", startAt)
        .field("endAt", endAt)
        .field("repeat", repeat)
        .field("weekdays", weekdays)
        .field("repeatUntil", repeatUntil)
        .field("reminderMinutes", reminderMinutes)
        .field("reminderDaysBefore", reminderDaysBefore)
        .field("snoozedUntil", snoozedUntil)
        .field("snoozedOccurrenceStartAt", snoozedOccurrenceStartAt)
        .field("createdAt", createdAt)
        .field("updatedAt", updatedAt)
        .field("hlc", hlc)
        .field("deletedAt", deletedAt)
        .done();
}

namespace {

// Rounds down as show does, so text and JSON name the same millisecond of an instant.
std::int64_t jsonMillis(Instant t) { return std::chrono::floor<std::chrono::milliseconds>(t.time_since_epoch()).count(); }
// A floating time has no zone of its own, so the number depends on the machine: 1970-01-01 00:00
// gives 0 in UTC and -7200000 in a zone two hours ahead.
std::int64_t jsonMillis(FloatingDateTime t) { return jsonMillis(localToInstant(t)); }
// Text stays text and an int stays a number; another type goes to jsonMillis and needs an overload
// there to compile.
template <typename T>
nlohmann::ordered_json jsonValue(const std::optional<T>& v) {
    // nullptr becomes a JSON null, so the key stays in the object.
    if (!v) return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return v->toStdString();
    else if constexpr (std::is_same_v<T, int>)
        return *v;
    else
        return jsonMillis(*v);
}

} // namespace

std::string EventModelData::toJson() const {
    // The ordered kind writes keys in the order they are first assigned; plain nlohmann::json
    // would sort them by name. Reordering the lines below therefore changes the output.
    nlohmann::ordered_json j;
    j["id"] = id;
    j["uid"] = uid.toStdString();
    j["title"] = title.toStdString();
    j["notes"] = jsonValue(notes);
    j["location"] = jsonValue(location);
    j["searchText"] = searchText.toStdString();
    j["color"] = color.toStdString();
    j["allDay"] = allDay;
    j["startAt"] = jsonMillis(startAt);
    j["endAt"] = jsonMillis(endAt);
    j["repeat"] = repeat.toStdString();
    j["weekdays"] = jsonValue(weekdays);
    j["repeatUntil"] = jsonValue(repeatUntil);
    j["reminderMinutes"] = jsonValue(reminderMinutes);
    j["reminderDaysBefore"] = jsonValue(reminderDaysBefore);
    j["snoozedUntil"] = jsonValue(snoozedUntil);
    j["snoozedOccurrenceStartAt"] = jsonValue(snoozedOccurrenceStartAt);
    j["createdAt"] = jsonMillis(createdAt);
    j["updatedAt"] = jsonMillis(updatedAt);
    j["hlc"] = hlc.toStdString();
    j["deletedAt"] = jsonValue(deletedAt);
    return j.dump();
}

// Columns the change set leaves alone are still listed, as Value.absent().
QString EventModelCompanion::toString() const {
    return Printer("EventModelCompanion")
        .field("id", id)
        .field("uid", uid)
        .field("title", title)
        .field("notes", notes)
        .field("location", location)
        .field("searchText", searchText)
        .field("color", color)
        .field("allDay", allDay)
        .field("startAt", startAt)
        .field("endAt", endAt)
        .field("repeat", repeat)
        .field("weekdays", weekdays)
        .field("repeatUntil", repeatUntil)
        .field("reminderMinutes", reminderMinutes)
        .field("reminderDaysBefore", reminderDaysBefore)
        .field("snoozedUntil", snoozedUntil)
        .field("snoozedOccurrenceStartAt", snoozedOccurrenceStartAt)
        .field("createdAt", createdAt)
        .field("updatedAt", updatedAt)
        .field("hlc", hlc)
        .field("deletedAt", deletedAt)
        .done();
}

QString EventCompletionModelData::toString() const {
    return Printer("EventCompletionModelData")
        .field("id", id)
        .field("eventId", eventId)
        .field("occurrenceStartAt", occurrenceStartAt)
        .field("doneAt", doneAt)
        .field("source", source)
        .done();
}

std::string EventCompletionModelData::toJson() const {
    nlohmann::ordered_json j;
    j["id"] = id;
    j["eventId"] = eventId;
    // Floating, so it passes through the system zone; doneAt is an instant and does not.
    j["occurrenceStartAt"] = jsonMillis(occurrenceStartAt);
    j["doneAt"] = jsonMillis(doneAt);
    j["source"] = source.toStdString();
    return j.dump();
}

QString VeradyneExecutedRequestModelData::toString() const {
    return Printer("VeradyneExecutedRequestModelData")
        .field("requestId", requestId)
        .field("callerAppId", callerAppId)
        .field("action", action)
        .field("fingerprint", fingerprint)
        .field("response", response)
        .field("executedAt", executedAt)
        .done();
}

std::string VeradyneExecutedRequestModelData::toJson() const {
    nlohmann::ordered_json j;
    j["requestId"] = requestId.toStdString();
    j["callerAppId"] = callerAppId.toStdString();
    j["action"] = action.toStdString();
    j["fingerprint"] = fingerprint.toStdString();
    j["response"] = response.toStdString();
    // Already an integer in the record, written as it is without jsonMillis.
    j["executedAt"] = executedAt;
    return j.dump();
}

QString SyncOutboxModelData::toString() const {
    return Printer("SyncOutboxModelData")
        .field("entity", entity)
        .field("uid", uid)
        .field("enqueuedAt", enqueuedAt)
        .field("batchId", batchId)
        .field("changedAfterSend", changedAfterSend)
        .done();
}

std::string SyncOutboxModelData::toJson() const {
    nlohmann::ordered_json j;
    j["entity"] = entity.toStdString();
    j["uid"] = uid.toStdString();
    j["enqueuedAt"] = enqueuedAt;
    j["batchId"] = jsonValue(batchId);
    j["changedAfterSend"] = changedAfterSend;
    return j.dump();
}

QString SyncMetaModelData::toString() const {
    return Printer("SyncMetaModelData").field("key", key).field("value", value).done();
}

std::string SyncMetaModelData::toJson() const {
    nlohmann::ordered_json j;
    j["key"] = key.toStdString();
    j["value"] = value.toStdString();
    return j.dump();
}

// The base class keeps its own copy of the text, so what() gives the message in UTF-8 for as long
// as the exception lives.
InvalidDataError::InvalidDataError(const QString& message) : std::runtime_error(message.toStdString()) {}

} // namespace orvanta
