#pragma once
// The user's settings that reminders read: whether this device reminds at all, the time of day
// of all-day reminders, and the language and clock of the notification texts. The application
// answers from its preferences store; every read may fail, and the failure reaches the caller.
#include "l10n/app_languages.h"

#include <QCoro/QCoroTask>

namespace orvanta {

class ReminderSettings {
public:
    virtual ~ReminderSettings() = default;
    // True unless the user switched reminders off on this device.
    virtual QCoro::Task<bool> readRemindOnThisDevice() = 0;
    // The minute of the day (0..1439) at which all-day reminders fire.
    virtual QCoro::Task<int> readAllDayReminderTime() = 0;
    virtual QCoro::Task<AppLanguages> readAppLanguage() = 0;
    virtual QCoro::Task<TimeFormat> readTimeFormat() = 0;
    // Whether the app has asked for the notification permission before.
    virtual QCoro::Task<bool> readNotificationsAsked() = 0;
    virtual QCoro::Task<> markNotificationsAsked() = 0;
    virtual QCoro::Task<> writeRemindOnThisDevice(bool on) = 0;
};

} // namespace orvanta
