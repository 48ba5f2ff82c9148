#pragma once
// Starts the cloud side once the app is ready (the stored session, then the sync engine), removes
// deleted events that no device needs any more (at the start and after every run that ends
// well), and re-plans the reminders 500 ms after the last received change was applied.
#include "sync/engine/sync_status.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>

namespace orvanta {

class AccountService;
class DataChangeHub;
class EventsDao;
class OneShotTimer;
class ReminderReplanTrigger;
class SyncEngine;
class TimerFactory;
template <typename T> class SharedOutcome;

class SyncCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds replanDelay{500};

    // `timers`: none, the event loop's.
    SyncCoordinator(SyncEngine& engine, AccountService& account, DataChangeHub& changes,
                    ReminderReplanTrigger& replanTrigger, EventsDao& dao, std::shared_ptr<TimerFactory> timers = nullptr,
                    QObject* parent = nullptr);
    ~SyncCoordinator() override;

    // The first call starts (and never fails: a failed start is logged); every call completes
    // with that one start.
    QCoro::Task<> ensureStarted();
    bool isStarted() const { return started_ != nullptr; }
    // Removes for good the deleted events the engine says no device needs; never fails (a failure
    // is logged and the next good run tries again).
    QCoro::Task<> purgeTombstones();

private:
    QCoro::Task<> start(SharedOutcome<bool> done);
    void onStatus(const SyncStatus& status);
    void onDataChanged();

    SyncEngine& engine_;
    AccountService& account_;
    DataChangeHub& changes_;
    ReminderReplanTrigger& replanTrigger_;
    EventsDao& dao_;
    std::shared_ptr<TimerFactory> timers_;
    std::unique_ptr<SharedOutcome<bool>> started_;
    std::unique_ptr<OneShotTimer> replanTimer_;
    std::optional<SyncState> lastState_;
    std::optional<int> hubListener_;
    QMetaObject::Connection statusSubscription_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvanta
