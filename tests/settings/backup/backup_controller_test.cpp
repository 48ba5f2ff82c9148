// The backup flows as a person meets them, over a real database file, a real preferences store and
// the real disk (with failures injected where a disk would fail): the save and open panels, the
// progress that only a slow run shows, the busy guard, the remembered export time, the import
// question with the plan it promises, the unsaved-edit question first, dropped files, refusals and
// their toasts, and the screen going away midway.
#include "app/startup/app_folders.h"
#include "app/host/file_dialogs.h"
#include "app/host/keep_awake.h"
#include "app/host/launcher.h"
#include "app/host/long_task.h"
#include "app/window/unsaved_edit_guard.h"
#include "database/transaction_runner.h"
#include "design/window/qv_drop_area.h"
#include "engine/binary_messenger.h"
#include "events/clock.h"
#include "events/usecases/reminder_replan_trigger.h"
#include "l10n/app_localizations.h"
#include "l10n/orvanta_core_localizations.h"
#include "settings/backup/backup_controller.h"
#include "settings/backup/backup_entry_points.h"
#include "settings/backup/import_preview_summary.h"
#include "settings/backup/kit_backup_presenter.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_progress_dialog.h"
#include "design/overlays/toast_center.h"
#include "tests/design/kit_test_support.h"
#include "design/controls/ov_text.h"
#include "design/overlays/qv_menu_bar.h"
#include "design/overlays/qv_menu_surface.h"
#include "settings/backup/backup_file_picker.h"
#include "settings/backup/backup_text_file.h"
#include "settings/backup/delayed_progress_dialog.h"
#include "tests/app/category_log_capture.h"
#include "tests/database/store_fixture.h"
#include "tests/settings/backup/faulty_file_system.h"
#include "tests/settings/backup/recording_presenter.h"
#include "tests/support/fake_timers.h"
#include "tests/support/preferences_fakes.h"
#include "tests/support/qt_printers.h"
#include "tests/support/task_wait.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroSignal>
#include <QApplication>
#include <QDir>
#include <QTimeZone>
#include <QMimeData>
#include <QDropEvent>
#include <QFile>
#include <QSignalSpy>
#include <cerrno>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using namespace std::chrono;
using testing::at;
using testing::awaitTask;
using testing::instantAt;
using testing::timedDraft;

// Each reading of the instant is one second after the one before, so the moment written into the
// file and the moment recorded after the write differ.
class SteppingClock : public Clock {
public:
    FloatingDateTime now() const override { return at(2024, 3, 5, 9, 30); }
    // The first reading is 1709631000, which is 2024-03-05 09:30:00 UTC and agrees with now(); the
    // post-increment makes the second 1709631001. The count is part of what the tests check: one
    // more reading of the instant during an export would move the expected file time or the
    // expected saved time. The counter is mutable because the interface method is const.
    Instant nowInstant() const override { return instantAt(1709631000 + readings++); }
    mutable int readings = 0;
};

// Stands in for the re-planning of reminders and counts how often an import asks for it. The tests
// expect one run after an import that wrote events and none after one whose transaction failed.
class CountingTrigger : public ReminderReplanTrigger {
public:
    QCoro::Task<void> replanAsLongTask() override
    {
        ++runs;
        co_return;
    }
    int runs = 0;
};

// Holds a coroutine at a point the test chooses. Qt does not keep a signal for later listeners, so
// released() must be emitted after the coroutine has begun to wait; an earlier emission is lost
// and the wait never ends. Q_OBJECT in a .cpp file is why the .moc file is included at the bottom.
class Gate : public QObject {
    Q_OBJECT
signals:
    void released();
};

// The panels answer the paths the test sets (empty: cancelled); while `hold` is set they wait for
// the gate first.
class PanelDouble final : public FileDialogs {
public:
    QString openPath;
    QString savePath;
    QStringList suggested;
    int openRequests = 0;
    bool hold = false;
    Gate gate;

    QCoro::Task<std::optional<QString>> openJson() override
    {
        // Counted before the wait, so a panel that is still held open already shows up as a
        // request.
        ++openRequests;
        co_await waitIfHeld();
        co_return openPath.isEmpty() ? std::nullopt : std::optional<QString>(openPath);
    }
    QCoro::Task<std::optional<QString>> saveJson(QString suggestedName) override
    {
        suggested << suggestedName;
        co_await waitIfHeld();
        // The path is read after the wait, so a test can change the answer while the panel is
        // held. The busy test uses this: it clears savePath, then opens the gate, and the export
        // ends as cancelled.
        co_return savePath.isEmpty() ? std::nullopt : std::optional<QString>(savePath);
    }

private:
    // Reads `hold` once, on entry. Setting it to false later does not free a caller that already
    // waits; that takes the gate's signal.
    QCoro::Task<> waitIfHeld()
    {
        if (hold) {
            auto released = qCoro(&gate, &Gate::released);
            co_await released;
        }
    }
};

// Notes the folder it is given and reports success, so the toast's reveal action can be checked
// without a file manager opening.
class RecordingLauncher final : public Launcher {
public:
    bool openFolder(const QString& path) override
    {
        folders << path;
        return true;
    }
    bool openLink(const QString&) override { return true; }
    QStringList folders;
};

// An encoder that stops before it starts until the gate opens, so the test can act meanwhile.
QCoro::Task<QByteArray> heldEncode(Gate* gate, bool* reached, QList<CalendarEvent> events, Instant exportedAt)
{
    *reached = true;
    // Nothing suspends between setting `reached` and this wait, so a test on the same thread that
    // sees the flag set can emit the gate's signal without losing it. The gate and the flag are
    // borrowed pointers and must outlive the coroutine, while the events are taken by value and
    // live in its frame.
    auto released = qCoro(gate, &Gate::released);
    co_await released;
    co_return encodeBackupUtf8(events, exportedAt);
}

// Builds a readable uid of fixed length by repeating one character: uidOf('a') is 32 times the
// letter a.
QString uidOf(char digit)
{
    return QString(32, QLatin1Char(digit));
}

// Lists unfinished files left by a save. QDir::Hidden is needed because the listing would
// otherwise skip names that begin with a dot. A folder that does not exist gives an empty list
// too.
QStringList partFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
}

// Writes straight through QFile, past the faulty file system, so preparing a file is not hit by
// the injected failures. ASSERT_TRUE needs a function returning void and leaves just this helper,
// not the calling test. The bytes reach the disk when the QFile is destroyed on return.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Returns a marker instead of empty bytes when the file cannot be opened, so a comparison tells a
// file that is absent from one that is empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Joins a controller to the real store, transactions and preferences store, with doubles for the
// panels, launcher, presenter and timers. The base fixture supplies the database, its store and
// the scratch folder. Tests steer a flow by setting fields of the doubles first, then either run
// it to its end with exportNow(), importNow() or drop(), or keep the task and act while it is
// held. A test that needs another encoder or presenter replaces `controller`.
class BackupFlows : public testing::StoreFixture {
protected:
    BackupFlows()
    {
        // The save target's folder and the temporary folder must exist beforehand. The staging
        // folder under the temporary one is not made here.
        QDir().mkpath(outFolder());
        QDir().mkpath(tempFolder());
        screen = new QWidget;
        // Called from the body, not from a member initializer, because makeController copies
        // shared pointers declared further down; by now they have all been built.
        controller = makeController();
    }
    // `screen` is a QPointer, so it turns null when a test deletes the widget midway, and this
    // delete then does nothing.
    ~BackupFlows() override { delete screen.data(); }

