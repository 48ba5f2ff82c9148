#pragma once

#include "l10n/locale.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace orvanta {

// The interface language setting. The order is fixed; stored settings carry the value names
// (the double l of brazillianPortuguese is part of the stored format).
enum class AppLanguages {
    portuguese,
    brazillianPortuguese,
    english,
    french,
    spanish,
    deutsch,
    esperanto,
    italian,
    dutch,
    turkish,
    finnish,
    polish,
    russian,
    ukrainian,
    japanese,
};

// The clock setting: half is the 12-hour clock, full (the default) the 24-hour clock.
enum class TimeFormat {
    half,
    full,
};

const std::array<AppLanguages, 15>& allAppLanguages();
const std::array<TimeFormat, 2>& allTimeFormats();

// Value names ("brazillianPortuguese", "half") and text forms ("AppLanguages.esperanto", "TimeFormat.full").
QString appLanguageName(AppLanguages language);
QString appLanguageText(AppLanguages language);
QString timeFormatName(TimeFormat format);
QString timeFormatText(TimeFormat format);

// The locale of each interface language; it selects the language class of every catalogue.
Locale appLanguageLocale(AppLanguages language);

// The value named by the part after the last "."; throws std::invalid_argument for any other text.
AppLanguages appLanguageByName(const QString& text);
TimeFormat timeFormatFromStored(const QString& text);

// The app language of a locale (script ignored), of a locale tag in either separator style with or
// without a code set or modifier ("pt_BR.UTF-8", "pt-BR", "de_DE@euro"), and the first locale of a
// preference list that resolves.
std::optional<AppLanguages> resolveAppLanguage(const Locale& locale);
std::optional<AppLanguages> appLanguageFromTag(const QString& tag);
std::optional<AppLanguages> appLanguageFromLocales(const QList<Locale>& locales);

// The system's preferred interface locales (QLocale::uiLanguages, which follows LANGUAGE,
// LC_ALL, LC_MESSAGES and LANG) and its locale name (LC_ALL, else LC_MESSAGES, else LANG).
QList<Locale> systemPreferredLocales();
QString systemLocaleName();

// The language when nothing valid is stored: the preferred locales, then the locale name, then English.
AppLanguages defaultAppLanguage(const QList<Locale>& preferredLocales, const QString& localeName);
AppLanguages defaultAppLanguage();
// A stored app_language value, when present and valid, else the default above.
AppLanguages appLanguageFromStored(const std::optional<QString>& stored);
// A stored time_format value, when present and valid, else full.
TimeFormat timeFormatFromStoredOrDefault(const std::optional<QString>& stored);

} // namespace orvanta
