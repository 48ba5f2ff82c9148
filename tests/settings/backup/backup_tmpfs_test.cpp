// The writer on a real, tiny tmpfs (through tmpfs_probe, which mounts one in namespaces of its own):
// "no space" where the chosen file lies, a full staging folder that does not stop the export, and a
// rename across file systems. Skipped where this machine does not allow the namespaces.
#include "tests/support/test_support.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(BackupOnTmpfs, FullDiskCrossDeviceAndFullStaging)
{
    QTemporaryDir root;
    QProcess probe;
    probe.start(QStringLiteral(ORVANTA_TMPFS_PROBE), {root.path()});
    ASSERT_TRUE(probe.waitForFinished(20000));
    if (probe.exitCode() == testing::skippedExitCode) {
        testing::markSkippedForMissingFacility(QStringLiteral("user and mount namespaces for a tmpfs"));
        GTEST_SKIP() << "no namespaces for a tmpfs here";
    }
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("target-full noSpace previous 0"),
                                  QStringLiteral("staging-full saved new:204800 0"),
                                  QStringLiteral("cross-device saved new:20480 0")}));
}

} // namespace
} // namespace orvanta
