// Entry of every test executable: an isolated home, a QApplication on the offscreen platform,
// then GoogleTest.
#include "tests/support/isolated_environment.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    orvanta::testing::isolateTestEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvanta-tests"));
    return orvanta::testing::programExitStatus(RUN_ALL_TESTS());
}
