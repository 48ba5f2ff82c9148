/*
 * Loads a regular file of limited size into memory and turns it into text, refusing bytes that are
 * not valid UTF-8. System failures and refusals by type or size carry the path and an errno value,
 * while an encoding failure has its own exception type. The coroutine at the end runs the same
 * blocking read in a worker and awaits its text.
 */
#include "settings/backup/backup_text_file.h"

#include "settings/backup/backup_file_system.h"
#include "settings/backup/backup_workers.h"

#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

// Closes the descriptor when the read ends, however it ends.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

BackupTextFormatException::BackupTextFormatException(const QString& path)
    : std::runtime_error(("not UTF-8: " + path).toStdString())
{
}

std::optional<QString> decodeStrictUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of being held
    // for a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    // Has to follow the conversion into text, which is what sets the error state.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString readTextFile(const QString& path)
{
    // Non-blocking, so a named pipe or a device dropped under a .json name cannot hold the reader.
    const Descriptor file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0)
        throw FileSystemException(QStringLiteral("open"), path, errno);
    struct stat info {};
    // Asks the open descriptor and not the path, so the checks below concern the very file that is
    // read, even if the path is replaced meanwhile.
    if (::fstat(file.fd, &info) != 0)
        throw FileSystemException(QStringLiteral("stat"), path, errno);
    // Opening a directory for reading succeeds, so it is caught here.
    if (!S_ISREG(info.st_mode))
        throw FileSystemException(QStringLiteral("read"), path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    if (info.st_size > kMaxBackupFileBytes)
        throw FileSystemException(QStringLiteral("read"), path, EFBIG);

    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the call before any data arrived; the read is simply repeated.
            if (errno == EINTR)
                continue;
            throw FileSystemException(QStringLiteral("read"), path, errno);
        }
        if (n == 0)
            break;
        if (bytes.size() + n > kMaxBackupFileBytes) // it grew while being read
            throw FileSystemException(QStringLiteral("read"), path, EFBIG);
        bytes.append(buffer, qsizetype(n));
    }
    std::optional<QString> text = decodeStrictUtf8(bytes);
    if (!text)
        throw BackupTextFormatException(path);
    return std::move(*text);
}

QCoro::Task<QString> readTextFileInWorker(QString path)
{
    // The closure owns the path, so the work does not depend on the caller's string.
    std::function<QString()> work = [path = std::move(path)] { return readTextFile(path); };
    QCoro::Task<QString> task = runInOneShotWorker<QString>(QStringLiteral("orvanta-backup-read"), std::move(work));
    co_return co_await task;
}

} // namespace orvanta
