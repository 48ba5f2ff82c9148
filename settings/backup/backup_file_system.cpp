/*
 * Does the disk work for backup files with POSIX calls and reports failures as FileSystemException
 * with the errno. A new file is created exclusively and stays under an flock until its descriptor
 * closes, which is how removeIfAbandoned tells a file being written from a leftover. For a
 * replacement to survive a crash the order matters: createExclusive, write, commitAndClose,
 * rename, then syncFolder.
 */
#include "settings/backup/backup_file_system.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace orvanta {

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// The default code is read from errno at the call. Callers that close a descriptor first save
// errno and pass it, because close may overwrite it.
[[noreturn]] void fail(const char* operation, const QString& path, int code = errno)
{
    throw FileSystemException(QString::fromLatin1(operation), path, code);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    // Inode numbers are unique only within one device, so both must match.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the path still names the file open as fd.
bool pathNamesDescriptor(const QString& path, int fd)
{
    struct stat byDescriptor {};
    struct stat byPath {};
    return ::fstat(fd, &byDescriptor) == 0 && ::lstat(native(path).constData(), &byPath) == 0 &&
           sameFile(byDescriptor, byPath);
}

int lockExclusive(int fd, bool wait)
{
    int result;
    do {
        // A signal can interrupt the wait, hence the retry on EINTR. Without waiting, a lock held
        // elsewhere fails at once with EWOULDBLOCK.
        result = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (result != 0 && errno == EINTR);
    return result;
}

// Owns the descriptor and, through it, the lock. Destroying it without commitAndClose releases
// both but leaves the file on disk.
class PosixOutputFile final : public BackupOutputFile {
public:
    PosixOutputFile(QString path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~PosixOutputFile() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    void write(const QByteArray& bytes) override
    {
        const char* data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            // The system may take fewer bytes than asked: if 4096 of 10000 go out, data moves on
            // by 4096 and 5904 are left for the next round.
            const ssize_t written = ::write(fd_, data, size_t(left));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                fail("write", path_);
            }
            data += written;
            left -= written;
        }
    }

    void commitAndClose() override
    {
        // The data must reach the disk before a rename, or a crash could leave the final name on
        // incomplete content.
        if (::fsync(fd_) != 0)
            fail("fsync", path_);
        // Cleared before closing, so the destructor cannot close a number that may by then belong
        // to another file.
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 && errno != EINTR)
            fail("close", path_);
    }

private:
    QString path_;
    int fd_;
};

} // namespace

FileSystemException::FileSystemException(QString operation, QString path, int code)
    : std::runtime_error((operation + QStringLiteral(" ") + path + QStringLiteral(": errno ") + QString::number(code))
                             .toStdString()),
      operation_(std::move(operation)), path_(std::move(path)), code_(code)
{
}

void PosixBackupFileSystem::createDirectories(const QString& path, bool privateFolder)
{
    const mode_t mode = privateFolder ? 0700 : 0777;
    // Creates each parent in turn: "/a/b" gives "/a", then "/a/b". Doubled or trailing slashes
    // yield a prefix ending in a slash, which is skipped.
    qsizetype from = path.startsWith(QLatin1Char('/')) ? 1 : 0;
    while (from <= path.size()) {
        qsizetype slash = path.indexOf(QLatin1Char('/'), from);
        if (slash < 0)
            slash = path.size();
        const QString prefix = path.left(slash);
        from = slash + 1;
        if (prefix.isEmpty() || prefix.endsWith(QLatin1Char('/')))
            continue;
        if (::mkdir(native(prefix).constData(), mode) == 0)
            continue;
        if (errno != EEXIST)
            fail("mkdir", prefix);
        // stat follows links, so a link to a folder is accepted as one.
        struct stat info {};
        if (::stat(native(prefix).constData(), &info) != 0)
            fail("stat", prefix);
        if (!S_ISDIR(info.st_mode))
            fail("mkdir", prefix, ENOTDIR);
    }
}

QStringList PosixBackupFileSystem::fileNames(const QString& folder)
{
    DIR* dir = ::opendir(native(folder).constData());
    if (!dir)
        fail("opendir", folder);
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        struct stat info {};
        // Links and folders are left out, as is an entry that vanished since it was read.
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

std::unique_ptr<BackupOutputFile> PosixBackupFileSystem::createExclusive(const QString& path)
{
    // A cleaner in another process may open the new file before it is locked, take the lock and
    // remove it. Once the lock is ours, the path must still name the file; else create it again.
    for (int attempt = 0;; ++attempt) {
        // A backup holds the whole calendar: readable by its owner only.
        const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            fail("open", path);
        if (lockExclusive(fd, true) != 0) {
            const int code = errno;
            ::close(fd);
            fail("flock", path, code);
        }
        if (pathNamesDescriptor(path, fd))
            return std::make_unique<PosixOutputFile>(path, fd);
        ::close(fd);
        // Attempts 0 to 3 make four tries before giving up.
        if (attempt == 3)
            fail("open", path, ENOENT);
    }
}

bool PosixBackupFileSystem::removeIfAbandoned(const QString& path)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        fail("open", path);
    }
    // A writer holds its part file locked for as long as it writes it.
    if (lockExclusive(fd, false) != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK)
            return false;
        fail("flock", path, code);
    }
    bool removed = false;
    int code = 0;
    // Checked under the lock, since the path may have been renamed or recreated after the open. On
    // a mismatch code stays 0 and the result is false, without an exception.
    if (pathNamesDescriptor(path, fd)) {
        removed = ::unlink(native(path).constData()) == 0;
        code = removed ? 0 : errno;
    }
    ::close(fd);
    if (!removed && code != 0 && code != ENOENT)
        fail("unlink", path, code);
    return removed;
}

void PosixBackupFileSystem::rename(const QString& from, const QString& to)
{
    // A file that replaces another takes on its mode: a backup the user shared stays shared.
    struct stat replaced {};
    // Set before the rename, so the file does not appear under its final name with the narrower
    // 0600. The mask drops the file type bits.
    if (::lstat(native(to).constData(), &replaced) == 0 && S_ISREG(replaced.st_mode))
        ::chmod(native(from).constData(), replaced.st_mode & 07777);
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        fail("rename", from);
}

void PosixBackupFileSystem::remove(const QString& path)
{
    // A file already gone counts as removed.
    if (::unlink(native(path).constData()) != 0 && errno != ENOENT)
        fail("unlink", path);
}

bool PosixBackupFileSystem::exists(const QString& path)
{
    struct stat info {};
    // lstat makes a dangling link count as existing.
    return ::lstat(native(path).constData(), &info) == 0;
}

void PosixBackupFileSystem::syncFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail("open", folder);
    // A rename is recorded in the folder, so syncing the file alone does not make its new name
    // durable.
    const int result = ::fsync(fd);
    const int code = errno;
    ::close(fd);
    if (result != 0)
        fail("fsync", folder, code);
}

} // namespace orvanta
