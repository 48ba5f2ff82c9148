#pragma once
// The one backup component of the process: every screen (the app menu, the window's file drop,
// the settings' data page) exports and imports through it, so one busy flag keeps an export and
// an import from ever overlapping. It asks for the file, shows the progress after 400 ms, writes
// crash-safely, asks before importing and reports every outcome with a toast.
#include "settings/backup/backup_file_writer.h"
#include "settings/backup/backup_presenter.h"
#include "settings/backup/backup_use_cases.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class AppFolders;
class BackupFilePicker;
class BackupFileSystem;
class DelayedProgressDialog;
class FileDialogs;
class Launcher;
class LongTaskRunner;
class PreferencesStore;
class TimerFactory;
class UnsavedEditGuard;
struct QvDroppedFile;

enum class BackupExportStatus { saved, cancelled, noSpace, failed, busy };
QString enumName(BackupExportStatus status);

struct BackupExportResult {
    BackupExportStatus status = BackupExportStatus::cancelled;
    // The chosen file: present when saved, and when the screen went away before the end.
    std::optional<QString> path;
    bool operator==(const BackupExportResult&) const = default;
};

enum class BackupImportStatus { imported, nothingNew, cancelled, invalid, notJson, otherApp, newerVersion, failed, busy };
QString enumName(BackupImportStatus status);

// The counts are zero for every status but imported and nothingNew (which carries only unchanged).
struct BackupImportResult {
    BackupImportStatus status = BackupImportStatus::cancelled;
    int created = 0;
    int updated = 0;
    int unchanged = 0;
    bool operator==(const BackupImportResult&) const = default;
};

// Whether a dropped item can be a backup: not a folder, and its name ends in ".json" (any
// case; a name that is only a leading dot and "json" does not count).
bool isJsonDrop(const QvDroppedFile& file);

struct BackupControllerServices {
    std::shared_ptr<ExportEventsUseCase> exportEvents;
    std::shared_ptr<ReadBackupFileUseCase> readBackupFile;
    std::shared_ptr<ImportEventsUseCase> importEvents;
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<const Clock> clock;
    std::shared_ptr<BackupFilePicker> picker;
    std::shared_ptr<FileDialogs> fileDialogs;
    std::shared_ptr<Launcher> launcher;
    std::shared_ptr<AppFolders> folders;
    std::shared_ptr<LongTaskRunner> longTasks;
    std::shared_ptr<BackupPresenter> presenter; // toasts and dialogs
    std::shared_ptr<UnsavedEditGuard> unsavedEdits;
    // The edges of the machine; the real ones when absent.
    std::shared_ptr<BackupFileSystem> files;  // the disk (POSIX)
    std::shared_ptr<TimerFactory> timers;     // the event loop's timers
    BackupEncoder encoder;                    // encodeBackupInWorker
    BackupDecoder decoder;                    // decodeBackupInWorker
    // Reads a dropped file; readTextFileInWorker when absent.
    std::function<QCoro::Task<QString>(QString)> readFile;
};

class BackupController : public QObject {
    Q_OBJECT
public:
    explicit BackupController(BackupControllerServices services, QObject* parent = nullptr);
    ~BackupController() override;

    // An export or import is running.
    bool busy() const { return busy_; }
    // The last export from this computer (UTC), none until loadLastExport or an export.
    const std::optional<QDateTime>& lastExportAt() const { return lastExportAt_; }

    // Each takes the screen that started it; once that screen has gone away nothing more is
    // shown and the operation ends as its result says.
    QCoro::Task<BackupExportResult> exportBackup(QPointer<QWidget> context);
    QCoro::Task<BackupImportResult> importFromFile(QPointer<QWidget> context);
    QCoro::Task<BackupImportResult> importDroppedFiles(QPointer<QWidget> context, std::vector<QvDroppedFile> files);
    // The part both imports share once the file's text is read.
    QCoro::Task<BackupImportResult> importText(QPointer<QWidget> context, QString text);

    // Reads the stored time of the last export (a failure is logged and changes nothing).
    QCoro::Task<> loadLastExport();

signals:
    void busyChanged(bool busy);
    void lastExportAtChanged();

private:
    class BusyScope;
    QCoro::Task<BackupExportResult> runExport(QPointer<QWidget> context);
    QCoro::Task<BackupWriteResult> exportTask(DelayedProgressDialog& progress, QString writingMessage, QString path);
    QCoro::Task<BackupExportResult> finishSavedExport(QPointer<QWidget> context, QString path);
    QCoro::Task<BackupImportResult> readAndImport(QPointer<QWidget> context, QString path, bool dropped);
    QCoro::Task<BackupImportResult> applyImport(QPointer<QWidget> context, ImportPlan plan);
    // A file that could not be read: not UTF-8 is an invalid backup, anything else a failure.
    BackupImportResult reportReadFailure(QWidget* context, std::exception_ptr failure, const QString& logLine);
    void setBusy(bool busy);

    BackupControllerServices services_;
    bool busy_ = false;
    std::optional<QDateTime> lastExportAt_;
};

} // namespace orvanta
