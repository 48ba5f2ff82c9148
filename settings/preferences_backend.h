#pragma once
// The thin text interface over the user's plain preferences file: read, write and remove one key.
// Every value is a text; secrets never go here (they belong in the secret vault).
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

namespace orvanta {

// The preferences file could not be read or written.
class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A secret's key ("ai_api_key_" + provider) was given to the plain preferences: refused, so an
// API key never lands in the clear in the preferences file.
class SecretKeyRefused : public std::invalid_argument {
public:
    explicit SecretKeyRefused(const QString& key);
};

// Keys that belong in the secret vault, never in the plain preferences.
inline constexpr char secretKeyPrefix[] = "ai_api_key_";
bool isSecretPreferenceKey(const QString& key);

class PreferencesBackend {
public:
    virtual ~PreferencesBackend() = default;

    // The stored text, or none when the key has no value. A value stored in another form (a
    // flag, a number) reads as its text. Fails with PreferencesError when the file cannot be read.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Stores the text; completes once it is in the file, and the next read returns it. Fails with
    // PreferencesError when the file cannot be written (the old value stays), and with
    // SecretKeyRefused for a secret's key.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removes the key; completes once the file no longer holds it. Fails with PreferencesError.
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace orvanta
