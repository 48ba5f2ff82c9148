#include "sync/account/keychain_session_store.h"

#include "engine/bounded_json.h"

#include "settings/keychain_backend.h"
#include "sync/hlc/random_hex_id.h"

#include <nlohmann/json.hpp>

namespace orvanta {

KeychainSessionStore::KeychainSessionStore(std::shared_ptr<KeychainBackend> keychain) : keychain_(std::move(keychain))
{
}

QCoro::Task<std::optional<AccountSession>> KeychainSessionStore::read()
{
    const std::optional<QString> stored = co_await keychain_->read(QString::fromLatin1(sessionEntryKey));
    if (!stored)
        co_return std::nullopt;
    const QByteArray bytes = stored->toUtf8();
    const nlohmann::ordered_json json =
        parseBoundedJson<nlohmann::ordered_json>(bytes.constData(), bytes.constData() + bytes.size());
    std::optional<AccountSession> session;
    try {
        if (!json.is_discarded())
            session = AccountSession::fromJson(json);
    } catch (const SessionFormatError&) {
    }
    if (!session) {
        // An unreadable session never blocks the start: it goes, and the user is signed out.
        co_await keychain_->remove(QString::fromLatin1(sessionEntryKey));
        co_return std::nullopt;
    }
    co_return session;
}

QCoro::Task<> KeychainSessionStore::write(AccountSession session)
{
    co_await keychain_->write(QString::fromLatin1(sessionEntryKey), session.toJsonText());
}

QCoro::Task<> KeychainSessionStore::remove()
{
    co_await keychain_->remove(QString::fromLatin1(sessionEntryKey));
}

QCoro::Task<QString> KeychainSessionStore::deviceId()
{
    // One at a time: a second first call reads the id the first one stored.
    const SerialGate::Pass pass = co_await deviceIdGate_.enter();
    const std::optional<QString> stored = co_await keychain_->read(QString::fromLatin1(deviceIdEntryKey));
    if (stored && isValidDeviceId(*stored))
        co_return *stored;
    const QString fresh = randomHexId();
    co_await keychain_->write(QString::fromLatin1(deviceIdEntryKey), fresh);
    co_return fresh;
}

} // namespace orvanta
