/*
 * Default page handling for a source without a batch form: each uid or version is awaited before
 * the next starts, so the given order is kept.
 */
#include "sync/sources/sync_source.h"

namespace orvanta {

QCoro::Task<std::vector<std::optional<LocalSyncRecord>>> SyncSource::readMany(QStringList uids) {
    std::vector<std::optional<LocalSyncRecord>> records;
    records.reserve(uids.size());
    for (const QString& uid : uids) {
        QCoro::Task<std::optional<LocalSyncRecord>> one = read(uid);
        records.push_back(co_await one);
    }
    co_return records;
}

QCoro::Task<void> SyncSource::applyRemoteMany(std::vector<RemoteVersion> versions) {
    for (RemoteVersion& version : versions) {
        // A failure here leaves the earlier versions applied.
        QCoro::Task<void> one = applyRemote(version.uid, version.deleted, version.hlc, std::move(version.payload));
        co_await one;
    }
}

} // namespace orvanta