    // Builds a controller over the fixture's shared services. With an empty encoder the controller
    // still writes a full backup, as the round-trip test shows; a null `shownBy` means the
    // recording presenter. Every controller made here shares the same store, preferences, timers
    // and panels, so replacing it keeps the state of the test.
    std::shared_ptr<BackupController> makeController(BackupEncoder encoder = {},
                                                     std::shared_ptr<BackupPresenter> shownBy = nullptr)
    {
        BackupControllerServices s;
        s.encoder = std::move(encoder);
        s.exportEvents = std::make_shared<ExportEventsUseCase>(store, clockNow);
        s.readBackupFile = std::make_shared<ReadBackupFileUseCase>(store);
        s.importEvents = std::make_shared<ImportEventsUseCase>(store, transactions, trigger);
        s.preferences = preferences.store;
        // The clock is a member of the fixture, so the shared pointer gets a deleter that does
        // nothing; the default one would delete an object that was never allocated on its own. It
        // is the same clock the export use case receives, which is why the file's time and the
        // recorded time come from one sequence of readings.
        s.clock = std::shared_ptr<const Clock>(&clockNow, [](const Clock*) {});
        s.picker = std::make_shared<BackupFilePicker>(panels);
        s.fileDialogs = panels;
        s.launcher = launcher;
        // Both functions capture the fixture, so the folders must not be asked for after it is
        // destroyed. The second one decides where staging happens, and stagingFolder() builds on
        // the same path.
        s.folders = std::make_shared<AppFolders>([this] { return dir.filePath(QStringLiteral("support")); },
                                                 [this] { return tempFolder(); });
        s.longTasks = longTasks;
        s.presenter = shownBy ? shownBy : std::shared_ptr<BackupPresenter>(presenter);
        s.unsavedEdits = guard;
        s.files = files;
        s.timers = timers;
        return std::make_shared<BackupController>(std::move(s));
    }

    QString outFolder() const { return dir.filePath(QStringLiteral("Backups")); }
    QString tempFolder() const { return dir.filePath(QStringLiteral("private-tmp")); }
    // Must match the folder the export really stages in. The injected rename fault selects paths
    // by this prefix and the checks for leftovers look here, so with a different name the fault
    // would miss and the checks would look at the wrong folder.
    QString stagingFolder() const { return tempFolder() + QStringLiteral("/orvanta_export"); }
    QString target() const { return outFolder() + QStringLiteral("/calendar.json"); }

    // Puts an event in through importEvent because that lets the test fix the uid and the time of
    // the last edit, the two values the import compares. The event runs from 09:00 to 10:00 on 6
    // March 2024; the returned number is ignored by the callers here.
    int stored(const QString& uid, const QString& title, std::int64_t updatedSeconds)
    {
        const FloatingDateTime start = at(2024, 3, 6, 9, 0);
        return awaitTask(store.importEvent(timedDraft(title, start, start + hours(1)), instantAt(1700000000), uid,
                                           instantAt(updatedSeconds)));
    }
    // Reads the store afresh at each call and looks among its live events, so a deleted event
    // gives nullopt. Callers dereference the result directly where the event must be present.
    std::optional<CalendarEvent> byUid(const QString& uid)
    {
        for (const CalendarEvent& e : awaitTask(store.all()))
            if (e.uid == uid)
                return e;
        return std::nullopt;
    }
    int liveCount() { return int(awaitTask(store.all()).size()); }

    // Runs the whole flow before it returns, so it suits flows that nothing holds. A test that
    // must open a gate midway calls the controller itself and keeps the task, since waiting here
    // would leave nobody to open the gate.
    BackupExportResult exportNow() { return testing::waitForTask(controller->exportBackup(screen)); }
    BackupImportResult importNow() { return testing::waitForTask(controller->importFromFile(screen)); }
    BackupImportResult drop(std::vector<QvDroppedFile> dropped)
    {
        return testing::waitForTask(controller->importDroppedFiles(screen, std::move(dropped)));
    }

    const AppLocalizations& texts() { return *textsHolder; }
    const OrvantaCoreLocalizations& core() { return *coreHolder; }

    SteppingClock clockNow;
    CountingTrigger trigger;
    TransactionRunner transactions{db};
    testing::PreferencesFixture preferences;
    std::shared_ptr<PanelDouble> panels = std::make_shared<PanelDouble>();
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    EngineMessenger messenger; // nobody answers the activity channel: long tasks run without one
    // Takes its channel from `messenger`, and the task runner below takes a reference to this
    // service, so the three must stay declared in this order. Destruction runs the other way round
    // and keeps each one alive for its user.
    std::shared_ptr<KeepAwakeService> keepAwake = std::make_shared<KeepAwakeService>(messenger.app());
    std::shared_ptr<LongTaskRunner> longTasks = std::make_shared<LongTaskRunner>(*keepAwake);
    std::shared_ptr<testing::RecordingPresenter> presenter = std::make_shared<testing::RecordingPresenter>();
    std::shared_ptr<UnsavedEditGuard> guard = std::make_shared<UnsavedEditGuard>();
    std::shared_ptr<testing::FaultyFileSystem> files = std::make_shared<testing::FaultyFileSystem>();
    std::shared_ptr<testing::FakeTimers> timers = std::make_shared<testing::FakeTimers>();
    // Tracks the widget that stands for the page. Tests delete it to play a window that closes,
    // and the pointer then becomes null by itself.
    QPointer<QWidget> screen;
    std::shared_ptr<BackupController> controller;
    std::shared_ptr<const AppLocalizations> textsHolder = AppLocalizations::of(nullptr);
    std::shared_ptr<const OrvantaCoreLocalizations> coreHolder = OrvantaCoreLocalizations::of(nullptr);
};

