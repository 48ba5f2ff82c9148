#pragma once
// The open panel for a backup, and the reading of the chosen file.
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace orvanta {

class FileDialogs;

class BackupFilePicker {
public:
    explicit BackupFilePicker(std::shared_ptr<FileDialogs> dialogs) : dialogs_(std::move(dialogs)) {}

    // The text of the JSON file the user chose (read as strict UTF-8 on a thread of its own), or
    // absent when the panel was cancelled or failed. A file that cannot be read throws
    // FileSystemException, one that is not UTF-8 BackupTextFormatException.
    QCoro::Task<std::optional<QString>> pickJson();

private:
    std::shared_ptr<FileDialogs> dialogs_;
};

} // namespace orvanta
