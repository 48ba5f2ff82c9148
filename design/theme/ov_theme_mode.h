#pragma once
// The theme-mode setting and the brightness it asks the application to show.
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <optional>

namespace orvanta {

enum class OvThemeMode { light, dark, system, scheduled };

// The three modes the application's theme understands.
enum class OvPlatformThemeMode { light, dark, system };

QString enumName(OvThemeMode mode);
std::optional<OvThemeMode> themeModeByName(QStringView name);
QString enumName(OvPlatformThemeMode mode);

// The light day of the scheduled mode: from 08:00 up to 18:00 local wall-clock time.
inline constexpr int scheduledLightStartHour = 8;
inline constexpr int scheduledLightEndHour = 18;

// light -> light, dark -> dark, system -> system, scheduled -> light when the hour of `now`
// is 8 to 17 inclusive, else dark.
OvPlatformThemeMode themeModeBrightness(OvThemeMode mode, QTime now);
// The same at the current local time.
OvPlatformThemeMode themeModeBrightness(OvThemeMode mode);

// The next local moment after `now` at which the scheduled mode switches (08:00 or 18:00).
QDateTime nextScheduledSwitch(const QDateTime& now);

} // namespace orvanta
