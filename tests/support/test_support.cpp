/*
 * Lets tests run the Qt event loop until a condition holds or a set of timers is done, and decides
 * how a test program ends. Skipped tests add what the machine lacks to one process-wide list,
 * without duplicates. After the tests the exit status is worked out from that list and the result,
 * so the list must be filled before then.
 */
#include "tests/support/test_support.h"
#include "tests/support/program_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <gtest/gtest.h>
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
    return waitFor(done, timeoutMs);
}

void waitPastTimers(std::chrono::milliseconds interval)
{
    bool timerFired = false;
    bool markerDelivered = false;
    QObject context;
    // Later than any coarse timer of this interval may fire.
    const auto past = interval + interval / 20 + std::chrono::milliseconds(1);
    // For 50 ms this waits 50 + 2 + 1 = 53 ms: the twentieth is the 5 % by which a coarse timer
    // may be late.
    QTimer::singleShot(past, Qt::PreciseTimer, &context, [&] {
        timerFired = true;
        // Posted after whatever the earlier timers posted: delivered after it.
        QMetaObject::invokeMethod(&context, [&] { markerDelivered = true; }, Qt::QueuedConnection);
    });
    waitUntil([&] { return markerDelivered; }, int(past.count()) + 60000);
    EXPECT_TRUE(timerFired && markerDelivered) << "the event loop did not get past the timers";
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
    // A failure wins over a skip: status 1 stays 1, while 0 becomes 77 once something is missing.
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
