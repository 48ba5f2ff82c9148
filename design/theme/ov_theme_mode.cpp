/*
 * Translates the theme-mode setting to and from its name, resolves it to what the application
 * should show, and works out when the scheduled mode switches next. The scheduled rule and the
 * switch times share the same two hour constants, so they stay in step.
 */
#include "design/theme/ov_theme_mode.h"

#include <QTimeZone>

namespace orvanta {
namespace {
// Indexed by the values of both enums, so the order must match theirs; OvPlatformThemeMode uses
// the first three entries.
constexpr const char* kModeNames[] = {"light", "dark", "system", "scheduled"};
}

QString enumName(OvThemeMode mode)
{
    return QString::fromLatin1(kModeNames[static_cast<int>(mode)]);
}

// The match is exact, case included; an unknown or empty name gives none.
std::optional<OvThemeMode> themeModeByName(QStringView name)
{
    for (int i = 0; i < 4; ++i)
        if (name == QLatin1String(kModeNames[i]))
            return static_cast<OvThemeMode>(i);
    return std::nullopt;
}

QString enumName(OvPlatformThemeMode mode)
{
    return QString::fromLatin1(kModeNames[static_cast<int>(mode)]);
}

OvPlatformThemeMode themeModeBrightness(OvThemeMode mode, QTime now)
{
    switch (mode) {
    case OvThemeMode::light:
        return OvPlatformThemeMode::light;
    case OvThemeMode::dark:
        return OvPlatformThemeMode::dark;
    case OvThemeMode::system:
        return OvPlatformThemeMode::system;
    case OvThemeMode::scheduled:
        break;
    }
    const int hour = now.hour();
    // The start hour counts as light and the end hour does not: 08:00 and 17:59 are light, 18:00
    // is dark.
    return hour >= scheduledLightStartHour && hour < scheduledLightEndHour ? OvPlatformThemeMode::light
                                                                           : OvPlatformThemeMode::dark;
}

OvPlatformThemeMode themeModeBrightness(OvThemeMode mode)
{
    return themeModeBrightness(mode, QTime::currentTime());
}

QDateTime nextScheduledSwitch(const QDateTime& now)
{
    const QDate day = now.date();
    // Candidates come in rising order, so the first one later than `now` is the nearest. At 19:00
    // both of today's have passed and tomorrow's 08:00 is returned; at exactly 08:00 the answer is
    // 18:00.
    for (int offset = 0; offset < 2; ++offset)
        for (int hour : {scheduledLightStartHour, scheduledLightEndHour}) {
            const QDateTime at(day.addDays(offset), QTime(hour, 0), now.timeZone());
            if (at > now)
                return at;
        }
    return QDateTime(day.addDays(1), QTime(scheduledLightStartHour, 0), now.timeZone());
}

} // namespace orvanta
