#pragma once
// The appearance and format settings the first frame needs, read before the root view exists.
#include "design/theme/ov_font_family.h"
#include "design/theme/ov_theme_mode.h"
#include "design/theme/ov_theme_variant.h"
#include "design/pickers/ov_week_first_day.h"
#include "l10n/app_languages.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>

namespace orvanta {

class PreferencesStore;
struct SettingsStarted;

struct StartupSettings {
    OvThemeMode themeMode = OvThemeMode::system;
    AppLanguages language = AppLanguages::english;
    OvThemeVariant lightVariant = OvThemeVariant::standard;
    OvThemeVariant darkVariant = OvThemeVariant::standard;
    OvFontFamily fontFamily = OvFontFamily::notoSans;
    TimeFormat timeFormat = TimeFormat::full;
    OvWeekFirstDay weekFirstDay = OvWeekFirstDay::sunday;
    bool operator==(const StartupSettings&) const = default;

    // The settings state's first input: these values.
    SettingsStarted started() const;
};

// Never fails: five groups (theme mode; variants; font; language; time format and first
// weekday) are each read in their own guard, log one line when a read fails and keep their
// defaults for what was not read. The language is the stored one, else the first supported
// preferred locale (tags such as "pt-BR"), else the locale name, else English; a failing read of
// the stored language keeps the platform's.
QCoro::Task<StartupSettings> readStartupSettings(std::shared_ptr<PreferencesStore> store,
                                                 QStringList preferredLocales, QString localeName);

} // namespace orvanta
