/*
 * Keeps single text values in an INI file through QSettings, whose status codes it turns into
 * exceptions for the caller.
 */
#include "app/window_preferences.h"

#include "platform/app_directories.h"

#include <QSettings>
#include <QStringList>

namespace orvanta {

QSettingsWindowPreferences::QSettingsWindowPreferences(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

// Defined here, where QSettings is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
QSettingsWindowPreferences::~QSettingsWindowPreferences() = default;

QString QSettingsWindowPreferences::defaultFilePath()
{
    return appConfigDirectory() + QStringLiteral("/preferences.ini");
}

std::optional<QString> QSettingsWindowPreferences::read(const QString& key)
{
    if (settings_->status() == QSettings::FormatError)
        throw WindowPreferencesError("the preferences file cannot be read");
    const QVariant value = settings_->value(key);
    // An invalid variant means the key is absent; a stored empty text is valid and is returned as
    // such.
    if (!value.isValid())
        return std::nullopt;
    // A text with commas that another writer left unquoted reads back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void QSettingsWindowPreferences::write(const QString& key, const QString& value)
{
    settings_->setValue(key, value);
    // setValue() alone only changes memory; syncing now makes the status below tell whether this
    // write reached the file.
    settings_->sync();
    if (settings_->status() != QSettings::NoError)
        throw WindowPreferencesError("the preferences file cannot be written");
}

} // namespace orvanta
