// The application's folders: one spelling for data and settings, and the move of a data folder
// of the older spelling without losing anything.
#include "platform/app_directories.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {
namespace {

QString dataHome()
{
    return qEnvironmentVariable("XDG_DATA_HOME");
}

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(AppDirectories, DataAndSettingsUseOneSpelling)
{
    EXPECT_EQ(appDataDirectory(), dataHome() + QStringLiteral("/orvanta"));
    EXPECT_EQ(appConfigDirectory(), qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/orvanta"));
    EXPECT_EQ(QFileInfo(appDataDirectory()).fileName(), QFileInfo(appConfigDirectory()).fileName());
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(AppDirectories, TemporaryFolderIsTheSessionsRuntimeFolderElseTheCache)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    EXPECT_EQ(appTemporaryDirectory(), runtime + QStringLiteral("/orvanta"));
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(appTemporaryDirectory(), qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/orvanta"));
    qputenv("XDG_RUNTIME_DIR", "relative/run");
    EXPECT_EQ(appTemporaryDirectory(), qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/orvanta"));
}

TEST(AppDirectories, PrivateFolderIsCreatedOwnedAndClosedToOthers)
{
    const QString base = dataHome() + QStringLiteral("/private-test");
    const QString folder = base + QStringLiteral("/a/orvanta");
    ensurePrivateFolder(folder);
    EXPECT_EQ(modeOf(folder), 0700u);

    // A folder of the user's that others may read is narrowed.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ensurePrivateFolder(folder);
    EXPECT_EQ(modeOf(folder), 0700u);

    // A link (even to a folder of the user's) or a file in its place is refused.
    const QString link = base + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(folder, link));
    EXPECT_THROW(ensurePrivateFolder(link), std::runtime_error);
    write(base + QStringLiteral("/file"), "x");
    EXPECT_THROW(ensurePrivateFolder(base + QStringLiteral("/file")), std::runtime_error);
    EXPECT_THROW(ensurePrivateFolder(QString()), std::runtime_error);

    // Someone else's folder is refused (only a privileged test run can make one).
    const QString foreign = base + QStringLiteral("/foreign");
    ensurePrivateFolder(foreign);
    if (::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0) {
        EXPECT_THROW(ensurePrivateFolder(foreign), std::runtime_error);
    }
}

TEST(AppDirectories, AnOlderDataFolderMovesWithEverythingInIt)
{
    const QString old = dataHome() + QStringLiteral("/Orvanta");
    write(old + QStringLiteral("/orvanta.sqlite"), "events");
    write(old + QStringLiteral("/orvanta.sqlite-wal"), "recent changes");
    write(old + QStringLiteral("/veradyne_sync/account_photo/abc"), "picture");

    EXPECT_EQ(adoptOlderDataFolder(), DataFolderMove::moved);
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_EQ(read(appDataDirectory() + QStringLiteral("/orvanta.sqlite")), "events");
    EXPECT_EQ(read(appDataDirectory() + QStringLiteral("/orvanta.sqlite-wal")), "recent changes");
    EXPECT_EQ(read(appDataDirectory() + QStringLiteral("/veradyne_sync/account_photo/abc")), "picture");

    // Nothing left to move on the next start.
    EXPECT_EQ(adoptOlderDataFolder(), DataFolderMove::nothingToMove);
}

TEST(AppDirectories, AnEmptyFolderOfTheNewSpellingMakesWay)
{
    QDir().mkpath(appDataDirectory());
    write(dataHome() + QStringLiteral("/Orvanta/orvanta.sqlite"), "events");
    EXPECT_EQ(adoptOlderDataFolder(), DataFolderMove::moved);
    EXPECT_EQ(read(appDataDirectory() + QStringLiteral("/orvanta.sqlite")), "events");
}

TEST(AppDirectories, WhenBothHoldDataNeitherIsTouched)
{
    write(dataHome() + QStringLiteral("/Orvanta/orvanta.sqlite"), "older events");
    write(dataHome() + QStringLiteral("/Orvanta/orvanta.sqlite-wal"), "older changes");
    write(appDataDirectory() + QStringLiteral("/orvanta.sqlite"), "newer events");

    EXPECT_EQ(adoptOlderDataFolder(), DataFolderMove::bothExist);
    // A database is never split from its journal, nor one replaced by the other.
    EXPECT_EQ(read(dataHome() + QStringLiteral("/Orvanta/orvanta.sqlite")), "older events");
    EXPECT_EQ(read(dataHome() + QStringLiteral("/Orvanta/orvanta.sqlite-wal")), "older changes");
    EXPECT_EQ(read(appDataDirectory() + QStringLiteral("/orvanta.sqlite")), "newer events");
    EXPECT_FALSE(QFileInfo::exists(appDataDirectory() + QStringLiteral("/orvanta.sqlite-wal")));
}

TEST(AppDirectories, AFileOfTheOlderNameIsNotAFolderToMove)
{
    write(dataHome() + QStringLiteral("/Orvanta"), "a file");
    EXPECT_EQ(adoptOlderDataFolder(), DataFolderMove::nothingToMove);
    EXPECT_FALSE(QFileInfo::exists(appDataDirectory()));
}

TEST(AppDirectories, OneFolderUnderBothNamesIsLeftAsItIs)
{
    // What a file system that ignores case shows: the older name leads to the same folder.
    write(appDataDirectory() + QStringLiteral("/orvanta.sqlite"), "events");
    ASSERT_TRUE(QFile::link(appDataDirectory(), dataHome() + QStringLiteral("/Orvanta")));
    EXPECT_EQ(adoptOlderDataFolder(), DataFolderMove::nothingToMove);
    EXPECT_EQ(read(appDataDirectory() + QStringLiteral("/orvanta.sqlite")), "events");
}

} // namespace
} // namespace orvanta
