#pragma once
// Keeps the hybrid logical clock's state in "sync_meta" until the sync store takes it over.
#include "database/app_database.h"
#include "sync/hlc/hlc_persistence.h"

namespace orvanta {

class SyncMetaHlcStore : public HlcStateStore {
public:
    explicit SyncMetaHlcStore(AppDatabase& database) : database_(database) {}

    QCoro::Task<std::optional<QString>> readValue(QString key) override;
    QCoro::Task<void> writeValues(std::vector<std::pair<QString, QString>> values) override;

private:
    AppDatabase& database_;
};

} // namespace orvanta
