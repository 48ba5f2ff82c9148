/*
 * Reads and writes text values in the "sync_meta" key-value table through jobs handed to the
 * database, with the calling coroutine suspended until the job's result is there.
 */
#include "database/sync_meta_hlc_store.h"

#include "database/sql_connection.h"

namespace orvanta {

QCoro::Task<std::optional<QString>> SyncMetaHlcStore::readValue(QString key) {
    std::function<std::optional<QString>(SqlConnection&)> job = [key](SqlConnection& c) -> std::optional<QString> {
        SqlParams params{key};
        const auto rows = c.select("SELECT \"value\" FROM \"sync_meta\" WHERE \"key\" = ?", params);
        if (rows.empty()) return std::nullopt;
        // A NULL or numeric value is reported like a missing key, as no value.
        if (const auto* text = std::get_if<QString>(&rows.front().front())) return *text;
        return std::nullopt;
    };
    QCoro::Task<std::optional<QString>> task = database_.run<std::optional<QString>>(std::move(job));
    co_return co_await task;
}

QCoro::Task<void> SyncMetaHlcStore::writeValues(std::vector<std::pair<QString, QString>> values) {
    std::function<void(SqlConnection&)> job = [values](SqlConnection& c) {
        // All pairs are stored or none, so a failure midway cannot leave a mix of old and new
        // state. If a key occurs twice, the later pair wins through the upsert.
        c.atomically([&] {
            for (const auto& [key, value] : values) {
                SqlParams params{key, value};
                c.execute("INSERT INTO \"sync_meta\" (\"key\", \"value\") VALUES (?, ?) ON CONFLICT (\"key\") DO UPDATE SET "
                          "\"value\" = excluded.\"value\"",
                          params);
            }
        });
    };
    QCoro::Task<void> task = database_.run<void>(std::move(job));
    co_await task;
}

} // namespace orvanta
