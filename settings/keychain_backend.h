#pragma once
// The system keyring as the secret vault uses it: one call per operation, no time limit of its
// own. The Secret Service implementation is QtKeychainBackend; a file-backed one stands in for
// it in the test-doubles build, and tests give their own.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

namespace orvanta {

// A failure reported by the keyring. `code` names it ("AccessDenied", "NoBackendAvailable"...);
// `noKeyring` is set when this desktop has no keyring service at all. Never carries a secret.
class KeychainError : public std::runtime_error {
public:
    KeychainError(QString code, bool noKeyring);
    const QString& code() const { return code_; }
    bool noKeyring() const { return noKeyring_; }

private:
    QString code_;
    bool noKeyring_;
};

class KeychainBackend {
public:
    virtual ~KeychainBackend() = default;
    // The value, or none when the keyring holds no such entry. Fails with KeychainError.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Stores the value, replacing an existing one in place. Fails with KeychainError (the old
    // value stays).
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removes the entry; an absent entry is not a failure. Fails with KeychainError.
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace orvanta
