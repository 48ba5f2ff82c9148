#include "database/change_recorder.h"

#include "database/sql_connection.h"

#include <QPointer>
#include <chrono>

namespace orvanta {

ChangeRecorder::ChangeRecorder(AppDatabase& database, NowMillis nowMillis, QObject* parent)
    : QObject(parent), database_(database), nowMillis_(std::move(nowMillis)) {
    if (!nowMillis_) {
        nowMillis_ = [] {
            return std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    }
}

QCoro::Task<void> ChangeRecorder::record(QString entity, QString uid) {
    const std::int64_t now = nowMillis_();
    std::function<void(SqlConnection&)> job = [entity, uid, now](SqlConnection& c) {
        SqlParams params{entity, uid, now};
        c.execute(
            "INSERT INTO \"sync_outbox\" (\"entity\", \"uid\", \"enqueued_at\", \"batch_id\", \"changed_after_send\") "
            "VALUES (?, ?, ?, NULL, 0) ON CONFLICT (\"entity\", \"uid\") DO UPDATE SET "
            "\"enqueued_at\" = excluded.\"enqueued_at\", "
            "\"changed_after_send\" = CASE WHEN \"sync_outbox\".\"batch_id\" IS NULL THEN 0 ELSE 1 END",
            params);
    };
    QCoro::Task<void> task = database_.run<void>(std::move(job));
    co_await task;
    QPointer<ChangeRecorder> self(this);
    database_.afterCommit([self] {
        if (self && !self->closed_) emit self->localChange();
    });
}

} // namespace orvanta
