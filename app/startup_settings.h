#pragma once
// The appearance and format settings the first frame needs, read before the root view exists.
#include "design/ov_font_family.h"
#include "design/ov_theme_mode.h"
#include "design/ov_theme_variant.h"
#include "l10n/app_languages.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orvanta {

struct StartupSettings {
    OvThemeMode themeMode = OvThemeMode::system;
    AppLanguages language = AppLanguages::english;
    OvThemeVariant lightVariant = OvThemeVariant::standard;
    OvThemeVariant darkVariant = OvThemeVariant::standard;
    OvFontFamily font = OvFontFamily::notoSans;
    TimeFormat timeFormat = TimeFormat::full;
    bool operator==(const StartupSettings&) const = default;
};

// A stored preference as text, absent when the key has no value; failures throw.
using PreferenceRead = std::function<std::optional<QString>(const QString& key)>;

// Never fails: each group is read in its own guard, logs one line when its read fails and falls
// back to its default; a stored name that names no value reads as that default. Without a
// reader every stored value counts as missing. The language is the stored one, else the first
// supported platform locale, else the platform locale name, else English; a failing read of the
// stored language keeps the platform's.
StartupSettings readStartupSettings(const PreferenceRead& read, const QStringList& preferredLocales,
                                    const QString& localeName);

} // namespace orvanta
