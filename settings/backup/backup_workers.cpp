#include "settings/backup/backup_workers.h"

#include <QCoro/QCoroThread>
#include <QThread>

namespace orvanta {

QCoro::Task<void> detail::runOnOneShotThread(QString name, std::function<void()> work)
{
    // The thread is joined before it is deleted; a caller that goes away meanwhile waits for it.
    const auto joinAndDelete = [](QThread* thread) {
        thread->wait();
        delete thread;
    };
    std::unique_ptr<QThread, decltype(joinAndDelete)> thread(QThread::create(std::move(work)), joinAndDelete);
    thread->setObjectName(name);
    thread->start();
    QCoro::Task<bool> finished = qCoro(thread.get()).waitForFinished();
    co_await finished;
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
