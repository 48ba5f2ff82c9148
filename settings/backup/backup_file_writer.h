#pragma once
// Writes a backup so that the chosen file is either the previous one, untouched, or the complete
// new one: the bytes go to a ".part" file that is flushed to disk and then renamed onto the target.
#include <QByteArray>
#include <QString>
#include <functional>

namespace orvanta {

class BackupFileSystem;

enum class BackupWriteResult { saved, cancelled, noSpace, failed };
QString enumName(BackupWriteResult result);

// The staging folder's name inside the temporary folder.
inline constexpr char kExportStagingFolder[] = "orvanta_export";

// Stages the bytes under `stagingDirectory`/orvanta_export and moves them onto `targetPath`; when
// that cannot be done (another device, the staging folder full) a part file beside the target is
// used instead. isCancelled is asked after each copy of the bytes is on disk. Part files left by
// runs that ended without cleaning up are removed first; those of a run still writing are not.
BackupWriteResult writeFileViaPart(BackupFileSystem& files, const QString& stagingDirectory, const QByteArray& bytes,
                                   const std::function<bool()>& isCancelled, const QString& targetPath);

// Removes a leftover ".part" file quietly (an empty path, or one not ending in ".part", is left).
void deletePartFile(BackupFileSystem& files, const QString& path);

} // namespace orvanta