TEST_F(BackupFlows, ExportDeleteAndImportBringTheEventBackWithThePromisedCounts)
{
    stored(uidOf('a'), QStringLiteral("Dentist"), 1709000000);
    stored(uidOf('b'), QStringLiteral("Gym"), 1709000000);
    QSignalSpy busy(controller.get(), &BackupController::busyChanged);
    panels->savePath = target();

    EXPECT_EQ(exportNow(), (BackupExportResult{BackupExportStatus::saved, target()}));
    EXPECT_EQ(panels->suggested, QStringList{QStringLiteral("orvanta-backup-2024-03-05.json")});
    // One signal when the export takes the busy state and one when it gives it back.
    EXPECT_EQ(busy.size(), 2);
    EXPECT_FALSE(controller->busy());
    // Quick enough: the progress never showed and its timer is gone.
    EXPECT_TRUE(presenter->progress.empty());
    EXPECT_TRUE(timers->live().empty());
    const BackupContents written = decodeBackupUtf8(readFile(target()));
    EXPECT_EQ(written.entries.size(), 2);
    EXPECT_TRUE(partFiles(stagingFolder()).isEmpty());

    // The export time is the moment after the write, not the one inside the file.
    const QDateTime savedAt = QDateTime::fromSecsSinceEpoch(1709631001, Qt::UTC);
    EXPECT_EQ(written.exportedAt, instantAt(1709631000));
    EXPECT_EQ(controller->lastExportAt(), savedAt);
    // The preference keeps UTC text with milliseconds: 1709631001 seconds becomes 09:30:01.000Z.
    // The later test of loadLastExport feeds the same form back.
    EXPECT_EQ(preferences.backend->values.value(QStringLiteral("last_export_at")),
              QStringLiteral("2024-03-05T09:30:01.000Z"));

    ASSERT_EQ(presenter->toasts.size(), 1);
    // Refers to an entry of the presenter's list, which is cleared further down, so the action has
    // to be run before that. The message names just the folder, while the export result carries
    // the full path.
    const auto& saved = presenter->toasts.front();
    EXPECT_EQ(saved.kind, BackupToastKind::success);
    EXPECT_EQ(saved.message, texts().backupSavedTo(QStringLiteral("Backups")));
    ASSERT_TRUE(saved.action);
    EXPECT_EQ(saved.action->label, texts().showInFolder());
    saved.action->run();
    EXPECT_EQ(launcher->folders, QStringList{outFolder()});

    // The user deletes one event, edits another after the backup and creates a third.
    awaitTask(store.deleteEvent(byUid(uidOf('a'))->id, instantAt(1709700000)));
    awaitTask(store.update(byUid(uidOf('b'))->id, timedDraft(QStringLiteral("Gym, moved"), at(2024, 3, 7, 9, 0),
                                                             at(2024, 3, 7, 10, 0)),
                           false, instantAt(1709700000)));
    stored(uidOf('c'), QStringLiteral("Only here"), 1709700000);
    presenter->toasts.clear();

    panels->openPath = target();
    const BackupImportResult imported = importNow();
    ASSERT_EQ(presenter->questions.size(), 1);
    // Refers into the presenter's list of questions, so it must be used before another question
    // could be added. It is the plan the dialog was given, and the result is checked against it
    // first and against plain numbers after.
    const ImportPlan& promised = presenter->questions.front();
    EXPECT_EQ(imported, (BackupImportResult{BackupImportStatus::imported, int(promised.toCreate.size()),
                                            int(promised.toUpdate.size()), int(promised.unchanged.size())}));
    // The file holds a and b. Event a was deleted after the export and comes back, which counts as
    // one created. Event b was edited here at 1709700000, later than the file's 1709000000, so it
    // is unchanged and nothing is updated. Event c is not in the file and counts nowhere.
    EXPECT_EQ(imported, (BackupImportResult{BackupImportStatus::imported, 1, 0, 1}));
    EXPECT_EQ(byUid(uidOf('a'))->title, QStringLiteral("Dentist"));
    EXPECT_EQ(byUid(uidOf('b'))->title, QStringLiteral("Gym, moved")); // the later local edit stays
    EXPECT_TRUE(byUid(uidOf('c')));
    EXPECT_EQ(presenter->toastTexts(), QStringList{texts().eventsImported(1)});
    EXPECT_EQ(presenter->toasts.front().kind, BackupToastKind::success);
    EXPECT_EQ(trigger.runs, 1);

    // The same file again holds nothing new: the dialog says so with the number, nothing changes.
    EXPECT_EQ(importNow(), (BackupImportResult{BackupImportStatus::nothingNew, 0, 0, 2}));
    // The number counts the file's events, not the calendar's: a and b are in the file and make 2,
    // although the calendar holds three events with c.
    EXPECT_EQ(presenter->nothingNew, std::vector<int>{2});
    EXPECT_EQ(presenter->questions.size(), 1);
    EXPECT_EQ(liveCount(), 3);
}

// An empty calendar is no reason to refuse an export: the save succeeds and the file still decodes
// as a valid backup with no entries.
TEST_F(BackupFlows, ExportWithNoEventsWritesAnEmptyList)
{
    panels->savePath = target();
    EXPECT_EQ(exportNow().status, BackupExportStatus::saved);
    EXPECT_TRUE(decodeBackupUtf8(readFile(target())).entries.isEmpty());
}

// Each case sets a file system fault, exports over an existing file and checks four things
// together: the status, the toast, whether the target was replaced, and that no part file stays in
// either folder. A failed save must leave the old bytes and the old export time.
TEST_F(BackupFlows, WriterOutcomesBecomeToastsAndLeaveThePreviousFileAlone)
{
    stored(uidOf('a'), QStringLiteral("Dentist"), 1709000000);
    struct Case {
        const char* name;
        std::function<void(testing::FaultyFileSystem&)> faults;
        BackupExportStatus status;
        QString toast;
        BackupToastKind kind;
        bool replaced;
    };
    // Selects just paths under the staging folder. In the first case the move out of staging fails
    // with EXDEV, the error of a rename across file systems, while a rename that starts beside the
    // target still works, so the save succeeds by that second way. The last case refuses both.
    const auto inStaging = [this](const QString& path) { return path.startsWith(stagingFolder()); };
    const auto anywhere = [](const QString&) { return true; };
    const std::vector<Case> cases = {
        {"another device: the part file beside the target",
         [&](testing::FaultyFileSystem& f) { f.failOn(QStringLiteral("rename"), inStaging, EXDEV); },
         BackupExportStatus::saved, texts().backupSavedTo(QStringLiteral("Backups")), BackupToastKind::success, true},
        {"no space anywhere",
         [&](testing::FaultyFileSystem& f) { f.failOn(QStringLiteral("write"), anywhere, ENOSPC); },
         BackupExportStatus::noSpace, texts().exportNoSpace(), BackupToastKind::error, false},
        {"no space when flushing beside the target after the staging folder was full",
         [&](testing::FaultyFileSystem& f) { f.failOn(QStringLiteral("commit"), anywhere, ENOSPC); },
         BackupExportStatus::noSpace, texts().exportNoSpace(), BackupToastKind::error, false},
        {"the target's folder refuses the rename",
         [&](testing::FaultyFileSystem& f) { f.failOn(QStringLiteral("rename"), anywhere, EACCES); },
         BackupExportStatus::failed, texts().backupSaveFailed(), BackupToastKind::error, false},
    };
    panels->savePath = target();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again on each pass because the first case replaces the target. Clearing the
        // faults next matters as well, or those of earlier cases would still apply.
        writeFile(target(), "previous backup");
        files->clearFaults();
        c.faults(*files);
        presenter->toasts.clear();
        // The first case succeeds and records a time, so the failing cases after it compare with
        // that time and not with an empty one.
        const std::optional<QDateTime> lastBefore = controller->lastExportAt();

        const BackupExportResult result = exportNow();
        EXPECT_EQ(result.status, c.status);
        ASSERT_EQ(presenter->toasts.size(), 1);
        EXPECT_EQ(presenter->toasts.front().message, c.toast);
        EXPECT_EQ(presenter->toasts.front().kind, c.kind);
        if (c.replaced) {
            EXPECT_EQ(decodeBackupUtf8(readFile(target())).entries.size(), 1);
        } else {
            EXPECT_EQ(readFile(target()), QByteArray("previous backup"));
            EXPECT_EQ(controller->lastExportAt(), lastBefore);
        }
        EXPECT_TRUE(partFiles(stagingFolder()).isEmpty());
        EXPECT_TRUE(partFiles(outFolder()).isEmpty());
        EXPECT_FALSE(controller->busy());
    }
}

