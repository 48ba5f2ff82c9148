/*
 * Finds the recording tools by searching the PATH of a given environment map, and counts inputs in
 * pactl's listing. Lookups work on the map and not on the live process environment, so callers
 * decide what is searched.
 */
#include "ai/dictation/recorder_tools.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace orvanta {

ProcessEnvironment currentProcessEnvironment()
{
    ProcessEnvironment map;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys())
        map.insert(key, system.value(key));
    return map;
}

QStringList pathFolders(const ProcessEnvironment& environment)
{
    const auto path = environment.constFind(QStringLiteral("PATH"));
    if (path == environment.constEnd())
        return {};
    // "/usr/bin::/bin" gives two folders; an empty entry is not read as the current folder.
    return path->split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QString findExecutable(const QStringList& folders, const QString& tool)
{
    constexpr QFile::Permissions anyExecute = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    for (const QString& folder : folders) {
        const QFileInfo candidate(folder + QLatin1Char('/') + tool);
        // Folders usually carry execute bits too, hence isFile(). The first match in PATH order
        // wins.
        if (candidate.exists() && candidate.isFile() && (candidate.permissions() & anyExecute))
            return candidate.filePath();
    }
    return {};
}

bool isExecutableOnPath(const QStringList& folders, const QString& tool)
{
    return !findExecutable(folders, tool).isEmpty();
}

QStringList findMissingTools(const ProcessEnvironment& environment)
{
    const QStringList folders = pathFolders(environment);
    QStringList missing;
    for (const char* tool : {"parecord", "pactl", "ffmpeg"}) {
        if (!isExecutableOnPath(folders, QLatin1String(tool)))
            missing << QLatin1String(tool);
    }
    return missing;
}

int countInputSources(const QString& pactlShortSources)
{
    int count = 0;
    for (const QString& line : pactlShortSources.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // index, name, driver, format, state: separated by tabs
        const QStringList columns = line.split(QLatin1Char('\t'));
        const QString name = columns.size() > 1 ? columns.at(1).trimmed() : QString();
        // A line with the name "alsa_input.usb" counts, "alsa_output.pci.monitor" does not; a line
        // without a tab has no name and is skipped.
        if (!name.isEmpty() && !name.endsWith(QLatin1String(".monitor")))
            ++count;
    }
    return count;
}

} // namespace orvanta
