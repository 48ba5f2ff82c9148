/*
 * Finds the application library on disk, loads it and resolves the entry through which the engine
 * starts it. load() must succeed before start() is useful.
 */
#include "engine/app_loader.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace orvanta {

AppLoader::AppLoader() = default;
AppLoader::~AppLoader() = default; // the library stays loaded for the life of the process

QStringList AppLoader::candidatePaths(const QString& executableDir)
{
    const QDir dir(executableDir);
    return {dir.filePath(QStringLiteral("libApp.so")), dir.filePath(QStringLiteral("../lib/orvanta/libApp.so"))};
}

bool AppLoader::load(const QStringList& candidates)
{
    QString chosen;
    // The first existing file is final: if it fails to load, later candidates are not tried.
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            chosen = candidate;
            break;
        }
    }
    if (chosen.isEmpty()) {
        error_ = QStringLiteral("application library not found (looked for %1)").arg(candidates.join(QStringLiteral(", ")));
        return false;
    }
    library_ = std::make_unique<QLibrary>(chosen);
    if (!library_->load()) {
        // The error text is taken before reset() destroys the library object that holds it.
        error_ = QStringLiteral("application library %1 could not be loaded: %2").arg(chosen, library_->errorString());
        library_.reset();
        return false;
    }
    // resolve() gives null for a missing symbol, which the next test catches.
    entry_ = reinterpret_cast<AppEntryFunction>(library_->resolve(appEntrySymbol));
    if (!entry_) {
        error_ = QStringLiteral("application library %1 has no entry %2").arg(chosen, QString::fromLatin1(appEntrySymbol));
        return false;
    }
    path_ = chosen;
    return true;
}

int AppLoader::start(EngineContext& context)
{
    // Without a resolved entry the result is -1 and nothing is called.
    return entry_ ? entry_(&context) : -1;
}

} // namespace orvanta
