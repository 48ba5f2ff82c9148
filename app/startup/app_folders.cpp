/*
 * Resolves the two folders through injected getters, which run again on each request, so a folder
 * deleted meanwhile is created again. The data folder goes through ensureDirectory, the temporary
 * one through ensurePrivateFolder.
 */
#include "app/startup/app_folders.h"

#include "platform/app_directories.h"

#include <QDir>
#include <stdexcept>

namespace orvanta {

namespace {

QString ensureDirectory(const QString& path)
{
    // mkpath also succeeds when the folder already exists, so repeated calls are harmless.
    if (path.isEmpty() || !QDir().mkpath(path))
        throw std::runtime_error("cannot create the folder " + path.toStdString());
    return path;
}

} // namespace

AppFolders::AppFolders()
    : AppFolders([] { return appDataDirectory(); },
                 [] { return appTemporaryDirectory(); })
{
}

AppFolders::AppFolders(DirectoryGetter applicationSupport, DirectoryGetter temporary)
    : applicationSupport_(std::move(applicationSupport)), temporary_(std::move(temporary))
{
}

QString AppFolders::applicationSupport() const
{
    return ensureDirectory(applicationSupport_());
}

QString AppFolders::temporary() const
{
    const QString path = temporary_();
    ensurePrivateFolder(path);
    return path;
}

} // namespace orvanta
