/*
 * Keeps the session and the device id as two keys of one JSON object on disk. Each operation loads
 * the object afresh, since nothing is cached, and those that change it put the whole object back,
 * so the key they do not touch survives. No coroutine here awaits anything, which keeps a load and
 * its save together.
 */
#include "sync/account/file_session_store.h"

#include "engine/bounded_json.h"

#include "sync/hlc/random_hex_id.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace orvanta {

FileSessionStore::FileSessionStore(QString filePath) : filePath_(std::move(filePath))
{
}

nlohmann::ordered_json FileSessionStore::readObject() const
{
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly))
        return nlohmann::ordered_json::object();
    const QByteArray bytes = file.readAll();
    nlohmann::ordered_json json =
        parseBoundedJson<nlohmann::ordered_json>(bytes.constData(), bytes.constData() + bytes.size());
    if (json.is_discarded() || !json.is_object())
        return nlohmann::ordered_json::object();
    return json;
}

void FileSessionStore::writeObject(const nlohmann::ordered_json& object) const
{
    // A folder that cannot be made shows up as a failed open below.
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSaveFile file(filePath_);
    // Readable by the user alone, before anything is written into it.
    const QByteArray bytes = QByteArray::fromStdString(object.dump());
    // commit() comes last and swaps the new file in, so a failure at an earlier step leaves the
    // old file as it was.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("the session file cannot be written: " + filePath_.toStdString());
}

QCoro::Task<std::optional<AccountSession>> FileSessionStore::read()
{
    const nlohmann::ordered_json object = readObject();
    const auto found = object.find("session");
    if (found == object.end() || !found->is_object())
        co_return std::nullopt;
    try {
        co_return AccountSession::fromJson(*found);
    } catch (const SessionFormatError&) {
        co_return std::nullopt;
    }
}

QCoro::Task<> FileSessionStore::write(AccountSession session)
{
    nlohmann::ordered_json object = readObject();
    object["session"] = session.toJson();
    writeObject(object);
    co_return;
}

QCoro::Task<> FileSessionStore::remove()
{
    nlohmann::ordered_json object = readObject();
    // With no file yet, nothing is erased and a file holding {} is written.
    object.erase("session");
    writeObject(object);
    co_return;
}

QCoro::Task<QString> FileSessionStore::deviceId()
{
    nlohmann::ordered_json object = readObject();
    const auto found = object.find("device_id");
    if (found != object.end() && found->is_string()) {
        const QString stored = QString::fromStdString(found->get<std::string>());
        if (isValidDeviceId(stored))
            co_return stored;
    }
    const QString fresh = randomHexId();
    object["device_id"] = fresh.toStdString();
    // Saved before it is returned: a failed write throws instead of giving out an id that the next
    // call would not find.
    writeObject(object);
    co_return fresh;
}

} // namespace orvanta
