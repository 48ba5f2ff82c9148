/*
 * Awaits the open panel, then the worker's read; an empty path ends as absent before any file is
 * touched, and read errors pass through to the caller.
 */
#include "settings/backup/backup_file_picker.h"

#include "app/host/file_dialogs.h"
#include "settings/backup/backup_text_file.h"

namespace orvanta {

QCoro::Task<std::optional<QString>> BackupFilePicker::pickJson()
{
    QCoro::Task<std::optional<QString>> ask = dialogs_->openJson();
    const std::optional<QString> path = co_await ask;
    if (!path || path->isEmpty())
        co_return std::nullopt;
    QCoro::Task<QString> read = readTextFileInWorker(*path);
    QString text = co_await read;
    co_return std::optional<QString>(std::move(text));
}

} // namespace orvanta
