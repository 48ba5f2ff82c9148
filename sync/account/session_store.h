#pragma once
// Where the cloud account's lasting state lives: the signed-in session and the device id that
// names this installation to the cloud service (and becomes the node of its sync clock). The
// account service is the only writer of the session.
#include "sync/account/account_session.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvanta {

// The keychain entries of the session JSON and of the device id.
inline constexpr char sessionEntryKey[] = "veradyne_sync.session";
inline constexpr char deviceIdEntryKey[] = "veradyne_sync.device_id";

// Whether a text is a device id: 32 lower-case hexadecimal digits.
bool isValidDeviceId(const QString& text);

class SessionStore {
public:
    virtual ~SessionStore() = default;
    // The stored session, or none when there is none or it cannot be read.
    virtual QCoro::Task<std::optional<AccountSession>> read() = 0;
    // Stores the session, replacing the stored one.
    virtual QCoro::Task<> write(AccountSession session) = 0;
    // Forgets the stored session (the device id stays).
    virtual QCoro::Task<> remove() = 0;
    // The stored device id; a missing or malformed one is replaced by a new random id first.
    // Calls that overlap get the same id.
    virtual QCoro::Task<QString> deviceId() = 0;
};

} // namespace orvanta
