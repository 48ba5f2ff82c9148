/*
 * Collects the stored appearance and format preferences by awaiting the store's reads one after
 * another, then returns them as one value that started() converts for the settings state. The
 * result begins with the defaults of its struct and is overwritten field by field, so it is
 * complete whichever reads fail. The order of the groups does not matter to the outcome, except
 * that the platform language has to be worked out before the stored one is read.
 */
#include "app/startup/startup_settings.h"

#include "app/startup/shell_log.h"
#include "engine/type_names.h"
#include "settings/preferences_store.h"
#include "settings/settings_controller.h"

namespace orvanta {

namespace {

// Writes the type of the error to the log and leaves out its message text.
void logFailure(const char* line, const std::exception& error)
{
    qCWarning(lcShell).noquote() << QString::fromUtf8(line) + errorTypeName(error);
}

} // namespace

SettingsStarted StartupSettings::started() const
{
    // Copied field by field, so a setting added to StartupSettings reaches the settings state only
    // when a line is added here too.
    SettingsStarted input;
    input.themeMode = themeMode;
    input.language = language;
    input.lightVariant = lightVariant;
    input.darkVariant = darkVariant;
    input.timeFormat = timeFormat;
    input.weekFirstDay = weekFirstDay;
    input.fontFamily = fontFamily;
    return input;
}

// The parameters are taken by value because the coroutine suspends at each read: its frame then
// owns the store pointer and the lists until the last read ends. The store must not be null.
QCoro::Task<StartupSettings> readStartupSettings(std::shared_ptr<PreferencesStore> store,
                                                 QStringList preferredLocales, QString localeName)
{
    StartupSettings settings;
    try {
        QCoro::Task<std::optional<OvThemeMode>> read = store->readThemeMode();
        const std::optional<OvThemeMode> mode = co_await read;
        settings.themeMode = mode.value_or(OvThemeMode::system);
    } catch (const std::exception& error) {
        settings.themeMode = OvThemeMode::system;
        logFailure("sementes: falha ao ler o tema: ", error);
    }
    // A light variant read before the dark read fails is kept.
    try {
        QCoro::Task<OvThemeVariant> light = store->readLightThemeVariant();
        settings.lightVariant = co_await light;
        QCoro::Task<OvThemeVariant> dark = store->readDarkThemeVariant();
        settings.darkVariant = co_await dark;
    } catch (const std::exception& error) {
        logFailure("sementes: falha ao ler as variantes do tema: ", error);
    }
    try {
        QCoro::Task<OvFontFamily> read = store->readFontFamily();
        settings.fontFamily = co_await read;
    } catch (const std::exception& error) {
        settings.fontFamily = OvFontFamily::notoSans;
        logFailure("sementes: falha ao ler a fonte: ", error);
    }
    // The platform's language first; a stored language replaces it, and a failing read keeps it.
    QList<Locale> locales;
    for (const QString& tag : preferredLocales)
        locales.append(Locale::fromTag(tag));
    settings.language = defaultAppLanguage(locales, localeName);
    try {
        QCoro::Task<std::optional<AppLanguages>> read = store->readStoredAppLanguage();
        // An empty result is not a failure: nothing is logged and the platform's language stays.
        const std::optional<AppLanguages> stored = co_await read;
        if (stored)
            settings.language = *stored;
    } catch (const std::exception& error) {
        logFailure("sementes: falha ao ler o idioma: ", error);
    }
    // A time format read before the first weekday fails is kept.
    try {
        QCoro::Task<TimeFormat> format = store->readTimeFormat();
        settings.timeFormat = co_await format;
        QCoro::Task<OvWeekFirstDay> weekday = store->readWeekFirstDay();
        settings.weekFirstDay = co_await weekday;
    } catch (const std::exception& error) {
        logFailure("sementes: falha ao ler os formatos: ", error);
    }
    co_return settings;
}

} // namespace orvanta