TEST_F(BackupFlows, CancelInThePanelOrInTheProgressSavesNothing)
{
    stored(uidOf('a'), QStringLiteral("Dentist"), 1709000000);
    // The panel cancelled: nothing shown, no progress armed.
    EXPECT_EQ(exportNow(), (BackupExportResult{BackupExportStatus::cancelled, std::nullopt}));
    EXPECT_TRUE(presenter->toasts.empty());
    // The delay of the progress starts after the panel has given a path; time spent in the panel
    // must not bring up a progress dialog.
    EXPECT_EQ(timers->armedCount(), 0);
    EXPECT_FALSE(controller->busy());

    // A slow encoding: after 400 ms the progress shows; cancel is pressed while it encodes.
    Gate encoding;
    bool reached = false;
    controller = makeController([&](QList<CalendarEvent> events, Instant exportedAt) {
        return heldEncode(&encoding, &reached, std::move(events), exportedAt);
    });
    panels->savePath = target();
    writeFile(target(), "previous backup");
    // A QCoro task starts running when it is called, so the export passes the unheld panel and
    // goes on towards the encoder without being awaited. The gate and the flag are declared before
    // it because the encoder holds them by reference.
    QCoro::Task<BackupExportResult> running = controller->exportBackup(screen);
    ASSERT_TRUE(testing::waitUntil([&] { return reached; }, 5000));
    EXPECT_TRUE(presenter->progress.empty());
    ASSERT_TRUE(timers->fire(DelayedProgressDialog::kDelay));
    ASSERT_EQ(presenter->progress.size(), 1);
    const auto shown = presenter->progress.front();
    EXPECT_EQ(shown->title, texts().exportingBackup());
    EXPECT_EQ(shown->messages, QStringList{texts().preparingBackup()});
    ASSERT_TRUE(shown->cancellable);
    // Pressing cancel marks the run but does not interrupt the encoder, which still returns
    // complete bytes once the gate opens. The export must therefore look at the mark after
    // encoding and before it replaces the target, which the unchanged old file confirms.
    shown->cancel();
    emit encoding.released();

    EXPECT_EQ(testing::waitForTask(std::move(running)), (BackupExportResult{BackupExportStatus::cancelled, std::nullopt}));
    EXPECT_FALSE(shown->open);
    EXPECT_EQ(presenter->toastTexts(), QStringList{texts().exportCancelled()});
    EXPECT_EQ(presenter->toasts.front().kind, BackupToastKind::info);
    EXPECT_EQ(readFile(target()), QByteArray("previous backup"));
    EXPECT_TRUE(partFiles(stagingFolder()).isEmpty());
    EXPECT_FALSE(controller->lastExportAt());

}

TEST_F(BackupFlows, AnotherBackupActionWhileOneRunsIsBusyAndShowsNothing)
{
    panels->hold = true;
    panels->savePath = target();
    QCoro::Task<BackupExportResult> running = controller->exportBackup(screen);
    // True as soon as the call returns: the task runs at once up to the held panel and has taken
    // the busy state on its way.
    ASSERT_TRUE(controller->busy());
    EXPECT_EQ(testing::waitForTask(controller->exportBackup(screen)).status, BackupExportStatus::busy);
    EXPECT_EQ(importNow().status, BackupImportStatus::busy);
    EXPECT_EQ(drop({QvDroppedFile{target(), false}}).status, BackupImportStatus::busy);
    EXPECT_EQ(panels->openRequests, 0);
    // One suggested name means that the first export alone reached the save panel; the second was
    // turned away before it.
    EXPECT_EQ(panels->suggested.size(), 1);
    EXPECT_TRUE(presenter->toasts.empty());
    panels->savePath.clear();
    emit panels->gate.released();
    EXPECT_EQ(testing::waitForTask(std::move(running)).status, BackupExportStatus::cancelled);
    EXPECT_FALSE(controller->busy());
}

TEST_F(BackupFlows, AScreenGoneDuringTheExportGetsNoToastAndNoRecordedTime)
{
    stored(uidOf('a'), QStringLiteral("Dentist"), 1709000000);
    Gate encoding;
    bool reached = false;
    controller = makeController([&](QList<CalendarEvent> events, Instant exportedAt) {
        return heldEncode(&encoding, &reached, std::move(events), exportedAt);
    });
    panels->savePath = target();
    QCoro::Task<BackupExportResult> running = controller->exportBackup(screen);
    ASSERT_TRUE(testing::waitUntil([&] { return reached; }, 5000));
    // The controller is left with a page that no longer exists while its encoder still waits.
    delete screen.data();
    // The progress timer fires over a screen that is gone: no dialog.
    timers->fire(DelayedProgressDialog::kDelay);
    emit encoding.released();
    // The export itself is not undone: the file is written and the result says saved. What depends
    // on the page is left out, both the toast and the remembered time, in memory and in the
    // preferences.
    EXPECT_EQ(testing::waitForTask(std::move(running)), (BackupExportResult{BackupExportStatus::saved, target()}));
    EXPECT_TRUE(presenter->progress.empty());
    EXPECT_TRUE(presenter->toasts.empty());
    EXPECT_FALSE(controller->lastExportAt());
    EXPECT_FALSE(preferences.backend->values.contains(QStringLiteral("last_export_at")));
}

