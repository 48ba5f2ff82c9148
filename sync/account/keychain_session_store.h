#pragma once
// The session store of the shipped build: the two entries in the system keyring, under the same
// keyring service as the secret vault. Errors of the keyring reach the caller unchanged, but for
// one: a sign-out whose removal of the stored session the keyring refuses is recorded in a file of
// the application's data folder, and the session is never read back while that record stands.
#include "sync/account/serial_gate.h"
#include "sync/account/session_store.h"

#include <memory>

namespace orvanta {

class KeychainBackend;

class KeychainSessionStore final : public SessionStore {
public:
    // `signedOutRecord`: the file that records a sign-out the keyring could not carry out; empty:
    // none is kept and a refused removal reaches the caller.
    explicit KeychainSessionStore(std::shared_ptr<KeychainBackend> keychain, QString signedOutRecord = {});

    // A stored text that is not a readable session is deleted and reads as none. While a sign-out
    // is recorded, none, and the stored session is removed when the keyring now lets it.
    QCoro::Task<std::optional<AccountSession>> read() override;
    // Replaces the entry in place: there is never a moment without a stored session. A recorded
    // sign-out ends with the write.
    QCoro::Task<> write(AccountSession session) override;
    // A refusal of the keyring is recorded as the sign-out instead (when a record file is given).
    QCoro::Task<> remove() override;
    QCoro::Task<QString> deviceId() override;

private:
    bool signedOutRecorded() const;
    // False when the record cannot be written.
    bool recordSignedOut() const;
    void forgetSignedOut() const;

    std::shared_ptr<KeychainBackend> keychain_;
    QString signedOutRecord_;
    SerialGate deviceIdGate_;
};

} // namespace orvanta
