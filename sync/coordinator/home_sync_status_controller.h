#pragma once
// What the main window shows of the sync engine: a run shows as syncing only once it has lasted
// 500 ms, and then for at least 1 s; a problem (offline, error, an update needed, an account
// switch waiting) shows at once; when all is well nothing shows. One controller per view, disposed
// with it.
#include "sync/engine/sync_status.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace orvanta {

class OneShotTimer;
class SyncEngine;
class SyncStatusFeed;
class TimerFactory;

struct HomeSyncStatusValue {
    // The status to show; none: show nothing.
    std::optional<SyncStatus> shown;
    // The engine is neither off nor signed out, so a refresh can be asked for.
    bool canRefresh = false;
    bool pulled = false;

    // Shown and canRefresh alike (pulled is not compared).
    bool operator==(const HomeSyncStatusValue& other) const
    {
        return shown == other.shown && canRefresh == other.canRefresh;
    }
    // "HomeSyncStatusValue(shown: SyncState.syncing, canRefresh: true, pulled: false)"
    QString toString() const;
};

class HomeSyncStatusController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds showDelay{500};
    static constexpr std::chrono::milliseconds minimumShow{1000};

    // Subscribes at once and starts from the engine's current status. `timers`: none, the event
    // loop's.
    explicit HomeSyncStatusController(SyncEngine& engine, std::shared_ptr<TimerFactory> timers = nullptr,
                                      QObject* parent = nullptr);
    explicit HomeSyncStatusController(std::shared_ptr<SyncStatusFeed> feed,
                                      std::shared_ptr<TimerFactory> timers = nullptr, QObject* parent = nullptr);
    ~HomeSyncStatusController() override;

    const HomeSyncStatusValue& value() const { return value_; }
    // Stops following the engine, cancels both timers and drops every listener.
    void dispose();
    bool isDisposed() const { return disposed_; }

signals:
    void changed(const orvanta::HomeSyncStatusValue& value);

private:
    void onStatus(const SyncStatus& status);
    void update();
    void show(std::optional<SyncStatus> status);

    std::shared_ptr<SyncStatusFeed> feed_;
    std::shared_ptr<TimerFactory> timers_;
    HomeSyncStatusValue value_;
    SyncStatus latest_;
    QMetaObject::Connection subscription_;
    std::unique_ptr<OneShotTimer> showDelay_;
    std::unique_ptr<OneShotTimer> minimumShow_;
    bool delayElapsed_ = false;
    bool disposed_ = false;
};

} // namespace orvanta

Q_DECLARE_METATYPE(orvanta::HomeSyncStatusValue)
