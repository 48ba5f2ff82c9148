/*
 * Answers the event panel's reminder reads by passing them to the shared preferences store and
 * returning its results unchanged. Nothing is cached, so a later call asks the store again.
 */
#include "app/entry/preferences_panel_settings.h"

#include "settings/preferences_store.h"

namespace orvanta {

// Each read keeps the store alive until it completes.

PreferencesPanelSettings::PreferencesPanelSettings(std::shared_ptr<PreferencesStore> store)
    : store_(std::move(store))
{
}

// An empty optional from the store reaches the caller as it is; no default is put in its place
// here.
QCoro::Task<std::optional<int>> PreferencesPanelSettings::readDefaultReminderMinutes()
{
    const std::shared_ptr<PreferencesStore> store = store_;
    QCoro::Task<std::optional<int>> read = store->readDefaultReminderMinutes();
    co_return co_await read;
}

QCoro::Task<std::optional<int>> PreferencesPanelSettings::readDefaultAllDayReminderDays()
{
    // Copied before the first suspension, since store_ is gone if this object is destroyed
    // meanwhile.
    const std::shared_ptr<PreferencesStore> store = store_;
    QCoro::Task<std::optional<int>> read = store->readDefaultAllDayReminderDays();
    co_return co_await read;
}

QCoro::Task<int> PreferencesPanelSettings::readAllDayReminderTime()
{
    const std::shared_ptr<PreferencesStore> store = store_;
    QCoro::Task<int> read = store->readAllDayReminderTime();
    co_return co_await read;
}

} // namespace orvanta
