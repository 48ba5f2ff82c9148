#pragma once
// How the sync engine sees one kind of local data: records of (uid, clock value, deleted flag,
// payload) under one entity name. A source says what a record looks like now, writes a version
// that did not originate here (never recording it into the outbox), lists its uids and clears
// its data.
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace orvanta {

class ChangeRecorder;
class HlcClock;
class SyncStore;

struct LocalSyncRecord {
    QString hlc;
    bool deleted = false;
    // The record's content as a JSON object; none when deleted.
    std::optional<nlohmann::json> payload;

    bool operator==(const LocalSyncRecord&) const = default;
};

// One version to write with applyRemote.
struct RemoteVersion {
    QString uid;
    bool deleted = false;
    QString hlc;
    std::optional<nlohmann::json> payload;

    bool operator==(const RemoteVersion&) const = default;
};

// Handed to every source when the sync engine starts; all three outlive the sources' use of them.
struct SyncSourceAttachment {
    HlcClock* clock = nullptr;
    ChangeRecorder* recorder = nullptr;
    SyncStore* store = nullptr;
};

class SyncSource {
public:
    virtual ~SyncSource() = default;

    // "event" or "settings".
    virtual QString entityName() const = 0;
    // Called once by the engine's start, the event source first.
    virtual QCoro::Task<void> attach(SyncSourceAttachment attachment) = 0;
    // The local state of the record; none when the source has no such record.
    virtual QCoro::Task<std::optional<LocalSyncRecord>> read(QString uid) = 0;
    // Writes a received (or re-stamped, or snapshot tombstone) version; a deleted version or one
    // without a payload removes the record.
    virtual QCoro::Task<void> applyRemote(QString uid, bool deleted, QString hlc,
                                          std::optional<nlohmann::json> payload) = 0;
    // The local state of each uid, in the order given. The default reads them one by one; a
    // source over the database reads a page of received records in one step.
    virtual QCoro::Task<std::vector<std::optional<LocalSyncRecord>>> readMany(QStringList uids);
    // applyRemote of each version, in order. The default writes them one by one; a source over
    // the database writes them in one step, all or none.
    virtual QCoro::Task<void> applyRemoteMany(std::vector<RemoteVersion> versions);
    // Every record the source holds locally.
    virtual QCoro::Task<QStringList> allUids() = 0;
    // Removes the source's local data.
    virtual QCoro::Task<void> clearAll() = 0;
};

} // namespace orvanta
