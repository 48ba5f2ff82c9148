#pragma once
// AppSettings: the settings that shape every screen, in one value record. The SettingsController
// holds the current one; screens read it and follow its changes instead of reading preferences.
#include "design/theme/ov_font_family.h"
#include "design/theme/ov_theme_mode.h"
#include "design/theme/ov_theme_variant.h"
#include "design/pickers/ov_week_first_day.h"
#include "events/event_reminder.h"
#include "l10n/app_languages.h"
#include "settings/preferences_store.h"

#include <QStringList>
#include <optional>

namespace orvanta {

// initial until the first complete read of the preferences, then loaded.
enum class AppStateStatus { initial, loaded };
QString enumName(AppStateStatus status);

struct AppSettings {
    AppStateStatus status = AppStateStatus::initial;
    // The brightness the application's theme follows (themeModeBrightness of themeMode; the
    // scheduled mode gives light from 08:00 to 17:59, else dark).
    std::optional<OvPlatformThemeMode> platformThemeMode;
    // The appearance and format settings; none until loaded (the start-up settings govern then).
    std::optional<OvThemeMode> themeMode;
    std::optional<OvThemeVariant> lightVariant;
    std::optional<OvThemeVariant> darkVariant;
    std::optional<AppLanguages> language;
    std::optional<OvFontFamily> fontFamily;
    std::optional<TimeFormat> timeFormat; // full when none
    OvWeekFirstDay weekFirstDay = OvWeekFirstDay::sunday;
    // Default reminders of new events and the time of day (minutes after midnight) at which
    // all-day reminders fire.
    EventReminder timedReminder = MinutesBeforeReminder{defaultReminderMinutesFallback};
    EventReminder allDayReminder = DaysBeforeReminder{defaultAllDayReminderDaysFallback};
    int allDayReminderMinute = allDayReminderTimeFallback;
    ScrollingOptions scrolling;
    ToolbarLayout editorBar = editorBarDefaultLayout();
    ToolbarLayout accountBar = accountBarDefaultLayout();
    // The user's event colours ("#RRGGBB"): recently used (newest first) and saved custom ones.
    QStringList recentColors;
    QStringList savedColors;

    // The clock format to show: the setting, or the 24-hour clock while none is loaded.
    TimeFormat clockFormat() const { return timeFormat.value_or(TimeFormat::full); }

    bool operator==(const AppSettings&) const = default;
};

} // namespace orvanta
