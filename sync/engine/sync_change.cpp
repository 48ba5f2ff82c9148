/*
 * Turns sync values into the text and JSON forms used outside the engine, reading its arguments
 * without changing them and sharing no state between calls.
 */
#include "sync/engine/sync_change.h"

#include "sync/store/parked_record.h"

namespace orvanta {

QString SyncChange::toString() const {
    return QStringLiteral("SyncChange(") + entity + QLatin1Char(':') + uid + QStringLiteral(" hlc=") + hlc +
           QStringLiteral(" deleted=") + (deleted ? QStringLiteral("true") : QStringLiteral("false")) +
           QStringLiteral(" v") + QString::number(schemaVersion) + QLatin1Char(')');
}

nlohmann::ordered_json SyncChange::toJson() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["entity"] = entity.toStdString();
    object["uid"] = uid.toStdString();
    object["hlc"] = hlc.toStdString();
    object["deleted"] = deleted;
    object["schema_version"] = schemaVersion;
    // Both branches are spelled as ordered_json because ?: needs one common type. The stored
    // payload is a plain json, whose nested keys come out sorted by name.
    object["payload"] = payload ? nlohmann::ordered_json(*payload) : nlohmann::ordered_json(nullptr);
    return object;
}

QString parkedRecordText(const ParkedRecord& record) {
    return QStringLiteral("ParkedRecord(") + record.entity + QLatin1Char(':') + record.uid + QLatin1Char(' ') +
           (record.payload ? QStringLiteral("vivo") : QStringLiteral("lápide")) + QLatin1Char(')');
}

// The text is built once here, so what() can stay noexcept and return a pointer that lives as long
// as the exception.
SyncSchemaException::SyncSchemaException(int maxSchemaVersion)
    : maxSchemaVersion_(maxSchemaVersion),
      what_("SyncSchemaException(" + std::to_string(maxSchemaVersion) + ")") {}

QString SyncSchemaException::toString() const { return QString::fromStdString(what_); }

} // namespace orvanta
