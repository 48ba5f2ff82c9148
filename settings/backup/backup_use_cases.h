#pragma once
// The three backup use cases over the event store: gather and encode every live event, read a
// file into an import plan, and apply a plan in one transaction.
#include "settings/backup/backup_format.h"
#include "settings/backup/import_plan.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace orvanta {

class Clock;
class EventStore;
class ReminderReplanTrigger;
class TransactionRunner;

// Turns the events into the file's bytes (encodeBackupInWorker in the application).
using BackupEncoder = std::function<QCoro::Task<QByteArray>(QList<CalendarEvent>, Instant)>;
// Reads a file's text (decodeBackupInWorker in the application).
using BackupDecoder = std::function<QCoro::Task<BackupContents>(QString)>;

struct ExportedBackup {
    QByteArray bytes;
    int eventCount = 0;
};

class ExportEventsUseCase {
public:
    ExportEventsUseCase(EventStore& store, const Clock& clock) : store_(store), clock_(clock) {}
    // Every live event in start order, encoded with the clock's now as the export time. Without an
    // encoder the text is built on the calling thread.
    QCoro::Task<ExportedBackup> call(BackupEncoder encoder = {});

private:
    EventStore& store_;
    const Clock& clock_;
};

struct BackupReadRequest {
    QString text;
    BackupDecoder decoder; // none: decode on the calling thread
};

// Exactly one of the two is present.
struct BackupReadResult {
    std::optional<ImportPlan> plan;
    std::optional<BackupFileError> error;
};

class ReadBackupFileUseCase {
public:
    explicit ReadBackupFileUseCase(EventStore& store) : store_(store) {}
    // A refused file gives its error (and a log line); any other failure reaches the caller.
    QCoro::Task<BackupReadResult> call(BackupReadRequest request);

private:
    EventStore& store_;
};

struct ImportEventsRequest {
    ImportPlan plan;
};

struct ImportCounts {
    int created = 0;
    int updated = 0;
    // Entries of the plan left alone because the calendar changed after planning: the event was
    // edited (or arrived through sync) with an update time at least the file's, or was deleted.
    int skipped = 0;
    bool operator==(const ImportCounts&) const = default;
};

class ImportEventsUseCase {
public:
    ImportEventsUseCase(EventStore& store, TransactionRunner& transactions, ReminderReplanTrigger& trigger)
        : store_(store), transactions_(transactions), trigger_(trigger) {}
    // Writes the plan in one transaction (nothing at all when any write fails) and then asks for one
    // re-plan of the reminders without waiting for it. Each event is checked again inside the
    // transaction, so a file never overwrites a version that became newer after planning.
    QCoro::Task<ImportCounts> call(ImportEventsRequest request);

private:
    EventStore& store_;
    TransactionRunner& transactions_;
    ReminderReplanTrigger& trigger_;
};

} // namespace orvanta
