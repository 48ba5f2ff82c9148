#include "settings/backup/backup_workers.h"

#include <QThread>
#include <coroutine>
#include <memory>
#include <utility>

namespace orvanta {

namespace {

// The end of a thread, awaited on the thread that made this (where `thread` lives). It listens
// from construction on, so an end that comes before the co_await is not missed.
class ThreadEnd {
public:
    explicit ThreadEnd(QThread* thread)
    {
        QObject::connect(
            thread, &QThread::finished, thread,
            [state = state_] {
                state->ended = true;
                if (const std::coroutine_handle<> waiter = std::exchange(state->waiter, {}))
                    waiter.resume();
            },
            Qt::QueuedConnection);
    }

    bool await_ready() const noexcept { return state_->ended; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { state_->waiter = waiter; }
    void await_resume() const noexcept {}

private:
    struct State {
        bool ended = false;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace

QCoro::Task<void> detail::runOnOneShotThread(QString name, std::function<void()> work)
{
    // The thread is joined before it is deleted; a caller that goes away meanwhile waits for it.
    const auto joinAndDelete = [](QThread* thread) {
        thread->wait();
        delete thread;
    };
    std::unique_ptr<QThread, decltype(joinAndDelete)> thread(QThread::create(std::move(work)), joinAndDelete);
    thread->setObjectName(name);
    // Listen before starting: a short job can end while its starter is still between asking
    // whether the thread is running and connecting to its end, and that end would go unheard.
    ThreadEnd ended(thread.get());
    thread->start();
    co_await ended;
}

QCoro::Task<QByteArray> encodeBackupInWorker(QList<CalendarEvent> events, Instant exportedAt)
{
    std::function<QByteArray()> work = [events = std::move(events), exportedAt] {
        return encodeBackupUtf8(events, exportedAt);
    };
    QCoro::Task<QByteArray> task = runInOneShotWorker<QByteArray>(QStringLiteral("orvanta-backup-encode"), std::move(work));
    co_return co_await task;
}

QCoro::Task<BackupContents> decodeBackupInWorker(QString text)
{
    std::function<BackupContents()> work = [text = std::move(text)] { return decodeBackup(text); };
    QCoro::Task<BackupContents> task =
        runInOneShotWorker<BackupContents>(QStringLiteral("orvanta-backup-decode"), std::move(work));
    co_return co_await task;
}

} // namespace orvanta
