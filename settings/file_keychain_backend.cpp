/*
 * Keeps named secrets by rereading the whole file for each operation and replacing it whole for
 * each change. No values are held between calls, so every operation starts from what the file
 * holds then. The file work runs inside the coroutine body without suspending, and a KeychainError
 * thrown there reaches whoever awaits the task.
 */
#include "settings/file_keychain_backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <atomic>

namespace orvanta {

namespace {

// Shared by all instances, and atomic so that counts from different threads are not lost.
std::atomic<int> fileReads{0};

} // namespace

int FileKeychainBackend::operationCount()
{
    return fileReads.load();
}

FileKeychainBackend::FileKeychainBackend(QString filePath) : filePath_(std::move(filePath))
{
}

QHash<QString, QString> FileKeychainBackend::readAll() const
{
    // Counted before the file is looked for, so a read with no file counts too.
    ++fileReads;
    QHash<QString, QString> values;
    QFile file(filePath_);
    // Tested before opening, or a missing file would be reported as AccessDenied.
    if (!file.exists())
        return values;
    if (!file.open(QIODevice::ReadOnly))
        throw KeychainError(QStringLiteral("AccessDenied"), false);
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return values;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // toString() gives an empty text for a number or flag, which would pass for a stored
        // value.
        if (it.value().isString())
            values.insert(it.key(), it.value().toString());
    }
    return values;
}

void FileKeychainBackend::writeAll(const QHash<QString, QString>& values) const
{
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.insert(it.key(), it.value());
    // QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    // The text goes to a temporary file that replaces the old one only at commit(), so a failure
    // in any earlier step leaves the old contents.
    QSaveFile file(filePath_);
    // Readable by the user alone, before anything is written into it.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit())
        throw KeychainError(QStringLiteral("OtherError"), false);
}

QCoro::Task<std::optional<QString>> FileKeychainBackend::read(QString key)
{
    const QHash<QString, QString> values = readAll();
    const auto found = values.constFind(key);
    if (found == values.cend())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<> FileKeychainBackend::write(QString key, QString value)
{
    QHash<QString, QString> values = readAll();
    values.insert(key, value);
    writeAll(values);
    co_return;
}

QCoro::Task<> FileKeychainBackend::remove(QString key)
{
    QHash<QString, QString> values = readAll();
    // Removing an absent key neither rewrites nor creates the file.
    if (values.remove(key) > 0)
        writeAll(values);
    co_return;
}

} // namespace orvanta
