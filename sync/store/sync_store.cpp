/*
 * Keeps the sync state in three SQLite tables: the outbox of changed records, the meta texts and
 * the parked records. Each public operation packs its SQL into a step that takes a connection and
 * hands it to guarded, which creates the tables on first use and repeats the step once if a table
 * has vanished. An outbox row moves from unbatched to a batch through assignBatch, and leaves
 * through ackBatch or returns through releaseBatch. tablesReady_ is the only state that these
 * methods keep outside the database.
 */
#include "sync/store/sync_store.h"

#include "database/app_database.h"
#include "database/sql_connection.h"
#include "database/sync_outbox_sql.h"
#include "sync/store/parked_record.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstring>
#include <exception>

namespace orvanta {

namespace {

// Each statement tolerates an existing table, so the whole list can run again when only one table
// is missing. The (entity, uid) primary keys allow one outbox row and one parked row per record.
const char* const kCreateStatements[] = {
    "CREATE TABLE IF NOT EXISTS sync_outbox (entity TEXT NOT NULL, uid TEXT NOT NULL, enqueued_at INTEGER NOT NULL, "
    "batch_id TEXT NULL, changed_after_send INTEGER NOT NULL DEFAULT 0 CHECK (changed_after_send IN (0, 1)), "
    "PRIMARY KEY (entity, uid))",
    "CREATE TABLE IF NOT EXISTS sync_meta (key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (key))",
    "CREATE TABLE IF NOT EXISTS sync_parked (entity TEXT NOT NULL, uid TEXT NOT NULL, hlc TEXT NOT NULL, payload TEXT "
    "NULL, parked_at INTEGER NOT NULL, PRIMARY KEY (entity, uid))",
};

const char kMetaUpsert[] =
    "INSERT INTO sync_meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value";
// This prefix and the next end in a space, so that a WHERE clause can be appended directly.
const char kEntryColumns[] = "SELECT entity, uid, enqueued_at, batch_id FROM sync_outbox ";
const char kParkedColumns[] = "SELECT entity, uid, hlc, payload, parked_at FROM sync_parked ";

// An exception_ptr can only be examined by throwing it again. The message is compared because
// SQLite reports a missing table under its general error code. The test does not look at which
// table is named.
bool isMissingTable(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return std::strstr(e.what(), "no such table") != nullptr;
    } catch (...) {
        return false;
    }
}

QString textColumn(SQLite::Statement& row, const char* name) {
    const SQLite::Column column = row.getColumn(name);
    // The byte count is passed along, so text with an embedded zero character is not cut short.
    return QString::fromUtf8(column.getText(), column.getBytes());
}

// Keeps SQL NULL apart from an empty text: a NULL batch_id means unbatched and a NULL payload
// means a tombstone.
std::optional<QString> optionalTextColumn(SQLite::Statement& row, const char* name) {
    const SQLite::Column column = row.getColumn(name);
    if (column.isNull()) return std::nullopt;
    return QString::fromUtf8(column.getText(), column.getBytes());
}

OutboxEntry entryFromRow(SQLite::Statement& row) {
    // enqueued_at is selected for the order and not kept.
    return OutboxEntry{textColumn(row, "entity"), textColumn(row, "uid"), optionalTextColumn(row, "batch_id")};
}

ParkedRecord parkedFromRow(SQLite::Statement& row) {
    ParkedRecord record;
    record.entity = textColumn(row, "entity");
    record.uid = textColumn(row, "uid");
    record.hlc = textColumn(row, "hlc");
    if (const auto text = optionalTextColumn(row, "payload")) {
        const QByteArray utf8 = text->toUtf8();
        // Malformed JSON throws here, so one bad row fails the whole read that contains it.
        nlohmann::json payload = nlohmann::json::parse(utf8.constData(), utf8.constData() + utf8.size());
        // Valid JSON of another kind, such as [1] or null, is refused too, which upholds the rule
        // that a payload is an object.
        if (!payload.is_object()) throw std::runtime_error("sync_parked payload is not a JSON object");
        record.payload = std::move(payload);
    }
    record.parkedAt = row.getColumn("parked_at").getInt64();
    return record;
}

QList<OutboxEntry> selectEntries(SqlConnection& c, const std::string& sql, const SqlParams& params) {
    QList<OutboxEntry> entries;
    c.forEachRow(sql, params, [&](SQLite::Statement& row) { entries.push_back(entryFromRow(row)); });
    return entries;
}

} // namespace

