// `cmake --install` into a temporary prefix: the program finds its application library there, and
// the desktop entry, the D-Bus activation file and the icons carry one application id.
#include "host/linux/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

QString read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList lines(const QString& path)
{
    return read(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(Installation, PutsTheProgramAndItsDesktopIntegrationWhereADesktopFindsThem)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(ORVANTA_BUILD_DIR), QStringLiteral("--prefix"),
                   prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    const QDir root(prefix.path());
    const QString id = QString::fromLatin1(orvanta::SingleInstance::serviceName);

    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("bin/orvanta"))).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("lib/orvanta/libApp.so"))));

    // The desktop entry: named after the application id, which the window and the bus use too.
    const QString entry = root.filePath(QStringLiteral("share/applications/%1.desktop").arg(id));
    const QStringList entryLines = lines(entry);
    for (const QString& expected :
         {QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"), QStringLiteral("Name=Orvanta"),
          QStringLiteral("Exec=orvanta"), QStringLiteral("Icon=") + id, QStringLiteral("StartupWMClass=Orvanta"),
          QStringLiteral("DBusActivatable=true"), QStringLiteral("StartupNotify=true")})
        EXPECT_TRUE(entryLines.contains(expected)) << expected.toStdString();
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validator.isEmpty()) {
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {entry});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    }

    // D-Bus activation starts the installed program under the same name.
    EXPECT_EQ(lines(root.filePath(QStringLiteral("share/dbus-1/services/%1.service").arg(id))),
              (QStringList{QStringLiteral("[D-BUS Service]"), QStringLiteral("Name=") + id,
                           QStringLiteral("Exec=") + root.filePath(QStringLiteral("bin/orvanta"))}));

    // The icon theme: the drawing as SVG and at the usual sizes.
    EXPECT_TRUE(read(root.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(id)))
                    .startsWith(QStringLiteral("<svg ")));
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QImage png(root.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(id)));
        EXPECT_EQ(png.size(), QSize(size, size)) << size;
    }

    // The installed program finds its library and runs: it opens its database, and a quit request
    // (the program as shipped has no switch to end by itself) ends it cleanly.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    const QString database = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/orvanta/orvanta.sqlite");
    ASSERT_FALSE(QFileInfo::exists(database));
    program.start(root.filePath(QStringLiteral("bin/orvanta")), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const bool opened = orvanta::testing::waitUntil(
        [&] { return QFileInfo::exists(database) || program.state() == QProcess::NotRunning; }, 60000);
    EXPECT_TRUE(opened && program.state() == QProcess::Running) << program.readAll().toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(60000));
    const QString output = QString::fromUtf8(program.readAll());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
}

} // namespace
