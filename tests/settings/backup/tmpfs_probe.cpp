// Runs the backup writer against a real, tiny tmpfs: in a user and mount namespace of its own it
// mounts a 64 KiB tmpfs and writes backups onto it, into it as the staging folder, and across it.
// Prints one line per case: "<case> <result> <target content> <part files left>".
// Exits with 77 when this machine does not let it make the namespace or mount the file system.
#include "settings/backup/backup_file_system.h"
#include "settings/backup/backup_file_writer.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

bool writeText(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

// Becomes root of a new user namespace (mapped to the caller) with a private mount namespace.
bool enterNamespaces()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    writeText("/proc/self/setgroups", "deny");
    if (!writeText("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
        !writeText("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
        return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "missing";
    const QByteArray bytes = file.readAll();
    return bytes.size() > 32 ? "new:" + QByteArray::number(bytes.size()) : bytes;
}

int partsUnder(const QString& root)
{
    int count = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        count += it.next().endsWith(QLatin1String(".part")) ? 1 : 0;
    return count;
}

void report(const char* name, orvanta::BackupWriteResult result, const QString& target, const QString& root)
{
    std::printf("%s %s %s %d\n", name, qPrintable(orvanta::enumName(result)), contentOf(target).constData(),
                partsUnder(root));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString small = root + QStringLiteral("/small");
    const QString disk = root + QStringLiteral("/disk");
    QDir().mkpath(small);
    QDir().mkpath(disk);
    if (!enterNamespaces() || ::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=64k") != 0)
        return 77;

    orvanta::PosixBackupFileSystem files;
    const auto never = [] { return false; };
    const QByteArray large(200 * 1024, 'x');
    const QByteArray fits(20 * 1024, 'y');

    // The chosen file lies on the full file system: nothing changes there.
    const QString onSmall = small + QStringLiteral("/backup.json");
    QFile previous(onSmall);
    previous.open(QIODevice::WriteOnly);
    previous.write("previous");
    previous.close();
    report("target-full", orvanta::writeFileViaPart(files, disk, large, never, onSmall), onSmall, root);

    // The staging folder lies on the full file system: the part beside the target serves.
    const QString onDisk = disk + QStringLiteral("/backup.json");
    report("staging-full", orvanta::writeFileViaPart(files, small, large, never, onDisk), onDisk, root);

    // Staging and target on different file systems: the rename fails and the fallback serves.
    QFile::remove(onSmall);
    report("cross-device", orvanta::writeFileViaPart(files, disk, fits, never, onSmall), onSmall, root);

    ::umount(QFile::encodeName(small).constData());
    return 0;
}
