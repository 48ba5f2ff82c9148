/*
 * Passes the reminders' reads and writes to the shared preferences store, one store call for each
 * method. Values come back unchanged and are not kept here, so a read asks the store again each
 * time. An exception thrown by the store's task comes out of the co_await and reaches whoever
 * awaits the method.
 */
#include "app/entry/preferences_reminder_settings.h"

#include "settings/preferences_store.h"

namespace orvanta {

// Each read keeps the store alive until it completes.

PreferencesReminderSettings::PreferencesReminderSettings(std::shared_ptr<PreferencesStore> store)
    : store_(std::move(store))
{
}

QCoro::Task<bool> PreferencesReminderSettings::readRemindOnThisDevice()
{
    const std::shared_ptr<PreferencesStore> store = store_;
    QCoro::Task<bool> read = store->readRemindOnThisDevice();
    co_return co_await read;
}

QCoro::Task<int> PreferencesReminderSettings::readAllDayReminderTime()
{
    const std::shared_ptr<PreferencesStore> store = store_;
    QCoro::Task<int> read = store->readAllDayReminderTime();
    co_return co_await read;
}

QCoro::Task<AppLanguages> PreferencesReminderSettings::readAppLanguage()
{
    const std::shared_ptr<PreferencesStore> store = store_;
    QCoro::Task<AppLanguages> read = store->readAppLanguage();
    co_return co_await read;
}

QCoro::Task<TimeFormat> PreferencesReminderSettings::readTimeFormat()
{
    const std::shared_ptr<PreferencesStore> store = store_;
    QCoro::Task<TimeFormat> read = store->readTimeFormat();
    co_return co_await read;
}

QCoro::Task<bool> PreferencesReminderSettings::readNotificationsAsked()
{
    const std::shared_ptr<PreferencesStore> store = store_;
    QCoro::Task<bool> read = store->readNotificationsAsked();
    co_return co_await read;
}

QCoro::Task<> PreferencesReminderSettings::markNotificationsAsked()
{
    // Writes hold the store in the same way as reads, so destroying this object does not take the
    // store away from a write in progress.
    const std::shared_ptr<PreferencesStore> store = store_;
    QCoro::Task<> write = store->markNotificationsAsked();
    co_await write;
}

// The method's task finishes only after the store's own task has, so a caller that must act after
// the write has to await it.
QCoro::Task<> PreferencesReminderSettings::writeRemindOnThisDevice(bool on)
{
    const std::shared_ptr<PreferencesStore> store = store_;
    QCoro::Task<> write = store->writeRemindOnThisDevice(on);
    co_await write;
}

} // namespace orvanta
