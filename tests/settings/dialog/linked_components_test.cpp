// Every shared library the program and the application library are linked against is credited
// with its licence: a library added to the link lines without a credit fails here.
#include "settings/dialog/licences/bundled_licences.h"

#include "tests/support/qt_printers.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

// The toolchain's own runtime, part of the system rather than of what the app ships. The C
// library comes in several files (the sanitizer runtimes bring in its resolver, for one).
bool isToolchainRuntime(const QString& soname)
{
    static const QRegularExpression runtime(
        QStringLiteral(R"(^(libc|libm|libstdc\+\+|libgcc_s|ld-linux[-\w]*|libpthread|libdl|libresolv|librt)\.so)"));
    return runtime.match(soname).hasMatch();
}

QStringList neededLibraries(const QString& binary)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), binary});
    if (!readelf.waitForFinished(30000) || readelf.exitCode() != 0)
        return {};
    static const QRegularExpression needed(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"));
    QStringList names;
    for (auto it = needed.globalMatch(QString::fromUtf8(readelf.readAllStandardOutput())); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

TEST(LinkedComponents, EverySharedLibraryOfTheBuildIsCredited)
{
    if (QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty()) {
        testing::markSkippedForMissingFacility("readelf");
        GTEST_SKIP() << "readelf is not installed";
    }
    const QString bin = testing::binaryDir() + QStringLiteral("/bin/");
    int checked = 0;
    for (const QString& binary : {bin + QStringLiteral("libApp.so"), bin + QStringLiteral("orvanta")}) {
        ASSERT_TRUE(QFile::exists(binary)) << binary.toStdString();
        const QStringList libraries = neededLibraries(binary);
        ASSERT_FALSE(libraries.isEmpty()) << binary.toStdString();
        for (const QString& soname : libraries) {
            if (isToolchainRuntime(soname))
                continue;
            const QString stem = soname.section(QStringLiteral(".so"), 0, 0);
            bool credited = false;
            for (const LinkedComponent& component : linkedComponents())
                credited |= component.libraries.contains(stem);
            EXPECT_TRUE(credited) << binary.toStdString() << " links " << soname.toStdString()
                                  << ", which the credits do not name";
            ++checked;
        }
    }
    EXPECT_GT(checked, 5);
}

TEST(LinkedComponents, EachHasItsLicenceTextAndAVersion)
{
    for (const LinkedComponent& component : linkedComponents()) {
        EXPECT_FALSE(component.version.isEmpty()) << component.name.toStdString();
        EXPECT_FALSE(component.texts.isEmpty()) << component.name.toStdString();
        EXPECT_GT(componentLicenceText(component).size(), 200) << component.name.toStdString();
    }
}

} // namespace
} // namespace orvanta
