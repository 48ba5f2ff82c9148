/*
 * Names dictation recordings, recognizes them by path and clears left-over ones from their folder.
 * Creation and deletion share one naming rule: dictationFileName() must keep producing names that
 * isDictationRecordingPath() accepts, or recordings would no longer be deleted.
 */
#include "ai/dictation/recording_files.h"

#include "ai/ai_log.h"
#include "app/startup/app_folders.h"
#include "engine/type_names.h"
#include "platform/app_directories.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace orvanta {

QString dictationFolder(const AppFolders& folders)
{
    const QString folder = QDir(folders.temporary()).filePath(QLatin1String(dictationFolderName));
    ensurePrivateFolder(folder);
    return folder;
}

QString dictationFileName(qint64 msSinceEpoch)
{
    return QStringLiteral("stt_%1.m4a").arg(msSinceEpoch);
}

bool isDictationRecordingPath(const QString& path)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    static const QRegularExpression fileName(QStringLiteral("^stt_[0-9]+\\.m4a$"));
    const QStringList parts = path.split(separators);
    // A bare "stt_5.m4a" has one part and is refused, as its folder is unknown.
    if (parts.size() < 2)
        return false;
    // "/tmp/orvanta_dictation/stt_5.m4a" passes; "/tmp/other/stt_5.m4a" and
    // "/tmp/orvanta_dictation/stt_.m4a" do not.
    return parts.at(parts.size() - 2) == QLatin1String(dictationFolderName)
        && fileName.match(parts.last()).hasMatch();
}

int cleanDictationFolder(const AppFolders& folders)
{
    try {
        // Creates a missing folder, so a first run finds nothing to delete and gives 0.
        const QDir folder(dictationFolder(folders));
        int deleted = 0;
        const QFileInfoList entries =
            folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            // A link is left alone, whatever it points at: removing it could be steered elsewhere.
            if (entry.isSymLink() || !entry.isFile())
                continue;
            // Counts a file only when its removal succeeded; one that cannot be removed does not
            // stop the loop.
            if (isDictationRecordingPath(entry.filePath()) && QFile::remove(entry.filePath()))
                ++deleted;
        }
        return deleted;
    } catch (const std::exception& error) {
        qCWarning(lcAi).noquote() << "ditado: a pasta não foi limpa: " + errorTypeName(error);
    }
    return 0;
}

} // namespace orvanta
