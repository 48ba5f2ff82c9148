#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace orvanta::testing {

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
    const QString fromEnv = qEnvironmentVariable("ORVANTA_SOURCE_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(ORVANTA_BINARY_DIR "/..") : fromEnv;
}

QString binaryDir()
{
    return QStringLiteral(ORVANTA_BINARY_DIR);
}

} // namespace orvanta::testing
