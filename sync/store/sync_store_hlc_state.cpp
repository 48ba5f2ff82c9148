/*
 * Hands the clock's reads and writes to the store, where the pairs of one writeValues land
 * together or not at all.
 */
#include "sync/store/sync_store_hlc_state.h"

#include "sync/store/sync_store.h"

namespace orvanta {

QCoro::Task<std::optional<QString>> SyncStoreHlcState::readValue(QString key)
{
    co_return co_await store_.metaGet(key);
}

QCoro::Task<void> SyncStoreHlcState::writeValues(std::vector<std::pair<QString, QString>> values)
{
    co_await store_.metaSetAll(std::move(values));
}

} // namespace orvanta
