#pragma once
// Marks the first download of an account's data: from the first syncing status with the cursor
// at 0 until the next status that is not syncing, `busy` is true (the account section and the
// sidebar say the first sync is under way) and a long task holds the host's keep-awake activity.
// Only a run that ends idle marks the user as done; signing out forgets the user.
#include "sync/engine/sync_status.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace orvanta {

class AccountService;
class LongTaskRunner;
class SyncEngine;
class SyncStatusFeed;
template <typename T> class SharedOutcome;

class InitialSyncGuard : public QObject {
    Q_OBJECT
public:
    InitialSyncGuard(SyncEngine& engine, AccountService& account, LongTaskRunner& longTasks, QObject* parent = nullptr);
    InitialSyncGuard(std::shared_ptr<SyncStatusFeed> feed, AccountService& account, LongTaskRunner& longTasks,
                     QObject* parent = nullptr);
    ~InitialSyncGuard() override;

    // The first call subscribes to the engine's statuses; later calls do nothing.
    void start();

    bool busy() const { return busy_; }
    // How many first syncs were guarded since start.
    int count() const { return count_; }
    // The user whose first sync completed, if any.
    const std::optional<QString>& lastDoneUserId() const { return lastDoneUserId_; }

signals:
    void busyChanged(bool busy);

private:
    void onStatus(const SyncStatus& status);
    void begin();
    void end();

    std::shared_ptr<SyncStatusFeed> feed_;
    AccountService& account_;
    LongTaskRunner& longTasks_;
    bool busy_ = false;
    std::optional<QMetaObject::Connection> subscription_;
    std::unique_ptr<SharedOutcome<bool>> running_;
    int count_ = 0;
    std::optional<QString> lastDoneUserId_;
};

} // namespace orvanta
