#pragma once
// The account group: the cloud account and its sync as a script sees them (who is signed in,
// the sync engine's status and cursor, the first download, the local events and the reminder
// defaults), one sync run on request, and the account's devices of this app.
#include "devtools/dev_harness.h"

#include <QJsonObject>
#include <functional>
#include <memory>
#include <vector>

namespace orvanta {

class AccountService;
class EventsDao;
class InitialSyncGuard;
class PreferencesStore;
class SessionStore;
class SyncEngine;
struct AccountDevice;

struct AccountDevServices {
    std::function<std::shared_ptr<SessionStore>()> sessions;
    std::function<std::shared_ptr<AccountService>()> account;
    std::function<std::shared_ptr<SyncEngine>()> engine;
    // Completes once the sync engine's start-up has run (joins the one under way).
    std::function<QCoro::Task<>()> engineStarted;
    std::function<std::shared_ptr<InitialSyncGuard>()> firstSync;
    std::function<std::shared_ptr<EventsDao>()> events;
    std::function<std::shared_ptr<PreferencesStore>()> preferences;
    // How long "syncNow" waits for its run.
    int syncTimeoutMs = 60000;
};

// The account state: fourteen entries, tokens never among them.
QCoro::Task<QJsonObject> accountDevState(std::shared_ptr<AccountDevServices> services);

// The devices of this app ("orvanta"), keyed by the first 8 characters of their id.
QJsonObject accountDevicesMap(const std::vector<AccountDevice>& devices, bool withNames);

// Registers "account", behind the guard.
void registerAccountDevExtensions(DevExtensionRegistry& registry, AccountDevServices services);

} // namespace orvanta
