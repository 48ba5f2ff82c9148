#include "settings/backup/backup_file_writer.h"

#include "engine/type_names.h"
#include "events/calendar_event.h"
#include "settings/backup/backup_file_system.h"
#include "settings/backup/backup_log.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>

namespace orvanta {

namespace {

const QString partSuffix = QStringLiteral(".part");

QString parentFolder(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

void writeAndCommit(BackupFileSystem& files, const QString& path, const QByteArray& bytes)
{
    std::unique_ptr<BackupOutputFile> file = files.createExclusive(path);
    file->write(bytes);
    file->commitAndClose();
}

// Part files of runs that ended without removing theirs. A part file that another export (of
// this or another process) is still writing is held by it and stays.
void removeAbandonedParts(BackupFileSystem& files, const QString& staging)
{
    for (const QString& name : files.fileNames(staging)) {
        if (!name.endsWith(partSuffix))
            continue;
        try {
            files.removeIfAbandoned(staging + QLatin1Char('/') + name);
        } catch (const std::exception& error) {
            qCWarning(lcBackup).noquote() << QStringLiteral("backup: não deu para apagar um .part (") +
                                                 errorTypeName(error) + QLatin1Char(')');
        }
    }
}

// Part files an earlier export left beside this target when it ended without removing its own (a
// crash, a kill): "<target>.<12 hex digits>.part", as large as the backup.
void removeAbandonedPartsBeside(BackupFileSystem& files, const QString& targetPath)
{
    const QFileInfo target(targetPath);
    const QString prefix = target.fileName() + QLatin1Char('.');
    QStringList names;
    try {
        names = files.fileNames(target.absolutePath());
    } catch (const std::exception&) {
        return;
    }
    for (const QString& name : names) {
        if (!name.startsWith(prefix) || !name.endsWith(partSuffix) ||
            name.size() != prefix.size() + 12 + partSuffix.size())
            continue;
        const QStringView id = QStringView(name).mid(prefix.size(), 12);
        if (!std::all_of(id.begin(), id.end(), [](QChar c) {
                return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
            }))
            continue;
        try {
            files.removeIfAbandoned(target.absolutePath() + QLatin1Char('/') + name);
        } catch (const std::exception& error) {
            qCWarning(lcBackup).noquote() << QStringLiteral("backup: não deu para apagar um .part (") +
                                                 errorTypeName(error) + QLatin1Char(')');
        }
    }
}

// After the rename the new file is in place; flushing the folder only makes that survive a crash,
// so its failure changes nothing of the result.
void syncFolderQuietly(BackupFileSystem& files, const QString& folder)
{
    try {
        files.syncFolder(folder);
    } catch (const std::exception&) {
    }
}

} // namespace

QString enumName(BackupWriteResult result)
{
    switch (result) {
    case BackupWriteResult::saved:
        return QStringLiteral("saved");
    case BackupWriteResult::cancelled:
        return QStringLiteral("cancelled");
    case BackupWriteResult::noSpace:
        return QStringLiteral("noSpace");
    case BackupWriteResult::failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("failed");
}

void deletePartFile(BackupFileSystem& files, const QString& path)
{
    if (path.isEmpty() || !path.endsWith(partSuffix))
        return;
    try {
        if (files.exists(path))
            files.remove(path);
    } catch (const std::exception& error) {
        qCWarning(lcBackup).noquote() << QStringLiteral("backup: não deu para apagar um .part (") +
                                             errorTypeName(error) + QLatin1Char(')');
    }
}

BackupWriteResult writeFileViaPart(BackupFileSystem& files, const QString& stagingDirectory, const QByteArray& bytes,
                                   const std::function<bool()>& isCancelled, const QString& targetPath)
{
    QString stagingPart;
    QString besidePart;
    BackupWriteResult result = BackupWriteResult::failed;
    try {
        bool staged = false;
        try {
            const QString staging = stagingDirectory + QLatin1Char('/') + QLatin1String(kExportStagingFolder);
            files.createDirectories(staging, true);
            removeAbandonedParts(files, staging);
            stagingPart = staging + QLatin1Char('/') + newEventUid() + partSuffix;
            writeAndCommit(files, stagingPart, bytes);
            staged = true;
        } catch (const FileSystemException&) {
            // The staging folder could not take the file (a small temporary file system that is
            // full, say): the part file beside the target serves, and only its own failure counts.
        }
        bool moved = false;
        if (staged) {
            if (isCancelled())
                result = BackupWriteResult::cancelled;
            else {
                try {
                    files.rename(stagingPart, targetPath);
                    stagingPart.clear();
                    moved = true;
                } catch (const FileSystemException&) {
                    // Another device than the target's: the part file beside the target is moved instead.
                }
            }
        }
        if (!moved && result != BackupWriteResult::cancelled) {
            removeAbandonedPartsBeside(files, targetPath);
            besidePart = targetPath + QLatin1Char('.') + newEventUid().left(12) + partSuffix;
            files.createDirectories(parentFolder(targetPath), false);
            writeAndCommit(files, besidePart, bytes);
            if (isCancelled()) {
                result = BackupWriteResult::cancelled;
            } else {
                files.rename(besidePart, targetPath);
                besidePart.clear();
                moved = true;
            }
        }
        if (moved) {
            removeAbandonedPartsBeside(files, targetPath);
            syncFolderQuietly(files, parentFolder(targetPath));
            result = BackupWriteResult::saved;
        }
    } catch (const std::exception& error) {
        qCWarning(lcBackup).noquote() << QStringLiteral("backup: não deu para gravar o arquivo (") +
                                             errorTypeName(error) + QLatin1Char(')');
        const auto* fileError = dynamic_cast<const FileSystemException*>(&error);
        result = fileError && fileError->code() == ENOSPC ? BackupWriteResult::noSpace : BackupWriteResult::failed;
    }
    // The target is only ever touched by the final rename; whatever part file is left goes.
    deletePartFile(files, stagingPart);
    deletePartFile(files, besidePart);
    return result;
}

} // namespace orvanta
