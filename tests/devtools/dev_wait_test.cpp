// Waiting for a signal's next emission: it resumes on the emission or at the time-out, and the
// signal firing again (many times, at once) after the wait ended touches nothing of it.
#include "devtools/dev_wait.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::waitForTask;
using testing::waitUntil;

class Emitter : public QObject {
    Q_OBJECT
signals:
    void fired(int value);
};

QCoro::Task<qint64> waitedMs(Emitter* emitter, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    co_await nextEmission(emitter, &Emitter::fired, timeoutMs);
    co_return timer.elapsed();
}

TEST(DevEmissionWait, ResumesOnTheEmission)
{
    Emitter emitter;
    QTimer::singleShot(20, &emitter, [&emitter] { emit emitter.fired(1); });
    EXPECT_LT(waitForTask(waitedMs(&emitter, 5000)), 2000);
}

TEST(DevEmissionWait, ResumesAtTheTimeOutWithoutAnEmission)
{
    Emitter emitter;
    const qint64 waited = waitForTask(waitedMs(&emitter, 60));
    EXPECT_GE(waited, 55);
}

TEST(DevEmissionWait, EmissionsAfterTheWaitEndedAreHarmless)
{
    auto emitter = std::make_unique<Emitter>();
    int resumed = 0;
    for (int round = 0; round < 20; ++round) {
        auto task = [](Emitter* e, int* count) -> QCoro::Task<> {
            co_await nextEmission(e, &Emitter::fired, 5000);
            ++*count;
        }(emitter.get(), &resumed);
        // A burst: the first emission ends the wait, the rest come while its resumption is queued.
        for (int i = 0; i < 5; ++i)
            emit emitter->fired(i);
        waitForTask(std::move(task));
    }
    EXPECT_EQ(resumed, 20);
    for (int i = 0; i < 5; ++i)
        emit emitter->fired(i);
    // The sender going away while a wait runs ends it at its time-out.
    auto pending = [](Emitter* e, int* count) -> QCoro::Task<> {
        co_await nextEmission(e, &Emitter::fired, 50);
        ++*count;
    }(emitter.get(), &resumed);
    emitter.reset();
    waitForTask(std::move(pending));
    EXPECT_EQ(resumed, 21);
}

} // namespace
} // namespace orvanta

#include "dev_wait_test.moc"
