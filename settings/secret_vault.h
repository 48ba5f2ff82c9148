#pragma once
// The secret vault: secrets that must not sit in the plain preferences (the AI providers' API
// keys) kept in the system keyring (the Secret Service: GNOME Keyring, KWallet). Each change has a
// time limit; failures of the keyring become one typed exception, reads never fail, and a probe
// tells whether the keyring works at all. "No keyring" is a reported state, never a crash.
#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orvanta {

class KeychainBackend;

// Why the vault cannot be used: the keyring refused or timed out (unavailable), or there is no
// keyring service on this desktop at all (noKeyring).
enum class VaultProblem { unavailable, noKeyring };
QString enumName(VaultProblem problem);

// The result of a probe: no problem means the vault is available.
struct VaultStatus {
    std::optional<VaultProblem> problem;

    static const VaultStatus& available();
    bool isAvailable() const { return !problem.has_value(); }
    // "available" or "unavailable(" + the problem's name + ")".
    QString toString() const;
    bool operator==(const VaultStatus&) const = default;
};

// Raised by the vault's changes (write, delete) when the keyring fails or runs past its time.
class VaultUnavailableException : public std::runtime_error {
public:
    explicit VaultUnavailableException(VaultProblem problem = VaultProblem::unavailable);
    VaultProblem problem() const { return problem_; }
    // "VaultUnavailableException(unavailable)"
    QString toString() const;

private:
    VaultProblem problem_;
};

// The narrow interface the preferences store depends on.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // Stores the value under the key. Fails with VaultUnavailableException; the key keeps its old
    // value then.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // The value, or none when absent or when the keyring fails (logged). Never fails.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Removes the key (absent already is fine). Fails with VaultUnavailableException.
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The registry's one vault (also registered as SecretStore). Changes of one key run one after
// another in the order asked: a change waits until the keyring has really finished the previous
// one, so a late keyring call can never put back an older value; a change still waiting when its
// time is up is dropped without reaching the keyring.
class SecretVault : public SecretStore {
public:
    static constexpr std::chrono::milliseconds defaultStepTimeout{10000};
    // The key of the probe's entry.
    static constexpr char probeKey[] = "orvanta_vault_probe";

    // `stepTimeout` limits each change (tests use a short one).
    explicit SecretVault(std::shared_ptr<KeychainBackend> keychain,
                         std::chrono::milliseconds stepTimeout = defaultStepTimeout);
    ~SecretVault() override;

    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> remove(QString key) override;
    // Writes "ok" under the probe key, reads it back and deletes it: available when the value
    // read is "ok". Never fails.
    QCoro::Task<VaultStatus> probe();

    // Diagnostics of the process: vaults constructed, calls made into the keyring.
    static int constructedCount();
    static int keychainCallCount();
    // The keyring behind the vault (the file keyring in the test-doubles build).
    const KeychainBackend& keychain() const;

    // The vault's keyring and its changes in flight, shared with the calls that outlive a wait.
    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace orvanta
