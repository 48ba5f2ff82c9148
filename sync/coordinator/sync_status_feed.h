#pragma once
// The sync engine as the status views and the first-sync guard follow it: its current status, its
// cursor, and every status it publishes from now on.
#include "sync/engine/sync_status.h"

#include <QMetaObject>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace orvanta {

class SyncEngine;

class SyncStatusFeed {
public:
    virtual ~SyncStatusFeed() = default;
    virtual SyncStatus status() const = 0;
    // The highest server sequence number applied here (0 before the first download).
    virtual std::int64_t cursor() const = 0;
    // Calls `listener` with every published status, in order, while `context` lives or until the
    // connection is cut.
    virtual QMetaObject::Connection subscribe(QObject* context, std::function<void(const SyncStatus&)> listener) = 0;
};

// The feed of the application's engine.
std::shared_ptr<SyncStatusFeed> engineStatusFeed(SyncEngine& engine);

} // namespace orvanta
