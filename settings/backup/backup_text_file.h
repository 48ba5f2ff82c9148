#pragma once
// Reading a chosen or dropped backup file: all its bytes as strict UTF-8 text.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

namespace orvanta {

// The largest file taken as a backup. A calendar of 50,000 events with the longest notes in
// non-Latin scripts stays well below it; anything larger is not read into memory at all.
inline constexpr qint64 kMaxBackupFileBytes = qint64(512) * 1024 * 1024;

// The bytes of the file are not valid UTF-8.
class BackupTextFormatException : public std::runtime_error {
public:
    explicit BackupTextFormatException(const QString& path);
};

// Reads the whole file and decodes it as UTF-8, refusing malformed sequences (never replacing
// them). Throws BackupTextFormatException for such bytes, FileSystemException when the path is not
// a regular file that can be read, or is larger than kMaxBackupFileBytes.
QString readTextFile(const QString& path);
// readTextFile on the thread "orvanta-backup-read".
QCoro::Task<QString> readTextFileInWorker(QString path);

// Decodes UTF-8 strictly; absent when the bytes are not valid UTF-8. A leading byte-order mark is
// dropped.
std::optional<QString> decodeStrictUtf8(const QByteArray& bytes);

} // namespace orvanta
