#pragma once
// The session store of the shipped build: the two entries in the system keyring, under the same
// keyring service as the secret vault. Errors of the keyring reach the caller unchanged.
#include "sync/account/serial_gate.h"
#include "sync/account/session_store.h"

#include <memory>

namespace orvanta {

class KeychainBackend;

class KeychainSessionStore final : public SessionStore {
public:
    explicit KeychainSessionStore(std::shared_ptr<KeychainBackend> keychain);

    // A stored text that is not a readable session is deleted and reads as none.
    QCoro::Task<std::optional<AccountSession>> read() override;
    // Replaces the entry in place: there is never a moment without a stored session.
    QCoro::Task<> write(AccountSession session) override;
    QCoro::Task<> remove() override;
    QCoro::Task<QString> deviceId() override;

private:
    std::shared_ptr<KeychainBackend> keychain_;
    SerialGate deviceIdGate_;
};

} // namespace orvanta
