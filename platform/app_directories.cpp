/*
 * Works out the application's folders, makes a folder private to the user, and moves data over
 * from the older folder name. The path functions just build names and create nothing.
 * ensurePrivateFolder() creates and then verifies, reporting failure by exception, while
 * adoptOlderDataFolder() reports through its result and the log.
 */
#include "platform/app_directories.h"

#include <QDir>
#include <cerrno>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <sys/stat.h>
#include <stdexcept>
#include <unistd.h>

namespace orvanta {

namespace {

Q_LOGGING_CATEGORY(lcFolders, "orvanta.platform.folders")

constexpr const char* olderDataFolderName = "Orvanta";

QString under(QStandardPaths::StandardLocation location, const char* name)
{
    return QStandardPaths::writableLocation(location) + QLatin1Char('/') + QLatin1String(name);
}

// One folder reached under two names (a file system that ignores case, or a link).
bool sameFolder(const QString& a, const QString& b)
{
    // stat() follows links, so device and inode match for two names of one folder. If either path
    // is missing the answer is false.
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool isEmptyFolder(const QString& path)
{
    // Hidden and system entries count, so a folder holding just a dot file is not taken for empty.
    return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

QString appDataDirectory()
{
    return under(QStandardPaths::GenericDataLocation, appFolderName);
}

QString appConfigDirectory()
{
    return under(QStandardPaths::GenericConfigLocation, appFolderName);
}

QString appTemporaryDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset, relative or missing runtime folder falls through to the cache location.
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir::cleanPath(runtime) + QLatin1Char('/') + QLatin1String(appFolderName);
    return under(QStandardPaths::GenericCacheLocation, appFolderName);
}

void ensurePrivateFolder(const QString& path)
{
    auto refuse = [&path](const char* why) {
        throw std::runtime_error("the folder " + path.toStdString() + " " + why);
    };
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        refuse("cannot be created");
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is accepted here and judged by the checks below.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        refuse("cannot be created");
    struct stat info {};
    // lstat() does not follow a link, so a link to a folder fails the S_ISDIR test.
    if (::lstat(native.constData(), &info) != 0)
        refuse("cannot be read");
    if (!S_ISDIR(info.st_mode))
        refuse("is not a folder");
    if (info.st_uid != ::geteuid())
        refuse("belongs to another user");
    // Any group or other bit triggers the change: 0755 & 077 is 055, so the mode becomes 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        refuse("cannot be made private");
}

DataFolderMove adoptOlderDataFolder()
{
    const QString older = under(QStandardPaths::GenericDataLocation, olderDataFolderName);
    const QString current = appDataDirectory();
    const QFileInfo olderInfo(older);
    if (!olderInfo.isDir() || sameFolder(older, current))
        return DataFolderMove::nothingToMove;
    // An empty folder under the current name would block the rename, so it is removed first.
    if (QFileInfo(current).isDir() && isEmptyFolder(current))
        QDir().rmdir(current);
    // exists() follows links and is false for a dangling one; isSymLink() catches that case.
    if (QFileInfo::exists(current) || QFileInfo(current).isSymLink()) {
        qCWarning(lcFolders).noquote() << QStringLiteral("pastas: dados em duas pastas, %1 fica como está").arg(older);
        return DataFolderMove::bothExist;
    }
    if (!QDir().rename(older, current)) {
        qCWarning(lcFolders).noquote() << QStringLiteral("pastas: não foi possível mover %1 para %2").arg(older, current);
        return DataFolderMove::failed;
    }
    qCInfo(lcFolders).noquote() << QStringLiteral("pastas: dados movidos de %1 para %2").arg(older, current);
    return DataFolderMove::moved;
}

} // namespace orvanta
