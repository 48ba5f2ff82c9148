/*
 * Each use case is a coroutine that borrows the store. Reading compares a file with the live
 * events and yields a plan; applying takes that plan later, when the store may have moved on.
 * applyPlan therefore looks up each event again by uid or id and decides anew with the same
 * whole-second rule planImport used. The plan says which events to consider, and the rows read
 * inside the transaction say whether they are written.
 */
#include "settings/backup/backup_use_cases.h"

#include "database/event_mapping.h"
#include "database/event_store.h"
#include "database/transaction_runner.h"
#include "events/clock.h"
#include "events/usecases/reminder_replan_trigger.h"
#include "settings/backup/backup_log.h"
#include "settings/backup/backup_workers.h"

namespace orvanta {

namespace {

// The live row of the event, read inside the running transaction.
QCoro::Task<std::optional<EventModelData>> liveRowById(EventStore& store, int id)
{
    QCoro::Task<std::optional<EventModelData>> lookup = store.dao().findById(id);
    co_return co_await lookup;
}

// The row may be a deleted one, so the caller has to look at deletedAt before treating it as a
// live event.
QCoro::Task<std::optional<EventModelData>> rowByUid(EventStore& store, QString uid)
{
    QCoro::Task<std::optional<EventModelData>> lookup = store.dao().findByUid(std::move(uid));
    co_return co_await lookup;
}

// Writes the entry over the live row unless the row is as new as the entry or newer.
QCoro::Task<bool> updateIfOlder(EventStore& store, EventModelData row, BackupEntry entry)
{
    // Times are cut to whole seconds, so a row at 10.2 s and an entry at 10.9 s tie and the row
    // stays; an entry at 11.0 s is written.
    if (wholeSeconds(row.updatedAt) >= wholeSeconds(entry.updatedAt))
        co_return false;
    // Worked out from the row just read and not taken from ImportUpdate::clearSnooze, since the
    // event may have been snoozed or moved after planning.
    const bool clearSnooze = importClearsSnooze(calendarEventFromRow(row), entry.draft);
    QCoro::Task<bool> update = store.update(row.id, entry.draft, clearSnooze, entry.updatedAt);
    co_return co_await update;
}

QCoro::Task<ImportCounts> applyPlan(EventStore& store, ImportPlan plan)
{
    ImportCounts counts;
    for (const BackupEntry& entry : plan.toCreate) {
        QCoro::Task<std::optional<EventModelData>> lookup = rowByUid(store, entry.uid);
        const std::optional<EventModelData> row = co_await lookup;
        if (row && !row->deletedAt) {
            // The event arrived after planning (sync, say): it is an update now, or stays.
            QCoro::Task<bool> update = updateIfOlder(store, *row, entry);
            const bool written = co_await update;
            ++(written ? counts.updated : counts.skipped);
            continue;
        }
        // Reached for a uid with no row and for one whose row is marked deleted; both count as
        // created.
        QCoro::Task<int> import = store.importEvent(entry.draft, entry.createdAt, entry.uid, entry.updatedAt);
        co_await import;
        ++counts.created;
    }
    for (const ImportUpdate& update : plan.toUpdate) {
        QCoro::Task<std::optional<EventModelData>> lookup = liveRowById(store, update.eventId);
        const std::optional<EventModelData> row = co_await lookup;
        // The id alone is not enough: the row must still carry the entry's uid, or another event's
        // data would be overwritten.
        if (!row || row->uid != update.entry.uid) {
            ++counts.skipped; // deleted since planning
            continue;
        }
        QCoro::Task<bool> write = updateIfOlder(store, *row, update.entry);
        const bool written = co_await write;
        ++(written ? counts.updated : counts.skipped);
    }
    co_return counts;
}

// Starts the re-plan and lets it finish on its own.
void requestReplan(ReminderReplanTrigger& trigger)
{
    // QCoro tasks start at once and run on after the Task object is gone, so dropping it here does
    // not cancel the request.
    QCoro::Task<void> task = trigger.request();
    Q_UNUSED(task);
}

} // namespace

QCoro::Task<ExportedBackup> ExportEventsUseCase::call(BackupEncoder encoder)
{
    const Instant now = clock_.nowInstant();
    QCoro::Task<QList<CalendarEvent>> all = store_.all();
    QList<CalendarEvent> events = co_await all;
    // Counted first, because the list may be moved into the encoder below.
    const int count = int(events.size());
    QByteArray bytes;
    if (encoder) {
        QCoro::Task<QByteArray> encode = encoder(std::move(events), now);
        bytes = co_await encode;
    } else {
        bytes = encodeBackupUtf8(events, now);
    }
    co_return ExportedBackup{std::move(bytes), count};
}

QCoro::Task<BackupReadResult> ReadBackupFileUseCase::call(BackupReadRequest request)
{
    BackupContents contents;
    std::optional<BackupFormatException> refusal;
    try {
        if (request.decoder) {
            QCoro::Task<BackupContents> decode = request.decoder(std::move(request.text));
            contents = co_await decode;
        } else {
            contents = decodeBackup(request.text);
        }
    } catch (const BackupFormatException& error) {
        refusal = error;
    }
    if (refusal) {
        qCWarning(lcBackup).noquote() << QStringLiteral("backup: arquivo recusado: ") + refusal->toString();
        co_return BackupReadResult{std::nullopt, refusal->error()};
    }
    // The rows are fetched before the planning worker starts, so that thread compares a moved
    // snapshot and leaves the store alone.
    QCoro::Task<QList<EventModelData>> rows = store_.dao().allLive();
    QList<EventModelData> live = co_await rows;
    if (!request.decoder)
        co_return BackupReadResult{planImport(contents, calendarEventsFromRows(live)), std::nullopt};
    // A whole calendar's rows become events and meet the file's entries on a thread of their own,
    // so the window keeps drawing while a large file is compared.
    std::function<ImportPlan()> plan = [contents = std::move(contents), live = std::move(live)] {
        return planImport(contents, calendarEventsFromRows(live));
    };
    QCoro::Task<ImportPlan> planning = runInOneShotWorker<ImportPlan>(QStringLiteral("orvanta-backup-plan"), std::move(plan));
    ImportPlan planned = co_await planning;
    co_return BackupReadResult{std::move(planned), std::nullopt};
}

QCoro::Task<ImportCounts> ImportEventsUseCase::call(ImportEventsRequest request)
{
    if (!request.plan.hasChanges())
        co_return ImportCounts{};
    EventStore* store = &store_;
    // A plain lambda, not a coroutine: applyPlan takes the plan by value, so its frame holds its
    // own copy and does not depend on the closure.
    std::function<QCoro::Task<ImportCounts>()> work = [store, plan = std::move(request.plan)]() {
        return applyPlan(*store, plan);
    };
    QCoro::Task<ImportCounts> transaction = transactions_.run<ImportCounts>(std::move(work));
    const ImportCounts counts = co_await transaction;
    // A failed transaction throws at the co_await above, so no re-plan follows it. One is
    // requested even when every entry was skipped.
    requestReplan(trigger_);
    co_return counts;
}

} // namespace orvanta
