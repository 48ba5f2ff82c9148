/*
 * Brings the server's records into the local database, with a stored cursor marking how far that
 * got. pull runs a snapshot first if one is due, then loops: fetch the changes after the cursor,
 * apply the page and store its cursor in one transaction, and go on from there. downloadSnapshot
 * also works page by page, but collects the uids it saw, so that after the last page it can remove
 * local records the server did not list, and it moves the cursor only at the end. The cursor and
 * snapshotNeeded in the ReceiveContext are references, so what is assigned here is seen by the
 * engine at once.
 */
#include "sync/engine/sync_receiver.h"

#include "database/app_database.h"
#include "sync/account/account_service.h"
#include "sync/cloud/sync_exceptions.h"
#include "sync/engine/change_applier.h"
#include "sync/engine/sync_pull_api.h"
#include "sync/hlc/hlc_clock.h"
#include "sync/hlc/hlc_persistence.h"
#include "sync/sources/sync_source.h"
#include "sync/sources/sync_source_set.h"
#include "sync/store/sync_meta_keys.h"
#include "sync/store/sync_store.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSyncReceive, "orvanta.sync.receive")

namespace orvanta {

namespace {

// The answer the server gives when it no longer keeps the changes after a cursor.
constexpr int kGone = 410;
// Local records checked per step when a snapshot removes what the server does not have.
constexpr qsizetype kRemovalChunk = 500;

// The request is wrapped as a function of the token, so that whoever runs it supplies the token.
// The context's own hook goes first; the account service is used only when no hook is set.
QCoro::Task<PullPage> fetchPullPage(ReceiveContext& context, std::int64_t since) {
    CloudApiClient* api = &context.api;
    const QString scope = context.scope;
    std::function<QCoro::Task<PullPage>(QString)> call = [api, scope, since](QString token) {
        return sync_api::pull(*api, std::move(token), scope, since);
    };
    QCoro::Task<PullPage> task =
        context.fetchPage ? context.fetchPage(std::move(call)) : context.account.authorizedSync<PullPage>(std::move(call));
    co_return co_await task;
}

QCoro::Task<SnapshotPage> fetchSnapshotPage(ReceiveContext& context, std::optional<QString> after) {
    CloudApiClient* api = &context.api;
    const QString scope = context.scope;
    std::function<QCoro::Task<SnapshotPage>(QString)> call = [api, scope, after](QString token) {
        return sync_api::snapshot(*api, std::move(token), scope, after);
    };
    QCoro::Task<SnapshotPage> task = context.fetchSnapshot ? context.fetchSnapshot(std::move(call))
                                                           : context.account.authorizedSync<SnapshotPage>(std::move(call));
    co_return co_await task;
}

// Inside a page's transaction: a failure here rolls the page back whole.
void ensureCurrent(const ReceiveContext& context) {
    if (context.ensureCurrent) context.ensureCurrent();
}

// Runs one page's work in one database transaction, with the clock's persistence held back
// until it ended (committed or rolled back).
QCoro::Task<void> inPageTransaction(ReceiveContext& context, std::function<QCoro::Task<void>()> work) {
    AppDatabase* database = &context.store.database();
    std::function<QCoro::Task<void>()> step = [database, work = std::move(work)]() {
        return database->transaction<void>(work);
    };
    if (context.persistence) {
        QCoro::Task<void> batch = context.persistence->inReceiveBatch<void>(std::move(step));
        co_await batch;
    } else {
        // The step stays in this frame until the task ends, so the work it owns is there for the
        // whole transaction.
        QCoro::Task<void> direct = step();
        co_await direct;
    }
}

// Records and cursor share the caller's transaction, so the stored cursor cannot point past
// changes that were rolled back.
QCoro::Task<void> applyPullPageAndCursor(ReceiveContext* context, const PullPage* page) {
    ensureCurrent(*context);
    QCoro::Task<void> apply =
        context->applier.applyPullPage(*page, context->deviceId, context->recorder, context->markFamilyDirty);
    co_await apply;
    // Asked again because the binding may have gone while the applier was awaited; a throw here
    // undoes the records too.
    ensureCurrent(*context);
    QCoro::Task<void> cursor =
        context->store.metaSet(QLatin1String(sync_meta::cursor), QString::number(page->nextCursor));
    co_await cursor;
}

// Stores no cursor, because a single page does not stand for the whole state. If a later page
// fails, the pages already applied stay, the stored cursor is still the old one, and the next
// snapshot starts again from its first page.
QCoro::Task<void> applySnapshotPage(ReceiveContext* context, const SnapshotPage* page, EntityUids* seen) {
    ensureCurrent(*context);
    QCoro::Task<void> apply = context->applier.applySnapshotPage(*page, *seen, context->recorder);
    co_await apply;
}

// Turns the source's records that the snapshot did not list, and that have no unsent change,
// into tombstones with fresh clock values. Not pushed: the server already lacks them.
QCoro::Task<void> removeUnseen(ReceiveContext& context, SyncSource& source, const QSet<QString>& seen) {
    const QString entity = source.entityName();
    QCoro::Task<QSet<QString>> outbox = context.store.outboxUids(entity);
    // A record created here and not pushed yet is missing from the snapshot as well. Without this
    // set it would be turned into a tombstone before the server ever saw it.
    const QSet<QString> pending = co_await outbox;
    QCoro::Task<QStringList> listing = source.allUids();
    const QStringList all = co_await listing;
    QStringList unseen;
    for (const QString& uid : all)
        if (!seen.contains(uid) && !pending.contains(uid)) unseen << uid;
    // With 1200 unseen uids the steps take 500, 500 and 200; mid() stops at the end of the list.
    for (qsizetype from = 0; from < unseen.size(); from += kRemovalChunk) {
        const QStringList chunk = unseen.mid(from, kRemovalChunk);
        QCoro::Task<std::vector<std::optional<LocalSyncRecord>>> read = source.readMany(chunk);
        const std::vector<std::optional<LocalSyncRecord>> records = co_await read;
        std::vector<RemoteVersion> tombstones;
        for (qsizetype i = 0; i < chunk.size() && std::size_t(i) < records.size(); ++i) {
            const std::optional<LocalSyncRecord>& record = records[std::size_t(i)];
            // A uid with no record, or one that is a tombstone already, is left alone, so
            // repeating the removal does not stamp old deletions anew.
            if (!record || record->deleted) continue;
            tombstones.push_back(RemoteVersion{chunk[i], true, context.clock.nextText(), std::nullopt});
            context.applier.noteDeleted(entity, chunk[i]);
        }
        if (tombstones.empty()) continue;
        QCoro::Task<void> write = source.applyRemoteMany(std::move(tombstones));
        co_await write;
    }
}

} // namespace

QCoro::Task<void> SyncReceiver::pull(ReceiveContext& context) {
    bool snapshotRan = false;
    // The need for a snapshot has two sources: the flag in memory, which the push sets, and this
    // stored one, which outlasts the process.
    QCoro::Task<std::optional<QString>> pendingFlag = context.store.metaGet(QLatin1String(sync_meta::snapshotPending));
    const std::optional<QString> snapshotPending = co_await pendingFlag;
    if (context.snapshotNeeded || snapshotPending == QStringLiteral("1")) {
        QCoro::Task<void> snapshot = downloadSnapshot(context);
        co_await snapshot;
        // Only a finished snapshot settles the need: one that failed is tried again next run.
        context.snapshotNeeded = false;
        snapshotRan = true;
    }
    for (;;) {
        // Kept apart because context.cursor has already moved when the end of the loop compares
        // the two.
        const std::int64_t since = context.cursor;
        std::optional<PullPage> page;
        // C++ allows no co_await inside a catch block, so the handler only notes the 410 and the
        // snapshot runs after it.
        bool gone = false;
        try {
            QCoro::Task<PullPage> fetch = fetchPullPage(context, since);
            page = co_await fetch;
        } catch (const SyncApiException& error) {
            // Once per pull the server may say it no longer has changes that old.
            if (error.status() != kGone || snapshotRan) throw;
            gone = true;
        }
        if (gone) {
            QCoro::Task<void> snapshot = downloadSnapshot(context);
            co_await snapshot;
            context.snapshotNeeded = false;
            // From now on another 410 in this pull goes to the caller, so 410 and snapshot cannot
            // alternate forever. A snapshot run before the loop counts too.
            snapshotRan = true;
            continue;
        }
        if (page->maxSchemaVersion > kSupportedSchemaVersion) throw SyncSchemaException(page->maxSchemaVersion);
        // Plain pointers are enough: the context and the page both outlive the await below.
        ReceiveContext* contextPtr = &context;
        const PullPage* pagePtr = &*page;
        QCoro::Task<void> apply = inPageTransaction(context, [contextPtr, pagePtr]() {
            return applyPullPageAndCursor(contextPtr, pagePtr);
        });
        co_await apply;
        // The page and its cursor are stored; the engine's copy follows.
        context.cursor = page->nextCursor;
        // From since 40, a page with nextCursor 90 and hasMore leads to a request after 90. If
        // nextCursor were still 40 the loop would end despite hasMore, as the same page would be
        // asked for again and again.
        if (!page->hasMore || since >= page->nextCursor) break;
    }
}

QCoro::Task<void> SyncReceiver::downloadSnapshot(ReceiveContext& context) {
    std::int64_t newCursor = context.cursor;
    EntityUids seen;
    std::optional<QString> after;
    bool first = true;
    bool complete = false;
    for (;;) {
        QCoro::Task<SnapshotPage> fetch = fetchSnapshotPage(context, after);
        const SnapshotPage page = co_await fetch;
        if (page.maxSchemaVersion > kSupportedSchemaVersion) throw SyncSchemaException(page.maxSchemaVersion);
        // The snapshot stands for the cursor of its first page.
        if (first) newCursor = page.cursor;
        ReceiveContext* contextPtr = &context;
        const SnapshotPage* pagePtr = &page;
        EntityUids* seenPtr = &seen;
        QCoro::Task<void> apply = inPageTransaction(context, [contextPtr, pagePtr, seenPtr]() {
            return applySnapshotPage(contextPtr, pagePtr, seenPtr);
        });
        co_await apply;
        if (!page.hasMore) {
            complete = true;
            break;
        }
        // More pages are announced but there is no new position to ask from. Stopping avoids
        // fetching the same page forever, and complete stays false, so nothing is removed below.
        if (!page.nextAfter || page.nextAfter == after) break;
        after = page.nextAfter;
        // Later pages no longer touch newCursor. If the first page said 120 and a later one says
        // 130, the next pull still asks for changes after 120, so those made during the download
        // are not missed.
        first = false;
    }
    ensureCurrent(context);
    if (complete) {
        // Only a snapshot read to its last page tells what the server does not have.
        for (SyncSource* source : context.sources.all()) {
            // An entity that the snapshot never mentioned counts as empty at the server, not as
            // unknown: its live local records without an unsent change all become tombstones.
            const auto found = seen.find(source->entityName());
            const QSet<QString> none;
            QCoro::Task<void> remove = removeUnseen(context, *source, found == seen.end() ? none : found->second);
            co_await remove;
        }
        QCoro::Task<int> purge = context.store.purgeParkedNotIn(seen);
        co_await purge;
    } else {
        qCWarning(lcSyncReceive) << "sync: instantâneo interrompido antes da última página; nada local foi removido";
    }
    ensureCurrent(context);
    // Written after the removal, so a failure before this point leaves the old cursor stored.
    QCoro::Task<void> cursor = context.store.metaSet(QLatin1String(sync_meta::cursor), QString::number(newCursor));
    co_await cursor;
    context.cursor = newCursor;
    // Cleared last: if the run stops earlier, a flag that was set stays set and the next pull
    // repeats the snapshot.
    QCoro::Task<void> done = context.store.metaSet(QLatin1String(sync_meta::snapshotPending), std::nullopt);
    co_await done;
}

} // namespace orvanta
