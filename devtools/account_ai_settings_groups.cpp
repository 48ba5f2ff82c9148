/*
 * Connects the harness's settings, AI and account groups to the running application. Each group
 * gets a struct of small functions that fetch what a handler needs at the moment it asks, so
 * nothing is looked up while the structs are filled. The settings holder comes from a source set
 * through setDevSettingsSource() instead of the service registry, and the main window is followed
 * through a QPointer that turns null once it is destroyed. Separately, the developer AI base URL
 * can be written into the preferences.
 */
#include "devtools/account_ai_settings_groups.h"

#include "ai/ai_gate.h"
#include "ai/dictation/dictation_controller.h"
#include "ai/dictation/recording_files.h"
#include "app/host/file_dialogs.h"
#include "app/startup/app_folders.h"
#include "app/startup/service_registry.h"
#include "calendar/state/calendar_screen_state.h"
#include "database/events_dao.h"
#include "devtools/account_extensions.h"
#include "devtools/ai_extensions.h"
#include "devtools/dev_harness.h"
#include "devtools/settings_extensions.h"
#include "editor/event_panel.h"
#include "engine/type_names.h"
#include "settings/backup/backup_controller.h"
#include "settings/preferences_store.h"
#include "settings/secret_vault.h"
#include "sync/account/account_service.h"
#include "sync/account/session_store.h"
#include "sync/coordinator/initial_sync_guard.h"
#include "sync/coordinator/sync_coordinator.h"
#include "sync/engine/sync_engine.h"

#include <QDir>
#include <cstdio>

namespace orvanta {

namespace {

std::function<SettingsController*()>& settingsSource()
{
    // Empty until setDevSettingsSource() is called; as a function-local static it is built on
    // first use, whatever the order of start-up.
    static std::function<SettingsController*()> source;
    return source;
}

} // namespace

QCoro::Task<> overrideDevAiBaseUrls(ServiceRegistry& services)
{
    if (!DevHarnessConfig::fromEnvironment())
        co_return;
    // Only the error's type name is printed, not its message. An exception not derived from
    // std::exception still reaches the awaiting caller.
    try {
        const std::shared_ptr<PreferencesStore> store = services.get<PreferencesStore>();
        QCoro::Task<> writing = store->overrideAiBaseUrls(devAiBaseUrl());
        co_await std::move(writing);
    } catch (const std::exception& error) {
        // The harness still starts: the providers keep the base URLs they had.
        std::fprintf(stderr, "orvanta: the developer AI base URL was not stored: %s\n",
                     qPrintable(errorTypeName(error)));
    }
}

void setDevSettingsSource(std::function<SettingsController*()> source)
{
    settingsSource() = std::move(source);
}

// The functions hold `services` by reference, so the ServiceRegistry must outlive the registered
// handlers.
void registerAccountAiSettingsGroups(DevExtensionRegistry& registry, ServiceRegistry& services,
                                     QPointer<QWidget> mainWindow)
{
    SettingsDevServices settings;
    settings.mainWindow = [mainWindow]() -> QWidget* { return mainWindow.data(); };
    // The source is read at each call, so it may be set or replaced after registration; as long as
    // there is none the group gets null.
    settings.settings = [] { return settingsSource() ? settingsSource()() : nullptr; };
    settings.fileDialogs = [&services] { return services.get<FileDialogs>(); };
    settings.backups = [&services] { return services.get<BackupController>(); };
    registerSettingsDevExtensions(registry, std::move(settings));

    AiDevServices ai;
    ai.gate = [&services] { return services.get<AiGate>(); };
    ai.preferences = [&services] { return services.get<PreferencesStore>(); };
    ai.dictation = [&services] { return services.get<DictationController>(); };
    ai.vault = [&services] { return services.get<SecretVault>(); };
    ai.hasCalendarScreen = [] { return CalendarScreenHandle::current() != nullptr; };
    // The returned pointer leads into the panel's own state and is valid only while the panel
    // lives, so a caller should use it at once and not keep it across a suspension.
    ai.panel = [mainWindow]() -> const EventPanelState* {
        EventPanel* panel = mainWindow ? mainWindow->findChild<EventPanel*>() : nullptr;
        return panel ? &panel->state() : nullptr;
    };
    ai.dictationFolder = [&services] {
        return QDir(services.get<AppFolders>()->temporary()).filePath(QLatin1String(dictationFolderName));
    };
    registerAiDevExtensions(registry, std::move(ai));

    AccountDevServices account;
    account.sessions = [&services] { return services.get<SessionStore>(); };
    account.account = [&services] { return services.get<AccountService>(); };
    account.engine = [&services] { return services.get<SyncEngine>(); };
    account.engineStarted = [&services] { return services.get<SyncCoordinator>()->ensureStarted(); };
    account.firstSync = [&services] { return services.get<InitialSyncGuard>(); };
    account.events = [&services] { return services.get<EventsDao>(); };
    account.preferences = [&services] { return services.get<PreferencesStore>(); };
    registerAccountDevExtensions(registry, std::move(account));
}

} // namespace orvanta
