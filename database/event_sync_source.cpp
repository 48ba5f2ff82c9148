/*
 * Clears or lists the stored events, tombstones included, through the DAO.
 */
#include "database/event_sync_source.h"

namespace orvanta {

QCoro::Task<void> DatabaseEventSyncSource::clearAll() {
    QCoro::Task<void> clear = dao_.deleteAll();
    co_await clear;
    // Must follow the delete, which is what frees the space.
    QCoro::Task<bool> compact = dao_.database().compactDatabase();
    co_await compact;
    if (notifyChanged_) notifyChanged_();
}

QCoro::Task<QStringList> DatabaseEventSyncSource::allUids() {
    QCoro::Task<QStringList> task = dao_.allEventUids();
    co_return co_await task;
}

} // namespace orvanta