// Each file must end in its own status with one error toast, no question, all counts zero and the
// stored event untouched.
TEST_F(BackupFlows, RefusedAndUnreadableFilesChangeNothing)
{
    stored(uidOf('a'), QStringLiteral("Dentist"), 1709000000);
    const QString folderPath = dir.filePath(QStringLiteral("a-folder.json"));
    QDir().mkpath(folderPath);
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes; // none: open the folder
        BackupImportStatus status;
        QString toast;
    };
    // The app name and the version are refused separately: the first file has a known version but
    // another name, the second the right name but version 2. One record without a start refuses
    // its whole file. In the UTF-8 case, 0xE9 opens a three-byte sequence, yet a quote follows
    // where a continuation byte is required.
    const std::vector<Case> cases = {
        {"another app", QByteArray(R"({"app":"Orvanta2","version":1,"events":[]})"), BackupImportStatus::otherApp,
         core().backupFromOtherApp()},
        {"a newer version", QByteArray(R"({"app":"orvanta","version":2,"events":[]})"),
         BackupImportStatus::newerVersion, core().backupFromNewerVersion()},
        {"not JSON", QByteArray("{\"app\": "), BackupImportStatus::invalid, core().notABackupFile()},
        {"a record without its start",
         QByteArray(R"({"app":"orvanta","version":1,"events":[{"uid":"x","title":"No start"}]})"),
         BackupImportStatus::invalid, core().notABackupFile()},
        {"bytes that are not UTF-8", QByteArray(R"({"app":"orvanta","title":"caf)") + char(0xE9) + QByteArray(R"("})"),
         BackupImportStatus::invalid, core().notABackupFile()},
        {"a folder", std::nullopt, BackupImportStatus::failed, texts().backupFileUnreadable()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presenter->toasts.clear();
        // Created anew on each pass, so the count below starts from zero. A file that opens but is
        // refused logs nothing; the folder, which cannot be read as a file, logs once.
        testing::CategoryLogCapture log("orvanta.backup");
        if (c.bytes) {
            writeFile(target(), *c.bytes);
            panels->openPath = target();
        } else {
            panels->openPath = folderPath;
        }
        EXPECT_EQ(importNow(), (BackupImportResult{c.status, 0, 0, 0}));
        ASSERT_EQ(presenter->toasts.size(), 1);
        EXPECT_EQ(presenter->toasts.front().message, c.toast);
        EXPECT_EQ(presenter->toasts.front().kind, BackupToastKind::error);
        EXPECT_TRUE(presenter->questions.empty());
        EXPECT_EQ(log.count(QStringLiteral("backup: o arquivo escolhido não abriu (FileSystemException)")),
                  c.bytes ? 0 : 1);
        EXPECT_FALSE(controller->busy());
    }
    // The panel cancelled: nothing at all.
    presenter->toasts.clear();
    panels->openPath.clear();
    EXPECT_EQ(importNow().status, BackupImportStatus::cancelled);
    EXPECT_TRUE(presenter->toasts.empty());
    EXPECT_EQ(liveCount(), 1);
}

