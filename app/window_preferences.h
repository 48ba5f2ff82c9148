#pragma once
// Where the window layout keys are kept: a text store of single keys. The settings area owns
// the application's preferences store; this small interface lets the window service read and
// write its own keys without depending on it.
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

class QSettings;

namespace orvanta {

class WindowPreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WindowPreferences {
public:
    virtual ~WindowPreferences() = default;
    // The stored text, or none when the key has no value. Failures throw.
    virtual std::optional<QString> read(const QString& key) = 0;
    // Stores the text; the next read returns it. Failures throw.
    virtual void write(const QString& key, const QString& value) = 0;
};

// The preferences file of the user (an INI file in the config directory) through QSettings.
class QSettingsWindowPreferences final : public WindowPreferences {
public:
    explicit QSettingsWindowPreferences(const QString& filePath = defaultFilePath());
    ~QSettingsWindowPreferences() override;

    // $XDG_CONFIG_HOME/orvanta/preferences.ini
    static QString defaultFilePath();

    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& value) override;

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace orvanta
