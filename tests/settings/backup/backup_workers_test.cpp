// The backup's one-shot workers hand every result back, also when the worker's thread ends before
// the awaiting side has begun to listen for its end.
#include "settings/backup/backup_workers.h"

#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <sched.h>

namespace orvanta {
namespace {

struct Tally {
    int heard = 0;
    int wanted = 0;
    QEventLoop* loop = nullptr; // left once every job is heard of
};

// Runs `tally->wanted` jobs that do nothing, one after another, counting each one heard of.
QCoro::Task<> runQuickJobs(std::shared_ptr<Tally> tally)
{
    for (int i = 0; i < tally->wanted; ++i) {
        QCoro::Task<void> job = detail::runOnOneShotThread(QStringLiteral("orvanta-backup-test"), [] {});
        co_await job;
        ++tally->heard;
    }
    if (tally->loop)
        tally->loop->quit();
}

// Keeps the calling thread, and every thread it starts, on one processor for its lifetime.
class OneProcessor {
public:
    OneProcessor()
    {
        saved_ = sched_getaffinity(0, sizeof(before_), &before_) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu() < 0 ? 0 : sched_getcpu(), &one);
        sched_setaffinity(0, sizeof(one), &one);
    }
    ~OneProcessor()
    {
        if (saved_)
            sched_setaffinity(0, sizeof(before_), &before_);
    }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t before_{};
    bool saved_ = false;
};

// On one processor a worker often runs to its end the moment it is started, or while its caller
// is between starting it and listening: none of those ends may go unheard (the caller would wait
// for good, and the backup would stay busy).
TEST(BackupWorkers, EveryEndOfAQuickJobIsHeardOf)
{
    const OneProcessor squeeze;
    QEventLoop loop;
    auto tally = std::make_shared<Tally>();
    tally->wanted = 20000;
    tally->loop = &loop;
    QCoro::Task<> jobs = runQuickJobs(tally);
    // A job never heard of keeps the loop running until this limit (normally a second or two).
    QTimer::singleShot(std::chrono::seconds(90), &loop, &QEventLoop::quit);
    if (tally->heard < tally->wanted)
        loop.exec();
    tally->loop = nullptr;
    EXPECT_EQ(tally->heard, tally->wanted) << "the job after the last one heard of never came back";
}

} // namespace
} // namespace orvanta