// A drop differs from the open panel in that the controller has to pick the file itself: it skips
// what cannot be a backup, reads the first that can, and tells the user when more than one item
// was dropped.
TEST_F(BackupFlows, DroppedFilesAreFilteredAndOnlyTheFirstBackupIsRead)
{
    const QString backup = dir.filePath(QStringLiteral("Week.JSON"));
    writeFile(backup, encodeBackupUtf8({}, instantAt(1709000000)));
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    writeFile(notes, "hello");
    struct Case {
        const char* name;
        std::vector<QvDroppedFile> dropped;
        BackupImportStatus status;
        QStringList toasts;
    };
    // Several of these paths do not exist on disk, on purpose. x.json is refused by its folder
    // flag, and second.json raises no error because the import stops at the first backup.
    // Week.JSON shows that the suffix is matched in any letter case. gone.json passes the name
    // check and then fails when it is opened.
    const std::vector<Case> cases = {
        {"nothing", {}, BackupImportStatus::cancelled, {}},
        {"only a text file", {{notes, false}}, BackupImportStatus::notJson, {texts().dropOnlyBackup()}},
        {"a folder named like a backup", {{dir.filePath(QStringLiteral("x.json")), true}}, BackupImportStatus::notJson,
         {texts().dropOnlyBackup()}},
        {"a hidden file called .json", {{dir.filePath(QStringLiteral(".json")), false}}, BackupImportStatus::notJson,
         {texts().dropOnlyBackup()}},
        {"a backup among other things",
         {{notes, false}, {backup, false}, {dir.filePath(QStringLiteral("second.json")), false}},
         BackupImportStatus::nothingNew,
         {texts().dropOnlyFirstRead()}},
        // More than one file dropped, however many of them are backups.
        {"a backup together with another file", {{backup, false}, {notes, false}}, BackupImportStatus::nothingNew,
         {texts().dropOnlyFirstRead()}},
        {"a backup alone", {{backup, false}}, BackupImportStatus::nothingNew, {}},
        {"a backup that went missing", {{dir.filePath(QStringLiteral("gone.json")), false}}, BackupImportStatus::failed,
         {texts().backupFileUnreadable()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presenter->toasts.clear();
        presenter->nothingNew.clear();
        testing::CategoryLogCapture log("orvanta.backup");
        EXPECT_EQ(drop(c.dropped).status, c.status);
        EXPECT_EQ(presenter->toastTexts(), c.toasts);
        // The readable backup has no events, so reaching the import shows as one nothing-new
        // dialog with the number 0. In the other cases that dialog must not appear.
        EXPECT_EQ(presenter->nothingNew, c.status == BackupImportStatus::nothingNew ? std::vector<int>{0}
                                                                                    : std::vector<int>{});
        EXPECT_EQ(log.count(QStringLiteral("backup: o arquivo solto não abriu (FileSystemException)")),
                  c.status == BackupImportStatus::failed ? 1 : 0);
        EXPECT_FALSE(controller->busy());
    }
}

TEST_F(BackupFlows, UnsavedEditsAreAskedAboutBeforeThePanelOpens)
{
    bool stay = true;
    int asked = 0;
    // Only its address is used, as the key under which the editor is registered.
    int owner = 0;
    // The guard awaits this answer before a flow goes on: true lets it continue, false stops it.
    // The function holds the three local variables by reference, so the guard must not ask after
    // the test body has ended.
    guard->registerEditor(&owner, [&]() -> QCoro::Task<bool> {
        ++asked;
        co_return !stay;
    });
    writeFile(target(), encodeBackupUtf8({}, instantAt(1709000000)));
    panels->openPath = target();
    EXPECT_EQ(importNow().status, BackupImportStatus::cancelled);
    EXPECT_EQ(drop({QvDroppedFile{target(), false}}).status, BackupImportStatus::cancelled);
    // The import and the drop each asked once. The open panel was not reached, so the user does
    // not choose a file that would then be thrown away.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(panels->openRequests, 0);
    EXPECT_TRUE(presenter->nothingNew.empty());

    stay = false; // the editor saved or dropped its changes
    EXPECT_EQ(importNow().status, BackupImportStatus::nothingNew);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(panels->openRequests, 1);
}

TEST_F(BackupFlows, ANoOrAFailedWriteLeavesTheCalendarAsItWas)
{
    stored(uidOf('a'), QStringLiteral("Dentist"), 1709000000);
    panels->savePath = target();
    ASSERT_EQ(exportNow().status, BackupExportStatus::saved);
    // Event a is now in the file but not in the calendar, so an import that went through would
    // bring it back. That makes its absence below a real check of both the refusal and the failed
    // write.
    awaitTask(store.deleteEvent(byUid(uidOf('a'))->id, instantAt(1709700000)));
    stored(uidOf('b'), QStringLiteral("Kept"), 1709700000);
    presenter->toasts.clear();
    panels->openPath = target();

    presenter->answerYes = false;
    EXPECT_EQ(importNow(), (BackupImportResult{BackupImportStatus::cancelled, 0, 0, 0}));
    EXPECT_TRUE(presenter->toasts.empty());
    EXPECT_FALSE(byUid(uidOf('a')));

    // The database refuses the write in the middle of the transaction.
    presenter->answerYes = true;
    // Restoring the deleted event updates a row of event_model, so a trigger on updates with that
    // title makes the write fail after the user has said yes. Event b is not in the file and is
    // not touched by the import.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON event_model WHEN NEW.title = 'Dentist' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    testing::CategoryLogCapture log("orvanta.backup");
    EXPECT_EQ(importNow(), (BackupImportResult{BackupImportStatus::failed, 0, 0, 0}));
    EXPECT_EQ(presenter->toastTexts(), QStringList{texts().backupImportFailed()});
    EXPECT_EQ(log.count(QStringLiteral("backup: falha ao importar (")), 1);
    EXPECT_FALSE(byUid(uidOf('a')));
    EXPECT_EQ(liveCount(), 1);
    // Reminders are planned again after a successful import, so neither the refusal nor the
    // rolled-back write may ask for it.
    EXPECT_EQ(trigger.runs, 0);
}

TEST_F(BackupFlows, AnEventEditedWhileTheQuestionIsOpenKeepsTheEdit)
{
    stored(uidOf('a'), QStringLiteral("Old title"), 1709000000);
    // A file in which the event was renamed later than the calendar's copy.
    CalendarEvent fromFile = *byUid(uidOf('a'));
    fromFile.title = QStringLiteral("Renamed in the file");
    // The three edit times decide the outcome: 1709000000 in the calendar, 1709100000 in the file
    // and 1709200000 for the edit made during the question. The file wins over the first and loses
    // to the last.
    fromFile.updatedAt = instantAt(1709100000);
    writeFile(target(), encodeBackupUtf8({fromFile}, instantAt(1709100000)));
    panels->openPath = target();
    presenter->holdQuestions = true;

    QCoro::Task<BackupImportResult> running = controller->importFromFile(screen);
    ASSERT_TRUE(testing::waitUntil([&] { return !presenter->questions.empty(); }, 5000));
    EXPECT_EQ(presenter->questions.front().toUpdate.size(), 1);
    // While the user reads the question, the event is edited here (or arrives newer through sync).
    awaitTask(store.update(byUid(uidOf('a'))->id, timedDraft(QStringLiteral("Edited meanwhile"), at(2024, 3, 6, 9, 0),
                                                             at(2024, 3, 6, 10, 0)),
                           false, instantAt(1709200000)));
    emit presenter->gate.answered(true);
    // The question promised one update, but the counts come from a comparison made again at the
    // write, where the local edit is newer. The one event is therefore reported as unchanged, and
    // the toast speaks of 0 events.
    EXPECT_EQ(testing::waitForTask(std::move(running)), (BackupImportResult{BackupImportStatus::imported, 0, 0, 1}));
    EXPECT_EQ(byUid(uidOf('a'))->title, QStringLiteral("Edited meanwhile"));
    EXPECT_EQ(presenter->toastTexts(), QStringList{texts().eventsImported(0)});
}

TEST_F(BackupFlows, AWindowClosedDuringTheQuestionImportsNothing)
{
    stored(uidOf('a'), QStringLiteral("Dentist"), 1709000000);
    writeFile(target(), encodeBackupUtf8(awaitTask(store.all()), instantAt(1709100000)));
    // Deleted after the file was written, so the file has something to bring back and the question
    // does open.
    awaitTask(store.deleteEvent(byUid(uidOf('a'))->id, instantAt(1709700000)));
    panels->openPath = target();
    presenter->holdQuestions = true;
    QCoro::Task<BackupImportResult> running = controller->importFromFile(screen);
    ASSERT_TRUE(testing::waitUntil([&] { return !presenter->questions.empty(); }, 5000));
    // The page goes before the answer arrives. The yes that follows must count as a cancel,
    // because the question lost its window.
    delete screen.data();
    emit presenter->gate.answered(true);
    EXPECT_EQ(testing::waitForTask(std::move(running)).status, BackupImportStatus::cancelled);
    EXPECT_FALSE(byUid(uidOf('a')));
    EXPECT_TRUE(presenter->toasts.empty());
    EXPECT_FALSE(controller->busy());
}

TEST_F(BackupFlows, TheLastExportTimeIsReadBackAndAFailedReadChangesNothing)
{
    QSignalSpy changed(controller.get(), &BackupController::lastExportAtChanged);
    // A time with 250 milliseconds shows that the fraction survives the reading: the expected
    // value is 1709631001250 and not a whole second.
    preferences.backend->values.insert(QStringLiteral("last_export_at"), QStringLiteral("2024-03-05T09:30:01.250Z"));
    awaitTask(controller->loadLastExport());
    EXPECT_EQ(controller->lastExportAt(), QDateTime::fromMSecsSinceEpoch(1709631001250, Qt::UTC));
    EXPECT_EQ(changed.size(), 1);

    preferences.backend->failingReads.insert(QStringLiteral("last_export_at"));
    testing::CategoryLogCapture log("orvanta.backup");
    awaitTask(controller->loadLastExport());
    EXPECT_EQ(controller->lastExportAt(), QDateTime::fromMSecsSinceEpoch(1709631001250, Qt::UTC));
    EXPECT_EQ(log.count(QStringLiteral("backup: falha ao ler o último backup (")), 1);

    preferences.backend->failingReads.clear();
    // Text that is not a date is handled unlike a failed read: the read itself worked, so the
    // remembered time is cleared, whereas the failure above kept the earlier one.
    preferences.backend->values.insert(QStringLiteral("last_export_at"), QStringLiteral("yesterday"));
    awaitTask(controller->loadLastExport());
    EXPECT_FALSE(controller->lastExportAt());
}

TEST_F(BackupFlows, TheWindowsMenuAndDropReachTheControllerAndFollowBusy)
{
    auto* content = new QWidget;
    // The window gets its controller through a function and not as a fixed pointer. The function
    // captures the fixture, which outlives this local window.
    BackupEntryPoints window([this] { return controller; }, content);
    window.resize(800, 500);
    window.show();
    int busyChanges = 0;
    QObject::connect(&window, &BackupEntryPoints::busyChanged, [&] { ++busyChanges; });
    EXPECT_EQ(window.dropArea()->child(), content);
    EXPECT_EQ(window.dropArea()->label(), texts().dropBackupHint());
    EXPECT_FALSE(window.busy());

    // Export from the menu: the panel is asked; while it is open the entry points are busy and
    // a second request asks nothing.
    panels->hold = true;
    window.exportBackup();
    ASSERT_TRUE(controller->busy());
    EXPECT_TRUE(window.busy());
    EXPECT_EQ(busyChanges, 1);
    window.importBackup();
    EXPECT_EQ(panels->openRequests, 0);
    // No save path was set, so the released panel answers as cancelled and the export ends without
    // writing.
    emit panels->gate.released();
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->busy(); }, 5000));
    EXPECT_EQ(panels->suggested.size(), 1);
    EXPECT_FALSE(window.busy());
    EXPECT_EQ(busyChanges, 2);

    // Import from the menu asks the open panel.
    panels->hold = false;
    window.importBackup();
    // Waiting for the busy state to end matters for the next step: a file dropped while this
    // import still ran would be refused as busy without a toast, and the last wait would time out.
    ASSERT_TRUE(testing::waitUntil([&] { return panels->openRequests == 1 && !controller->busy(); }, 5000));

    // A file dropped on the window goes to the import.
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    writeFile(notes, "hello");
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(notes)});
    // The drag enter goes first and the drop second, the order in which Qt delivers a real drag.
    // Both events hold just a pointer to the mime data, so `dropped` has to outlive them.
    QDragEnterEvent enter(QPoint(50, 60), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.dropArea(), &enter);
    QDropEvent drop(QPointF(50, 60), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.dropArea(), &drop);
    ASSERT_TRUE(testing::waitUntil([&] { return !presenter->toasts.empty(); }, 5000));
    EXPECT_EQ(presenter->toastTexts(), QStringList{texts().dropOnlyBackup()});
}

