#include "sync/account/keychain_session_store.h"

#include "engine/bounded_json.h"

#include "settings/keychain_backend.h"
#include "sync/hlc/random_hex_id.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <nlohmann/json.hpp>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(lcSessionStore, "orvanta.sync.session")

} // namespace

KeychainSessionStore::KeychainSessionStore(std::shared_ptr<KeychainBackend> keychain, QString signedOutRecord)
    : keychain_(std::move(keychain)), signedOutRecord_(std::move(signedOutRecord))
{
}

bool KeychainSessionStore::signedOutRecorded() const
{
    return !signedOutRecord_.isEmpty() && QFileInfo::exists(signedOutRecord_);
}

bool KeychainSessionStore::recordSignedOut() const
{
    if (signedOutRecord_.isEmpty() || !QDir().mkpath(QFileInfo(signedOutRecord_).absolutePath()))
        return false;
    QFile record(signedOutRecord_);
    return record.open(QIODevice::WriteOnly) && record.write("signed out\n") > 0 && record.flush();
}

void KeychainSessionStore::forgetSignedOut() const
{
    if (!signedOutRecord_.isEmpty())
        QFile::remove(signedOutRecord_);
}

QCoro::Task<std::optional<AccountSession>> KeychainSessionStore::read()
{
    if (signedOutRecorded()) {
        // Signed out while the keyring refused to let the session go: it stays signed out, and the
        // session goes now if the keyring lets it.
        bool removed = false;
        try {
            co_await keychain_->remove(QString::fromLatin1(sessionEntryKey));
            removed = true;
        } catch (const KeychainError&) {
        }
        if (removed)
            forgetSignedOut();
        co_return std::nullopt;
    }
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
    forgetSignedOut();
}

QCoro::Task<> KeychainSessionStore::remove()
{
    std::exception_ptr refused;
    try {
        co_await keychain_->remove(QString::fromLatin1(sessionEntryKey));
    } catch (const KeychainError&) {
        refused = std::current_exception();
    }
    if (!refused) {
        forgetSignedOut();
        co_return;
    }
    // The sign-out must outlive the keyring's refusal: without the record the next start would
    // restore the session.
    if (!recordSignedOut())
        std::rethrow_exception(refused);
    qCWarning(lcSessionStore).noquote() << "conta: o chaveiro recusou apagar a sessão; a saída ficou registada";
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
