#include "app/startup_settings.h"

#include "app/service_registry.h"
#include "app/shell_log.h"

#include <stdexcept>
#include <typeinfo>

namespace orvanta {

namespace {

std::optional<QString> readKey(const PreferenceRead& read, const char* key)
{
    if (!read)
        return std::nullopt;
    return read(QString::fromLatin1(key));
}

template <typename T>
std::optional<T> parsed(const std::optional<QString>& stored, std::optional<T> (*byName)(QStringView))
{
    if (!stored)
        return std::nullopt;
    // Stored texts may carry the type ("OvThemeMode.dark"); the value name follows the last ".".
    const QString name = stored->section(QLatin1Char('.'), -1);
    const std::optional<T> value = byName(name);
    if (!value)
        throw std::invalid_argument("unknown stored value " + stored->toStdString());
    return value;
}

void logFailure(const char* line, const std::exception& error)
{
    qCWarning(lcShell).noquote() << QString::fromUtf8(line) + QString::fromStdString(serviceTypeName(typeid(error)));
}

std::optional<TimeFormat> timeFormatByName(QStringView name)
{
    try {
        return timeFormatFromStored(name.toString());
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
        try {
            settings.darkVariant =
                parsed(readKey(read, "dark_theme_variant"), &themeVariantByName).value_or(OvThemeVariant::standard);
        } catch (const std::exception& error) {
            settings.darkVariant = OvThemeVariant::standard;
            logFailure("sementes: falha ao ler as variantes do tema: ", error);
        }
    } catch (const std::exception& error) {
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
    try {
        std::optional<AppLanguages> language;
        if (const auto stored = readKey(read, "app_language"))
            language = appLanguageByName(*stored);
        if (!language) {
            QList<Locale> locales;
            for (const QString& tag : preferredLocales)
                locales.append(Locale::fromTag(tag));
            language = appLanguageFromLocales(locales);
        }
        if (!language)
            language = appLanguageFromTag(localeName);
        settings.language = language.value_or(AppLanguages::english);
    } catch (const std::exception& error) {
        settings.language = AppLanguages::english;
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