// The same flows with the kit's real dialogs, progress and toasts in a shown window.
class BackupOnScreen : public BackupFlows {
protected:
    // The base constructor has already made a plain widget and a controller with the recording
    // presenter; both are replaced here. The window belongs to the unique_ptr and `screen` merely
    // points at it.
    BackupOnScreen()
    {
        window = testing::themedWindow(testing::kitThemes()[0], {1000, 700});
        delete screen.data(); // the plain widget of the base fixture: the window takes its place
        screen = window.get();
        controller = makeController({}, makeKitBackupPresenter(toastCenter));
    }
    // Leaves the base destructor nothing to delete, as the unique_ptr destroys the window.
    ~BackupOnScreen() override { screen = nullptr; }

    // Lets dialogs finish opening or closing. Calling processEvents outside a running event loop
    // does not carry out deleteLater, so those deletions are sent by hand. The rounds repeat
    // because handling one event can post the next.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Finds the first overlay entry that contains a widget of type T at any depth. It gives
    // nullptr both when the window has no overlay layer yet and when no such widget is open, so it
    // can be polled while a dialog is on its way.
    template <class T> T* open()
    {
        QvOverlayLayer* layer = QvOverlayLayer::existing(window.get());
        if (!layer)
            return nullptr;
        for (QvOverlayEntry* entry : layer->entries())
            if (T* found = entry->findChild<T*>())
                return found;
        return nullptr;
    }
    // Keeps the order of the buttons, which is what the tests rely on when they activate one by
    // its index.
    QStringList labelsOf(QvDialog* dialog)
    {
        QStringList labels;
        for (QvButton* b : dialog->actionButtons())
            labels << b->label();
        return labels;
    }
    QStringList toastTexts()
    {
        QStringList texts;
        for (const QvToast& t : toastCenter->toasts())
            texts << t.message;
        return texts;
    }

    // Runs on the fake timers, so a toast does not expire by itself during a test and the messages
    // pile up until they are read.
    std::shared_ptr<ToastCenter> toastCenter = std::make_shared<ToastCenter>(timers);
    std::unique_ptr<QWidget> window;
};

TEST_F(BackupOnScreen, TheQuestionShowsTheCountsThatTheImportThenHas)
{
    stored(uidOf('a'), QStringLiteral("Dentist"), 1709000000);
    stored(uidOf('b'), QStringLiteral("Gym"), 1709000000);
    writeFile(target(), encodeBackupUtf8(awaitTask(store.all()), instantAt(1709100000)));
    awaitTask(store.deleteEvent(byUid(uidOf('a'))->id, instantAt(1709700000)));
    panels->openPath = target();

    // Escape on the question imports nothing.
    QCoro::Task<BackupImportResult> declined = controller->importFromFile(screen);
    ASSERT_TRUE(testing::waitUntil([&] { return open<QvDialog>() != nullptr; }, 5000));
    settle();
    // The key goes to the widget that has the focus, as a real key press would, so the dialog must
    // have taken the focus first; the settling above gives it time to.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(testing::waitForTask(std::move(declined)).status, BackupImportStatus::cancelled);
    EXPECT_FALSE(byUid(uidOf('a')));
    // Clears away the closed dialog. Otherwise the next search could find the old one and the test
    // would go on before the new question is open.
    settle();

    QCoro::Task<BackupImportResult> running = controller->importFromFile(screen);
    ASSERT_TRUE(testing::waitUntil([&] { return open<QvDialog>() != nullptr; }, 5000));
    QvDialog* question = open<QvDialog>();
    EXPECT_EQ(question->title(), texts().importBackupTitle());
    const auto* summary = question->findChild<OvText*>(QStringLiteral("import-preview-summary"));
    ASSERT_NE(summary, nullptr);
    // The file has both events and the calendar lost a, hence one new and one unchanged. The text
    // is spelled out here, not taken from the localizations, so the wording and the singular forms
    // are checked too.
    EXPECT_EQ(summary->text(), QStringLiteral("1 new · 0 updated · 1 unchanged · nothing leaves your calendar"));
    EXPECT_EQ(labelsOf(question), (QStringList{QStringLiteral("Cancel"), texts().importAction()}));
    // Index 1 is the import button, after Cancel at index 0.
    question->actionButtons().at(1)->activate();
    EXPECT_EQ(testing::waitForTask(std::move(running)), (BackupImportResult{BackupImportStatus::imported, 1, 0, 1}));
    EXPECT_EQ(byUid(uidOf('a'))->title, QStringLiteral("Dentist"));
    EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("1 event imported")});
    EXPECT_EQ(toastCenter->toasts().front().kind, QvToastKind::success);
    settle();

    // Again: the nothing-new dialog with its one button.
    QCoro::Task<BackupImportResult> again = controller->importFromFile(screen);
    ASSERT_TRUE(testing::waitUntil([&] { return open<QvDialog>() != nullptr; }, 5000));
    QvDialog* nothing = open<QvDialog>();
    EXPECT_EQ(nothing->title(), texts().nothingToImport());
    EXPECT_EQ(nothing->message(), texts().importAllPresent(2));
    EXPECT_EQ(labelsOf(nothing), QStringList{QStringLiteral("OK")});
    nothing->actionButtons().at(0)->activate();
    EXPECT_EQ(testing::waitForTask(std::move(again)), (BackupImportResult{BackupImportStatus::nothingNew, 0, 0, 2}));
}

