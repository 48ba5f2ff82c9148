#pragma once
// The clock's persisted state kept in the sync store's "sync_meta", so the clock's persistence
// shares the store's statements (and creates the table when it is missing).
#include "sync/hlc/hlc_persistence.h"

namespace orvanta {

class SyncStore;

class SyncStoreHlcState final : public HlcStateStore {
public:
    explicit SyncStoreHlcState(SyncStore& store) : store_(store) {}

    QCoro::Task<std::optional<QString>> readValue(QString key) override;
    QCoro::Task<void> writeValues(std::vector<std::pair<QString, QString>> values) override;

private:
    SyncStore& store_;
};

} // namespace orvanta
