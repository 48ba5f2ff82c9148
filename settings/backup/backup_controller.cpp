/*
 * Runs the export and import of a backup as coroutines, from the file dialog to the closing toast,
 * and answers each with a result value. The entry points refuse to start while busy_ is set and
 * then hold it through a BusyScope. An export gathers the encoded events, writes them on a worker
 * thread and records the time of the export. Both kinds of import obtain a text and meet in
 * importText(), which reads it into a plan, asks the user and passes the plan to applyImport().
 * The context widget can vanish during a wait, so it is checked again before it is used for a
 * message.
 */
#include "settings/backup/backup_controller.h"

#include "app/startup/app_folders.h"
#include "app/host/file_dialogs.h"
#include "app/host/launcher.h"
#include "app/host/long_task.h"
#include "app/window/unsaved_edit_guard.h"
#include "design/window/qv_drop_area.h"
#include "design/theme/qv_target_platform.h"
#include "engine/one_shot_timer.h"
#include "engine/type_names.h"
#include "events/clock.h"
#include "l10n/app_localizations.h"
#include "l10n/orvanta_core_localizations.h"
#include "settings/backup/backup_file_picker.h"
#include "settings/backup/backup_file_system.h"
#include "settings/backup/backup_log.h"
#include "settings/backup/backup_text_file.h"
#include "settings/backup/backup_workers.h"
#include "settings/backup/delayed_progress_dialog.h"
#include "settings/preferences_store.h"

#include <QDir>
#include <QTimeZone>
#include <QFileInfo>
#include <exception>

