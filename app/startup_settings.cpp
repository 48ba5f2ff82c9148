/*
 * Turns stored text into settings in one synchronous pass, with a single reader function as its
 * only source. Each value takes the same path: readKey fetches the text, parsed cuts it down to a
 * name and looks it up, and value_or supplies the default when either step gave nothing. The name
 * lookups report an unknown name as an empty optional, so what the guards catch and log is a
 * failure of the read itself.
 */
#include "app/startup_settings.h"

#include "app/service_registry.h"
#include "app/shell_log.h"
#include "engine/type_names.h"

#include <stdexcept>
#include <typeinfo>

namespace orvanta {

namespace {

// Calling an empty std::function would throw and make each group log a failure. Testing it first
// makes a run without a reader quiet, with each value taken as absent.
std::optional<QString> readKey(const PreferenceRead& read, const char* key)
{
    if (!read)
        return std::nullopt;
    return read(QString::fromLatin1(key));
}

// A stored enumeration name: the part after the last "." ("OvThemeMode.dark" reads as dark).
// Absent or naming no value gives nothing; only the read itself can fail.
template <typename T>
std::optional<T> parsed(const std::optional<QString>& stored, std::optional<T> (*byName)(QStringView))
{
    if (!stored)
        return std::nullopt;
    // Text without a dot passes whole, so "dark" and "OvThemeMode.dark" give the same name. The
    // view handed to byName points into the temporary string made by section, which lives only
    // until this statement ends, so byName must not keep it.
    return byName(stored->section(QLatin1Char('.'), -1));
}

void logFailure(const char* line, const std::exception& error)
{
    qCWarning(lcShell).noquote() << QString::fromUtf8(line) + errorTypeName(error);
}

// Adapts a lookup that throws to the optional form that parsed expects. Only std::invalid_argument
// is turned into "no value"; another exception passes through to the guard of the group.
std::optional<TimeFormat> timeFormatByName(QStringView name)
{
    try {
        return timeFormatFromStored(name.toString());
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

// The same adaptation for languages. Here an unknown name does not lead to a fixed default: the
// caller keeps the platform's language.
std::optional<AppLanguages> appLanguageNamed(QStringView name)
{
    try {
        return appLanguageByName(name.toString());
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

} // namespace

StartupSettings readStartupSettings(const PreferenceRead& read, const QStringList& preferredLocales,
                                    const QString& localeName)
{
    StartupSettings settings;
    try {
        settings.themeMode = parsed(readKey(read, "theme_mode"), &themeModeByName).value_or(OvThemeMode::system);
    } catch (const std::exception& error) {
        settings.themeMode = OvThemeMode::system;
        logFailure("sementes: falha ao ler o tema: ", error);
    }
    try {
        settings.lightVariant =
            parsed(readKey(read, "light_theme_variant"), &themeVariantByName).value_or(OvThemeVariant::standard);
        // The inner guard keeps a light variant that was already read when the dark read fails.
        // Its handler ends the error here, so the outer one does not reset the light variant or
        // log a second line.
        try {
            settings.darkVariant =
                parsed(readKey(read, "dark_theme_variant"), &themeVariantByName).value_or(OvThemeVariant::standard);
        } catch (const std::exception& error) {
            settings.darkVariant = OvThemeVariant::standard;
            logFailure("sementes: falha ao ler as variantes do tema: ", error);
        }
    } catch (const std::exception& error) {
        // Reached when the light read fails. The dark read is then skipped, so both variants are
        // the standard one and one line is logged for the pair.
        settings.lightVariant = OvThemeVariant::standard;
        settings.darkVariant = OvThemeVariant::standard;
        logFailure("sementes: falha ao ler as variantes do tema: ", error);
    }
    try {
        settings.font = parsed(readKey(read, "font_family"), &fontFamilyByName).value_or(OvFontFamily::notoSans);
    } catch (const std::exception& error) {
        settings.font = OvFontFamily::notoSans;
        logFailure("sementes: falha ao ler a fonte: ", error);
    }
    // The platform's language first; a stored language replaces it, and a failing read keeps it.
    {
        QList<Locale> locales;
        for (const QString& tag : preferredLocales)
            locales.append(Locale::fromTag(tag));
        std::optional<AppLanguages> platform = appLanguageFromLocales(locales);
        if (!platform)
            platform = appLanguageFromTag(localeName);
        settings.language = platform.value_or(AppLanguages::english);
    }
    try {
        // Assigned only when a stored name was recognised. An absent or unknown name leaves the
        // platform's choice from the block above untouched.
        if (const auto stored = parsed(readKey(read, "app_language"), &appLanguageNamed))
            settings.language = *stored;
    } catch (const std::exception& error) {
        logFailure("sementes: falha ao ler o idioma: ", error);
    }
    try {
        settings.timeFormat = parsed(readKey(read, "time_format"), &timeFormatByName).value_or(TimeFormat::full);
    } catch (const std::exception& error) {
        settings.timeFormat = TimeFormat::full;
        logFailure("sementes: falha ao ler os formatos: ", error);
    }
    return settings;
}

} // namespace orvanta
