/*
 * Enqueues a change as a database job, then has localChange emitted through afterCommit. If the
 * job throws, the await rethrows and no signal is registered.
 */
#include "database/change_recorder.h"

#include "database/sql_connection.h"
#include "database/sync_outbox_sql.h"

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
    // Read once before the job waits its turn, so a delay does not shift it.
    const std::int64_t now = nowMillis_();
    std::function<void(SqlConnection&)> job = [entity, uid, now](SqlConnection& c) {
        SqlParams params{entity, uid, now};
        c.execute(kSyncOutboxEnqueue, params);
    };
    QCoro::Task<void> task = database_.run<void>(std::move(job));
    co_await task;
    // The callback can outlive this object; the guarded pointer is then null and nothing is
    // emitted.
    QPointer<ChangeRecorder> self(this);
    database_.afterCommit([self] {
        if (self && !self->closed_) emit self->localChange();
    });
}

} // namespace orvanta
