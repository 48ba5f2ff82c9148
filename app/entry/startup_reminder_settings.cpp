/*
 * Answers the four reminder questions: language and clock format come from the stored window
 * preferences, read again on each call, while the other two answers are fixed.
 */
#include "app/entry/startup_reminder_settings.h"

#include "app/startup_settings.h"
#include "app/window_preferences.h"

#include <QLocale>

namespace orvanta {

namespace {

StartupSettings readNow(const std::shared_ptr<WindowPreferences>& preferences)
{
    // The system's languages and locale name go in beside the stored values; no result is kept
    // between calls.
    const QLocale system = QLocale::system();
    return readStartupSettings([preferences](const QString& key) { return preferences->read(key); },
                               system.uiLanguages(), system.name());
}

} // namespace

StartupReminderSettings::StartupReminderSettings(std::shared_ptr<WindowPreferences> preferences)
    : preferences_(std::move(preferences))
{
}

QCoro::Task<bool> StartupReminderSettings::readRemindOnThisDevice()
{
    co_return true;
}

QCoro::Task<int> StartupReminderSettings::readAllDayReminderTime()
{
    // Minutes after midnight: 480 / 60 = 8, so 08:00.
    co_return 480;
}

QCoro::Task<AppLanguages> StartupReminderSettings::readAppLanguage()
{
    co_return readNow(preferences_).language;
}

QCoro::Task<TimeFormat> StartupReminderSettings::readTimeFormat()
{
    co_return readNow(preferences_).timeFormat;
}

} // namespace orvanta