TEST_F(BackupOnScreen, TheProgressDialogCancelsASlowExport)
{
    stored(uidOf('a'), QStringLiteral("Dentist"), 1709000000);
    Gate encoding;
    bool reached = false;
    controller = makeController(
        [&](QList<CalendarEvent> events, Instant exportedAt) {
            return heldEncode(&encoding, &reached, std::move(events), exportedAt);
        },
        makeKitBackupPresenter(toastCenter));
    panels->savePath = target();
    QCoro::Task<BackupExportResult> running = controller->exportBackup(screen);
    ASSERT_TRUE(testing::waitUntil([&] { return reached; }, 5000));
    settle();
    EXPECT_EQ(open<QvProgressDialog>(), nullptr);
    ASSERT_TRUE(timers->fire(DelayedProgressDialog::kDelay));
    settle();
    QvProgressDialog* progress = open<QvProgressDialog>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->title(), texts().exportingBackup());
    EXPECT_EQ(progress->message(), texts().preparingBackup());
    ASSERT_EQ(progress->actionButtons().size(), 1);
    progress->actionButtons().at(0)->activate();
    settle();
    // The dialog stays open after the press and changes its button, because the encoder is still
    // held and the run can stop only when that returns.
    EXPECT_EQ(open<QvProgressDialog>()->actionButtons().at(0)->label(), QStringLiteral("Cancelling…"));
    emit encoding.released();
    EXPECT_EQ(testing::waitForTask(std::move(running)).status, BackupExportStatus::cancelled);
    settle();
    EXPECT_EQ(open<QvProgressDialog>(), nullptr);
    EXPECT_EQ(toastTexts(), QStringList{texts().exportCancelled()});
    // No earlier backup was placed here, so a cancelled export must leave no file at all.
    EXPECT_EQ(readFile(target()), QByteArray("<missing>"));

    // A quick export: no progress, the saved toast with its reveal action.
    controller = makeController({}, makeKitBackupPresenter(toastCenter));
    EXPECT_EQ(exportNow().status, BackupExportStatus::saved);
    // The toast of the cancelled export is still listed, so the saved one is the second and last.
    ASSERT_EQ(toastCenter->toasts().size(), 2);
    const QvToast& saved = toastCenter->toasts().back();
    EXPECT_EQ(saved.message, QStringLiteral("Backup saved to Backups."));
    EXPECT_EQ(saved.actionLabel, std::optional<QString>(QStringLiteral("Show in folder")));
    EXPECT_EQ(saved.kind, QvToastKind::success);
    saved.onAction();
    EXPECT_EQ(launcher->folders, QStringList{outFolder()});
}

TEST(BackupProgress, ShowsOnlyAfterItsDelayAndClosesOnFinish)
{
    testing::RecordingPresenter presenter;
    testing::FakeTimers timers;
    auto screen = std::make_unique<QWidget>();
    {
        DelayedProgressDialog quick(presenter, timers);
        quick.start(screen.get(), QStringLiteral("Title"), QStringLiteral("Preparing"), true);
        EXPECT_EQ(timers.live().size(), 1u);
        // The fake timers record delays in microseconds, so the 400 milliseconds are converted
        // before comparing.
        EXPECT_EQ(timers.live().front()->delay, duration_cast<microseconds>(milliseconds(400)));
        quick.finish();
        EXPECT_TRUE(timers.live().empty());
        EXPECT_TRUE(presenter.progress.empty());
    }
    DelayedProgressDialog slow(presenter, timers);
    slow.start(screen.get(), QStringLiteral("Title"), QStringLiteral("Preparing"), true);
    slow.setMessage(QStringLiteral("Writing")); // before it shows: the dialog opens with it
    ASSERT_TRUE(timers.fire(DelayedProgressDialog::kDelay));
    ASSERT_EQ(presenter.progress.size(), 1u);
    const auto shown = presenter.progress.back();
    EXPECT_EQ(shown->title, QStringLiteral("Title"));
    // The message given at the start was replaced before the dialog existed, so the dialog saw
    // just the newer one. Later messages are added to the dialog that is already open.
    EXPECT_EQ(shown->messages, QStringList{QStringLiteral("Writing")});
    EXPECT_TRUE(slow.isShown());
    slow.setMessage(QStringLiteral("Almost"));
    EXPECT_EQ(shown->messages.last(), QStringLiteral("Almost"));
    EXPECT_FALSE(slow.cancelled());
    shown->cancel();
    EXPECT_TRUE(slow.cancelled());
    EXPECT_TRUE(slow.cancelledFlag()->load());
    EXPECT_TRUE(shown->open); // cancel marks the run; only finish closes
    slow.finish();
    EXPECT_FALSE(shown->open);
    EXPECT_FALSE(slow.isShown());

    // Without cancel there is no button; a screen gone before the delay shows nothing.
    slow.start(screen.get(), QStringLiteral("Import"), QStringLiteral("Reading"), false);
    // The same object is used again after finish(). Starting anew must forget the earlier cancel,
    // or this run would count as cancelled from the beginning.
    EXPECT_FALSE(slow.cancelled());
    ASSERT_TRUE(timers.fire(DelayedProgressDialog::kDelay));
    EXPECT_FALSE(presenter.progress.back()->cancellable);
    slow.finish();
    slow.start(screen.get(), QStringLiteral("Import"), QStringLiteral("Reading"), false);
    screen.reset();
    ASSERT_TRUE(timers.fire(DelayedProgressDialog::kDelay));
    // The count stays at 2, for the cancellable run and the one without a button. The timer of the
    // third run did fire, but its page was gone.
    EXPECT_EQ(presenter.progress.size(), 2u);
    EXPECT_FALSE(slow.isShown());
}

TEST(ImportPreview, SummaryCountsThePlan)
{
    ImportPlan plan;
    // Only the sizes of the three lists matter to the summary, so default-made entries are enough.
    plan.toCreate.resize(3);
    plan.toUpdate.resize(1);
    ImportPreviewSummary summary(plan);
    EXPECT_EQ(summary.summary()->objectName(), QStringLiteral("import-preview-summary"));
    EXPECT_EQ(summary.summary()->text(), QStringLiteral("3 new · 1 updated · 0 unchanged · nothing leaves your calendar"));
    EXPECT_EQ(summary.note()->text(),
              QStringLiteral("An event you already have only changes if the one in the file was edited later."));
    plan.toCreate.clear();
    plan.unchanged.resize(21);
    // A new summary is built from the changed plan: the created list was emptied, the one update
    // is left from before and 21 unchanged were added.
    EXPECT_EQ(ImportPreviewSummary(plan).summary()->text(),
              QStringLiteral("0 new · 1 updated · 21 unchanged · nothing leaves your calendar"));
}

TEST(BackupNames, DroppedItemsThatCanBeABackup)
{
    // The name is judged without looking at the disk. It has to end in .json in any letter case,
    // with something before the suffix: .x.json passes and .json does not. Only the last part of
    // the path and its last suffix count, so /a.json/b and b.json.txt are refused, and so is a
    // folder whatever its name.
    const std::vector<std::pair<QvDroppedFile, bool>> drops = {
        {{QStringLiteral("/a/b.json"), false}, true},     {{QStringLiteral("/a/B.JsOn"), false}, true},
        {{QStringLiteral("/a/b.json"), true}, false},     {{QStringLiteral("/a/.json"), false}, false},
        {{QStringLiteral("/a/.x.json"), false}, true},    {{QStringLiteral("/a.json/b"), false}, false},
        {{QStringLiteral("/a/b.json.txt"), false}, false}, {{QStringLiteral("/a/bjson"), false}, false},
    };
    for (const auto& [file, json] : drops)
        EXPECT_EQ(isJsonDrop(file), json) << file.path.toStdString();
}

} // namespace
} // namespace orvanta

#include "backup_controller_test.moc"