namespace orvanta {

namespace {

// Sub-millisecond digits are cut off: for an instant after the epoch, 1.234567 s becomes 1234 ms.
QDateTime utcDateTime(Instant t)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The line must end with an opening parenthesis, which is closed here after the type name. The
// error's own message is left out of the log.
void logFailure(const QString& line, std::exception_ptr failure)
{
    qCWarning(lcBackup).noquote() << line + errorTypeName(failure) + QLatin1Char(')');
}

// The reveal action's label follows the platform's file manager.
QString revealLabel(const AppLocalizations& texts)
{
    const QvTargetPlatform platform = qvTargetPlatform();
    if (isApplePlatform(platform))
        return texts.showInFinder();
    if (platform == QvTargetPlatform::windows)
        return texts.showInExplorer();
    return texts.showInFolder();
}

// For outcomes that changed nothing; the three counts are zero.
BackupImportResult withStatus(BackupImportStatus status)
{
    return BackupImportResult{status, 0, 0, 0};
}

// Finds the type of a stored exception by throwing it again. The pointer must not be null, as
// rethrowing null is undefined; callers pass it only after a failure.
bool isNotUtf8(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const BackupTextFormatException&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// The switch has no default label, so a compiler that warns about unhandled enumerators points
// here when one is added. A value outside the enumeration falls through to the last line.
QString enumName(BackupExportStatus status)
{
    switch (status) {
    case BackupExportStatus::saved:
        return QStringLiteral("saved");
    case BackupExportStatus::cancelled:
        return QStringLiteral("cancelled");
    case BackupExportStatus::noSpace:
        return QStringLiteral("noSpace");
    case BackupExportStatus::failed:
        return QStringLiteral("failed");
    case BackupExportStatus::busy:
        return QStringLiteral("busy");
    }
    return QStringLiteral("failed");
}

QString enumName(BackupImportStatus status)
{
    switch (status) {
    case BackupImportStatus::imported:
        return QStringLiteral("imported");
    case BackupImportStatus::nothingNew:
        return QStringLiteral("nothingNew");
    case BackupImportStatus::cancelled:
        return QStringLiteral("cancelled");
    case BackupImportStatus::invalid:
        return QStringLiteral("invalid");
    case BackupImportStatus::notJson:
        return QStringLiteral("notJson");
    case BackupImportStatus::otherApp:
        return QStringLiteral("otherApp");
    case BackupImportStatus::newerVersion:
        return QStringLiteral("newerVersion");
    case BackupImportStatus::failed:
        return QStringLiteral("failed");
    case BackupImportStatus::busy:
        return QStringLiteral("busy");
    }
    return QStringLiteral("failed");
}

// Decides by the name alone and does not open the file. "/tmp/agenda.JSON" gives the name
// "agenda.JSON" with its dot at 6, and the lower-cased ".json" matches. "agenda.json.txt" fails
// because the last dot counts.
bool isJsonDrop(const QvDroppedFile& file)
{
    if (file.isDirectory)
        return false;
    QString name = file.path;
    // Trailing slashes would leave an empty name after the cut below. A path of slashes alone ends
    // up empty, has no dot and is refused.
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) // no extension, or only a dot that begins the name
        return false;
    return name.mid(dot).toLower() == QStringLiteral(".json");
}

// Sets busy for as long as it lives; a coroutine's scope ends on every way out, errors included.
class BackupController::BusyScope {
public:
    explicit BusyScope(BackupController& controller) : controller_(controller) { controller_.setBusy(true); }
    ~BusyScope() { controller_.setBusy(false); }
    // A copy would clear busy when it died, while the original scope still ran.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BackupController& controller_;
};

// Only these five services have defaults. The others are used as given, without a null check, so
// the caller must supply those its operations need.
BackupController::BackupController(BackupControllerServices services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    if (!services_.files)
        services_.files = std::make_shared<PosixBackupFileSystem>();
    if (!services_.timers)
        services_.timers = std::make_shared<QtTimerFactory>();
    if (!services_.encoder)
        services_.encoder = [](QList<CalendarEvent> events, Instant at) {
            return encodeBackupInWorker(std::move(events), at);
        };
    if (!services_.decoder)
        services_.decoder = [](QString text) { return decodeBackupInWorker(std::move(text)); };
    if (!services_.readFile)
        services_.readFile = [](QString path) { return readTextFileInWorker(std::move(path)); };
}

BackupController::~BackupController() = default;

// Busy is a plain flag, not a count: with two scopes alive, the end of the first would clear it.
// Entry points therefore test busy_ before making a scope.
void BackupController::setBusy(bool busy)
{
    if (busy_ == busy)
        return;
    // The field changes before the signal, so a slot that reads the state sees the new value.
    busy_ = busy;
    emit busyChanged(busy);
}

// ---- export ----

QCoro::Task<BackupExportResult> BackupController::exportBackup(QPointer<QWidget> context)
{
    // Nothing suspends between this test and the scope below, so no second operation on the same
    // thread can slip in between.
    if (busy_)
        co_return BackupExportResult{BackupExportStatus::busy, std::nullopt};
    BusyScope busy(*this);
    QCoro::Task<BackupExportResult> run = runExport(context);
    co_return co_await run;
}

// Asks for the target first and gathers the events only once a path is chosen, so a cancelled
// dialog costs no work. The failures caught here end in one log line, one toast and the failed
// status.
QCoro::Task<BackupExportResult> BackupController::runExport(QPointer<QWidget> context)
{
    const QString suggested = backupFileName(services_.clock->now());
    QCoro::Task<std::optional<QString>> ask = services_.fileDialogs->saveJson(suggested);
    const std::optional<QString> chosen = co_await ask;
    // An empty path counts as no choice. A window closed while the dialog was open also ends the
    // export, before anything is written.
    if (!chosen || chosen->isEmpty() || !context)
        co_return BackupExportResult{BackupExportStatus::cancelled, std::nullopt};
    const QString path = *chosen;

    const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::of(context);
    // The task below uses this dialog by reference. That holds because the dialog lives in this
    // coroutine's frame and the task is awaited before the frame ends.
    DelayedProgressDialog progress(*services_.presenter, *services_.timers);
    progress.start(context, texts->exportingBackup(), texts->preparingBackup(), true);

    std::optional<BackupWriteResult> written;
    // The exception is kept rather than handled in the catch block, so the progress dialog is
    // finished first on success and failure alike.
    std::exception_ptr failure;
    try {
        QCoro::Task<BackupWriteResult> task = services_.longTasks->run(
            [this, &progress, message = texts->writingFile(), path]() { return exportTask(progress, message, path); });
        written = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    progress.finish();

    if (!failure && !context) {
        // Nobody is left to tell; the file is what it is.
        co_return BackupExportResult{*written == BackupWriteResult::saved ? BackupExportStatus::saved
                                                                           : BackupExportStatus::failed,
                                     path};
    }
    // Without a failure the task has returned, so written holds a value.
    if (!failure) {
        switch (*written) {
        case BackupWriteResult::failed:
            services_.presenter->showToast(context, texts->backupSaveFailed(), BackupToastKind::error);
            co_return BackupExportResult{BackupExportStatus::failed, std::nullopt};
        case BackupWriteResult::noSpace:
            services_.presenter->showToast(context, texts->exportNoSpace(), BackupToastKind::error);
            co_return BackupExportResult{BackupExportStatus::noSpace, std::nullopt};
        case BackupWriteResult::cancelled:
            services_.presenter->showToast(context, texts->exportCancelled(), BackupToastKind::info);
            co_return BackupExportResult{BackupExportStatus::cancelled, std::nullopt};
        case BackupWriteResult::saved:
            // Leaves the switch only; the saved case goes on to record the export below.
            break;
        }
        try {
            QCoro::Task<BackupExportResult> finish = finishSavedExport(context, path);
            co_return co_await finish;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Reached only with a failure set, from the task or from the closing step: the other paths
    // have returned by now.
    logFailure(QStringLiteral("backup: falha ao exportar ("), failure);
    if (context)
        services_.presenter->showToast(context, texts->backupSaveFailed(), BackupToastKind::error);
    co_return BackupExportResult{BackupExportStatus::failed, std::nullopt};
}

// Gathers and encodes the events, then writes the bytes. A cancel is noticed at two points:
// between these steps, and during the write through the flag given to the writer.
QCoro::Task<BackupWriteResult> BackupController::exportTask(DelayedProgressDialog& progress, QString writingMessage,
                                                            QString path)
{
    QCoro::Task<ExportedBackup> gather = services_.exportEvents->call(services_.encoder);
    ExportedBackup exported = co_await gather;
    // Leaves before the writer is started, so a cancel during the gathering touches no file.
    if (progress.cancelled())
        co_return BackupWriteResult::cancelled;
    progress.setMessage(writingMessage);
    const QString staging = services_.folders->temporary();
    // The writer flushes to disk, which can take long: it runs on a thread of its own and reads
    // the cancel flag there.
    std::function<BackupWriteResult()> write = [files = services_.files, staging, bytes = std::move(exported.bytes),
                                                cancelled = progress.cancelledFlag(), path] {
        return writeFileViaPart(*files, staging, bytes, [cancelled] { return cancelled->load(); }, path);
    };
    QCoro::Task<BackupWriteResult> writing =
        runInOneShotWorker<BackupWriteResult>(QStringLiteral("orvanta-backup-write"), std::move(write));
    co_return co_await writing;
}

QCoro::Task<BackupExportResult> BackupController::finishSavedExport(QPointer<QWidget> context, QString path)
{
    // The moment the file was in place, not the one written into it.
    const QDateTime savedAt = utcDateTime(services_.clock->nowInstant());
    // The preference is written before the field changes and the signal goes out. If the write
    // throws, lastExportAt_ keeps its old value and nothing is announced.
    QCoro::Task<> store = services_.preferences->writeLastExportAt(savedAt);
    co_await store;
    lastExportAt_ = savedAt;
    emit lastExportAtChanged();
    // Checked again because the window may have closed during the write of the preference. The
    // export still counts as saved then, only without a toast.
    if (context) {
        const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::of(context);
        const QString folder = QFileInfo(path).absolutePath();
        // The action may be clicked long after this coroutine has ended, so it holds copies of the
        // launcher handle and the folder and not the controller.
        BackupToastAction reveal{revealLabel(*texts), [launcher = services_.launcher, folder] {
                                     launcher->openFolder(folder);
                                 }};
        // The toast names just the last folder: a file in /home/ana/Documents is reported with
        // "Documents", while the action opens the full path.
        services_.presenter->showToast(context, texts->backupSavedTo(QDir(folder).dirName()),
                                       BackupToastKind::success, std::move(reveal));
    }
    co_return BackupExportResult{BackupExportStatus::saved, path};
}

// Runs apart from the busy flag, as it only reads. A failure is logged and leaves the value known
// so far in place.
QCoro::Task<> BackupController::loadLastExport()
{
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<QDateTime>> read = services_.preferences->readLastExportAt();
        const std::optional<QDateTime> stored = co_await read;
        // Two absent values compare equal, so a device that has never exported emits no signal
        // here.
        if (stored != lastExportAt_) {
            lastExportAt_ = stored;
            emit lastExportAtChanged();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logFailure(QStringLiteral("backup: falha ao ler o último backup ("), failure);
}

// ---- import ----

BackupImportResult BackupController::reportReadFailure(QWidget* context, std::exception_ptr failure,
                                                       const QString& logLine)
{
    // Content that is not valid text gives the same toast and status as a file that is no backup,
    // and is not logged. Any other failure means the file could not be read: it is logged and
    // reported as failed. Without a context the toast is skipped but the status stays the same.
    if (isNotUtf8(failure)) {
        if (context)
            services_.presenter->showToast(context, OrvantaCoreLocalizations::of(context)->notABackupFile(),
                                           BackupToastKind::error);
        return withStatus(BackupImportStatus::invalid);
    }
    logFailure(logLine, failure);
    if (context)
        services_.presenter->showToast(context, AppLocalizations::of(context)->backupFileUnreadable(),
                                       BackupToastKind::error);
    return withStatus(BackupImportStatus::failed);
}

QCoro::Task<BackupImportResult> BackupController::importFromFile(QPointer<QWidget> context)
{
    if (busy_)
        co_return withStatus(BackupImportStatus::busy);
    // Taken before the question about unsaved edits, so another import or export is refused while
    // that question is open.
    BusyScope busy(*this);
    QCoro::Task<bool> ask = services_.unsavedEdits->confirmNoPendingEdits();
    const bool goOn = co_await ask;
    if (!goOn || !context)
        co_return withStatus(BackupImportStatus::cancelled);

    std::optional<QString> text;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<QString>> pick = services_.picker->pickJson();
        text = co_await pick;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return reportReadFailure(context, failure, QStringLiteral("backup: o arquivo escolhido não abriu ("));
    // The picker returns no text when no file was chosen, which is a cancel and not an error.
    if (!text || !context)
        co_return withStatus(BackupImportStatus::cancelled);
    QCoro::Task<BackupImportResult> import = importText(context, std::move(*text));
    co_return co_await import;
}

QCoro::Task<BackupImportResult> BackupController::importDroppedFiles(QPointer<QWidget> context,
                                                                     std::vector<QvDroppedFile> files)
{
    // Tested before busy, so an empty drop is reported as cancelled even while another operation
    // runs.
    if (files.empty())
        co_return withStatus(BackupImportStatus::cancelled);
    if (busy_)
        co_return withStatus(BackupImportStatus::busy);
    // Filtering keeps the order of the drop, and only the first match is read. Dropping notes.txt,
    // a.json and b.json reads a.json.
    std::vector<QvDroppedFile> kept;
    for (const QvDroppedFile& file : files)
        if (isJsonDrop(file))
            kept.push_back(file);
    if (kept.empty()) {
        if (context)
            services_.presenter->showToast(context, AppLocalizations::of(context)->dropOnlyBackup(),
                                           BackupToastKind::error);
        co_return withStatus(BackupImportStatus::notJson);
    }
    // Counts all dropped files, not just the matching ones, so notes.txt with a.json also brings
    // up this notice.
    if (files.size() > 1 && context)
        services_.presenter->showToast(context, AppLocalizations::of(context)->dropOnlyFirstRead(),
                                       BackupToastKind::info);
    // The refusals above need no busy state. Since nothing suspends after the earlier test, the
    // flag is still free here.
    BusyScope busy(*this);
    QCoro::Task<bool> ask = services_.unsavedEdits->confirmNoPendingEdits();
    const bool goOn = co_await ask;
    if (!goOn || !context)
        co_return withStatus(BackupImportStatus::cancelled);

    QString text;
    std::exception_ptr failure;
    try {
        QCoro::Task<QString> read = services_.readFile(kept.front().path);
        text = co_await read;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return reportReadFailure(context, failure, QStringLiteral("backup: o arquivo solto não abriu ("));
    if (!context)
        co_return withStatus(BackupImportStatus::cancelled);
    QCoro::Task<BackupImportResult> import = importText(context, std::move(text));
    co_return co_await import;
}

// The shared path of both imports; the caller already holds the busy scope. Up to the user's
// confirmation it only reads and asks; importEvents is called in applyImport() alone.
QCoro::Task<BackupImportResult> BackupController::importText(QPointer<QWidget> context, QString text)
{
    BackupReadResult read;
    std::exception_ptr failure;
    try {
        QCoro::Task<BackupReadResult> reading =
            services_.readBackupFile->call(BackupReadRequest{std::move(text), services_.decoder});
        read = co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logFailure(QStringLiteral("backup: falha na prévia ("), failure);
        if (context)
            services_.presenter->showToast(context, AppLocalizations::of(context)->backupImportFailed(),
                                           BackupToastKind::error);
        co_return withStatus(BackupImportStatus::failed);
    }
    // Tested before the result is examined, because each branch below needs a living widget for
    // its message.
    if (!context)
        co_return withStatus(BackupImportStatus::cancelled);
    if (read.error) {
        const std::shared_ptr<const OrvantaCoreLocalizations> core = OrvantaCoreLocalizations::of(context);
        switch (*read.error) {
        case BackupFileError::futureVersion:
            services_.presenter->showToast(context, core->backupFromNewerVersion(), BackupToastKind::error);
            co_return withStatus(BackupImportStatus::newerVersion);
        case BackupFileError::otherApp:
            services_.presenter->showToast(context, core->backupFromOtherApp(), BackupToastKind::error);
            co_return withStatus(BackupImportStatus::otherApp);
        // Leaves the switch for the general message below, which an unforeseen error value would
        // reach as well.
        case BackupFileError::invalid:
            break;
        }
        services_.presenter->showToast(context, core->notABackupFile(), BackupToastKind::error);
        co_return withStatus(BackupImportStatus::invalid);
    }
    // The plan is dereferenced without a check: the reader must supply one whenever it reports no
    // error.
    ImportPlan plan = std::move(*read.plan);
    const int unchanged = int(plan.unchanged.size());
    if (!plan.hasChanges()) {
        // Awaited, so the controller stays busy until the presenter has finished with the message.
        QCoro::Task<> tell = services_.presenter->showNothingToImport(context, unchanged);
        co_await tell;
        co_return BackupImportResult{BackupImportStatus::nothingNew, 0, 0, unchanged};
    }
    QCoro::Task<bool> confirm = services_.presenter->confirmImport(context, plan);
    const bool yes = co_await confirm;
    // A window closed during the question counts as a refusal, even if the answer was yes.
    if (!yes || !context)
        co_return withStatus(BackupImportStatus::cancelled);
    QCoro::Task<BackupImportResult> apply = applyImport(context, std::move(plan));
    co_return co_await apply;
}

QCoro::Task<BackupImportResult> BackupController::applyImport(QPointer<QWidget> context, ImportPlan plan)
{
    // Counted before the plan is moved into the task, which leaves this object without dependable
    // contents.
    const int unchanged = int(plan.unchanged.size());
    const std::shared_ptr<const AppLocalizations> texts = AppLocalizations::of(context);
    DelayedProgressDialog progress(*services_.presenter, *services_.timers);
    // Passes false where an export passes true, and no cancel flag is read in this method: once
    // started, the import runs to its end or fails.
    progress.start(context, texts->importingBackup(), texts->readingEvents(), false);
    ImportCounts counts;
    std::exception_ptr failure;
    try {
        // The lambda is mutable so that it can give the plan away, and must therefore run only
        // once. It holds the importer itself and does not depend on the controller.
        QCoro::Task<ImportCounts> task = services_.longTasks->run(
            [importer = services_.importEvents, plan = std::move(plan)]() mutable {
                return importer->call(ImportEventsRequest{std::move(plan)});
            });
        counts = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    progress.finish();
    if (failure) {
        logFailure(QStringLiteral("backup: falha ao importar ("), failure);
        if (context)
            services_.presenter->showToast(context, texts->backupImportFailed(), BackupToastKind::error);
        co_return withStatus(BackupImportStatus::failed);
    }
    // With 3 created, 2 updated, 1 skipped and 5 unchanged in the plan, the toast says 5 events,
    // and the result carries 3, 2 and 6 unchanged.
    if (context)
        services_.presenter->showToast(context, texts->eventsImported(counts.created + counts.updated),
                                       BackupToastKind::success);
    // Entries found as new or newer as the calendar was when asked, but passed over because it
    // changed before the write (an edit, a sync), stayed as they were: they count as unchanged.
    co_return BackupImportResult{BackupImportStatus::imported, counts.created, counts.updated,
                                 unchanged + counts.skipped};
}

} // namespace orvanta
