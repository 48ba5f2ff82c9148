#pragma once
// SyncStore: the sync engine's durable state in three tables of the application's database file,
// on its one connection: "sync_outbox" (local records still to push), "sync_meta" (key/value
// state) and "sync_parked" (received records that cannot be applied yet). One small operation
// per statement, no cache. Every operation joins the caller's transaction when there is one;
// the tables are created on first use, and again when one disappeared behind the store's back.
#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

class AppDatabase;
class SqlConnection;
struct ParkedRecord;  // sync/store/parked_record.h

struct OutboxEntry {
    QString entity;
    QString uid;
    // None while the row waits for a batch.
    std::optional<QString> batchId;

    bool operator==(const OutboxEntry&) const = default;
};

class SyncStore {
public:
    // The most rows nextUnbatched returns.
    static constexpr int kUnbatchedLimit = 500;

    explicit SyncStore(AppDatabase& database) : database_(database) {}

    AppDatabase& database() const { return database_; }
    bool tablesReady() const { return tablesReady_; }

    // The three CREATE TABLE IF NOT EXISTS statements, one after the other; tablesReady once all
    // succeeded (a failure propagates and the next operation tries again).
    QCoro::Task<void> ensureTables();
    // ensureTables unless the tables were made already.
    QCoro::Task<void> ensureReady();

    // --- Outbox ------------------------------------------------------------------------------
    // Upserts the row with the new time; a row that belongs to a batch is marked changed after send.
    QCoro::Task<void> enqueue(QString entity, QString uid, std::int64_t enqueuedAtMs);
    // enqueue for every uid, all or none (one transaction); nothing for no uids.
    QCoro::Task<void> enqueueAll(QString entity, QStringList uids, std::int64_t enqueuedAtMs);
    QCoro::Task<QSet<QString>> outboxUids(QString entity);
    QCoro::Task<void> deleteEntry(QString entity, QString uid);
    // At most kUnbatchedLimit waiting rows in (enqueued_at, entity, uid) order.
    QCoro::Task<QList<OutboxEntry>> nextUnbatched();
    // Every row of the batch whose row comes first in (enqueued_at, entity, uid) order; empty when
    // no row belongs to a batch.
    QCoro::Task<QList<OutboxEntry>> inFlightBatch();
    // Gives the rows the batch id (clearing their changed-after-send mark), all or none.
    QCoro::Task<void> assignBatch(QString batchId, QList<OutboxEntry> entries);
    // In one transaction: the batch's unchanged rows leave, its changed ones wait again.
    QCoro::Task<void> ackBatch(QString batchId);
    // The batch's rows wait again.
    QCoro::Task<void> releaseBatch(QString batchId);
    // Every row, batched ones included.
    QCoro::Task<int> count();
    QCoro::Task<void> clearOutbox();

    // --- Meta --------------------------------------------------------------------------------
    QCoro::Task<std::optional<QString>> metaGet(QString key);
    // None deletes the key.
    QCoro::Task<void> metaSet(QString key, std::optional<QString> value);
    // Sets every pair, all or none (one transaction); nothing for no pairs.
    QCoro::Task<void> metaSetAll(std::vector<std::pair<QString, QString>> values);
    // Deletes every key not in keep (all keys for an empty list).
    QCoro::Task<void> metaDeleteExcept(QStringList keep);

    // --- Parked records ----------------------------------------------------------------------
    QCoro::Task<void> park(ParkedRecord record);
    // Unparks the (entity, uid) pairs, then parks the records, in one step, all or none. For a
    // page of received records, whose parked rows are settled together.
    QCoro::Task<void> settleParked(std::vector<ParkedRecord> park, std::vector<std::pair<QString, QString>> unpark);
    QCoro::Task<std::optional<ParkedRecord>> getParked(QString entity, QString uid);
    // The parked records of the entity among the uids, in no particular order (one step however
    // many uids, for a page of received records).
    QCoro::Task<std::vector<ParkedRecord>> getParkedMany(QString entity, QStringList uids);
    QCoro::Task<void> unpark(QString entity, QString uid);
    // The parked records with a payload, in (parked_at, entity, uid) order.
    QCoro::Task<std::vector<ParkedRecord>> parkedAlive();
    // Deletes, row by row, every parked record whose uid is not among seen[entity]; the number deleted.
    QCoro::Task<int> purgeParkedNotIn(std::map<QString, QSet<QString>> seen);
    // Deletes the records parked before the cut-off (one exactly at it stays); the number deleted.
    QCoro::Task<int> purgeParkedBefore(std::int64_t cutoffMs);
    QCoro::Task<void> clearParked();

private:
    // Runs one operation's statements on the worker: creates the tables first when they are not
    // known to exist, and after a "no such table" failure creates them and runs the step once more.
    template <typename R>
    QCoro::Task<R> guarded(std::function<R(SqlConnection&)> step);

    AppDatabase& database_;
    bool tablesReady_ = false;
};

} // namespace orvanta
