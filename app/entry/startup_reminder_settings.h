#pragma once
// The reminder settings until the preferences store exists: the language and clock format as the
// start-up reads them from the stored preferences, and the defaults for the two settings that
// only the preferences store knows (reminders on this device, all-day reminders at 08:00).
#include "reminders/reminder_settings.h"

#include <memory>

namespace orvanta {

class WindowPreferences;

class StartupReminderSettings final : public ReminderSettings {
public:
    explicit StartupReminderSettings(std::shared_ptr<WindowPreferences> preferences);

    QCoro::Task<bool> readRemindOnThisDevice() override;
    QCoro::Task<int> readAllDayReminderTime() override;
    QCoro::Task<AppLanguages> readAppLanguage() override;
    QCoro::Task<TimeFormat> readTimeFormat() override;

private:
    std::shared_ptr<WindowPreferences> preferences_;
};

} // namespace orvanta
