#pragma once
// The events as sync records (entity "event"): the payload is the event's backup record, the
// clock value the row's stored one (or the zero-node value of its update time for rows that
// never got one). Received versions are written through the event data-access object and the
// data-change hub is told; they are never recorded into the outbox.
#include "sync/sources/sync_source.h"

namespace orvanta {

class Clock;
class DataChangeHub;
class EventsDao;
struct EventModelData;

// The record of a stored row (live or tombstone).
LocalSyncRecord eventSyncRecord(const EventModelData& row);

class EventSyncSource : public SyncSource {
public:
    // `clock` gives the deletion time of received tombstones; `changes` is told after every
    // applied version and after clearing.
    EventSyncSource(EventsDao& dao, const Clock& clock, DataChangeHub& changes)
        : dao_(dao), clock_(clock), changes_(changes) {}

    QString entityName() const override;
    QCoro::Task<void> attach(SyncSourceAttachment attachment) override;
    QCoro::Task<std::optional<LocalSyncRecord>> read(QString uid) override;
    // A tombstone soft-deletes the row (an earlier deletion time stays). A live version is stored
    // under the change's uid, revives a tombstone, and clears a snooze when the timing or the
    // reminder changed. An unreadable payload is logged and skipped without telling anyone.
    QCoro::Task<void> applyRemote(QString uid, bool deleted, QString hlc,
                                  std::optional<nlohmann::json> payload) override;
    // Every uid looked up in one step on the database worker.
    QCoro::Task<std::vector<std::optional<LocalSyncRecord>>> readMany(QStringList uids) override;
    // The versions written as applyRemote writes them, in one step and all or none; the hub is
    // told once when anything was written.
    QCoro::Task<void> applyRemoteMany(std::vector<RemoteVersion> versions) override;
    // Every uid, tombstones included, in id order.
    QCoro::Task<QStringList> allUids() override;
    // Deletes every event and completion row, then tells the hub.
    QCoro::Task<void> clearAll() override;

protected:
    EventsDao& dao() const { return dao_; }
    DataChangeHub& changes() const { return changes_; }

private:
    EventsDao& dao_;
    const Clock& clock_;
    DataChangeHub& changes_;
};

// The event source in use: clearing also compacts the database file (a failed compaction is
// logged by the database and does not fail the clearing).
class DatabaseEventSyncSource final : public EventSyncSource {
public:
    using EventSyncSource::EventSyncSource;
    QCoro::Task<void> clearAll() override;
};

} // namespace orvanta
