#pragma once
// The keyring through QtKeychain: on Linux the freedesktop Secret Service (GNOME Keyring,
// KWallet) through libsecret, else KWallet directly.
#include "settings/keychain_backend.h"

namespace orvanta {

class QtKeychainBackend final : public KeychainBackend {
public:
    // Entries are kept under the service name "orvanta", the key as the entry's account name.
    static constexpr char serviceName[] = "orvanta";

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
};

} // namespace orvanta
