/*
 * Adapts the preferences store to the interface the reminders use for their settings, covering
 * both reads and the two writes.
 */
#pragma once
// The reminders' settings, read from the preferences store.
#include "reminders/reminder_settings.h"

#include <memory>

namespace orvanta {

class PreferencesStore;

class PreferencesReminderSettings final : public ReminderSettings {
public:
    explicit PreferencesReminderSettings(std::shared_ptr<PreferencesStore> store);

    QCoro::Task<bool> readRemindOnThisDevice() override;
    QCoro::Task<int> readAllDayReminderTime() override;
    QCoro::Task<AppLanguages> readAppLanguage() override;
    QCoro::Task<TimeFormat> readTimeFormat() override;
    QCoro::Task<bool> readNotificationsAsked() override;
    // Takes no value: through this interface the asked mark can be set but not cleared.
    QCoro::Task<> markNotificationsAsked() override;
    QCoro::Task<> writeRemindOnThisDevice(bool on) override;

private:
    // Must not be null, as the methods call through it unchecked.
    std::shared_ptr<PreferencesStore> store_;
};

} // namespace orvanta
