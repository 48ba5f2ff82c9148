#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

namespace orvanta::testing {

namespace {

QStringList& missingFacilities()
{
    static QStringList what;
    return what;
}

} // namespace

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

QString sourceDir()
{
    return QStringLiteral(ORVANTA_SOURCE_DIR);
}

QString binaryDir()
{
    return QStringLiteral(ORVANTA_BINARY_DIR);
}

void markSkippedForMissingFacility(const QString& what)
{
    if (!missingFacilities().contains(what))
        missingFacilities().append(what);
}

int programExitStatus(int status)
{
    if (status != 0 || missingFacilities().isEmpty())
        return status;
    std::fprintf(stderr, "Skipped, this machine lacks: %s\n", qPrintable(missingFacilities().join(QStringLiteral(", "))));
    return skippedExitCode;
}

QString screenshotDir(const QString& area)
{
    const QString dir = binaryDir() + QStringLiteral("/screenshots/") + area;
    QDir().mkpath(dir);
    return dir;
}

} // namespace orvanta::testing
