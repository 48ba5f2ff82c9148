#pragma once
// The backup's one-shot background workers: each call starts a thread of its own, runs one
// conversion with copies of its inputs, hands the result (or the failure, unchanged) back to the
// awaiting thread, and ends.
#include "settings/backup/backup_format.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

namespace detail {
// Runs `work` on a new thread named `name` and completes when it has ended.
QCoro::Task<void> runOnOneShotThread(QString name, std::function<void()> work);
} // namespace detail

// The value of `work` computed on a thread of its own; its failure is rethrown to the caller.
template <typename T>
QCoro::Task<T> runInOneShotWorker(QString name, std::function<T()> work)
{
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    QCoro::Task<void> run = detail::runOnOneShotThread(std::move(name), [outcome, work = std::move(work)] {
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
    });
    co_await run;
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    co_return std::move(*outcome->value);
}

// encodeBackupUtf8 on the thread "orvanta-backup-encode".
QCoro::Task<QByteArray> encodeBackupInWorker(QList<CalendarEvent> events, Instant exportedAt);
// decodeBackup on the thread "orvanta-backup-decode".
QCoro::Task<BackupContents> decodeBackupInWorker(QString text);

} // namespace orvanta