// A step may run twice, so it must be repeatable and own what it uses; the steps here capture
// their arguments by value.
template <typename R>
QCoro::Task<R> SyncStore::guarded(std::function<R(SqlConnection&)> step) {
    if (!tablesReady_) {
        QCoro::Task<void> make = ensureTables();
        co_await make;
    }
    // C++ does not allow co_await inside a catch handler. The exception is therefore carried out
    // of the handler, and the tables are remade after it.
    std::exception_ptr failure;
    if constexpr (std::is_void_v<R>) {
        try {
            // Passed without std::move, because the second try needs the step again.
            QCoro::Task<void> first = database_.run<void>(step);
            co_await first;
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
    } else {
        try {
            QCoro::Task<R> first = database_.run<R>(step);
            co_return co_await first;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Other failures reach the caller unchanged and are not retried.
    if (!isMissingTable(failure)) std::rethrow_exception(failure);
    // A table went away behind the store's back: make the tables again and try once more.
    tablesReady_ = false;
    QCoro::Task<void> remake = ensureTables();
    co_await remake;
    if constexpr (std::is_void_v<R>) {
        QCoro::Task<void> again = database_.run<void>(step);
        co_await again;
    } else {
        // A failure of this second run goes to the caller; there is no third try.
        QCoro::Task<R> again = database_.run<R>(step);
        co_return co_await again;
    }
}

QCoro::Task<void> SyncStore::ensureTables() {
    std::function<void(SqlConnection&)> job = [](SqlConnection& c) {
        for (const char* statement : kCreateStatements) c.execute(statement);
    };
    QCoro::Task<void> create = database_.run<void>(std::move(job));
    co_await create;
    // Set only after the statements succeeded, so a failed creation is attempted again by the next
    // operation.
    tablesReady_ = true;
}

// Lets a caller create the tables ahead of time; guarded makes the same check for each operation.
QCoro::Task<void> SyncStore::ensureReady() {
    if (tablesReady_) co_return;
    QCoro::Task<void> create = ensureTables();
    co_await create;
}

// ---- outbox ----

QCoro::Task<void> SyncStore::enqueue(QString entity, QString uid, std::int64_t enqueuedAtMs) {
    std::function<void(SqlConnection&)> step = [entity, uid, enqueuedAtMs](SqlConnection& c) {
        c.execute(kSyncOutboxEnqueue, {entity, uid, enqueuedAtMs});
    };
    QCoro::Task<void> task = guarded<void>(std::move(step));
    co_await task;
}

QCoro::Task<void> SyncStore::enqueueAll(QString entity, QStringList uids, std::int64_t enqueuedAtMs) {
    // Nothing to add means no database job and no table creation.
    if (uids.isEmpty()) co_return;
    std::function<void(SqlConnection&)> step = [entity, uids, enqueuedAtMs](SqlConnection& c) {
        // One group for the whole list, so a failure partway does not leave only some of the uids
        // queued.
        c.atomically([&] {
            for (const QString& uid : uids) c.execute(kSyncOutboxEnqueue, {entity, uid, enqueuedAtMs});
        });
    };
    QCoro::Task<void> task = guarded<void>(std::move(step));
    co_await task;
}

// Rows already assigned to a batch are included as well.
QCoro::Task<QSet<QString>> SyncStore::outboxUids(QString entity) {
    std::function<QSet<QString>(SqlConnection&)> step = [entity](SqlConnection& c) {
        QSet<QString> uids;
        c.forEachRow("SELECT uid FROM sync_outbox WHERE entity = ?", {entity},
                     [&](SQLite::Statement& row) { uids.insert(textColumn(row, "uid")); });
        return uids;
    };
    QCoro::Task<QSet<QString>> task = guarded<QSet<QString>>(std::move(step));
    co_return co_await task;
}

// Removes the row whatever its batch and its changed_after_send flag.
QCoro::Task<void> SyncStore::deleteEntry(QString entity, QString uid) {
    std::function<void(SqlConnection&)> step = [entity, uid](SqlConnection& c) {
        c.execute("DELETE FROM sync_outbox WHERE entity = ? AND uid = ?", {entity, uid});
    };
    QCoro::Task<void> task = guarded<void>(std::move(step));
    co_await task;
}

QCoro::Task<QList<OutboxEntry>> SyncStore::nextUnbatched() {
    std::function<QList<OutboxEntry>(SqlConnection&)> step = [](SqlConnection& c) {
        // Rows with the same enqueued_at are ordered by entity and uid, so the limit cuts at a
        // repeatable place.
        return selectEntries(c, std::string(kEntryColumns) + "WHERE batch_id IS NULL ORDER BY enqueued_at, entity, uid LIMIT ?",
                             {std::int64_t(kUnbatchedLimit)});
    };
    QCoro::Task<QList<OutboxEntry>> task = guarded<QList<OutboxEntry>>(std::move(step));
    co_return co_await task;
}

// Finds the batch of the earliest batched row, then loads all rows of that batch. With rows x
// (batch b1, time 10), y (b2, 20) and z (b1, 30), the result is x and z. Both queries belong to
// one step, and without a batched row the list is empty.
QCoro::Task<QList<OutboxEntry>> SyncStore::inFlightBatch() {
    std::function<QList<OutboxEntry>(SqlConnection&)> step = [](SqlConnection& c) {
        std::optional<QString> batchId;
        c.forEachRow("SELECT batch_id FROM sync_outbox WHERE batch_id IS NOT NULL ORDER BY enqueued_at, entity, uid LIMIT 1",
                     {}, [&](SQLite::Statement& row) { batchId = textColumn(row, "batch_id"); });
        if (!batchId) return QList<OutboxEntry>{};
        return selectEntries(c, std::string(kEntryColumns) + "WHERE batch_id = ? ORDER BY enqueued_at, entity, uid",
                             {*batchId});
    };
    QCoro::Task<QList<OutboxEntry>> task = guarded<QList<OutboxEntry>>(std::move(step));
    co_return co_await task;
}

// Clearing changed_after_send gives the flag its starting point: ackBatch reads a 1 as a change
// made after this assignment. An entry whose row has gone meanwhile is not created again, since
// this is a plain UPDATE.
QCoro::Task<void> SyncStore::assignBatch(QString batchId, QList<OutboxEntry> entries) {
    if (entries.isEmpty()) co_return;
    std::function<void(SqlConnection&)> step = [batchId, entries](SqlConnection& c) {
        c.atomically([&] {
            for (const OutboxEntry& entry : entries)
                c.execute("UPDATE sync_outbox SET batch_id = ?, changed_after_send = 0 WHERE entity = ? AND uid = ?",
                          {batchId, entry.entity, entry.uid});
        });
    };
    QCoro::Task<void> task = guarded<void>(std::move(step));
    co_await task;
}

QCoro::Task<void> SyncStore::ackBatch(QString batchId) {
    std::function<void(SqlConnection&)> step = [batchId](SqlConnection& c) {
        c.atomically([&] {
            // The delete has to come first. Given x with flag 0 and y with flag 1, x is removed
            // and y returns to the unbatched rows for another send. In the opposite order the
            // update would clear both batch ids, and the delete would find nothing.
            c.execute("DELETE FROM sync_outbox WHERE batch_id = ? AND changed_after_send = 0", {batchId});
            c.execute("UPDATE sync_outbox SET batch_id = NULL, changed_after_send = 0 WHERE batch_id = ?", {batchId});
        });
    };
    QCoro::Task<void> task = guarded<void>(std::move(step));
    co_await task;
}

// Nothing was acknowledged, so every row of the batch stays and the flag makes no difference.
// nextUnbatched can pick them all up again.
QCoro::Task<void> SyncStore::releaseBatch(QString batchId) {
    std::function<void(SqlConnection&)> step = [batchId](SqlConnection& c) {
        c.execute("UPDATE sync_outbox SET batch_id = NULL, changed_after_send = 0 WHERE batch_id = ?", {batchId});
    };
    QCoro::Task<void> task = guarded<void>(std::move(step));
    co_await task;
}

// Counts batched and unbatched rows together.
QCoro::Task<int> SyncStore::count() {
    std::function<int(SqlConnection&)> step = [](SqlConnection& c) {
        int n = 0;
        c.forEachRow("SELECT count(*) AS n FROM sync_outbox", {},
                     [&](SQLite::Statement& row) { n = row.getColumn("n").getInt(); });
        return n;
    };
    QCoro::Task<int> task = guarded<int>(std::move(step));
    co_return co_await task;
}

QCoro::Task<void> SyncStore::clearOutbox() {
    std::function<void(SqlConnection&)> step = [](SqlConnection& c) { c.execute("DELETE FROM sync_outbox"); };
    QCoro::Task<void> task = guarded<void>(std::move(step));
    co_await task;
}

// ---- meta ----

QCoro::Task<std::optional<QString>> SyncStore::metaGet(QString key) {
    std::function<std::optional<QString>(SqlConnection&)> step = [key](SqlConnection& c) {
        // Stays empty when the key has no row, whereas a stored empty text comes back as a present
        // value.
        std::optional<QString> value;
        c.forEachRow("SELECT value FROM sync_meta WHERE key = ?", {key}, [&](SQLite::Statement& row) {
            if (!value) value = textColumn(row, "value");
        });
        return value;
    };
    QCoro::Task<std::optional<QString>> task = guarded<std::optional<QString>>(std::move(step));
    co_return co_await task;
}

QCoro::Task<void> SyncStore::metaSet(QString key, std::optional<QString> value) {
    std::function<void(SqlConnection&)> step = [key, value](SqlConnection& c) {
        // The value column is NOT NULL, so no value can only be expressed by having no row.
        // Deleting a missing key does nothing.
        if (!value)
            c.execute("DELETE FROM sync_meta WHERE key = ?", {key});
        else
            c.execute(kMetaUpsert, {key, *value});
    };
    QCoro::Task<void> task = guarded<void>(std::move(step));
    co_await task;
}

QCoro::Task<void> SyncStore::metaSetAll(std::vector<std::pair<QString, QString>> values) {
    if (values.empty()) co_return;
    std::function<void(SqlConnection&)> step = [values](SqlConnection& c) {
        // The pairs are written as one group, so related keys do not end up half updated. If a key
        // occurs twice, the later pair wins.
        c.atomically([&] {
            for (const auto& [key, value] : values) c.execute(kMetaUpsert, {key, value});
        });
    };
    QCoro::Task<void> task = guarded<void>(std::move(step));
    co_await task;
}

QCoro::Task<void> SyncStore::metaDeleteExcept(QStringList keep) {
    // Repeated keys would only add placeholders; the order of `keep` does not matter to the query.
    keep.removeDuplicates();
    std::function<void(SqlConnection&)> step = [keep](SqlConnection& c) {
        // With nothing to keep every row goes, so no placeholder list is needed.
        if (keep.isEmpty()) {
            c.execute("DELETE FROM sync_meta");
            return;
        }
        std::string sql = std::string("DELETE FROM ") + "sync_meta" + " WHERE key NOT IN (";
        SqlParams params;
        // Placeholders and parameters grow together and must stay equal in number: two keys give
        // "(?, ?)" and two bound texts.
        for (qsizetype i = 0; i < keep.size(); ++i) {
            sql += i == 0 ? "?" : ", ?";
            params.push_back(keep[i]);
        }
        sql += ")";
        c.execute(sql, params);
    };
    QCoro::Task<void> task = guarded<void>(std::move(step));
    co_await task;
}

// ---- parked records ----

namespace {

// A record parked again replaces the earlier row, including its time. The two clock texts are not
// compared here, so the last one parked stays.
const char kPark[] =
    "INSERT INTO sync_parked (entity, uid, hlc, payload, parked_at) VALUES (?, ?, ?, ?, ?) "
    "ON CONFLICT (entity, uid) DO UPDATE SET hlc = excluded.hlc, payload = excluded.payload, "
    "parked_at = excluded.parked_at";

SqlParams parkParams(const ParkedRecord& record) {
    SqlValue payload;
    // A tombstone leaves the value at its default. Writing the text "null" instead would make
    // parkedFromRow reject the row.
    if (record.payload) payload = QString::fromStdString(record.payload->dump());
    return {record.entity, record.uid, record.hlc, payload, record.parkedAt};
}

} // namespace

QCoro::Task<void> SyncStore::park(ParkedRecord record) {
    // The row is converted to parameters before the step exists, so a repeated step does not
    // serialize the payload again.
    std::function<void(SqlConnection&)> step = [params = parkParams(record)](SqlConnection& c) {
        c.execute(kPark, params);
    };
    QCoro::Task<void> task = guarded<void>(std::move(step));
    co_await task;
}

QCoro::Task<void> SyncStore::settleParked(std::vector<ParkedRecord> park, std::vector<std::pair<QString, QString>> unpark) {
    if (park.empty() && unpark.empty()) co_return;
    std::vector<SqlParams> parkRows;
    parkRows.reserve(park.size());
    // The rows are prepared outside the step, which leaves only the statements inside the group.
    for (const ParkedRecord& record : park) parkRows.push_back(parkParams(record));
    std::function<void(SqlConnection&)> step = [parkRows = std::move(parkRows), unpark = std::move(unpark)](SqlConnection& c) {
        c.atomically([&] {
            // Removals come before insertions, so a record named in both lists ends up parked. The
            // opposite order would lose it.
            for (const auto& [entity, uid] : unpark)
                c.execute("DELETE FROM sync_parked WHERE entity = ? AND uid = ?", {entity, uid});
            for (const SqlParams& params : parkRows) c.execute(kPark, params);
        });
    };
    QCoro::Task<void> task = guarded<void>(std::move(step));
    co_await task;
}

QCoro::Task<std::optional<ParkedRecord>> SyncStore::getParked(QString entity, QString uid) {
    std::function<std::optional<ParkedRecord>(SqlConnection&)> step = [entity, uid](SqlConnection& c) {
        std::optional<ParkedRecord> record;
        // The primary key allows at most one match; without one the result stays empty.
        c.forEachRow(std::string(kParkedColumns) + "WHERE entity = ? AND uid = ?", {entity, uid},
                     [&](SQLite::Statement& row) { record = parkedFromRow(row); });
        return record;
    };
    QCoro::Task<std::optional<ParkedRecord>> task = guarded<std::optional<ParkedRecord>>(std::move(step));
    co_return co_await task;
}

// The result is not matched up with `uids`: a uid that is not parked is simply absent, and no
// order is promised. Callers have to go by each record's own uid.
QCoro::Task<std::vector<ParkedRecord>> SyncStore::getParkedMany(QString entity, QStringList uids) {
    std::function<std::vector<ParkedRecord>(SqlConnection&)> step = [entity, uids](SqlConnection& c) {
        std::vector<ParkedRecord> records;
        // SQLite binds at most 32766 parameters in one statement; pages stay far below a chunk.
        constexpr qsizetype kChunk = 500;
        for (qsizetype from = 0; from < uids.size(); from += kChunk) {
            // The last chunk takes the remainder: 1200 uids run as 500, 500 and 200. Each query
            // binds one parameter more than its uids, for the entity. An empty list runs no query.
            const qsizetype n = std::min(kChunk, uids.size() - from);
            std::string sql(kParkedColumns);
            sql.append("WHERE entity = ? AND uid IN (");
            SqlParams params{entity};
            for (qsizetype i = 0; i < n; ++i) {
                sql += i == 0 ? "?" : ", ?";
                params.push_back(uids[from + i]);
            }
            sql += ")";
            c.forEachRow(sql, params, [&](SQLite::Statement& row) { records.push_back(parkedFromRow(row)); });
        }
        return records;
    };
    QCoro::Task<std::vector<ParkedRecord>> task = guarded<std::vector<ParkedRecord>>(std::move(step));
    co_return co_await task;
}

QCoro::Task<void> SyncStore::unpark(QString entity, QString uid) {
    std::function<void(SqlConnection&)> step = [entity, uid](SqlConnection& c) {
        c.execute("DELETE FROM sync_parked WHERE entity = ? AND uid = ?", {entity, uid});
    };
    QCoro::Task<void> task = guarded<void>(std::move(step));
    co_await task;
}

QCoro::Task<std::vector<ParkedRecord>> SyncStore::parkedAlive() {
    std::function<std::vector<ParkedRecord>(SqlConnection&)> step = [](SqlConnection& c) {
        std::vector<ParkedRecord> records;
        // Tombstones are left out by the payload test. The rest come oldest first, with entity and
        // uid settling equal times.
        c.forEachRow(std::string(kParkedColumns) + "WHERE payload IS NOT NULL ORDER BY parked_at, entity, uid", {},
                     [&](SQLite::Statement& row) { records.push_back(parkedFromRow(row)); });
        return records;
    };
    QCoro::Task<std::vector<ParkedRecord>> task = guarded<std::vector<ParkedRecord>>(std::move(step));
    co_return co_await task;
}

// Returns the sum of what the deletes report. With `seen` holding only settings/a, and settings/a,
// settings/b and event/c parked, the last two are removed and the result is 2.
QCoro::Task<int> SyncStore::purgeParkedNotIn(std::map<QString, QSet<QString>> seen) {
    std::function<int(SqlConnection&)> step = [seen](SqlConnection& c) {
        std::vector<std::pair<QString, QString>> stale;
        // Stale rows are collected first and deleted afterwards, so the table does not change
        // under the running query.
        c.forEachRow("SELECT entity, uid FROM sync_parked", {}, [&](SQLite::Statement& row) {
            QString entity = textColumn(row, "entity");
            QString uid = textColumn(row, "uid");
            const auto it = seen.find(entity);
            // An entity missing from `seen` counts as having no seen uids, so all its parked rows
            // go. An empty map therefore empties the table.
            if (it == seen.end() || !it->second.contains(uid)) stale.emplace_back(std::move(entity), std::move(uid));
        });
        int deleted = 0;
        for (const auto& [entity, uid] : stale)
            deleted += c.execute("DELETE FROM sync_parked WHERE entity = ? AND uid = ?", {entity, uid});
        return deleted;
    };
    QCoro::Task<int> task = guarded<int>(std::move(step));
    co_return co_await task;
}

QCoro::Task<int> SyncStore::purgeParkedBefore(std::int64_t cutoffMs) {
    std::function<int(SqlConnection&)> step = [cutoffMs](SqlConnection& c) {
        int n = 0;
        // The comparison is strict: with a cutoff of 1000, a row parked at 999 goes and one at
        // 1000 stays. The delete below uses the same condition, so the count taken here is the
        // number removed.
        c.forEachRow("SELECT count(*) AS n FROM sync_parked WHERE parked_at < ?", {cutoffMs},
                     [&](SQLite::Statement& row) { n = row.getColumn("n").getInt(); });
        if (n > 0) c.execute("DELETE FROM sync_parked WHERE parked_at < ?", {cutoffMs});
        return n;
    };
    QCoro::Task<int> task = guarded<int>(std::move(step));
    co_return co_await task;
}

QCoro::Task<void> SyncStore::clearParked() {
    std::function<void(SqlConnection&)> step = [](SqlConnection& c) { c.execute("DELETE FROM sync_parked"); };
    QCoro::Task<void> task = guarded<void>(std::move(step));
    co_await task;
}

} // namespace orvanta
